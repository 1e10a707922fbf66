// Field lookup by dotted name and the text forms of field values.
#include "engine/scene/field_text.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/text/number.h"

namespace engine {

namespace {

// The "count" of a list: a list view that reads the size and refuses to change it.
const FieldType* CountTypeFor(const FieldType* list) {
    // The lock covers both the lookup and the filling of a new entry, so two threads asking for
    // the same list type cannot build it twice or disturb the map.
    static std::mutex mutex;
    static std::map<const FieldType*, std::unique_ptr<FieldType>> types;
    std::lock_guard lock(mutex);
    // The first request for a list type inserts a null slot, filled just below; later requests
    // return the same pointer. Entries are never erased, so a FieldRef may keep the pointer after
    // the lock is released.
    auto& slot = types[list];
    if (!slot) {
        slot = std::make_unique<FieldType>();
        slot->name = "count";
        // A non-null `inner` on a List field is the mark IsListCount tests for. An ordinary list
        // type must therefore leave `inner` null, or it would be taken for a count.
        slot->inner = list;
        slot->size = list->size;
        slot->element = list->element;
        // Does nothing, so code that resizes every List field it meets leaves the real list alone
        // when it is handed a count.
        slot->resize = [](void*, size_t) {};
    }
    return slot.get();
}

// Runs `visitAll` with a visitor that remembers one field. The caller's lambda decides what is
// walked, so the same search serves a component and a nested record.
template <class VisitAll>
std::optional<FieldRef> FindByName(VisitAll&& visitAll, std::string_view name) {
    struct Finder final : FieldVisitor {
        std::string_view wanted;
        std::optional<FieldRef> found;
        void Visit(std::string_view fieldName, FieldRef field) override {
            // The visit cannot be stopped early, so it runs to the last field; the `found` test
            // makes the first declared field win if a name occurs twice.
            if (!found && fieldName == wanted) found = field;
        }
    } finder;
    finder.wanted = name;
    visitAll(finder);
    return finder.found;
}

// The record a Record or a filled OptRecord field holds, with the type that visits it.
bool RecordOf(FieldRef field, void*& record, const FieldType*& type) {
    if (field.kind == FieldKind::Record) {
        record = field.ptr;
        type = field.type;
        return true;
    }
    // An empty optional record has no storage to visit: `get` gives null and the result is false
    // even though `type` was set. Callers must use the outputs only after true.
    if (field.kind == FieldKind::OptRecord) {
        record = field.type->get(field.ptr);
        type = field.type->inner;
        return record != nullptr;
    }
    return false;
}

std::string Number(int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator, which is why the string is built from the start and end
    // pointers.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// Strips spaces and tabs only; a line break stays. The result views the caller's characters and is
// valid only as long as they are.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "a,b,c" or "(a, b, c)".
std::optional<std::vector<float>> ParseNumberList(std::string_view text) {
    text = Trim(text);
    if (text.starts_with('(')) {
        // A lone "(" fails here because it does not end in ")", so at least two characters remain
        // and the `size() - 2` below cannot wrap around. "()" becomes an empty text.
        if (!text.ends_with(')')) return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }
    std::vector<float> values;
    for (;;) {
        const size_t comma = text.find(',');
        // Without a comma, `comma` is npos and substr takes the whole remainder, which makes this
        // the last number. For "1, 2" the pieces are "1" and " 2": the blank after a comma is left
        // for ParseFloat to deal with.
        const auto v = text::ParseFloat(text.substr(0, comma));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string_view::npos) return values;
        text.remove_prefix(comma + 1);
    }
}

std::string Tuple(std::initializer_list<float> values) {
    std::string out = "(";
    for (const float v : values) {
        // Only the opening bracket is present before the first value, so a size above 1 means a
        // value has been written and needs a separator after it.
        if (out.size() > 1) out += ", ";
        out += text::FormatShortest(v);
    }
    return out + ")";
}

}  // namespace

bool IsListCount(FieldRef field) {
    return field.kind == FieldKind::List && field.type && field.type->inner != nullptr;
}

// Gives the same number for a list and for its count, since CountTypeFor copies the list's `size`
// function and FindField keeps the list's pointer. Any other field gives 0.
size_t ListCount(FieldRef field) {
    return field.kind == FieldKind::List && field.type ? field.type->size(field.ptr) : 0;
}

// Consumes the name from the left, one step a round. "items[2].amount" splits into "items" and
// "[2].amount"; the bracket loop moves `current` to element 2 and leaves ".amount"; the dot is
// dropped and the next round looks up "amount" in that element's record.
std::optional<FieldRef> FindField(Component& component, std::string_view dottedName) {
    std::optional<FieldRef> current;
    std::string_view rest = dottedName;
    for (;;) {
        const size_t end = rest.find_first_of(".[");
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // Refuses an empty text, a leading dot or bracket, a doubled dot and a trailing dot, as in
        // "a..b" or "a.".
        if (name.empty()) return std::nullopt;
        if (!current) {
            // The first name is looked up among the component's own fields; later names are looked
            // up inside whatever `current` has reached.
            current = FindByName([&](FieldVisitor& v) { component.VisitFields(v); }, name);
        } else if (current->kind == FieldKind::List && !IsListCount(*current) && name == "count" &&
                   rest.empty()) {
            // The pointer stays that of the list and only the type changes, so the count is read
            // live. Since `rest` must be empty, "items.count.x" misses this branch and fails in
            // RecordOf, a list being no record.
            current = FieldRef{FieldKind::List, current->ptr, CountTypeFor(current->type)};
        } else {
            void* record = nullptr;
            const FieldType* type = nullptr;
            if (!RecordOf(*current, record, type)) return std::nullopt;
            current = FindByName([&](FieldVisitor& v) { type->visit(record, v); }, name);
        }
        if (!current) return std::nullopt;
        // A loop rather than a single test, so that a list whose elements are lists can be indexed
        // as "grid[1][2]".
        while (rest.starts_with('[')) {
            const size_t close = rest.find(']');
            if (close == std::string_view::npos || current->kind != FieldKind::List || IsListCount(*current))
                return std::nullopt;
            size_t index = 0;
            const std::string_view digits = rest.substr(1, close - 1);
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The whole text between the brackets must be a number: "[]", "[-1]", "[2x]" and an
            // index too large for size_t all end here.
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size())
                return std::nullopt;
            // Must come before `element`, which is handed the index with no other check in this
            // function.
            if (index >= current->type->size(current->ptr)) return std::nullopt;
            current = current->type->element(current->ptr, index);
            rest.remove_prefix(close + 1);
        }
        if (rest.empty()) return current;
        // A name always stops at a dot, a bracket or the end, so this refuses text that follows a
        // closing bracket directly, as in "items[2]amount".
        if (!rest.starts_with('.')) return std::nullopt;
        rest.remove_prefix(1);
    }
}

