// The save-format writer: walks field lists and appends to one reserved buffer.
#include "game/persistence/json_writer.h"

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

template <class Integer>
void AppendInteger(std::string& out, Integer value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

bool LooksIntegral(std::string_view text) {
    const std::size_t start = !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() == start) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

template <class Floating>
void AppendNonFinite(std::string& out, Floating value) {
    out.append(std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
}

void AppendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) return AppendNonFinite(out, value);
    out.append(engine::text::FormatFloatJson(value));
}

void AppendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) return AppendNonFinite(out, value);
    const std::string text = engine::text::FormatShortest(value);
    out.append(text);
    if (LooksIntegral(text)) out.append(".0");
}

bool IsReference(FieldKind kind) {
    return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef;
}

class Writer final : public engine::FieldVisitor {
  public:
    explicit Writer(std::string& out) : out_(out) {}

    // Set once a value nests deeper than the reader accepts; the text is then incomplete.
    bool TooDeep() const { return tooDeep_; }

    void Visit(std::string_view name, FieldRef field) override {
        if (IsSkipped(field)) return;
        if (!firstMember_) out_.push_back(',');
        firstMember_ = false;
        JsonWriter::AppendString(out_, name);
        out_.push_back(':');
        WriteValue(field);
    }

    // References are not saved, and a record already open on the current path would recurse forever.
    bool IsSkipped(FieldRef field) const {
        if (IsReference(field.kind)) return true;
        if (field.kind == FieldKind::Record) return IsOnPath(field.ptr, field.type);
        if (field.kind == FieldKind::OptRecord) {
            void* record = field.type->get(field.ptr);
            return record && IsOnPath(record, field.type->inner);
        }
        return false;
    }

    void WriteValue(FieldRef field) {
        switch (field.kind) {
            case FieldKind::Bool:
                out_.append(*static_cast<const bool*>(field.ptr) ? "true" : "false");
                break;
            case FieldKind::Int32:
                AppendInteger(out_, *static_cast<const int32_t*>(field.ptr));
                break;
            case FieldKind::Enum: {
                int32_t value = 0;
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
                JsonWriter::AppendString(out_, *static_cast<const std::string*>(field.ptr));
                break;
            case FieldKind::OptString: {
                const auto& text = *static_cast<const std::optional<std::string>*>(field.ptr);
                if (text) {
                    JsonWriter::AppendString(out_, *text);
                } else {
                    out_.append("null");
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
                    out_.append("null");
                }
                break;
            case FieldKind::List:
                WriteList(field);
                break;
            case FieldKind::ObjectRef:
            case FieldKind::ComponentRef:
                out_.append("null");  // only reachable as a root value; members are skipped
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
        if (++depth_ > JsonReader::kMaxDepth) tooDeep_ = true;
        return !tooDeep_;
    }

    void WriteComponents(std::initializer_list<Component> components) {
        if (!Enter()) return;
        out_.push_back('{');
        bool first = true;
        for (const Component& c : components) {
            if (!first) out_.push_back(',');
            first = false;
            out_.push_back('"');
            out_.append(c.name);
            out_.append("\":");
            AppendFloat(out_, c.value);
        }
        out_.push_back('}');
        --depth_;
    }

    void WriteRecord(void* record, const FieldType* type) {
        if (!Enter()) return;
        path_.emplace_back(record, type);
        out_.push_back('{');
        const bool outerFirst = std::exchange(firstMember_, true);
        type->visit(record, *this);
        firstMember_ = outerFirst;
        out_.push_back('}');
        path_.pop_back();
        --depth_;
    }

    void WriteList(FieldRef list) {
        if (!Enter()) return;
        out_.push_back('[');
        const std::size_t count = list.type->size(list.ptr);
        bool first = true;
        for (std::size_t i = 0; i < count && !tooDeep_; ++i) {
            const FieldRef element = list.type->element(list.ptr, i);
            if (IsSkipped(element)) continue;
            if (!first) out_.push_back(',');
            first = false;
            WriteValue(element);
        }
        out_.push_back(']');
        --depth_;
    }

    bool IsOnPath(const void* record, const FieldType* type) const {
        for (const auto& [openRecord, openType] : path_) {
            if (openRecord == record && openType == type) return true;
        }
        return false;
    }

    std::string& out_;
    // Open records as (address, type): a first member shares its parent's address but not its type.
    std::vector<std::pair<const void*, const FieldType*>> path_;
    bool firstMember_ = true;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

}  // namespace

void JsonWriter::AppendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) {
            ++i;
            continue;
        }
        out.append(text.data() + runStart, i - runStart);
        if (c >= 0x80) {
            char32_t codePoint = 0;
            const std::size_t length = utf8::SequenceLength(text, i, codePoint);
            if (length == 0) {
                utf8::AppendRepaired(out, text.substr(i, 1));
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
            runStart = i;
            continue;
        }
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(escape, sizeof escape);
            }
        }
        runStart = ++i;
    }
    out.append(text.data() + runStart, text.size() - runStart);
    out.push_back('"');
}

std::string JsonWriter::Write(FieldRef value) {
    std::string out;
    out.reserve(512);
    Writer writer(out);
    writer.WriteValue(value);
    if (writer.TooDeep()) {
        spdlog::error(
            "JSON writer: the value nests deeper than the {} levels a load accepts; nothing was written",
            JsonReader::kMaxDepth);
        return {};
    }
    return out;
}

}  // namespace tavrin
