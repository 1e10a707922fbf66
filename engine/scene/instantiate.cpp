// Template instances at run time, and copies of live objects through their field lists.
#include "engine/scene/instantiate.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/scene/object_builder.h"

namespace engine {

namespace {

// Originals and their copies, for pointing copied references at the copy.
struct CloneMap {
    // Both maps must be complete before any field is copied, since a reference may point to an
    // object or component that comes later in the subtree.
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
};

class FieldList final : public FieldVisitor {
  public:
    std::vector<FieldRef> fields;
    void Visit(std::string_view, FieldRef field) override { fields.push_back(field); }
};

// Declared ahead because the two functions call each other: CopyFields copies each pair through
// CopyValue, which returns to CopyFields for nested records.
void CopyValue(FieldRef from, FieldRef to, const CloneMap& map);

template <class VisitFrom, class VisitTo>
void CopyFields(VisitFrom&& visitFrom, VisitTo&& visitTo, const CloneMap& map) {
    FieldList source;
    FieldList target;
    visitFrom(source);
    visitTo(target);
    // Both sides are the same type, so the lists line up; the checks only guard odd field lists.
    const size_t n = std::min(source.fields.size(), target.fields.size());
    // Fields are paired by position, not by name. A pair that differs in kind or type is skipped
    // and keeps the value the target already had.
    for (size_t i = 0; i < n; ++i)
        if (source.fields[i].kind == target.fields[i].kind && source.fields[i].type == target.fields[i].type)
            CopyValue(source.fields[i], target.fields[i], map);
}

// Nothing checks T against the field, so each case in CopyValue must name exactly the type stored
// for that kind.
template <class T>
void Assign(FieldRef from, FieldRef to) {
    *static_cast<T*>(to.ptr) = *static_cast<const T*>(from.ptr);
}

void CopyValue(FieldRef from, FieldRef to, const CloneMap& map) {
    switch (from.kind) {
        case FieldKind::Bool:
            return Assign<bool>(from, to);
        case FieldKind::Int32:
        case FieldKind::Enum:
            return Assign<int32_t>(from, to);
        case FieldKind::Int64:
            return Assign<int64_t>(from, to);
        case FieldKind::Float:
            return Assign<float>(from, to);
        case FieldKind::Double:
            return Assign<double>(from, to);
        case FieldKind::String:
            return Assign<std::string>(from, to);
        case FieldKind::OptString:
            return Assign<std::optional<std::string>>(from, to);
        case FieldKind::Vector2:
            return Assign<Vector2>(from, to);
        case FieldKind::Vector3:
            return Assign<Vector3>(from, to);
        case FieldKind::Quaternion:
            return Assign<Quaternion>(from, to);
        case FieldKind::Color:
            return Assign<Color>(from, to);
        case FieldKind::ObjectRef: {
            GameObject* target = static_cast<const Ref<GameObject>*>(from.ptr)->Get();
            // A reference into the copied subtree moves to the matching copy; any other keeps its
            // target. If Hero refers to its child Sword and to a Door elsewhere, the copy refers
            // to its own Sword and the same Door. Null is never a key, so it stays null.
            if (const auto it = map.objects.find(target); it != map.objects.end()) target = it->second;
            static_cast<Ref<GameObject>*>(to.ptr)->Reset(target);
            return;
        }
        case FieldKind::ComponentRef: {
            Component* target = from.type->readComponent(from.ptr);
            if (const auto it = map.components.find(target); it != map.components.end()) target = it->second;
            to.type->assignComponent(to.ptr, target);
            return;
        }
        case FieldKind::Record:
            CopyFields([&](FieldVisitor& v) { from.type->visit(from.ptr, v); },
                       [&](FieldVisitor& v) { to.type->visit(to.ptr, v); }, map);
            return;
        case FieldKind::OptRecord: {
            void* source = from.type->get(from.ptr);
            if (!source) {
                // The fresh component may have filled this record by itself, so an empty source
                // has to clear it.
                to.type->reset(to.ptr);
                return;
            }
            void* target = to.type->get(to.ptr);
            if (!target) target = to.type->emplace(to.ptr);
            CopyFields([&](FieldVisitor& v) { from.type->inner->visit(source, v); },
                       [&](FieldVisitor& v) { to.type->inner->visit(target, v); }, map);
            return;
        }
        case FieldKind::List: {
            const size_t n = from.type->size(from.ptr);
            // Emptying the list first drops the elements the fresh component came with, so all n
            // are newly made instead of some being leftovers. Elements are fetched only after the
            // final resize, which may move the storage.
            to.type->resize(to.ptr, 0);
            to.type->resize(to.ptr, n);
            for (size_t i = 0; i < n; ++i)
                CopyValue(from.type->element(from.ptr, i), to.type->element(to.ptr, i), map);
            return;
        }
    }
}

// Lists a parent before its children, which the copy loop relies on to find the copied parent. A
// child being destroyed is left out with everything below it.
void CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    for (GameObject* child : object->children())
        if (!child->IsDestroying()) CollectSubtree(child, out);
}

}  // namespace

