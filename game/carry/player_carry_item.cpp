// A carried item entry: its only behaviour is stopping the tweens that move it.
#include "game/carry/player_carry_item.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"

namespace tavrin {

void PlayerCarryItem::OnDestroy() {
    engine().tweens().KillTarget(transform());
}

}  // namespace tavrin
