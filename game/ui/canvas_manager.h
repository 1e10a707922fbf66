// CanvasManager: the controller of an area scene's heads-up display: its views and their cross-fades,
// the gameplay view's weapon buttons, and the floating hit numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "engine/math/vector.h"
#include "engine/text/random.h"

namespace engine {
class Transform;
}  // namespace engine

namespace engine::ui {
class CanvasGroup;
}  // namespace engine::ui

namespace tavrin {

class ActivateWeaponButton;
class FloatingText;

// One per area scene, on the heads-up canvas. Views are addressed by their index in allViewsCG
// (0: gameplay); the gameplay view is also the parent of every floating text.
class CanvasManager : public engine::Component, public engine::SceneSingleton<CanvasManager> {
    ENGINE_COMPONENT(CanvasManager)

  public:
    static constexpr int kGameplayView = 0;
    static constexpr float kViewFadeDuration = 0.3f;  // real time
    static constexpr float kViewShowDelay = 0.15f;    // real time
    static constexpr const char* kSwitchViewLog = "Switch to view: {}";
    // Floating texts above this many at once recycle the oldest one, so a long fight keeps a fixed
    // number of objects.
    static constexpr int32_t kDefaultMaxFloatingTexts = 32;
    static constexpr uint64_t kJitterSeed = 0x5EEDF10A7ull;

    // ---- Fields, in declaration order ----
    // The full-screen views by index; only the gameplay view exists so far.
    std::vector<engine::Ref<engine::ui::CanvasGroup>> allViewsCG;
    // The view last switched to.
    engine::Ref<engine::ui::CanvasGroup> activeCg;
    // The whole display, the currency rows, the joystick knob and the menu's tab bar.
    engine::Ref<engine::ui::CanvasGroup> wholeCanvasCG;
    engine::Ref<engine::ui::CanvasGroup> currencyCg;
    engine::Ref<engine::ui::CanvasGroup> currencyUpCg;
    engine::Ref<engine::ui::CanvasGroup> currencyRightCg;
    engine::Ref<engine::ui::CanvasGroup> circleKnobCanvasGroup;
    engine::Ref<engine::ui::CanvasGroup> bottomMenuCg;
    bool isUnifiedMenuOpen = false;
    // The weapon buttons of the gameplay view, in order; the first one initialises the weapons.
    std::vector<engine::Ref<ActivateWeaponButton>> weaponButtons;
    // Template of a floating text: a canvas group with a FloatingText and its text inside.
    std::string floatingTextTemplate;
    int32_t maxFloatingTexts = kDefaultMaxFloatingTexts;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start (after the scene's game initialisation): every view transparent and not interactable, then
    // view 0 fades in; the weapon buttons take the state of the scene's kind.
    void Start() override;

    // Switches the visible view: every other view stops taking touches and fades out (cgToOmit keeps its
    // alpha), and 0.15 s later the new one fades in and takes touches, all in real time; the missions'
    // group fades in with the gameplay view and out with every other. With
    // setPlayerToControllable the active controller's isControllable becomes setPlayerTo (false also
    // clears isFingerUp). Switching to the view already shown does nothing.
    void EnableViewCanvasGroup(engine::ui::CanvasGroup* cgToShow, bool setPlayerToControllable = false,
                               bool setPlayerTo = false, engine::ui::CanvasGroup* cgToOmit = nullptr);
    // The view of that index, or null.
    engine::ui::CanvasGroup* View(int index) const;

    // The weapon buttons that exist, in list order.
    std::vector<ActivateWeaponButton*> WeaponButtons() const;
    // The buttons' state for the scene's kind: shown on islands (the controller's start makes them
    // clickable), hidden and not clickable on the open sea, where the ship has only its cannon.
    void ApplyWeaponButtonsForScene();

    // A rising number over `location`'s screen point under `parent` (null: the gameplay view): placed
    // 20 to 30 units left or right of the point and yOffset units above it, it pops, rises 75 units in
    // 0.33 s, fades out after 0.33 s over 0.33 s and returns to the pool 0.1 s later, following the
    // point as the camera moves. Null when nothing can show it (no template, no parent).
    FloatingText* CreateFloatingText(const std::string& text, engine::Transform& location,
                                     engine::Color colorText, engine::Transform* parent, float yOffset);
    // Every floating text made so far (shown or free).
    std::vector<FloatingText*> FloatingTexts() const;

  private:
    FloatingText* TakeFloatingText(engine::GameObject& parent);

    std::vector<engine::Ref<FloatingText>> floatingTexts_;
    engine::Tween pendingShow_;
    // The texts' jitter draws from a generator of their own: how many numbers a fight shows must not
    // change what the game's generator gives the characters and the loot.
    engine::Random jitterRandom_{kJitterSeed};
};

// The transform hit numbers aimed at the player appear at: the active controller's health text, else
// the controller itself; null without a controller.
engine::Transform* PlayerHealthTextTransform();

// Registers the canvas manager and the floating text, and plugs them into the characters (their hit
// numbers) and the weapons (the weapon-button list).
void RegisterCanvasComponents();

}  // namespace tavrin
