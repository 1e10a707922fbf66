// The weapon buttons: wiring, selection look and the attack-timer fill.
#include "game/player/activate_weapon_button.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_weapon.h"
#include "game/player/weapon_selection.h"

namespace tavrin {

namespace {

// Links the weapon buttons to the active player's weapons: a click picks a weapon and marks its
// button, and each button's fill follows its weapon's attack timer. Init wires the click and sets
// up the starting weapons, ActivateWeapon handles later switches, and Update refreshes the fill.
// The controller and the area are looked up through the game manager at each use, so no pointer to
// them is kept. On open sea Init sets up the cannon alone, and clicks and the fill do nothing.
bool OnOpenSea() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager && IsOpenSea(manager->activeArea);
}

PlayerControllerBase* ActiveController() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager ? manager->pcBase.Get() : nullptr;
}

}  // namespace

void ActivateWeaponButton::VisitFields(engine::FieldVisitor& v) {
    v("outlineImage", outlineImage);
    v("buttonImage", buttonImage);
    v("b", b);
    v("weaponTypeToActivate", weaponTypeToActivate);
}

void ActivateWeaponButton::Start() {
    Init();
}

void ActivateWeaponButton::Init() {
    if (engine::ui::Button* button = b.Get()) {
        // Init runs again through SetUpWeaponButtons; without this removal, one click would
        // activate the weapon several times. Listeners added by other code are removed too.
        button->onClick.RemoveAllListeners();
        // The listener holds a reference that it tests at click time, instead of a bare this that
        // could outlive the component.
        const engine::Ref<ActivateWeaponButton> self(this);
        button->onClick.AddListener([self] {
            if (ActivateWeaponButton* me = self.Get()) me->ActivateWeapon();
        });
    }
    PlayerControllerBase* controller = ActiveController();
    // The click is already wired at this point, so without a controller only the weapon setup is
    // skipped.
    if (!controller) return;
    if (OnOpenSea()) {
        weapons::SetUpWeaponByType(*controller, WeaponType::ShipCannon);
        return;
    }
    // The gun first: it stays on its holder while the sword becomes the active weapon.
    weapons::SetUpWeaponByType(*controller, WeaponType::Gun);
    weapons::SetUpWeaponByType(*controller, WeaponType::Sword);
    // Setting each timer to its full interval makes the fill start out complete.
    for (PlayerWeapon* weapon : weapons::WeaponsOf(*controller))
        if (InfrontOfPlayerTrigger* trigger = weapon->playerTrigger.Get()) trigger->elapsed = trigger->eachX;
    if (weaponTypeToActivate == WeaponType::Sword) {
        ActivateWeapon();
        return;
    }
    // The sword is active now: its button shows the selection, so the outlines do not keep an older one.
    for (ActivateWeaponButton* button : Buttons(engine()))
        if (button->weaponTypeToActivate == WeaponType::Sword) {
            button->ShowAsSelected();
            break;
        }
}

void ActivateWeaponButton::ActivateWeapon() {
    // The ship has only its cannon; the walking weapons would disable the cannon's trigger.
    if (OnOpenSea()) return;
    // The look changes even when there is no controller to take the weapon.
    ShowAsSelected();
    if (PlayerControllerBase* controller = ActiveController())
        weapons::SetUpWeaponByType(*controller, weaponTypeToActivate);
}

void ActivateWeaponButton::ShowAsSelected() {
    auto look = [](ActivateWeaponButton& button, bool selected) {
        if (engine::ui::Image* outline = button.outlineImage.Get()) outline->SetEnabled(selected);
        // The scale goes to the clickable's object when there is one, otherwise to this
        // component's own.
        engine::GameObject& object = button.b ? button.b->gameObject() : button.gameObject();
        const float scale = selected ? kSelectedScale : kUnselectedScale;
        object.transform().SetLocalScale({scale, scale, scale});
    };
    // All buttons are cleared first and this one is marked last, because it is normally in the
    // list itself.
    for (ActivateWeaponButton* button : Buttons(engine())) look(*button, false);
    look(*this, true);
}

void ActivateWeaponButton::Update() {
    if (OnOpenSea()) return;
    PlayerControllerBase* controller = ActiveController();
    engine::ui::Image* fill = buttonImage.Get();
    if (!controller || !fill) return;
    const PlayerWeapon* weapon = weapons::WeaponOfType(*controller, weaponTypeToActivate);
    const InfrontOfPlayerTrigger* trigger = weapon ? weapon->playerTrigger.Get() : nullptr;
    if (!trigger) return;
    // An elapsed time of 0.5 in an interval of 2 fills a quarter. An interval of zero or less
    // counts as full, which also avoids dividing by zero.
    fill->fillAmount =
        trigger->eachX > 0.0f ? std::clamp(trigger->elapsed / trigger->eachX, 0.0f, 1.0f) : 1.0f;
}

std::vector<ActivateWeaponButton*> ActivateWeaponButton::Buttons(engine::Engine& engine) {
    // The hook, when set, replaces the scene search; its references that no longer resolve are
    // dropped, so callers get no null pointers.
    if (!PlayerWeapon::Hooks().weaponButtons) return engine.FindObjectsOfType<ActivateWeaponButton>();
    std::vector<ActivateWeaponButton*> out;
    for (const engine::Ref<ActivateWeaponButton>& ref : PlayerWeapon::Hooks().weaponButtons())
        if (ActivateWeaponButton* button = ref.Get()) out.push_back(button);
    return out;
}

void ActivateWeaponButton::SetUpWeaponButtons(engine::Engine& engine) {
    const std::vector<ActivateWeaponButton*> buttons = Buttons(engine);
    if (buttons.empty()) return;
    // One Init is enough here, because its weapon setup covers the whole controller and not just
    // one button.
    buttons.front()->Init();
    for (ActivateWeaponButton* button : buttons)
        if (engine::ui::Button* clickable = button->b.Get()) clickable->interactable = true;
}

}  // namespace tavrin
