// Creates the objects of a parsed list in a scene, sets their fields, then resolves their references.
#pragma once

#include <vector>

#include "engine/scene/field_reader.h"
#include "engine/scene/scene_data.h"

namespace engine {

class GameObject;
class Scene;

// Callers hold the scene's build batch open around the whole use, so that no component wakes
// before its fields and references are set.
class ObjectBuilder {
  public:
    // Field problems are logged when `reportFieldErrors` is set (a template reports only once).
    ObjectBuilder(Scene& scene, bool reportFieldErrors)
        : scene_(scene), reader_(pending_, reportFieldErrors) {}

    // Creates the list's objects with their components and field values; its roots go under `parent`
    // (null: the scene root). Returns the object made for each entry of the list, by index.
    std::vector<GameObject*> Build(const ObjectList& list, GameObject* parent = nullptr);

    // Resolves the references read so far; call once every object of the load exists. A path that
    // names nothing is logged and its field left empty.
    void ResolveReferences();

    // Moves the persistent roots built so far into the engine's persistent scene.
    void ApplyPersistence();

  private:
    GameObject* FindTarget(const PendingReference& ref) const;

    Scene& scene_;
    std::vector<PendingReference> pending_;
    FieldReader reader_;
    std::vector<GameObject*> persistentRoots_;
};

}  // namespace engine
