// Run-time creation of objects from templates, and copies of existing objects.
#pragma once

#include <string_view>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class Engine;
class GameObject;
class JsonSceneLoader;
class Scene;

// The loader templates come from: the engine's scene loader when it is a JsonSceneLoader, otherwise a
// process-wide one rooted at engine::text::Resources::Root().
JsonSceneLoader& TemplateSource(Engine& engine);

// A new instance of templates/NAME.json with its root at the given world pose, under `parent` (null: the
// scene root). Its components wake once all of its fields and references are set. Null (logged) for a
// template that is missing or broken.
GameObject* Instantiate(Scene& scene, std::string_view templateName, Vector3 position,
                        Quaternion rotation = {}, GameObject* parent = nullptr);

// A copy of `original` and everything below it, with every declared field of every component copied.
// References into the original's hierarchy point at the matching part of the copy; others are kept.
// The copy goes into the parent's scene (no parent: the active scene) with its root at the given world
// pose. Null (logged) when there is no original or it is being destroyed.
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation = {},
                        GameObject* parent = nullptr);
// The same, with the root at the original's world pose.
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);

}  // namespace engine
