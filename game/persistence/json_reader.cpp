// The save-format reader: RapidJSON's SAX parser (numbers handed over as their text) drives
// a stack of frames that write straight into the target's fields, so no document tree is built.
#include "game/persistence/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include "engine/text/number.h"
#include "game/persistence/utf8_text.h"

namespace tavrin {
namespace {

using engine::FieldKind;
using engine::FieldRef;
using engine::FieldType;

struct NamedField {
    std::string_view name;
    FieldRef ref;
};

class FieldCollector final : public engine::FieldVisitor {
  public:
    explicit FieldCollector(std::vector<NamedField>& out) : out_(out) {}
    void Visit(std::string_view name, FieldRef field) override { out_.push_back({name, field}); }

  private:
    std::vector<NamedField>& out_;
};

bool IsReference(FieldKind kind) {
    return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

const char* Expected(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "a boolean";
        case FieldKind::Int32:
        case FieldKind::Enum:
            return "a 32-bit integer";
        case FieldKind::Int64:
            return "a 64-bit integer";
        case FieldKind::Float:
        case FieldKind::Double:
            return "a number";
        case FieldKind::String:
        case FieldKind::OptString:
            return "text";
        case FieldKind::List:
            return "an array";
        default:
            return "an object";
    }
}

// A JSON number as the parser delivered it: integers as values, fractions and exponents as their token.
struct Number {
    enum class Form : uint8_t { Signed, Unsigned, Fraction } form = Form::Signed;
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    std::string_view text;  // Fraction only: the token as written
};

// Nullopt when the value is beyond the type's finite range; values too small for it read as zero.
// The token is the number exactly as written, so from_chars reads it without any locale.
std::optional<float> FractionToFloat(std::string_view token) {
    return engine::text::ParseFloat(token, false);
}

std::optional<double> FractionToDouble(std::string_view token) {
    return engine::text::ParseDouble(token, false);
}

// An integral number within [low, high]; fractions count when their value is a whole number (1.0, 1e2).
std::optional<int64_t> ToInteger(const Number& n, int64_t low, int64_t high) {
    switch (n.form) {
        case Number::Form::Signed:
            if (n.signedValue < low || n.signedValue > high) return std::nullopt;
            return n.signedValue;
        case Number::Form::Unsigned:
            if (n.unsignedValue > static_cast<uint64_t>(high)) return std::nullopt;
            return static_cast<int64_t>(n.unsignedValue);
        case Number::Form::Fraction: {
            const std::optional<double> value = FractionToDouble(n.text);
            // 2^63 is the first double above every int64; the bounds below it are exact.
            if (!value || std::trunc(*value) != *value || *value < static_cast<double>(low) ||
                *value >= 9223372036854775808.0 || *value > static_cast<double>(high)) {
                return std::nullopt;
            }
            return static_cast<int64_t>(*value);
        }
    }
    return std::nullopt;
}

std::optional<float> NonFiniteFromText(std::string_view text) {
    if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<float>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

enum class FrameKind : uint8_t { Root, Record, List, Skip };

struct Frame {
    FrameKind kind = FrameKind::Root;
    FieldRef ref{};            // Root: the target; List: the list
    uint32_t fieldsBegin = 0;  // Record: its fields are fields_[fieldsBegin, fieldsEnd)
    uint32_t fieldsEnd = 0;
    int32_t pending = -1;   // Record: index of the member whose value comes next, -1 to skip it
    std::size_t count = 0;  // List: elements read so far; Skip: containers open inside the skipped value
    // Record: the field after the last one matched, where a writer in declaration order puts the next
    // member; distinct when no two fields share a name, so that a match there is the first match.
    uint32_t expected = 0;
    bool distinct = false;
    // List: elements the list holds, count of them read and the rest made ahead (cut at the end).
    std::size_t made = 0;
};

// The per-read work lists, kept per thread so that repeated loads reuse their memory.
struct ReadBuffers {
    std::vector<Frame> frames;
    std::vector<NamedField> fields;
    std::string text;
};

constexpr std::size_t kKeptTextBytes = 256u << 10;

// Whether the text has no byte above 0x7F and no backslash: every string in it then decodes to ASCII.
bool PlainAscii(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    std::size_t i = 0;
    uint64_t flags = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        const uint64_t backslash = word ^ ('\\' * kOnes);
        flags |= word | ((backslash - kOnes) & ~backslash);
    }
    if ((flags & kHigh) != 0) return false;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '\\') return false;
    }
    return true;
}

