// Field references that need the full object types.
#include "engine/core/fields.h"

#include "engine/core/game_object.h"

namespace engine {

FieldRef MakeFieldRef(Ref<GameObject>& v) { return {FieldKind::ObjectRef, &v, nullptr}; }

}  // namespace engine
