// Objects, components and fields from parsed scene data, and the reference pass after them.
#include "engine/scene/object_builder.h"

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/json_values.h"

namespace engine {

// One pass is enough because the parser lists a parent before its children: the `made` entry for
// desc.parent is already filled when a child needs it. The same index-to-object table turns layer
// anchors into objects.
std::vector<GameObject*> ObjectBuilder::Build(const ObjectList& list, GameObject* parent) {
    const ComponentRegistry& registry = ComponentRegistry::Global();
    std::vector<GameObject*> made(list.objects.size(), nullptr);
    for (size_t i = 0; i < list.objects.size(); ++i) {
        const ObjectDesc& desc = list.objects[i];
        GameObject* const under = desc.parent < 0 ? parent : made[static_cast<size_t>(desc.parent)];
        GameObject* o = scene_.CreateObject(desc.name, under);
        made[i] = o;
        // Inactive before any component is attached, so that nothing below it queues a wake-up.
        if (!desc.active) o->SetActive(false);
        o->SetTag(desc.tag);
        o->SetLayer(desc.layer);
        Transform& t = o->transform();
        t.SetLocalPosition(desc.position);
        t.SetLocalRotation(desc.rotation);
        t.SetLocalScale(desc.scale);
        // Only remembered here. A root built under a given `parent` is not a scene root, so its
        // flag has no effect.
        if (desc.persistent && !under) persistentRoots_.push_back(o);

        for (const ComponentDesc& c : desc.components) {
            auto component = registry.Create(c.type);
            // The parser checks the types it reads, but a type put in by an override's "as" is
            // first looked up here.
            if (!component) {
                spdlog::error("{}: unknown component type \"{}\"; skipped",
                              JsonLocation(c.file->label, c.jsonPath), c.type);
                continue;
            }
            // Set before attaching, so that the component joins the object with its final enabled
            // state.
            component->SetEnabled(c.enabled);
            Component* attached = o->AddComponent(std::move(component));
            // Layers run in list order, the template's own first and overrides after it, so a
            // later layer writes over an earlier one. Each has its own anchor, because the layers
            // may come from different files.
            for (const FieldLayer& layer : c.layers)
                reader_.Apply(*attached, layer,
                              layer.anchor >= 0 ? made[static_cast<size_t>(layer.anchor)] : nullptr);
        }
    }
    return made;
}

// Looks from near to far: the anchor itself, below the anchor, the scene, then the persistent
// scene. With an anchor, "./Arm/Hand" is searched below it as "Arm/Hand". An empty path without an
// anchor names nothing.
GameObject* ObjectBuilder::FindTarget(const PendingReference& ref) const {
    std::string_view path = ref.path;
    if (ref.anchor) {
        if (path.empty() || path == ".") return ref.anchor;
        if (path.starts_with("./")) path.remove_prefix(2);
        if (GameObject* below = ref.anchor->FindChild(path)) return below;
    }
    if (path.empty()) return nullptr;
    if (GameObject* found = scene_.Find(path)) return found;
    Scene& persistent = scene_.engine().persistentScene();
    // The address comparison avoids a second search when the objects are being built in the
    // persistent scene itself.
    return &persistent != &scene_ ? persistent.Find(path) : nullptr;
}

void ObjectBuilder::ResolveReferences() {
    // Takes the list over so that each reference is handled once. The clear is needed because a
    // moved-from vector is not guaranteed to be empty.
    auto pending = std::move(pending_);
    pending_.clear();
    for (const PendingReference& ref : pending) {
        auto warn = [&](const std::string& problem) {
            spdlog::warn("{}: object \"{}\", component {}, field \"{}\": {}; left empty",
                         JsonLocation(ref.file->label, ref.jsonPath), ref.component->gameObject().Path(),
                         ref.component->TypeName(), ref.fieldName, problem);
        };
        GameObject* target = FindTarget(ref);
        if (!target) {
            warn(fmt::format("no object at path \"{}\"", ref.path));
            continue;
        }
        if (ref.field.kind == FieldKind::ObjectRef) {
            static_cast<Ref<GameObject>*>(ref.field.ptr)->Reset(target);
            continue;
        }
        Component* chosen = nullptr;
        if (!ref.componentType.empty()) {
            // A named type must be present on the target and also fit the field; there is no
            // fallback to another component when either test fails.
            Component* named = target->GetComponentByTypeName(ref.componentType);
            if (!named) {
                warn(fmt::format("\"{}\" has no {} component", target->Path(), ref.componentType));
                continue;
            }
            chosen = ref.field.type->accept(named);
            if (!chosen) {
                warn(fmt::format("a {} component does not fit this field", ref.componentType));
                continue;
            }
        } else {
            // Without a named type, the first live component in the object's order that the
            // field's type accepts is used. The assignment inside the condition is intended.
            for (const auto& candidate : target->components())
                if (!candidate->IsDestroying())
                    if ((chosen = ref.field.type->accept(candidate.get()))) break;
            if (!chosen) {
                warn(fmt::format("\"{}\" has no component of the field's type", target->Path()));
                continue;
            }
        }
        ref.field.type->assignComponent(ref.field.ptr, chosen);
    }
}

void ObjectBuilder::ApplyPersistence() {
    // Skips a root that has gained a parent since it was built. Clearing the list keeps a second
    // call from moving the same roots again.
    for (GameObject* root : persistentRoots_)
        if (!root->parent()) scene_.engine().DontDestroyOnLoad(root);
    persistentRoots_.clear();
}

}  // namespace engine
