// The save-format writer: walks field lists and appends to one reserved buffer.
#include "game/persistence/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/text/number.h"
#include "game/persistence/json_reader.h"
#include "game/persistence/utf8_text.h"

namespace tavrin {
namespace {

using engine::FieldKind;
using engine::FieldRef;
using engine::FieldType;

// Appends to a string through a raw cursor: the string is sized to its capacity while writing and cut
// to the written length by Finish. Avoids the per-call bookkeeping of push_back and append.
class Output {
  public:
    // Writing continues after the text already in s. At least 64 bytes are made ready: a string
    // with 10 bytes used and room for 15 is sized to 74. Until Finish runs, the string ends in
    // filler.
    explicit Output(std::string& s) : s_(s) {
        const std::size_t used = s_.size();
        s_.resize(std::max(s_.capacity(), used + 64));
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }
    // A second cursor on the same string would be left dangling as soon as the first one grew it.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(char c) {
        if (p_ == end_) Grow(1);
        *p_++ = c;
    }
    // The text must not lie inside the string being written, because Grow may move that string's
    // storage before the copy.
    void Put(std::string_view text) {
        if (static_cast<std::size_t>(end_ - p_) < text.size()) Grow(text.size());
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    // Room for n more bytes at the returned pointer; Advance(k) after writing k <= n of them.
    char* Reserve(std::size_t n) {
        // The pointer holds only until the next call that may grow the string.
        if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
        return p_;
    }
    void Advance(std::size_t n) { p_ += n; }
    // Must be the last call: without it the filler stays in the string, and after it end_ still
    // marks the old size.
    void Finish() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }

  private:
    void Grow(std::size_t more) {
        // The cursor is saved as an offset because resize may move the storage. Doubling keeps the
        // number of moves low, and the second bound covers one large piece: with size 64, 60 used
        // and 100 more wanted, the new size is 224.
        const auto used = static_cast<std::size_t>(p_ - s_.data());
        s_.resize(std::max(s_.size() * 2, used + more + 64));
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }

    std::string& s_;
    char* p_ = nullptr;
    char* end_ = nullptr;
};

template <class Integer>
void AppendInteger(Output& out, Integer value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room and its error code needs no check.
    char* at = out.Reserve(24);
    out.Advance(static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at));
}

// True for digits with an optional leading minus, such as -12; false for 1.5, 1e+20, a lone minus
// and empty text.
bool LooksIntegral(std::string_view text) {
    const std::size_t start = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() == start) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