// Where the next value goes.
struct Target {
    FieldRef ref{};
    bool skip = false;
    bool element = false;  // a list element appended for this value
};

class Handler {
  public:
    Handler(FieldRef target, ReadBuffers& buffers, bool plainAscii)
        : frames_(buffers.frames), fields_(buffers.fields), plainAscii_(plainAscii) {
        frames_.clear();
        fields_.clear();
        frames_.reserve(16);
        fields_.reserve(64);
        frames_.push_back({FrameKind::Root, target});
    }

    const std::string& Error() const { return error_; }
    std::size_t DroppedNulls() const { return droppedNulls_; }

    bool null() {
        const Target t = NextTarget();
        if (t.skip) return true;
        switch (t.ref.kind) {
            case FieldKind::OptString:
                static_cast<std::optional<std::string>*>(t.ref.ptr)->reset();
                return true;
            case FieldKind::OptRecord:
                t.ref.type->reset(t.ref.ptr);
                return true;
            case FieldKind::String:
            case FieldKind::Record:
            case FieldKind::List:
                if (t.element) {
                    Retract();
                    ++droppedNulls_;
                } else if (t.ref.kind == FieldKind::List) {
                    t.ref.type->resize(t.ref.ptr, 0);
                }
                return true;
            default:
                return Mismatch(t.ref.kind, "null");
        }
    }

    bool boolean(bool value) {
        const Target t = NextTarget();
        if (t.skip) return true;
        if (t.ref.kind != FieldKind::Bool) return Mismatch(t.ref.kind, "a boolean");
        *static_cast<bool*>(t.ref.ptr) = value;
        return true;
    }

