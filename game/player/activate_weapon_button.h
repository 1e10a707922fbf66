// One on-screen weapon button: selects its weapon when pressed, shows the selection with an outline
// and a larger scale, and fills up with the weapon's attack timer.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/player/weapon_type.h"

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace tavrin {

class ActivateWeaponButton : public engine::Component {
    ENGINE_COMPONENT(ActivateWeaponButton)

  public:
    static constexpr float kSelectedScale = 0.8f;
    static constexpr float kUnselectedScale = 0.6f;

    // ---- Fields, in declaration order ----
    engine::Ref<engine::ui::Image> outlineImage;
    engine::Ref<engine::ui::Image> buttonImage;
    engine::Ref<engine::ui::Button> b;
    WeaponType weaponTypeToActivate = WeaponType::Sword;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: Init.
    void Start() override;
    // Update: the radial fill follows the attack timer of this button's weapon (elapsed / eachX,
    // clamped to 0..1; full for an interval of 0). Not on the open sea, nor without a controller.
    void Update() override;

    // Wires the click to ActivateWeapon. On the open sea selects the cannon. Elsewhere selects the gun,
    // then the sword (the gun stays on its holder), fills every weapon's timer, and a sword button
    // runs ActivateWeapon; any other button gives the sword button the selected look instead.
    void Init();
    // Every button loses its outline and shrinks to 0.6; this one shows its outline, grows to 0.8 and
    // selects its weapon. Nothing on the open sea, where the ship has only its cannon.
    void ActivateWeapon();
    // The look of ActivateWeapon without the selection.
    void ShowAsSelected();

    // The buttons in the canvas manager's order (see WeaponHooks::weaponButtons).
    static std::vector<ActivateWeaponButton*> Buttons(engine::Engine& engine);
    // The controller's start, 0.4 s on: the first button initialises itself, every button becomes
    // clickable.
    static void SetUpWeaponButtons(engine::Engine& engine);
};

}  // namespace tavrin