template <class Floating>
void AppendNonFinite(Output& out, Floating value) {
    // JSON has no number for these, so they go out as the quoted words that the reader's SetString
    // accepts for float and double fields. NaN is tested first: it fails every comparison and
    // would otherwise come out as "-Infinity".
    out.Put(std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
}

void AppendFloat(Output& out, float value) {
    if (!std::isfinite(value)) return AppendNonFinite(out, value);
    out.Put(engine::text::FormatFloatJson(value));
}

void AppendDouble(Output& out, double value) {
    if (!std::isfinite(value)) return AppendNonFinite(out, value);
    const std::string text = engine::text::FormatShortest(value);
    out.Put(text);
    // Digits alone gain a fraction, so 3 is written as 3.0; text that has a point or an exponent
    // stays as it is.
    if (LooksIntegral(text)) out.Put(".0");
}

void AppendString(Output& out, std::string_view text);

bool IsReference(FieldKind kind) {
    return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef;
}

// Walks a value recursively: WriteRecord has the type visit its fields, each field comes back
// through Visit, and Visit hands it to WriteValue, which may open another record or list.
class Writer final : public engine::FieldVisitor {
  public:
    explicit Writer(Output& out) : out_(out) {}

    // Set once a value nests deeper than the reader accepts; the text is then incomplete.
    bool TooDeep() const { return tooDeep_; }

    void Visit(std::string_view name, FieldRef field) override {
        // Tested before anything is put out, so a skipped field leaves neither a stray comma nor a
        // name without a value.
        if (IsSkipped(field)) return;
        if (!firstMember_) out_.Put(',');
        firstMember_ = false;
        AppendString(out_, name);
        out_.Put(':');
        WriteValue(field);
    }

    // References are not saved, and a record already open on the current path would recurse forever.
    bool IsSkipped(FieldRef field) const {
        if (IsReference(field.kind)) return true;
        if (field.kind == FieldKind::Record) return IsOnPath(field.ptr, field.type);
        if (field.kind == FieldKind::OptRecord) {
            void* record = field.type->get(field.ptr);
            // Compared by the inner type, since that is what WriteRecord puts on the path for an
            // optional record. An empty one is not skipped; it is written as null.
            return record && IsOnPath(record, field.type->inner);
        }
        return false;
    }

    void WriteValue(FieldRef field) {
        switch (field.kind) {
            case FieldKind::Bool:
                out_.Put(*static_cast<const bool*>(field.ptr) ? "true" : "false");
                break;
            case FieldKind::Int32:
                AppendInteger(out_, *static_cast<const int32_t*>(field.ptr));
                break;
            case FieldKind::Enum: {
                int32_t value = 0;
                // The field's real type is some enumeration, so its four bytes are copied rather
                // than read through an int32_t pointer; the reader stores them the same way.
                std::memcpy(&value, field.ptr, sizeof value);
                AppendInteger(out_, value);
                break;
            }
            case FieldKind::Int64:
                AppendInteger(out_, *static_cast<const int64_t*>(field.ptr));
                break;
            case FieldKind::Float:
                AppendFloat(out_, *static_cast<const float*>(field.ptr));
                break;
            case FieldKind::Double:
                AppendDouble(out_, *static_cast<const double*>(field.ptr));
                break;
            case FieldKind::String:
                AppendString(out_, *static_cast<const std::string*>(field.ptr));
                break;
            case FieldKind::OptString: {
                const auto& text = *static_cast<const std::optional<std::string>*>(field.ptr);
                // Null and "" stay distinct: the reader resets the optional on null and stores an
                // empty string for "".
                if (text) {
                    AppendString(out_, *text);
                } else {
                    out_.Put("null");
                }
                break;
            }
            case FieldKind::Vector2: {
                const auto& v = *static_cast<const engine::Vector2*>(field.ptr);
                WriteComponents({{"x", v.x}, {"y", v.y}});
                break;
            }
            case FieldKind::Vector3: {
                const auto& v = *static_cast<const engine::Vector3*>(field.ptr);
                WriteComponents({{"x", v.x}, {"y", v.y}, {"z", v.z}});
                break;
            }
            case FieldKind::Quaternion: {
                const auto& q = *static_cast<const engine::Quaternion*>(field.ptr);
                WriteComponents({{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
                break;
            }
            case FieldKind::Color: {
                const auto& c = *static_cast<const engine::Color*>(field.ptr);
                WriteComponents({{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
                break;
            }
            case FieldKind::Record:
                WriteRecord(field.ptr, field.type);
                break;
            case FieldKind::OptRecord:
                if (void* record = field.type->get(field.ptr)) {
                    WriteRecord(record, field.type->inner);
                } else {
                    out_.Put("null");
                }
                break;
            case FieldKind::List:
                WriteList(field);
                break;
            case FieldKind::ObjectRef:
            case FieldKind::ComponentRef:
                out_.Put("null");  // only reachable as a root value; members are skipped
                break;
        }
    }

  private:
    struct Component {
        const char* name;
        float value;
    };

    // Every object and array is one level, as the reader counts them.
    bool Enter() {
        // The flag never clears, so after the first container past the limit every later one is
        // refused too. Callers that get false return without lowering depth_, which does no harm
        // because Write then discards the text.
        if (++depth_ > JsonReader::kMaxDepth) tooDeep_ = true;
        return !tooDeep_;
    }

    void WriteComponents(std::initializer_list<Component> components) {
        if (!Enter()) return;
        out_.Put('{');
        bool first = true;
        for (const Component& c : components) {
            if (!first) out_.Put(',');
            first = false;
            out_.Put('"');
            // Put without escaping, which holds only while the component names are plain literals
            // such as x or r.
            out_.Put(c.name);
            out_.Put("\":");
            AppendFloat(out_, c.value);
        }
        out_.Put('}');
        --depth_;
    }

    void WriteRecord(void* record, const FieldType* type) {
        if (!Enter()) return;
        // Recorded before the visit, so that a field leading back to this record is recognised by
        // IsSkipped.
        path_.emplace_back(record, type);
        out_.Put('{');
        // The nested record needs its own comma state and the outer one must get its state back.
        // In {"a":1,"b":{"c":2},"d":3} the flag turns true for c and returns to false, so d gets
        // its comma.
        const bool outerFirst = std::exchange(firstMember_, true);
        type->visit(record, *this);
        firstMember_ = outerFirst;
        out_.Put('}');
        path_.pop_back();
        --depth_;
    }

    void WriteList(FieldRef list) {
        if (!Enter()) return;
        out_.Put('[');
        const std::size_t count = list.type->size(list.ptr);
        bool first = true;
        for (std::size_t i = 0; i < count && !tooDeep_; ++i) {
            const FieldRef element = list.type->element(list.ptr, i);
            // A skipped element leaves no null behind, so the list reads back shorter and later
            // elements move down.
            if (IsSkipped(element)) continue;
            if (!first) out_.Put(',');
            first = false;
            WriteValue(element);
        }
        out_.Put(']');
        --depth_;
    }

    bool IsOnPath(const void* record, const FieldType* type) const {
        // A linear search is enough: a record joins the path only after Enter succeeds, so the
        // path never exceeds kMaxDepth entries.
        for (const auto& [openRecord, openType] : path_) {
            if (openRecord == record && openType == type) return true;
        }
        return false;
    }

    Output& out_;
    // Open records as (address, type): a first member shares its parent's address but not its type.
    std::vector<std::pair<const void*, const FieldType*>> path_;
    // Whether the innermost open record still has no member written; lists and components keep
    // their own local flag.
    bool firstMember_ = true;
    // Counts open lists and component objects as well as records, so it can exceed the size of
    // path_.
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

bool NeedsEscape(unsigned char c) {
    // Bytes from 0x80 up are not escaped in the end, but they must leave the fast path so that
    // their UTF-8 sequence is checked.
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

// Whether any of the eight bytes may need NeedsEscape (no false negatives): a byte below 0x20, a quote,
// a backslash or one with the high bit set.
bool MayNeedEscape(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    // Each term sets a byte's high bit on a hit: 0x1F - 0x20 wraps to 0xFF, while 0x41 - 0x20
    // gives 0x21. The XOR turns a matching byte into zero, which hasZero flags. Borrows may also
    // flag a neighbouring byte, which costs only a slower pass through the byte checks.
    return ((word - 0x20 * kOnes) | hasZero(word ^ ('"' * kOnes)) | hasZero(word ^ ('\\' * kOnes)) | word) &
           kHigh;
}

void AppendString(Output& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.Put('"');
    // Bytes from runStart up to i need no change and are not yet copied; they go out in one piece
    // at the next special byte or at the end. For a"b that means a, then the escaped quote, then
    // b.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        uint64_t word = 0;
        // With fewer than eight bytes left, or when the word is flagged, a single byte is examined
        // and the loop tries again from the following position.
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if (!MayNeedEscape(word)) {
                i += sizeof word;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) {
            ++i;
            continue;
        }
        out.Put(text.substr(runStart, i - runStart));
        if (c >= 0x80) {
            char32_t codePoint = 0;
            const std::size_t length = utf8::SequenceLength(text, i, codePoint);
            // No sequence could be taken here, so one byte is replaced and scanning resumes at the
            // next. Copied through, malformed bytes would make the reader refuse the whole text.
            if (length == 0) {
                out.Put(utf8::kReplacementCharacter);
                ++i;
            } else {
                out.Put(text.substr(i, length));
                i += length;
            }
            runStart = i;
            continue;
        }
        switch (c) {
            case '"':
                out.Put("\\\"");
                break;
            case '\\':
                out.Put("\\\\");
                break;
            case '\b':
                out.Put("\\b");
                break;
            case '\f':
                out.Put("\\f");
                break;
            case '\n':
                out.Put("\\n");
                break;
            case '\r':
                out.Put("\\r");
                break;
            case '\t':
                out.Put("\\t");
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.Put(std::string_view(escape, sizeof escape));
            }
        }
        runStart = ++i;
    }
    out.Put(text.substr(runStart));
    out.Put('"');
}

}  // namespace

void JsonWriter::AppendString(std::string& out, std::string_view text) {
    Output output(out);
    // The qualifier is needed because the bare name would find this member function instead of the
    // free one.
    tavrin::AppendString(output, text);
    output.Finish();
}

std::string JsonWriter::Write(FieldRef value) {
    // Sized after the last text written on this thread: saves repeat the same records.
    thread_local std::size_t lastSize = 512;
    std::string out;
    // An eighth plus 64 bytes of slack lets a slightly larger text fit without growing; the first
    // call on a thread reserves 640 bytes.
    out.reserve(lastSize + lastSize / 8 + 64);
    Output output(out);
    Writer writer(output);
    writer.WriteValue(value);
    output.Finish();
    lastSize = out.size();
    if (writer.TooDeep()) {
        spdlog::error(
            "JSON writer: the value nests deeper than the {} levels a load accepts; nothing was written",
            JsonReader::kMaxDepth);
        // The partial text is dropped, so callers must take an empty result as failure; JsonReader
        // would report it as Absent, not as an error.
        return {};
    }
    return out;
}

}  // namespace tavrin