JsonSceneLoader& TemplateSource(Engine& engine) {
    // The engine's own loader is used if it is a JsonSceneLoader. Otherwise every engine shares
    // one static fallback, created at the first such call.
    if (auto* own = dynamic_cast<JsonSceneLoader*>(engine.sceneLoader())) return *own;
    static JsonSceneLoader fallback;
    return fallback;
}

GameObject* Instantiate(Scene& scene, std::string_view templateName, Vector3 position, Quaternion rotation,
                        GameObject* parent) {
    // This check and the template lookup come before BeginBuild, so their early returns cannot
    // leave a build open.
    if (parent && &parent->scene() != &scene) {
        spdlog::error("Instantiate \"{}\": the parent \"{}\" belongs to another scene", templateName,
                      parent->Path());
        return nullptr;
    }
    const auto data = TemplateSource(scene.engine()).FindTemplate(templateName);
    if (!data) {
        spdlog::error("Instantiate: no template \"{}\"", templateName);
        return nullptr;
    }
    scene.BeginBuild();
    // `exchange` returns the previous value: the first instance of a template gets false and
    // reports its field problems, while later ones get true and stay quiet.
    ObjectBuilder builder(scene, !data->fieldsReported.exchange(true));
    GameObject* root = builder.Build(data->list, parent).front();
    // Replaces whatever position and rotation the template gave its root.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    // Waits until the whole template is built, because a reference may name an object built after
    // the one that holds it.
    builder.ResolveReferences();
    builder.ApplyPersistence();
    scene.EndBuild();
    return root;
}

GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation, GameObject* parent) {
    if (!original || original->IsDestroying()) {
        spdlog::error("Instantiate: there is no original to copy");
        return nullptr;
    }
    // Without a parent the copy goes into the active scene, even if the original lives in another
    // one.
    Scene& scene = parent ? parent->scene() : original->scene().engine().activeScene();
    // Taken first: the copy may land inside the original's own hierarchy.
    std::vector<GameObject*> sources;
    CollectSubtree(original, sources);

    const ComponentRegistry& registry = ComponentRegistry::Global();
    CloneMap map;
    std::vector<std::pair<Component*, Component*>> copies;
    scene.BeginBuild();
    for (GameObject* source : sources) {
        // `at` throws on a missing key, but CollectSubtree puts each parent first, so its copy is
        // already in the map.
        GameObject* under = source == original ? parent : map.objects.at(source->parent());
        GameObject* copy = scene.CreateObject(source->name(), under);
        map.objects.emplace(source, copy);
        if (!source->activeSelf()) copy->SetActive(false);
        copy->SetTag(source->tag());
        copy->SetLayer(source->layer());
        copy->transform().SetLocalPosition(source->transform().localPosition());
        copy->transform().SetLocalRotation(source->transform().localRotation());
        copy->transform().SetLocalScale(source->transform().localScale());
        for (const auto& component : source->components()) {
            if (component->IsDestroying()) continue;
            // An unregistered component is left out of the map as well, so copied references to it
            // still point to the original's component.
            auto fresh = registry.Create(component->TypeName());
            if (!fresh) {
                spdlog::warn("Instantiate \"{}\": component {} is not registered and is not copied",
                             source->Path(), component->TypeName());
                continue;
            }
            fresh->SetEnabled(component->enabled());
            Component* attached = copy->AddComponent(std::move(fresh));
            map.components.emplace(component.get(), attached);
            copies.emplace_back(component.get(), attached);
        }
    }
    // A second pass, run once both maps are full and before EndBuild, so references in either
    // direction within the subtree can be redirected.
    for (auto& [from, to] : copies)
        CopyFields([from = from](FieldVisitor& v) { from->VisitFields(v); },
                   [to = to](FieldVisitor& v) { to->VisitFields(v); }, map);
    GameObject* root = map.objects.at(original);
    // Overrides the local position and rotation copied from the original for the root only; its
    // local scale and the placement of the children stay as copied.
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    scene.EndBuild();
    return root;
}

GameObject* Instantiate(GameObject* original, GameObject* parent) {
    // Null goes straight to the other overload, which logs it and returns null, because the line
    // below reads the original's transform.
    if (!original) return Instantiate(original, Vector3{}, Quaternion{}, parent);
    return Instantiate(original, original->transform().position(), original->transform().rotation(), parent);
}

}  // namespace engine