std::string FieldToText(FieldRef field) {
    switch (field.kind) {
        case FieldKind::Bool:
            return *static_cast<const bool*>(field.ptr) ? "true" : "false";
        case FieldKind::Int32:
        // Enumerations are read, and in FieldFromText written, through an int32_t pointer, so a
        // field declared as Enum needs 32-bit storage.
        case FieldKind::Enum:
            return Number(*static_cast<const int32_t*>(field.ptr));
        case FieldKind::Int64:
            return Number(*static_cast<const int64_t*>(field.ptr));
        case FieldKind::Float:
            return text::FormatShortest(*static_cast<const float*>(field.ptr));
        case FieldKind::Double:
            return text::FormatShortest(*static_cast<const double*>(field.ptr));
        case FieldKind::String:
            return *static_cast<const std::string*>(field.ptr);
        case FieldKind::OptString: {
            const auto& s = *static_cast<const std::optional<std::string>*>(field.ptr);
            // An empty optional and one that holds the word "null" give the same text.
            return s ? *s : "null";
        }
        case FieldKind::Vector2: {
            const auto& v = *static_cast<const Vector2*>(field.ptr);
            return Tuple({v.x, v.y});
        }
        case FieldKind::Vector3: {
            const auto& v = *static_cast<const Vector3*>(field.ptr);
            return Tuple({v.x, v.y, v.z});
        }
        case FieldKind::Quaternion: {
            const auto& q = *static_cast<const Quaternion*>(field.ptr);
            return Tuple({q.x, q.y, q.z, q.w});
        }
        case FieldKind::Color: {
            const auto& c = *static_cast<const Color*>(field.ptr);
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string out = "#";
            for (const float channel : {c.r, c.g, c.b, c.a}) {
                // Clamping first keeps the byte within 0 to 255, which is what makes two hex
                // digits enough and both table lookups valid. A channel of 0.5 gives 127.5, rounds
                // to 128 and prints as "80"; 1.5 prints as "FF".
                const int byte = static_cast<int>(std::lround(mathf::Clamp01(channel) * 255.0f));
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
            return out;
        }
        case FieldKind::ObjectRef: {
            const GameObject* o = static_cast<const Ref<GameObject>*>(field.ptr)->Get();
            return o ? o->Path() : "null";
        }
        case FieldKind::ComponentRef: {
            const Component* c = field.type->readComponent(field.ptr);
            return c ? c->gameObject().Path() + ":" + std::string(c->TypeName()) : "null";
        }
        case FieldKind::Record:
            return "{...}";
        case FieldKind::OptRecord:
            return field.type->get(field.ptr) ? "{...}" : "null";
        case FieldKind::List: {
            const size_t n = field.type->size(field.ptr);
            // A count also has kind List, so it must be told apart before the general form: three
            // elements read "3" as a count and "[3 items]" as a list.
            if (IsListCount(field)) return Number(static_cast<int64_t>(n));
            return "[" + Number(static_cast<int64_t>(n)) + (n == 1 ? " item]" : " items]");
        }
    }
    return {};
}

bool FieldFromText(FieldRef field, std::string_view text, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    // Yields the numbers only if their quantity is within the given range. Callers that allow 3 to
    // 4 then tell the two forms apart by the size.
    auto numbers = [&](size_t minCount, size_t maxCount) -> std::optional<std::vector<float>> {
        auto values = ParseNumberList(text);
        if (!values || values->size() < minCount || values->size() > maxCount) return std::nullopt;
        return values;
    };
    switch (field.kind) {
        case FieldKind::Bool: {
            const std::string_view t = Trim(text);
            // The match is exact apart from outer blanks: "True" and "1" are refused.
            if (t != "true" && t != "false") return fail("expected true or false");
            *static_cast<bool*>(field.ptr) = t == "true";
            return true;
        }
        case FieldKind::Int32:
        case FieldKind::Enum: {
            // As in the other cases that can fail, the text is parsed completely before the field
            // is written, so a bad text leaves the old value in place.
            const auto v = text::ParseInt32(text);
            if (!v) return fail("expected a 32-bit integer");
            *static_cast<int32_t*>(field.ptr) = *v;
            return true;
        }
        case FieldKind::Int64: {
            const auto v = text::ParseInt64(text);
            if (!v) return fail("expected a 64-bit integer");
            *static_cast<int64_t*>(field.ptr) = *v;
            return true;
        }
        case FieldKind::Float: {
            const auto v = text::ParseFloat(text);
            if (!v) return fail("expected a number");
            *static_cast<float*>(field.ptr) = *v;
            return true;
        }
        case FieldKind::Double: {
            const auto v = text::ParseDouble(text);
            if (!v) return fail("expected a number");
            *static_cast<double*>(field.ptr) = *v;
            return true;
        }
        // Taken as it is, without Trim, so outer blanks become part of the value. The comparison
        // with "null" below is untrimmed too: " null" is stored as text.
        case FieldKind::String:
            *static_cast<std::string*>(field.ptr) = std::string(text);
            return true;
        case FieldKind::OptString: {
            auto& s = *static_cast<std::optional<std::string>*>(field.ptr);
            if (text == "null") {
                s.reset();
            } else {
                s = std::string(text);
            }
            return true;
        }
        case FieldKind::Vector2: {
            const auto v = numbers(2, 2);
            if (!v) return fail("expected two numbers, \"x,y\" or \"(x, y)\"");
            *static_cast<Vector2*>(field.ptr) = {(*v)[0], (*v)[1]};
            return true;
        }
        case FieldKind::Vector3: {
            const auto v = numbers(3, 3);
            if (!v) return fail("expected three numbers, \"x,y,z\" or \"(x, y, z)\"");
            *static_cast<Vector3*>(field.ptr) = {(*v)[0], (*v)[1], (*v)[2]};
            return true;
        }
        case FieldKind::Quaternion: {
            const auto v = numbers(3, 4);
            if (!v) return fail("expected Euler degrees \"x,y,z\" or a quaternion \"x,y,z,w\"");
            *static_cast<Quaternion*>(field.ptr) = v->size() == 3
                                                       ? Quaternion::Euler((*v)[0], (*v)[1], (*v)[2])
                                                       : Quaternion((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
            return true;
        }
        case FieldKind::Color: {
            // FromHex takes a C string and a string_view need not end in a terminator, hence the
            // copy.
            const std::string t(Trim(text));
            Color c;
            if (t.starts_with('#')) {
                if (!Color::FromHex(t.c_str(), c)) return fail("expected \"#RRGGBB\" or \"#RRGGBBAA\"");
            } else {
                // Parses the original `text`, which ParseNumberList trims itself. With three
                // numbers alpha becomes 1, so "1,0,0" is opaque red.
                const auto v = numbers(3, 4);
                if (!v) return fail("expected \"#RRGGBB\", \"#RRGGBBAA\" or \"r,g,b[,a]\"");
                c = Color((*v)[0], (*v)[1], (*v)[2], v->size() == 4 ? (*v)[3] : 1.0f);
            }
            *static_cast<Color*>(field.ptr) = c;
            return true;
        }
        case FieldKind::List:
            if (IsListCount(field)) return fail("the count of a list is read only");
            return fail("a list cannot be set from text");
        // Finding a target takes an Engine, which this function does not have. SetFieldText
        // handles both reference kinds itself and never passes them on to here.
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            return fail("a reference cannot be set from text");
        case FieldKind::Record:
        case FieldKind::OptRecord:
            return fail("a record cannot be set from text");
    }
    return fail("unknown field kind");
}

void VisitComponentFields(Component& component,
                          const std::function<void(std::string_view name, FieldRef)>& fn) {
    // Holds the callback by reference, which is enough because the adapter does not outlive this
    // call.
    struct Adapter final : FieldVisitor {
        const std::function<void(std::string_view, FieldRef)>& fn;
        explicit Adapter(const std::function<void(std::string_view, FieldRef)>& f) : fn(f) {}
        void Visit(std::string_view name, FieldRef field) override { fn(name, field); }
    } adapter(fn);
    component.VisitFields(adapter);
}

GameObject* FindObjectByPath(Engine& engine, std::string_view path) {
    // The order matters when both scenes have an object at the same path: the one in the active
    // scene hides the other.
    if (GameObject* o = engine.activeScene().Find(path)) return o;
    return engine.persistentScene().Find(path);
}

std::optional<FieldAddress> ResolveField(Engine& engine, std::string_view address, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<FieldAddress> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    const std::string quoted = "\"" + std::string(address) + "\"";
    // The last slash is the border because object paths contain slashes themselves:
    // "World/Crates/TemplateSpawner.interval" gives the object "World/Crates" and the rest
    // "TemplateSpawner.interval".
    const size_t slash = address.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return fail(quoted + " is not an address of the form Object/Type.field");
    const std::string_view objectPath = address.substr(0, slash);
    const std::string_view rest = address.substr(slash + 1);
    // The first dot after the slash ends the type name, and later dots belong to the field:
    // "Loot.items[2].amount" gives "Loot" and "items[2].amount". Dots in object names do no harm,
    // as they come before the slash.
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size())
        return fail(quoted + " is not an address of the form Object/Type.field");
    const std::string_view typeName = rest.substr(0, dot);
    const std::string_view fieldName = rest.substr(dot + 1);

    FieldAddress found;
    found.object = FindObjectByPath(engine, objectPath);
    if (!found.object) return fail("no object \"" + std::string(objectPath) + "\"");
    found.component = found.object->GetComponentByTypeName(typeName);
    if (!found.component)
        return fail("\"" + found.object->Path() + "\" has no " + std::string(typeName) + " component");
    const auto field = FindField(*found.component, fieldName);
    if (!field)
        return fail(std::string(typeName) + " has no field \"" + std::string(fieldName) +
                    "\" (or its record is empty, or the index is past the end)");
    found.field = *field;
    return found;
}

std::optional<std::string> GetFieldText(Engine& engine, std::string_view address, std::string* error) {
    const auto found = ResolveField(engine, address, error);
    if (!found) return std::nullopt;
    return FieldToText(found->field);
}

bool SetFieldText(Engine& engine, std::string_view address, std::string_view text, std::string* error) {
    const auto found = ResolveField(engine, address, error);
    if (!found) return false;
    const FieldRef field = found->field;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    // References are handled before the general path because FieldFromText refuses them.
    if (field.kind == FieldKind::ObjectRef) {
        auto& ref = *static_cast<Ref<GameObject>*>(field.ptr);
        // Tested before the lookup, so the bare text "null" clears the reference even if an object
        // has that name.
        if (Trim(text) == "null") {
            ref.Reset();
            return true;
        }
        GameObject* target = FindObjectByPath(engine, Trim(text));
        if (!target) return fail("no object \"" + std::string(Trim(text)) + "\"");
        ref.Reset(target);
        return true;
    }
    if (field.kind == FieldKind::ComponentRef) {
        std::string_view path = Trim(text);
        if (path == "null") {
            field.type->assignComponent(field.ptr, nullptr);
            return true;
        }
        std::string_view typeName;
        // Splits at the last colon: "Hero:Health" gives path "Hero" and type "Health". With
        // nothing after the colon the type is empty and the search for the first fitting component
        // is used.
        if (const size_t colon = path.rfind(':'); colon != std::string_view::npos) {
            typeName = path.substr(colon + 1);
            path = path.substr(0, colon);
        }
        GameObject* target = FindObjectByPath(engine, path);
        if (!target) return fail("no object \"" + std::string(path) + "\"");
        Component* chosen = nullptr;
        if (!typeName.empty()) {
            Component* named = target->GetComponentByTypeName(typeName);
            if (!named)
                return fail("\"" + target->Path() + "\" has no " + std::string(typeName) + " component");
            // `accept` gives null for a component the field cannot hold, so an existing component
            // of the wrong type is refused instead of being assigned.
            chosen = field.type->accept(named);
            if (!chosen) return fail("a " + std::string(typeName) + " component does not fit this field");
        } else {
            // Components are tried in the object's own order and the first accepted one wins.
            // Those being destroyed are passed over, so the field does not end up pointing at one.
            for (const auto& candidate : target->components())
                if (!candidate->IsDestroying())
                    if ((chosen = field.type->accept(candidate.get()))) break;
            if (!chosen) return fail("\"" + target->Path() + "\" has no component of the field's type");
        }
        // The only write for a found target, placed after all checks, so every failure above
        // leaves the old reference as it was.
        field.type->assignComponent(field.ptr, chosen);
        return true;
    }
    return FieldFromText(field, text, error);
}

}  // namespace engine