    // Every number arrives as its token (kParseNumbersAsStringsFlag), so from_chars reads it.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view token(text, length);
        Number n;
        if (token.find_first_of(".eE") == std::string_view::npos) {
            const char* end = text + length;
            const auto whole = [end](std::from_chars_result r) {
                return r.ec == std::errc() && r.ptr == end;
            };
            if (whole(std::from_chars(text, end, n.signedValue))) return SetNumber(n);
            n.form = Number::Form::Unsigned;
            if (whole(std::from_chars(text, end, n.unsignedValue))) return SetNumber(n);
        }
        n.form = Number::Form::Fraction;  // also whole numbers beyond 64 bits
        n.text = token;
        return SetNumber(n);
    }
    // Not called with numbers as strings; the reader's interface still needs them.
    bool Int(int value) { return Integer(value); }
    bool Int64(int64_t value) { return Integer(value); }
    bool Uint(unsigned value) { return Unsigned(value); }
    bool Uint64(uint64_t value) { return Unsigned(value); }
    bool Double(double) { return Fail("internal error: a number was not handed over as text"); }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view value(text, length);
        if (!plainAscii_ && !utf8::IsWellFormed(value)) return NotUtf8();
        return SetString(value);
    }

    bool Null() { return null(); }
    bool Bool(bool value) { return boolean(value); }
    bool StartObject() { return start_object(); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view name(text, length);
        if (!plainAscii_ && !utf8::IsWellFormed(name)) return NotUtf8();
        return key(name);
    }
    bool EndObject(rapidjson::SizeType) { return end_object(); }
    bool StartArray() { return start_array(); }
    bool EndArray(rapidjson::SizeType) { return end_array(); }

    bool SetString(std::string_view value) {
        const Target t = NextTarget();
        if (t.skip) return true;
        switch (t.ref.kind) {
            case FieldKind::String:
                static_cast<std::string*>(t.ref.ptr)->assign(value);
                return true;
            case FieldKind::OptString:
                static_cast<std::optional<std::string>*>(t.ref.ptr)->emplace(value);
                return true;
            case FieldKind::Float:
            case FieldKind::Double:
                if (const auto special = NonFiniteFromText(value)) {
                    if (t.ref.kind == FieldKind::Float) {
                        *static_cast<float*>(t.ref.ptr) = *special;
                    } else {
                        *static_cast<double*>(t.ref.ptr) = *special;
                    }
                    return true;
                }
                return Mismatch(t.ref.kind, "text");
            default:
                return Mismatch(t.ref.kind, "text");
        }
    }

    bool start_object() {
        if (!Enter()) return false;
        if (frames_.back().kind == FrameKind::Skip) {
            ++frames_.back().count;
            return true;
        }
        const Target t = NextTarget();
        if (t.skip) return PushSkip();
        void* holder = t.ref.ptr;
        switch (t.ref.kind) {
            case FieldKind::Record:
                PushRecord(holder, t.ref.type);
                return true;
            case FieldKind::OptRecord: {
                void* record = t.ref.type->get(holder);
                PushRecord(record ? record : t.ref.type->emplace(holder), t.ref.type->inner);
                return true;
            }
            case FieldKind::Vector2: {
                auto& v = *static_cast<engine::Vector2*>(holder);
                PushComponents({{"x", &v.x}, {"y", &v.y}});
                return true;
            }
            case FieldKind::Vector3: {
                auto& v = *static_cast<engine::Vector3*>(holder);
                PushComponents({{"x", &v.x}, {"y", &v.y}, {"z", &v.z}});
                return true;
            }
            case FieldKind::Quaternion: {
                auto& q = *static_cast<engine::Quaternion*>(holder);
                PushComponents({{"x", &q.x}, {"y", &q.y}, {"z", &q.z}, {"w", &q.w}});
                return true;
            }
            case FieldKind::Color: {
                auto& c = *static_cast<engine::Color*>(holder);
                PushComponents({{"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"a", &c.a}});
                return true;
            }
            default:
                return Mismatch(t.ref.kind, "an object");
        }
    }

    bool key(std::string_view name) {
        Frame& top = frames_.back();
        if (top.kind != FrameKind::Record) return true;
        top.pending = -1;
        if (top.distinct && top.expected < top.fieldsEnd && fields_[top.expected].name == name) {
            top.pending = static_cast<int32_t>(top.expected);
        } else {
            top.pending = FindField(top, name);
        }
        if (top.pending >= 0) top.expected = static_cast<uint32_t>(top.pending) + 1;
        if (top.pending >= 0 && IsReference(fields_[static_cast<std::size_t>(top.pending)].ref.kind)) {
            top.pending = -1;
        }
        return true;
    }

    // The first field of the name, else the first one of the name in another ASCII case, else -1.
    int32_t FindField(const Frame& top, std::string_view name) const {
        for (uint32_t i = top.fieldsBegin; i < top.fieldsEnd; ++i) {
            if (fields_[i].name == name) return static_cast<int32_t>(i);
        }
        for (uint32_t i = top.fieldsBegin; i < top.fieldsEnd; ++i) {
            if (EqualsIgnoringCase(fields_[i].name, name)) return static_cast<int32_t>(i);
        }
        return -1;
    }

    bool end_object() {
        --depth_;
        if (LeaveSkip()) return true;
        fields_.resize(frames_.back().fieldsBegin);
        frames_.pop_back();
        return true;
    }

    bool start_array() {
        if (!Enter()) return false;
        if (frames_.back().kind == FrameKind::Skip) {
            ++frames_.back().count;
            return true;
        }
        const Target t = NextTarget();
        if (t.skip) return PushSkip();
        if (t.ref.kind != FieldKind::List) return Mismatch(t.ref.kind, "an array");
        t.ref.type->resize(t.ref.ptr, 0);
        frames_.push_back({FrameKind::List, t.ref});
        return true;
    }

    bool end_array() {
        --depth_;
        if (LeaveSkip()) return true;
        const Frame& top = frames_.back();
        if (top.made != top.count) top.ref.type->resize(top.ref.ptr, top.count);
        frames_.pop_back();
        return true;
    }

  private:
    struct Component {
        std::string_view name;
        float* value;
    };

    bool Integer(int64_t value) {
        Number n;
        n.signedValue = value;
        return SetNumber(n);
    }
    bool Unsigned(uint64_t value) {
        Number n;
        n.form = Number::Form::Unsigned;
        n.unsignedValue = value;
        return SetNumber(n);
    }
    bool NotUtf8() { return Fail(At() + ": the text is not valid UTF-8"); }

    Target NextTarget() {
        Frame& top = frames_.back();
        switch (top.kind) {
            case FrameKind::Root:
                return {top.ref};
            case FrameKind::Record:
                if (top.pending < 0) return {{}, true};
                return {fields_[static_cast<std::size_t>(top.pending)].ref};
            case FrameKind::List: {
                // Elements are made ahead in doubling batches: one resize per batch, not per element.
                // Those not reached are cut when the array ends; a slot given back by Retract is still
                // as made, so the next element can take it.
                if (top.count == top.made) {
                    top.made = std::max<std::size_t>(kFirstListBatch, top.made * 2);
                    top.ref.type->resize(top.ref.ptr, top.made);
                }
                const FieldRef element = top.ref.type->element(top.ref.ptr, top.count);
                ++top.count;
                if (IsReference(element.kind)) {
                    Retract();
                    return {{}, true};
                }
                return {element, false, true};
            }
            case FrameKind::Skip:
                break;
        }
        return {{}, true};
    }

    // Takes back the element NextTarget appended to the list on top.
    void Retract() { --frames_.back().count; }

    bool SetNumber(const Number& n) {
        const Target t = NextTarget();
        if (t.skip) return true;
        switch (t.ref.kind) {
            case FieldKind::Int32:
            case FieldKind::Enum: {
                const auto value =
                    ToInteger(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
                if (!value) return BadInteger(n, "a 32-bit integer");
                const auto narrow = static_cast<int32_t>(*value);
                std::memcpy(t.ref.ptr, &narrow, sizeof narrow);
                return true;
            }
            case FieldKind::Int64: {
                const auto value =
                    ToInteger(n, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
                if (!value) return BadInteger(n, "a 64-bit integer");
                *static_cast<int64_t*>(t.ref.ptr) = *value;
                return true;
            }
            case FieldKind::Float: {
                float value = 0;
                if (n.form == Number::Form::Signed) {
                    value = static_cast<float>(n.signedValue);
                } else if (n.form == Number::Form::Unsigned) {
                    value = static_cast<float>(n.unsignedValue);
                } else if (const auto parsed = FractionToFloat(n.text)) {
                    value = *parsed;
                } else {
                    return Fail(At() + ": " + std::string(n.text) + " is out of range for a 32-bit float");
                }
                *static_cast<float*>(t.ref.ptr) = value;
                return true;
            }
            case FieldKind::Double: {
                double value = 0;
                if (n.form == Number::Form::Signed) {
                    value = static_cast<double>(n.signedValue);
                } else if (n.form == Number::Form::Unsigned) {
                    value = static_cast<double>(n.unsignedValue);
                } else if (const auto parsed = FractionToDouble(n.text)) {
                    value = *parsed;
                } else {
                    return Fail(At() + ": " + std::string(n.text) + " is out of range for a 64-bit float");
                }
                *static_cast<double*>(t.ref.ptr) = value;
                return true;
            }
            default:
                return Mismatch(t.ref.kind, "a number");
        }
    }

    bool Enter() {
        if (++depth_ > JsonReader::kMaxDepth) {
            return Fail(fmt::format("nesting is deeper than {} levels", JsonReader::kMaxDepth));
        }
        return true;
    }

    bool PushSkip() {
        frames_.push_back({FrameKind::Skip});
        return true;
    }

    // True when the container that just closed was inside (or was) a skipped value.
    bool LeaveSkip() {
        Frame& top = frames_.back();
        if (top.kind != FrameKind::Skip) return false;
        if (top.count == 0) {
            frames_.pop_back();
        } else {
            --top.count;
        }
        return true;
    }

    void PushRecord(void* record, const FieldType* type) {
        const auto begin = static_cast<uint32_t>(fields_.size());
        FieldCollector collector(fields_);
        type->visit(record, collector);
        const auto end = static_cast<uint32_t>(fields_.size());
        frames_.push_back({FrameKind::Record, {}, begin, end});
        frames_.back().expected = begin;
        frames_.back().distinct = NamesDistinct(begin, end);
    }

    bool NamesDistinct(uint32_t begin, uint32_t end) const {
        for (uint32_t i = begin; i < end; ++i) {
            for (uint32_t j = begin; j < i; ++j) {
                if (fields_[i].name == fields_[j].name) return false;
            }
        }
        return true;
    }

    void PushComponents(std::initializer_list<Component> components) {
        const auto begin = static_cast<uint32_t>(fields_.size());
        for (const Component& c : components)
            fields_.push_back({c.name, {FieldKind::Float, c.value, nullptr}});
        frames_.push_back({FrameKind::Record, {}, begin, static_cast<uint32_t>(fields_.size())});
        frames_.back().expected = begin;
        frames_.back().distinct = true;
    }

    // The place of the value being read, such as inventory.items[2].value.
    std::string At() const {
        std::string path;
        for (const Frame& frame : frames_) {
            if (frame.kind == FrameKind::Record && frame.pending >= 0) {
                if (!path.empty()) path.push_back('.');
                path.append(fields_[static_cast<std::size_t>(frame.pending)].name);
            } else if (frame.kind == FrameKind::List && frame.count > 0) {
                fmt::format_to(std::back_inserter(path), "[{}]", frame.count - 1);
            }
        }
        return path.empty() ? "the top-level value" : path;
    }

    bool Mismatch(FieldKind kind, std::string_view found) {
        return Fail(At() + ": expected " + Expected(kind) + ", found " + std::string(found));
    }

    bool BadInteger(const Number& n, const char* expected) {
        const std::string found = n.form == Number::Form::Fraction ? std::string(n.text)
                                  : n.form == Number::Form::Signed ? fmt::format("{}", n.signedValue)
                                                                   : fmt::format("{}", n.unsignedValue);
        return Fail(fmt::format("{}: expected {}, found {}", At(), expected, found));
    }

    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    static constexpr std::size_t kFirstListBatch = 8;

    std::vector<Frame>& frames_;
    std::vector<NamedField>& fields_;  // the fields of every open record, innermost last
    bool plainAscii_ = false;
    std::size_t depth_ = 0;
    std::size_t droppedNulls_ = 0;
    std::string error_;
};

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

JsonReadOutcome JsonReader::Read(std::string_view text, FieldRef target) {
    if (text.size() > kMaxBytes) {
        return {LoadStatus::Unreadable,
                fmt::format("the text is {} bytes, more than the {} bytes a record may have", text.size(),
                            kMaxBytes)};
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && IsJsonSpace(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsJsonSpace(trimmed.back())) trimmed.remove_suffix(1);
    if (trimmed.empty() || trimmed == "null") return {LoadStatus::Absent, {}};

    // UTF-8 is checked on each decoded string instead (kParseValidateEncodingFlag is slower and lets
    // escaped lone surrogates through); bytes outside strings are held to the grammar anyway.
    // In-situ parsing decodes strings inside a private copy of the text instead of a side buffer.
    // The recursive parser, not the iterative one: the handler refuses a container past kMaxDepth before
    // the parser descends into it, which bounds the recursion, and the iterative parser's first push
    // onto its empty state stack does arithmetic on a null pointer (undefined behaviour in the
    // library's version shipped here). With in-situ numbers and strings the parser needs no stack.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseInsituFlag;
    // Taken for this read and given back after it; a read started from inside one gets fresh lists.
    thread_local ReadBuffers kept;
    ReadBuffers buffers = std::move(kept);
    struct GiveBack {
        ReadBuffers& buffers;
        ~GiveBack() {
            // The copy of an unusually large text is not worth keeping around.
            if (buffers.text.capacity() > kKeptTextBytes) buffers.text = std::string();
            kept = std::move(buffers);
        }
    } giveBack{buffers};
    Handler handler(target, buffers, PlainAscii(trimmed));
    std::string& buffer = buffers.text;
    buffer.assign(trimmed);
    rapidjson::InsituStringStream stream(buffer.data());
    rapidjson::Reader reader;
    rapidjson::ParseResult parsed;
    try {
        parsed = reader.Parse<kFlags>(stream, handler);
    } catch (const std::exception& ex) {
        return {LoadStatus::Unreadable, ex.what()};
    }
    if (parsed.IsError()) {
        if (!handler.Error().empty()) return {LoadStatus::Unreadable, handler.Error()};
        return {LoadStatus::Unreadable,
                fmt::format("the JSON text is malformed at byte {}: {}", parsed.Offset(),
                            rapidjson::GetParseError_En(parsed.Code()))};
    }
    // The stream reads a NUL byte as its end, so text after one would otherwise pass unseen.
    if (stream.Tell() != trimmed.size()) {
        return {LoadStatus::Unreadable,
                fmt::format("the JSON text is malformed at byte {}: a NUL byte", stream.Tell())};
    }
    if (handler.DroppedNulls() > 0) {
        spdlog::warn("JSON reader: left out {} null list elements of a type that cannot be null",
                     handler.DroppedNulls());
    }
    return {LoadStatus::Ok, {}};
}

}  // namespace tavrin
