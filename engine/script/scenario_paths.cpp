// Value paths of scenario scripts over the engine's declared fields, and JSON paths over stored text.
#include "engine/script/scenario_paths.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/scene/field_text.h"
#include "engine/text/number.h"

namespace engine::script {

namespace {

// Reads and writes values that a script names by path, and picks values out of JSON text. ReadPath
// and WritePath cut the path with Split, then try a direct field or a Transform or GameObject
// member. Only when no direct field is found do they go through FollowPath, where FollowMember and
// FollowOnObject call each other to pass through references until a field or object member is
// reached. Reads come back as ScenarioValue, with floats passed through Exact, and writes take the
// literal's parsed value or its raw text. ReadJsonPath stands apart and needs no engine. Failures
// are reported by the return value, with a message when `error` is not null.
double Exact(float v) {
    // Through the shortest text, so 0.1f reads as 0.1 and matches what a script writes.
    return text::ParseDouble(text::FormatShortest(v)).value_or(static_cast<double>(v));
}

ScenarioValue FromVector(Vector3 v) {
    return ScenarioValue::Vector({Exact(v.x), Exact(v.y), Exact(v.z)});
}

// `ptr` is cast on the word of `kind` alone, so the two must agree. Kinds without a case of their
// own end up as the text FieldToText gives.
ScenarioValue FromField(FieldRef field) {
    switch (field.kind) {
        case FieldKind::Bool:
            return ScenarioValue::Bool(*static_cast<const bool*>(field.ptr));
        case FieldKind::Int32:
        case FieldKind::Enum:
            return ScenarioValue::Number(*static_cast<const int32_t*>(field.ptr));
        case FieldKind::Int64:
            // A double holds whole numbers exactly only up to 2^53, so larger values are rounded
            // here.
            return ScenarioValue::Number(static_cast<double>(*static_cast<const int64_t*>(field.ptr)));
        case FieldKind::Float:
            return ScenarioValue::Number(Exact(*static_cast<const float*>(field.ptr)));
        case FieldKind::Double:
            return ScenarioValue::Number(*static_cast<const double*>(field.ptr));
        case FieldKind::Vector2: {
            const auto& v = *static_cast<const Vector2*>(field.ptr);
            return ScenarioValue::Vector({Exact(v.x), Exact(v.y)});
        }
        case FieldKind::Vector3:
            return FromVector(*static_cast<const Vector3*>(field.ptr));
        case FieldKind::Quaternion: {
            const auto& q = *static_cast<const Quaternion*>(field.ptr);
            return ScenarioValue::Vector({Exact(q.x), Exact(q.y), Exact(q.z), Exact(q.w)});
        }
        case FieldKind::List:
            // Only the count of a list reads as a number; any other list field leaves the switch
            // and is returned as text.
            if (IsListCount(field)) return ScenarioValue::Number(static_cast<double>(ListCount(field)));
            break;
        default:
            break;
    }
    return ScenarioValue::Text(FieldToText(field));
}

// The three parts are views into the path given to Split, so that text must outlive them.
struct SplitPath {
    std::string_view object;  // empty: no object named
    std::string_view type;
    std::string_view member;
};

// "Area/NpcArea.activeNpcs[0].health" gives object "Area", type "NpcArea" and member
// "activeNpcs[0].health". The member keeps its own dots and indices, which are worked out later.
std::optional<SplitPath> Split(std::string_view path, std::string* error) {
    SplitPath out;
    std::string_view rest = path;
    // Cutting at the last slash lets the object part be a path with slashes of its own. The dot is
    // looked for only after it, so object names may contain dots.
    if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) {
        out.object = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    const size_t dot = rest.find('.');
    // Both type and member must be non-empty. A path with a slash but nothing before it, such as
    // "/Type.field", is refused rather than read as one that names no object.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size() ||
        (path.find('/') != std::string_view::npos && out.object.empty())) {
        if (error)
            *error = "\"" + std::string(path) + "\" is not a value path (Object/Type.field or Type.field)";
        return std::nullopt;
    }
    out.type = rest.substr(0, dot);
    out.member = rest.substr(dot + 1);
    return out;
}

// Searches the active scene before the persistent one and returns the first match in component
// order, so with several live components of one type the others can be reached only by naming
// their object. Disabled, inactive and dying components are passed over.
Component* FirstLiveComponent(Engine& engine, std::string_view type) {
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (Component* c : scene->components())
            if (c && !c->IsDestroying() && c->TypeName() == type && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// Hands back the component through `owner` as well, because WritePath needs its object's path when
// the field is a reference. `owner` is null when no component was found, but set when only the
// field is missing.
std::optional<FieldRef> SingletonField(Engine& engine, const SplitPath& split, Component*& owner,
                                       std::string* error) {
    owner = FirstLiveComponent(engine, split.type);
    if (!owner) {
        if (error) *error = "no live " + std::string(split.type) + " component in the scenes";
        return std::nullopt;
    }
    auto field = FindField(*owner, split.member);
    if (!field && error)
        *error = std::string(split.type) + " has no field \"" + std::string(split.member) +
                 "\" (or its record is empty, or the index is past the end)";
    return field;
}

GameObject* ObjectFor(Engine& engine, const SplitPath& split, std::string* error) {
    GameObject* object = FindObjectByPath(engine, split.object);
    if (!object && error) *error = "no object \"" + std::string(split.object) + "\"";
    return object;
}

// Quoted in the errors of both ReadTransform and WriteTransform, so a member added to their
// comparisons belongs in this list too.
constexpr std::string_view kTransformMembers =
    "position, localPosition, eulerAngles, localEulerAngles, localScale";
constexpr std::string_view kObjectMembers = "active, activeSelf, name, tag, childCount";

std::optional<ScenarioValue> ReadTransform(GameObject& object, std::string_view member, std::string* error) {
    const Transform& t = object.transform();
    if (member == "position") return FromVector(t.position());
    if (member == "localPosition") return FromVector(t.localPosition());
    if (member == "eulerAngles") return FromVector(t.eulerAngles());
    if (member == "localEulerAngles") return FromVector(t.localEulerAngles());
    if (member == "localScale") return FromVector(t.localScale());
    if (error)
        *error = "Transform has no \"" + std::string(member) + "\" (" + std::string(kTransformMembers) + ")";
    return std::nullopt;
}

// "active" also depends on the parents, through activeInHierarchy(), while "activeSelf" is the
// object's own flag. The two can differ under an inactive parent.
std::optional<ScenarioValue> ReadObject(GameObject& object, std::string_view member, std::string* error) {
    if (member == "active") return ScenarioValue::Bool(object.activeInHierarchy());
    if (member == "activeSelf") return ScenarioValue::Bool(object.activeSelf());
    if (member == "name") return ScenarioValue::Text(object.name());
    if (member == "tag") return ScenarioValue::Text(object.tag());
    if (member == "childCount") return ScenarioValue::Number(static_cast<double>(object.children().size()));
    if (error)
        *error = "GameObject has no \"" + std::string(member) + "\" (" + std::string(kObjectMembers) + ")";
    return std::nullopt;
}

// Accepts exactly three numbers and narrows them to float; a vector of two or four is refused, not
// padded or cut.
std::optional<Vector3> ToVector3(const ScenarioLiteral& value) {
    if (value.value.kind != ScenarioValue::Kind::Vector || value.value.vector.size() != 3)
        return std::nullopt;
    const auto& v = value.value.vector;
    return Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

bool WriteTransform(GameObject& object, std::string_view member, const ScenarioLiteral& value,
                    std::string* error) {
    // The value is checked before the member name, so an unknown member given a bad value is
    // reported as a bad value.
    const auto v = ToVector3(value);
    if (!v) {
        if (error)
            *error = "Transform." + std::string(member) + " takes \"(x, y, z)\", not \"" + value.raw + "\"";
        return false;
    }
    Transform& t = object.transform();
    if (member == "position") {
        t.SetPosition(*v);
    } else if (member == "localPosition") {
        t.SetLocalPosition(*v);
    } else if (member == "eulerAngles") {
        t.SetEulerAngles(*v);
    } else if (member == "localEulerAngles") {
        t.SetLocalEulerAngles(*v);
    } else if (member == "localScale") {
        t.SetLocalScale(*v);
    } else {
        if (error)
            *error =
                "Transform has no \"" + std::string(member) + "\" (" + std::string(kTransformMembers) + ")";
        return false;
    }
    return true;
}

bool WriteObject(GameObject& object, std::string_view member, const ScenarioLiteral& value,
                 std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    // Both names set the object's own flag through SetActive. Since "active" is read from the
    // whole hierarchy, writing true to it can still read back false while a parent is inactive.
    if (member == "active" || member == "activeSelf") {
        if (value.value.kind != ScenarioValue::Kind::Bool)
            return fail("GameObject.active takes true or false");
        object.SetActive(value.value.boolean);
        return true;
    }
    // Name and tag take the raw text whatever kind the literal was parsed as, so a name such as
    // "12" or "true" is kept as written.
    if (member == "name") {
        object.SetName(value.raw);
        return true;
    }
    if (member == "tag") {
        object.SetTag(value.raw);
        return true;
    }
    if (member == "childCount") return fail("GameObject.childCount is read only");
    return fail("GameObject has no \"" + std::string(member) + "\" (" + std::string(kObjectMembers) + ")");
}

// Where a member path leads once references on the way are followed: a field of some component, or a
// Transform or GameObject member of some object.
struct Followed {
    // Either this is set or `object` is, never both; users test the field first and dereference
    // `object` only without it.
    std::optional<FieldRef> field;
    GameObject* object = nullptr;
    // Only these two words are stored here, which is why users compare with "Transform" and treat
    // anything else as a GameObject.
    std::string_view objectType;  // "Transform" or "GameObject" when `object` is set
    std::string_view objectMember;
};

// Hops start at 0 and grow by one for each reference passed. After the eighth, FollowMember still
// accepts a direct field but follows nothing further.
constexpr int kMaxReferenceHops = 8;

// Declared ahead because FollowMember and this function call each other.
std::optional<Followed> FollowOnObject(GameObject& object, std::string_view rest, int hops,
                                       std::string* error);

// The member on `owner`; when it names nothing there, the longest-to-shortest "reference.rest" split whose
// reference is a component or object reference continues on what it refers to.
std::optional<Followed> FollowMember(Component& owner, std::string_view member, int hops,
                                     std::string* error) {
    // A direct field wins over following, so a reference that is itself the end of the path is
    // returned as a field and not as what it refers to.
    if (auto field = FindField(owner, member)) return Followed{field, nullptr, {}, {}};
    if (hops < kMaxReferenceHops) {
        // For "activeNpcs[0].Transform.position" the first head tried is
        // "activeNpcs[0].Transform", then "activeNpcs[0]", which leaves "Transform.position" as
        // the rest. Stopping at dot 0 matters: dot - 1 would wrap round to npos and the search
        // would start again from the end, without finishing.
        for (size_t dot = member.rfind('.'); dot != std::string_view::npos && dot > 0;
             dot = member.rfind('.', dot - 1)) {
            const std::string_view head = member.substr(0, dot);
            const std::string_view rest = member.substr(dot + 1);
            const auto ref = FindField(owner, head);
            if (!ref || rest.empty()) continue;
            if (ref->kind == FieldKind::ComponentRef) {
                Component* target = ref->type->readComponent(ref->ptr);
                // An empty or dying target ends the search with an error; shorter heads are not
                // tried, since this one did name a reference.
                if (!target || target->IsDestroying()) {
                    if (error) *error = std::string(head) + " refers to nothing";
                    return std::nullopt;
                }
                // After a component reference the rest is normally a member of that component.
                // Only "Transform." or "GameObject." with something behind it switches to the
                // object that carries the component; without a dot the word is looked up as an
                // ordinary member.
                const size_t next = rest.find('.');
                const std::string_view first = rest.substr(0, next);
                if ((first == "Transform" || first == "GameObject") && next != std::string_view::npos)
                    return FollowOnObject(target->gameObject(), rest, hops + 1, error);
                return FollowMember(*target, rest, hops + 1, error);
            }
            // An object reference has no fields of its own here, so the rest must again be
            // "Type.member". A head of any other kind falls through, and the loop tries a shorter
            // one.
            if (ref->kind == FieldKind::ObjectRef) {
                GameObject* target = static_cast<Ref<GameObject>*>(ref->ptr)->Get();
                if (!target || target->IsDestroying()) {
                    if (error) *error = std::string(head) + " refers to nothing";
                    return std::nullopt;
                }
                return FollowOnObject(*target, rest, hops + 1, error);
            }
        }
    }
    if (error)
        *error = std::string(owner.TypeName()) + " has no field \"" + std::string(member) +
                 "\" (or its record is empty, or the index is past the end)";
    return std::nullopt;
}

// "Type.member" on an object: Transform and GameObject members, or a field of its first Type component.
std::optional<Followed> FollowOnObject(GameObject& object, std::string_view rest, int hops,
                                       std::string* error) {
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) {
        if (error) *error = "\"" + std::string(rest) + "\" is not Type.field on " + object.Path();
        return std::nullopt;
    }
    const std::string_view type = rest.substr(0, dot);
    const std::string_view member = rest.substr(dot + 1);
    // The member is not checked here; ReadTransform, WriteTransform, ReadObject or WriteObject
    // refuses an unknown one.
    if (type == "Transform" || type == "GameObject") return Followed{std::nullopt, &object, type, member};
    Component* component = object.GetComponentByTypeName(type);
    if (!component) {
        if (error) *error = "\"" + object.Path() + "\" has no " + std::string(type) + " component";
        return std::nullopt;
    }
    // `hops` is passed on unchanged because the caller already counted the reference that led to
    // this object.
    return FollowMember(*component, member, hops, error);
}

// The path with references followed ("Area/NpcArea.activeNpcs[0].health",
// "Area/NpcArea.activeNpcs[0].Transform.position"); nullopt with `error` when it names nothing.
std::optional<Followed> FollowPath(Engine& engine, const SplitPath& split, std::string* error) {
    Component* owner = nullptr;
    // Without an object the start is the first live component of the type, the same choice
    // SingletonField makes, so the direct attempt and this one begin at the same place.
    if (split.object.empty()) {
        owner = FirstLiveComponent(engine, split.type);
        if (!owner) {
            if (error) *error = "no live " + std::string(split.type) + " component in the scenes";
            return std::nullopt;
        }
    } else {
        GameObject* object = ObjectFor(engine, split, error);
        if (!object) return std::nullopt;
        owner = object->GetComponentByTypeName(split.type);
        if (!owner) {
            if (error) *error = "\"" + object->Path() + "\" has no " + std::string(split.type) + " component";
            return std::nullopt;
        }
    }
    return FollowMember(*owner, split.member, 0, error);
}

// Sets what a path with references on the way names (references themselves are not written this way).
bool WriteFollowed(Engine& engine, const SplitPath& split, const ScenarioLiteral& value, std::string* error) {
    // Resolving finishes before anything is written, so a path that leads nowhere changes nothing.
    const auto followed = FollowPath(engine, split, error);
    if (!followed) return false;
    if (!followed->field)
        return followed->objectType == "Transform"
                   ? WriteTransform(*followed->object, followed->objectMember, value, error)
                   : WriteObject(*followed->object, followed->objectMember, value, error);
    // Refused before FieldFromText, because the reference forms are read by SetFieldText, which
    // takes an address from the root and not a bare field.
    if (followed->field->kind == FieldKind::ObjectRef || followed->field->kind == FieldKind::ComponentRef) {
        if (error) *error = "a reference reached through another reference cannot be set";
        return false;
    }
    return FieldFromText(*followed->field, value.raw, error);
}

}  // namespace

std::optional<ScenarioValue> ReadPath(Engine& engine, std::string_view path, std::string* error) {
    const auto split = Split(path, error);
    if (!split) return std::nullopt;
    // Transform and GameObject get their special reading only when an object is named. Without
    // one, the word is looked up as a component type like any other.
    if (split->object.empty()) {
        Component* owner = nullptr;
        if (const auto field = SingletonField(engine, *split, owner, error)) return FromField(*field);
    } else if (split->type == "Transform" || split->type == "GameObject") {
        GameObject* object = ObjectFor(engine, *split, error);
        if (!object) return std::nullopt;
        return split->type == "Transform" ? ReadTransform(*object, split->member, error)
                                          : ReadObject(*object, split->member, error);
    } else if (const auto found = ResolveField(engine, path, error)) {
        return FromField(found->field);
    }
    // Not a field of the named component: perhaps a reference on the way leads on to one.
    std::string followError;
    // The second attempt writes to its own string so that the message of the first is still there
    // to choose from. When following succeeds, `error` may keep that first message, so only the
    // returned value tells success from failure.
    const auto followed = FollowPath(engine, *split, &followError);
    if (!followed) {
        // A member without a dot cannot pass through a reference, so the first message describes
        // the problem better. With a dot, the message from following says where the path stopped.
        if (error && split->member.find('.') != std::string_view::npos) *error = followError;
        return std::nullopt;
    }
    if (followed->field) return FromField(*followed->field);
    return followed->objectType == "Transform"
               ? ReadTransform(*followed->object, followed->objectMember, error)
               : ReadObject(*followed->object, followed->objectMember, error);
}

bool WritePath(Engine& engine, std::string_view path, const ScenarioLiteral& value, std::string* error) {
    const auto split = Split(path, error);
    if (!split) return false;
    if (split->object.empty()) {
        Component* owner = nullptr;
        auto field = SingletonField(engine, *split, owner, error);
        // The message left by SingletonField is replaced if this attempt fails too.
        if (!field) return WriteFollowed(engine, *split, value, error);
        if (field->kind == FieldKind::ObjectRef || field->kind == FieldKind::ComponentRef) {
            // The reference forms are read by the addressed setter, so name the owner by its path.
            const std::string address = owner->gameObject().Path() + "/" + std::string(split->type) + "." +
                                        std::string(split->member);
            return SetFieldText(engine, address, value.raw, error);
        }
        return FieldFromText(*field, value.raw, error);
    }
    if (split->type == "Transform" || split->type == "GameObject") {
        GameObject* object = ObjectFor(engine, *split, error);
        if (!object) return false;
        return split->type == "Transform" ? WriteTransform(*object, split->member, value, error)
                                          : WriteObject(*object, split->member, value, error);
    }
    // Only a probe, so no error is asked for: SetFieldText does the writing from the full path,
    // and WriteFollowed reports its own failure.
    if (ResolveField(engine, path)) return SetFieldText(engine, path, value.raw, error);
    return WriteFollowed(engine, *split, value, error);
}

// Walks one step per turn. For "$.items[2].id" the prefix "$." is dropped, then "items", "[2]" and
// ".id" are taken off the front of `rest` while `node` moves down the tree. The prefix is
// optional, and an empty path or "$" returns the whole document. Results are copied out, since the
// document ends with the call.
std::optional<ScenarioValue> ReadJsonPath(std::string_view json, std::string_view path, std::string* error) {
    auto fail = [&](std::string message) -> std::optional<ScenarioValue> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    // The last argument turns exceptions off, so bad text gives a discarded value, which must be
    // tested before use.
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded()) return fail("not JSON");
    std::string_view rest = path;
    if (rest.starts_with('$')) {
        rest.remove_prefix(1);
        if (rest.starts_with('.')) rest.remove_prefix(1);
    }
    const nlohmann::json* node = &document;
    // Holds the part of the path already resolved, so an error names the exact node that did not
    // fit, such as "$.items[2] is not an object".
    std::string walked = "$";
    while (!rest.empty()) {
        if (rest.starts_with('[')) {
            const size_t close = rest.find(']');
            // For "[12]" `close` is 3 and the digits are the 2 characters after the bracket. A
            // missing bracket gives no digits, which keeps the substr length from being computed
            // from npos.
            const std::string_view digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
            size_t index = 0;
            // Parsing into an unsigned type rejects "-1", and a number too large for size_t sets
            // `ec`. Comparing `end` with the end of the digits rejects leftovers such as "1x".
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (close == std::string_view::npos || digits.empty() || ec != std::errc() ||
                end != digits.data() + digits.size())
                return fail("malformed JSON path \"" + std::string(path) + "\"");
            if (!node->is_array()) return fail(walked + " is not an array");
            // Checked before indexing because operator[] on a const array does no range check of
            // its own.
            if (index >= node->size())
                return fail(walked + " has " + std::to_string(node->size()) + " items, no [" +
                            std::to_string(index) + "]");
            node = &(*node)[index];
            walked += "[" + std::string(digits) + "]";
            rest.remove_prefix(close + 1);
        } else {
            // The dot is still in front when this step follows another one, and absent at the
            // start of the path. A second dot, as in "a..b", leaves an empty name and is refused,
            // as is a trailing dot.
            if (rest.starts_with('.')) rest.remove_prefix(1);
            // A name runs up to the next dot or bracket, so a key that contains either character
            // cannot be addressed.
            const size_t end = rest.find_first_of(".[");
            const std::string name(rest.substr(0, end));
            if (name.empty()) return fail("malformed JSON path \"" + std::string(path) + "\"");
            if (!node->is_object()) return fail(walked + " is not an object");
            const auto it = node->find(name);
            if (it == node->end()) return fail(walked + " has no \"" + name + "\"");
            node = &*it;
            walked += "." + name;
            // The separator stays at the front of `rest`, because the next turn uses it to tell an
            // index from a name.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        }
    }
    if (node->is_boolean()) return ScenarioValue::Bool(node->get<bool>());
    // Integers are converted too, so those beyond 2^53 may be rounded.
    if (node->is_number()) return ScenarioValue::Number(node->get<double>());
    if (node->is_string()) return ScenarioValue::Text(node->get<std::string>());
    // A JSON null and the string "null" give the same result. A missing key does not: it has
    // already failed above.
    if (node->is_null()) return ScenarioValue::Text("null");
    // Only arrays and objects get this far; they are returned as compact JSON text.
    return ScenarioValue::Text(node->dump());
}

}  // namespace engine::script
