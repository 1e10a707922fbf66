// The exchange station: skulls for cash while the hero stays, and its counting bubble.
#include "game/poi/exchange_poi.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/carry/player_carry_item.h"
#include "game/carry/player_carry_multiple.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"
#include "game/ui/canvas_manager.h"

namespace tavrin {

namespace {

// Looks only on the collider's own object. The result is null for a player collider without a
// walking controller, and the callers then do nothing for it.
PlayerController* WalkingControllerOf(const engine::Collider& collider) {
    return collider.gameObject().GetComponent<PlayerController>();
}

// Tells only that a Skulls entry is listed, not how many skulls there are. OnTriggerStay checks
// the amount in the player profile separately.
bool ListsSkulls(const PlayerCarryMultiple& carrier) {
    return std::any_of(carrier.items.begin(), carrier.items.end(),
                       [](const engine::Ref<PlayerCarryItem>& item) {
                           return item && item->itemType == CarryableType::Skulls;
                       });
}

// Null is accepted, so a missing icon needs no check by the caller. Only the alpha changes; the
// colour stays.
void MakeTransparent(engine::ui::Graphic* graphic) {
    if (graphic) graphic->color.a = 0;
}

}  // namespace

void ExchangePoi::VisitFields(engine::FieldVisitor& v) {
    PoiBase::VisitFields(v);
    v("badgeToJailBubble", badgeToJailBubble);
    v("instanceOfBadge", instanceOfBadge);
    v("isInTrigger", isInTrigger);
    v("exchangesMadeCount", exchangesMadeCount);
    v("iconImage", iconImage);
    v("exchangeRate", exchangeRate);
    v("eachXExchange", eachXExchange);
    v("elapsedExchange", elapsedExchange);
}

void ExchangePoi::Start() {
    PoiBase::Start();
    MakeTransparent(iconImage.Get());
}

void ExchangePoi::OnTriggerEnter(engine::Collider& other) {
    PoiBase::OnTriggerEnter(other);
    // A locked exchange counts nothing; unlocking re-enables the trigger, which enters the hero again.
    if (isLocked || !IsPlayerCollider(other)) return;
    PlayerController* walking = WalkingControllerOf(other);
    PlayerCarryMultiple* carrier = walking ? walking->playerCarryMultiple.Get() : nullptr;
    if (!carrier || !ListsSkulls(*carrier)) return;
    BadgeToJailExchangePanel* bubble = instanceOfBadge.Get();
    // A bubble already showing is left as it is, with its place and count.
    if (bubble && bubble->gameObject().activeSelf()) return;
    ShowBubble(other);
}

void ExchangePoi::ShowBubble(engine::Collider& player) {
    BadgeToJailExchangePanel* bubble = instanceOfBadge.Get();
    if (!bubble) {
        CanvasManager* manager = CanvasManager::Instance();
        engine::ui::CanvasGroup* view = manager ? manager->View(CanvasManager::kGameplayView) : nullptr;
        if (!view) {
            spdlog::warn("ExchangePoi {}: no heads-up view for the exchange bubble", uniquePoiId);
            return;
        }
        engine::GameObject* made =
            engine::Instantiate(scene(), badgeToJailBubble, {}, {}, &view->gameObject());
        bubble = made ? made->GetComponent<BadgeToJailExchangePanel>() : nullptr;
        if (!bubble) {
            spdlog::warn("ExchangePoi {}: the bubble template \"{}\" gave no BadgeToJailExchangePanel",
                         uniquePoiId, badgeToJailBubble);
            // A made object without the panel is removed and instanceOfBadge stays unset, so the
            // next entry tries the template again.
            if (made) scene().Destroy(made);
            return;
        }
        instanceOfBadge = engine::Ref<BadgeToJailExchangePanel>(bubble);
    }
    bubble->gameObject().SetActive(true);
    if (engine::Camera* camera = engine::Camera::Main(engine())) {
        // Placed once per showing, not moved along with the hero. A hero at (2, 0, 5) gives the
        // world point (2, 7.5, 5); its screen x and y are used and the depth is dropped. Without a
        // main camera the bubble stays where it was.
        const engine::Vector3 screen =
            camera->WorldToScreenPoint(player.transform().position() + engine::Vector3{0, kBubbleHeight, 0});
        bubble->transform().SetPosition({screen.x, screen.y, 0});
    }
    // Leaving resets the count but not the text, so a reused bubble would otherwise show the last
    // visit's number.
    SetBubbleText();
}

void ExchangePoi::SetBubbleText() {
    if (BadgeToJailExchangePanel* bubble = instanceOfBadge.Get())
        if (engine::ui::Text* text = bubble->amountText.Get())
            text->text = std::to_string(exchangesMadeCount);
}

void ExchangePoi::OnTriggerStay(engine::Collider& other) {
    // The station's stay: a locked exchange is paid for like any station (an unlocked one takes nothing).
    PoiBase::OnTriggerStay(other);
    // Checked after the station's stay, because that is where a locked station is paid for and may
    // unlock.
    if (isLocked) return;
    if (templateGameTaskForPoi.type != GameTaskType::Exchange || !IsPlayerCollider(other)) return;
    PlayerController* walking = WalkingControllerOf(other);
    if (!walking) return;
    isInTrigger = true;
    // This hook runs per physics step, so the fixed step is what adds up to real seconds here.
    elapsedExchange += engine().time().fixedDelta;
    if (elapsedExchange < eachXExchange) return;
    // The remainder is kept so the average pace holds. With 0.25 s per exchange and steps of 0.02
    // s, the 13th step reaches 0.26 and leaves 0.01. A step trades at most once, however long it
    // is. An interval of 0 or less trades on each step, and the check keeps fmod from dividing by
    // zero.
    elapsedExchange = eachXExchange > 0 ? std::fmod(elapsedExchange, eachXExchange) : 0.0f;

    PlayerCarryMultiple* carrier = walking->playerCarryMultiple.Get();
    // The tick is already used up here, so a hero without skulls doesn't save up time for a burst
    // of trades later.
    if (!carrier || !ListsSkulls(*carrier)) return;
    // Only a skull that is there is traded: at 0 the exchange stops instead of minting cash.
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile || profile->InventoryValue(profile_keys::kSkulls) < 1) return;

    exchangesMadeCount += 1;
    // One skull goes out and one cash comes in per tick. exchangeRate plays no part in the
    // amounts.
    carrier->DeductItem(CarryableType::Skulls, 1);
    carrier->AddItem(CarryableType::Cash, 1);
    if (FXManager* fx = FXManager::Instance()) fx->PlaySoundFX(fx->cashInSound, 1.0f);
    SetBubbleText();
}

void ExchangePoi::OnTriggerExit(engine::Collider& other) {
    PoiBase::OnTriggerExit(other);
    // Other colliders leaving get the station's hook only; the count and the bubble belong to the
    // hero's visit.
    PlayerController* walking = IsPlayerCollider(other) ? WalkingControllerOf(other) : nullptr;
    if (!walking) return;
    MakeTransparent(iconImage.Get());
    // The cast gives null when the hero's icon is unset or is no Graphic, and MakeTransparent
    // ignores null.
    MakeTransparent(dynamic_cast<engine::ui::Graphic*>(walking->iconImage.Get()));
    isInTrigger = false;
    exchangesMadeCount = 0;
    // A partly elapsed tick is lost: leaving after 0.2 s of a 0.25 s interval means a full 0.25 s
    // on return.
    elapsedExchange = 0;
    if (BadgeToJailExchangePanel* bubble = instanceOfBadge.Get()) bubble->gameObject().SetActive(false);
}

}  // namespace tavrin
