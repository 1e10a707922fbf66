// Shared set-up of the canvas-manager tests: the armed hero's island (real engine, physics, enemies)
// with a heads-up canvas on top: the canvas manager, its gameplay view, two weapon buttons, and the
// game's own floating-text template.
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "game/player/activate_weapon_button.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/floating_text.h"
#include "tests/game/player/weapons_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {

// The fixture's base has a record of the same name.
using HitNumber = ::tavrin::FloatingText;

class CanvasTest : public WeaponsTest {
  protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        engine::ui::RegisterUiComponents();
        // After the base: the canvas manager's plugs replace the recording ones.
        RegisterCanvasComponents();
        const std::string text = ReadSourceText("assets/templates/ui/FloatingText.json");
        ASSERT_FALSE(text.empty());
        WriteAsset("templates/ui/FloatingText.json", text);
    }

    // The island with its camera behind and above the hero, looking down at him as the game's does.
    void BuildIslandWithCamera(Area area = Area::Area1) {
        BuildIsland(area);
        engine::Transform& camera = scene_.camera->transform();
        camera.SetPosition({0, 9, -8});
        camera.LookAt({0, 0, 1});
    }

    // The heads-up canvas: the manager with the gameplay view as view 0 and the sword and gun buttons.
    CanvasManager* AddHud() {
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        hud_ = scene.CreateObject("Hud");
        hud_->AddComponent<engine::ui::RectTransform>();
        hud_->AddComponent<engine::ui::Canvas>();
        view_ = hud_->AddComponent<engine::ui::CanvasGroup>();
        manager_ = hud_->AddComponent<CanvasManager>();
        manager_->allViewsCG = {engine::Ref<engine::ui::CanvasGroup>(view_)};
        manager_->floatingTextTemplate = "ui/FloatingText";
        engine::GameObject* buttons = scene.CreateObject("WeaponButtons", hud_);
        buttons->AddComponent<engine::ui::RectTransform>();
        swordButton_ = AddButton(*buttons, "Sword", WeaponType::Sword);
        gunButton_ = AddButton(*buttons, "Gun", WeaponType::Gun);
        manager_->weaponButtons = {engine::Ref<ActivateWeaponButton>(swordButton_),
                                   engine::Ref<ActivateWeaponButton>(gunButton_)};
        scene.EndBuild();
        return manager_;
    }
    ActivateWeaponButton* AddButton(engine::GameObject& parent, const char* name, WeaponType type) {
        engine::Scene& scene = engine_->activeScene();
        engine::GameObject* object = scene.CreateObject(name, &parent);
        object->AddComponent<engine::ui::RectTransform>();
        object->AddComponent<engine::ui::Image>();
        auto* button = object->AddComponent<ActivateWeaponButton>();
        button->b = engine::Ref<engine::ui::Button>(object->AddComponent<engine::ui::Button>());
        button->b->interactable = false;  // as in the scene: the controller's start makes them clickable
        button->outlineImage = engine::Ref<engine::ui::Image>(object->GetComponent<engine::ui::Image>());
        engine::GameObject* fill = scene.CreateObject("Fill", object);
        fill->AddComponent<engine::ui::RectTransform>();
        button->buttonImage = engine::Ref<engine::ui::Image>(fill->AddComponent<engine::ui::Image>());
        button->weaponTypeToActivate = type;
        return button;
    }

    // The texts now on screen.
    std::vector<HitNumber*> Shown() const {
        std::vector<HitNumber*> out;
        for (HitNumber* text : manager_->FloatingTexts())
            if (text->InUse()) out.push_back(text);
        return out;
    }
    // Frames until a text is on screen (at most `seconds`); the first one shown, or null.
    HitNumber* RunUntilShown(double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame) {
            if (!Shown().empty()) return Shown().front();
            engine_->RunFrames(1);
        }
        return Shown().empty() ? nullptr : Shown().front();
    }
    // Where a text anchored at `world` stands on screen without jitter and rise: the projected point.
    engine::Vector3 Projected(engine::Vector3 world) const {
        return scene_.camera->WorldToScreenPoint(world);
    }
    float Scale() const { return hud_->GetComponent<engine::ui::Canvas>()->ScaleFactor(); }

    engine::GameObject* hud_ = nullptr;
    engine::ui::CanvasGroup* view_ = nullptr;
    CanvasManager* manager_ = nullptr;
    ActivateWeaponButton* swordButton_ = nullptr;
    ActivateWeaponButton* gunButton_ = nullptr;
};

}  // namespace tavrin::test
