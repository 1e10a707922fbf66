// Field values from JSON, checked against each field's kind.
#include "engine/scene/field_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/scene/json_values.h"

namespace engine {

namespace {

using nlohmann::json;

// Whole numbers only; a float that holds an integer counts, unless `strict`.
std::optional<int64_t> ReadInteger(const json& value, bool strict) {
    // Unsigned values are tested first because the JSON library also reports them as integers, and
    // reading one above the int64 maximum directly would wrap to a negative number.
    // 9223372036854775808 is refused here instead.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    // 3.0 reads as 3, while 3.5 is refused. The range is tested before the cast because converting
    // an out-of-range double to an integer is undefined.
    if (!strict && value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exact as a double and is the first value past the range.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// Pushes a step onto a path string for the lifetime of the guard.
class PathStep {
  public:
    // Remembers the length before anything is appended, so the guard must be made first and the
    // text added after it. The destructor cuts back to that length on early returns too, and
    // nested guards unwind in reverse order.
    explicit PathStep(std::string& path) : path_(path), size_(path.size()) {}
    ~PathStep() { path_.resize(size_); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

  private:
    // Held by reference, so the string must outlive the guard and may only grow while it exists.
    std::string& path_;
    size_t size_;
};

// Gathers the names an object declares without touching its values, so ApplyObject can tell which
// JSON keys match no field.
class NameCollector final : public FieldVisitor {
  public:
    std::vector<std::string> names;
    void Visit(std::string_view name, FieldRef) override { names.emplace_back(name); }
};

}  // namespace

// Uses layer_ and component_ as Apply set them, along with the two current paths, so callers pass
// only the problem itself. When reporting is off, it returns before the text is built.
void FieldReader::Error(const std::string& message) {
    if (!report_) return;
    std::string text = fmt::format("{}: {} field \"{}\": {}", JsonLocation(layer_->file->label, jsonPath_),
                                   component_->TypeName(), fieldName_, message);
    // A template placed many times in one load would otherwise repeat each of its problems.
    if (reported_.insert(text).second) spdlog::error("{}", text);
}

// Applies one layer of values. The layers of one component must come one after another, earliest
// first, since later values overwrite earlier ones.
void FieldReader::Apply(Component& component, const FieldLayer& layer, GameObject* anchor) {
    // Must compare before component_ is replaced. If 4 references are waiting when a new component
    // begins, componentStart_ becomes 4. Its further layers keep that start, so they can replace
    // their own entries but never those of earlier components.
    if (&component != component_) componentStart_ = pending_.size();
    component_ = &component;
    layer_ = &layer;
    anchor_ = anchor;
    jsonPath_ = layer.jsonPath;
    fieldName_.clear();
    ApplyObject(*layer.fields, [&](FieldVisitor& v) { component.VisitFields(v); });
}

// Walks the declared fields instead of the JSON keys, so values are applied in declaration order
// and a field without a key keeps its value. visitAll may run twice, first to match and then to
// collect names, so it must be repeatable. Records come back here through ApplyValue with the
// paths extended.
template <class VisitAll>
void FieldReader::ApplyObject(const json& object, VisitAll&& visitAll) {
    struct Matcher final : FieldVisitor {
        FieldReader& reader;
        const json& object;
        size_t matched = 0;
        Matcher(FieldReader& r, const json& o) : reader(r), object(o) {}
        void Visit(std::string_view name, FieldRef field) override {
            const auto it = object.find(name);
            if (it == object.end()) return;
            ++matched;
            const PathStep jsonStep(reader.jsonPath_);
            const PathStep nameStep(reader.fieldName_);
            AppendPointer(reader.jsonPath_, name);
            // The dot goes only between names, giving "speed" at the top level and
            // "points[2].size" inside a list element. DropPending relies on this form.
            if (!reader.fieldName_.empty()) reader.fieldName_ += '.';
            reader.fieldName_ += name;
            reader.ApplyValue(field, *it);
        }
    } matcher(*this, object);
    visitAll(matcher);
    // When the counts agree no key is left over, so the second visit is needed only for objects
    // with unknown keys, and only when errors are reported.
    if (matcher.matched == object.size() || !report_) return;

    NameCollector declared;
    visitAll(declared);
    for (const auto& [key, value] : object.items()) {
        if (std::find(declared.names.begin(), declared.names.end(), key) != declared.names.end()) continue;
        const PathStep jsonStep(jsonPath_);
        const PathStep nameStep(fieldName_);
        AppendPointer(jsonPath_, key);
        if (!fieldName_.empty()) fieldName_ += '.';
        fieldName_ += key;
        Error("no such field; ignored");
    }
}

// field.kind is the only thing that tells what field.ptr points to, so each case must cast to
// exactly that type. Scalar cases check the value before writing, so a wrong one leaves what an
// earlier layer or the default put there.
void FieldReader::ApplyValue(FieldRef field, const json& value) {
    std::string error;
    auto expected = [&](const char* what) {
        Error(fmt::format("expected {}, got {}; left unchanged", what, JsonKindName(value)));
    };
    switch (field.kind) {
        case FieldKind::Bool:
            if (!value.is_boolean()) return expected("true or false");
            *static_cast<bool*>(field.ptr) = value.get<bool>();
            return;
        case FieldKind::Int32:
        case FieldKind::Enum: {
            // Enumerations are read strictly: 2.0 is accepted for an integer field but refused for
            // an enumeration. Both are written through an int32_t pointer, so an enumeration field
            // must have 32-bit storage.
            const bool isEnum = field.kind == FieldKind::Enum;
            const auto v = ReadInteger(value, isEnum);
            if (!v)
                return expected(isEnum ? "an integer (enumerations are written as their number)"
                                       : "an integer");
            // Checked while still 64 bits wide. 3000000000 is a valid whole number, but narrowing
            // it would store -1294967296.
            if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
                return Error(fmt::format("{} does not fit in 32 bits; left unchanged", *v));
            *static_cast<int32_t*>(field.ptr) = static_cast<int32_t>(*v);
            return;
        }
        case FieldKind::Int64: {
            const auto v = ReadInteger(value, false);
            if (!v) return expected("a 64-bit integer");
            *static_cast<int64_t*>(field.ptr) = *v;
            return;
        }
        case FieldKind::Float:
            if (!value.is_number()) return expected("a number");
            *static_cast<float*>(field.ptr) = value.get<float>();
            return;
        case FieldKind::Double:
            if (!value.is_number()) return expected("a number");
            *static_cast<double*>(field.ptr) = value.get<double>();
            return;
        case FieldKind::String:
            if (!value.is_string()) return expected("a string");
            *static_cast<std::string*>(field.ptr) = value.get<std::string>();
            return;
        case FieldKind::OptString:
            // Null is a value here and clears the string, whereas a plain String field refuses it.
            if (value.is_null()) {
                static_cast<std::optional<std::string>*>(field.ptr)->reset();
            } else if (value.is_string()) {
                *static_cast<std::optional<std::string>*>(field.ptr) = value.get<std::string>();
            } else {
                expected("a string or null");
            }
            return;
        case FieldKind::Vector2:
            if (!ReadVector2(value, *static_cast<Vector2*>(field.ptr), error))
                Error(error + "; left unchanged");
            return;
        case FieldKind::Vector3:
            if (!ReadVector3(value, *static_cast<Vector3*>(field.ptr), error))
                Error(error + "; left unchanged");
            return;
        case FieldKind::Quaternion:
            if (!ReadRotation(value, *static_cast<Quaternion*>(field.ptr), error))
                Error(error + "; left unchanged");
            return;
        case FieldKind::Color:
            if (!ReadColor(value, *static_cast<Color*>(field.ptr), error)) Error(error + "; left unchanged");
            return;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            ApplyReference(field, value);
            return;
        case FieldKind::Record:
            if (!value.is_object()) return expected("an object");
            ApplyObject(value, [&](FieldVisitor& v) { field.type->visit(field.ptr, v); });
            return;
        case FieldKind::OptRecord: {
            if (value.is_null()) {
                // Waiting references hold addresses inside the record, so they must go before
                // reset destroys it. The dot limits this to members: "weapon." matches
                // "weapon.target" but not "weaponOwner".
                DropPending(fieldName_ + '.');
                field.type->reset(field.ptr);
                return;
            }
            if (!value.is_object()) return expected("an object or null");
            // An existing record takes the values in place, so that override layers only change what they
            // name.
            void* record = field.type->get(field.ptr);
            // Created only when absent, so a first layer starts from a new record. An empty object
            // is therefore enough to make one exist.
            if (!record) record = field.type->emplace(field.ptr);
            ApplyObject(value, [&](FieldVisitor& v) { field.type->inner->visit(record, v); });
            return;
        }
        case FieldKind::List:
            ApplyList(field, value);
            return;
    }
}

void FieldReader::ApplyList(FieldRef field, const json& value) {
    // Null is refused as well; an empty array is the way to clear a list.
    if (!value.is_array()) {
        Error(fmt::format("expected an array, got {}; left unchanged", JsonKindName(value)));
        return;
    }
    // An array replaces the whole list: elements start from their defaults.
    DropPending(fieldName_ + '[');
    // Shrinking to zero first discards the old elements, which a direct resize to the new size
    // would keep. The full size is set before any element is read, because references queued below
    // store element addresses that later growth could move.
    field.type->resize(field.ptr, 0);
    field.type->resize(field.ptr, value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Made anew on each pass, so the paths return to the list's own name before the next index
        // is added: "points[0]", then "points[1]".
        const PathStep jsonStep(jsonPath_);
        const PathStep nameStep(fieldName_);
        AppendPointer(jsonPath_, i);
        fieldName_ += fmt::format("[{}]", i);
        // An element with a wrong value is reported but keeps its place, so list indices still
        // match those in the JSON.
        ApplyValue(field.type->element(field.ptr, i), value[i]);
    }
}

// Looks nothing up: it parses the value and queues a PendingReference, so the target need not
// exist yet. Parsing finishes before anything changes, so a malformed value leaves both the field
// and any waiting reference from an earlier layer as they were.
void FieldReader::ApplyReference(FieldRef field, const json& value) {
    const bool isComponent = field.kind == FieldKind::ComponentRef;
    auto clear = [&] {
        if (isComponent) {
            // The field's exact component type is not known here, so clearing goes through its
            // type's own function.
            field.type->assignComponent(field.ptr, nullptr);
        } else {
            static_cast<Ref<GameObject>*>(field.ptr)->Reset();
        }
    };
    PendingReference ref;
    if (value.is_string()) {
        ref.path = value.get<std::string>();
        // "Root/Child:Type" names the component; object names may not hold a colon.
        if (const size_t colon = ref.path.rfind(':'); isComponent && colon != std::string::npos) {
            // "Root/Gun:Collider" becomes the path "Root/Gun" and the type "Collider". The type
            // must be copied out before resize cuts it off. For object references the colon stays
            // part of the path.
            ref.componentType = ref.path.substr(colon + 1);
            ref.path.resize(colon);
            if (ref.componentType.empty())
                return Error(fmt::format("\"{}\" names no component type after the colon; left unchanged",
                                         value.get<std::string>()));
        }
    } else if (isComponent && value.is_object()) {
        // One unknown or non-string member rejects the whole reference. "type" may be left out,
        // which leaves componentType empty, just as a plain path does.
        for (const auto& [key, member] : value.items()) {
            if ((key == "path" || key == "type") && member.is_string()) {
                (key == "path" ? ref.path : ref.componentType) = member.get<std::string>();
            } else if (key == "path" || key == "type") {
                return Error(fmt::format("member \"{}\" must be a string, got {}; left unchanged", key,
                                         JsonKindName(member)));
            } else {
                return Error(
                    fmt::format("unknown member \"{}\" in a component reference; left unchanged", key));
            }
        }
        if (!value.contains("path")) return Error("a component reference needs a \"path\"; left unchanged");
    } else if (!value.is_null()) {
        Error(fmt::format(
            "expected {}, got {}; left unchanged",
            isComponent ? "a path, \"path:Type\", {\"path\", \"type\"} or null" : "a path or null",
            JsonKindName(value)));
        return;
    }
    // A later layer's value replaces an earlier one, even when it is null.
    DropPending(fieldName_);
    // The field is emptied now, so it does not go on pointing at an earlier target while the new
    // one waits. For null, this is all there is to do.
    clear();
    if (value.is_null()) return;
    ref.field = field;
    ref.anchor = anchor_;
    ref.component = component_;
    // Stored as a copy because fieldName_ is cut back once this value is done. It is also the key
    // by which DropPending finds the entry when a later layer sets the same field.
    ref.fieldName = fieldName_;
    ref.file = layer_->file;
    ref.jsonPath = jsonPath_;
    pending_.push_back(std::move(ref));
}

void FieldReader::DropPending(const std::string& prefix) {
    // Starts at the current component's first entry, so a field of the same name on another
    // component keeps its reference.
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(componentStart_);
    pending_.erase(std::remove_if(first, pending_.end(),
                                  [&](const PendingReference& r) {
                                      // A plain name matches only itself, so "target" leaves
                                      // "targetOffset" alone. A prefix ending in a dot or bracket
                                      // matches all that lies below it: "slots[" drops both
                                      // "slots[0]" and "slots[1].target".
                                      return r.fieldName == prefix ||
                                             (r.fieldName.size() > prefix.size() &&
                                              r.fieldName.compare(0, prefix.size(), prefix) == 0 &&
                                              (prefix.back() == '.' || prefix.back() == '['));
                                  }),
                   pending_.end());
}

}  // namespace engine
