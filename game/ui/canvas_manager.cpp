// The canvas manager: view switching, the weapon buttons' list and scene state, the floating-text pool,
// and the plugs that let the characters and weapons reach it.
#include "game/ui/canvas_manager.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/scene/instantiate.h"
#include "engine/text/random.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/characters/npc_base.h"
#include "game/core/area.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/activate_weapon_button.h"
#include "game/player/player_canvas.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_weapon.h"
#include "game/progression/mission_manager.h"
#include "game/ui/floating_text.h"

namespace tavrin {

namespace {

PlayerControllerBase* ActiveController() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager ? manager->pcBase.Get() : nullptr;
}

bool OnOpenSea() {
    const TavrinGameManager* manager = TavrinGameManager::Instance();
    return manager && IsOpenSea(manager->activeArea);
}

// Fades a group in real time; a newer fade of the same group replaces an older one.
void FadeGroup(engine::ui::CanvasGroup& group, float to, float duration) {
    engine::TweenScheduler& tweens = group.engine().tweens();
    tweens.KillTarget(&group);
    const engine::Ref<engine::ui::CanvasGroup> ref(&group);
    tweens.Fade(
        engine::Ref<engine::Object>(&group), [ref] { return ref ? ref->alpha : 0.0f; },
        [ref](float a) {
            if (engine::ui::CanvasGroup* g = ref.Get()) g->alpha = a;
        },
        to, duration);
}

void SetTouchable(engine::ui::CanvasGroup& group, bool touchable) {
    group.interactable = touchable;
    group.blocksRaycasts = touchable;
}

// The horizontal offset of a new floating text: 20 to 30 units to one side, the side drawn first.
float DrawJitter(engine::Random& random) {
    const float side = random.Value();
    const float amount = random.Range(FloatingText::kJitterMin, FloatingText::kJitterMax);
    return side <= 0.5f ? -amount : amount;
}

}  // namespace

void CanvasManager::VisitFields(engine::FieldVisitor& v) {
    v("allViewsCG", allViewsCG);
    v("activeCg", activeCg);
    v("wholeCanvasCG", wholeCanvasCG);
    v("currencyCg", currencyCg);
    v("currencyUpCg", currencyUpCg);
    v("currencyRightCg", currencyRightCg);
    v("circleKnobCanvasGroup", circleKnobCanvasGroup);
    v("bottomMenuCg", bottomMenuCg);
    v("isUnifiedMenuOpen", isUnifiedMenuOpen);
    v("weaponButtons", weaponButtons);
    v("floatingTextTemplate", floatingTextTemplate);
    v("maxFloatingTexts", maxFloatingTexts);
}

void CanvasManager::Start() {
    for (const engine::Ref<engine::ui::CanvasGroup>& ref : allViewsCG)
        if (engine::ui::CanvasGroup* view = ref.Get()) {
            view->alpha = 0.0f;
            view->interactable = false;
        }
    EnableViewCanvasGroup(View(kGameplayView));
    ApplyWeaponButtonsForScene();
}

engine::ui::CanvasGroup* CanvasManager::View(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= allViewsCG.size()) return nullptr;
    return allViewsCG[static_cast<size_t>(index)].Get();
}

void CanvasManager::EnableViewCanvasGroup(engine::ui::CanvasGroup* cgToShow, bool setPlayerToControllable,
                                          bool setPlayerTo, engine::ui::CanvasGroup* cgToOmit) {
    if (!cgToShow) {
        spdlog::warn("EnableViewCanvasGroup: no view to switch to");
        return;
    }
    spdlog::info(kSwitchViewLog, cgToShow->gameObject().name());
    if (activeCg.Get() == cgToShow) return;
    activeCg = engine::Ref<engine::ui::CanvasGroup>(cgToShow);

    if (setPlayerToControllable)
        if (PlayerControllerBase* controller = ActiveController()) {
            controller->isControllable = setPlayerTo;
            if (!setPlayerTo) controller->isFingerUp = false;
        }

    for (const engine::Ref<engine::ui::CanvasGroup>& ref : allViewsCG) {
        engine::ui::CanvasGroup* view = ref.Get();
        if (!view) continue;
        SetTouchable(*view, false);
        if (view != cgToOmit) FadeGroup(*view, 0.0f, kViewFadeDuration);
    }
    if (const MissionManager* missions = MissionManager::Instance())
        if (engine::ui::CanvasGroup* quests = missions->missionCanvasGroup.Get())
            FadeGroup(*quests, cgToShow == View(kGameplayView) ? 1.0f : 0.0f, kViewFadeDuration);

    // A switch within the delay of the previous one shows only the newer view.
    pendingShow_.Kill();
    const engine::Ref<engine::ui::CanvasGroup> shown(cgToShow);
    pendingShow_ = engine()
                       .tweens()
                       .DelayedCall(kViewShowDelay,
                                    [shown] {
                                        engine::ui::CanvasGroup* view = shown.Get();
                                        if (!view) return;
                                        FadeGroup(*view, 1.0f, kViewFadeDuration);
                                        SetTouchable(*view, true);
                                    })
                       .SetTarget(engine::Ref<engine::Object>(this));
}

std::vector<ActivateWeaponButton*> CanvasManager::WeaponButtons() const {
    std::vector<ActivateWeaponButton*> out;
    for (const engine::Ref<ActivateWeaponButton>& ref : weaponButtons)
        if (ActivateWeaponButton* button = ref.Get()) out.push_back(button);
    return out;
}

void CanvasManager::ApplyWeaponButtonsForScene() {
    const bool atSea = OnOpenSea();
    for (ActivateWeaponButton* button : WeaponButtons()) {
        engine::GameObject& object = button->b ? button->b->gameObject() : button->gameObject();
        if (atSea)
            if (engine::ui::Button* clickable = button->b.Get()) clickable->interactable = false;
        object.SetActive(!atSea);
    }
}

FloatingText* CanvasManager::TakeFloatingText(engine::GameObject& parent) {
    std::erase_if(floatingTexts_, [](const engine::Ref<FloatingText>& ref) {
        const FloatingText* text = ref.Get();
        return !text || text->gameObject().IsDestroying();
    });
    FloatingText* chosen = nullptr;
    for (const engine::Ref<FloatingText>& ref : floatingTexts_)
        if (!ref->InUse()) {
            chosen = ref.Get();
            break;
        }
    if (!chosen && static_cast<int64_t>(floatingTexts_.size()) < std::max<int32_t>(maxFloatingTexts, 1)) {
        if (floatingTextTemplate.empty()) {
            spdlog::warn("CreateFloatingText: no floatingTextTemplate");
            return nullptr;
        }
        engine::GameObject* made = engine::Instantiate(parent.scene(), floatingTextTemplate,
                                                       parent.transform().position(), {}, &parent);
        if (!made) return nullptr;
        chosen = made->GetComponent<FloatingText>();
        if (!chosen) {
            spdlog::warn("CreateFloatingText: template {} has no FloatingText", floatingTextTemplate);
            made->scene().Destroy(made);
            return nullptr;
        }
        floatingTexts_.emplace_back(chosen);
    }
    if (!chosen) {
        // Every text is on screen: the oldest one makes way.
        for (const engine::Ref<FloatingText>& ref : floatingTexts_)
            if (!chosen || ref->shownAt() < chosen->shownAt()) chosen = ref.Get();
    }
    if (chosen && chosen->gameObject().parent() != &parent) chosen->gameObject().SetParent(&parent, false);
    return chosen;
}

FloatingText* CanvasManager::CreateFloatingText(const std::string& text, engine::Transform& location,
                                                engine::Color colorText, engine::Transform* parent,
                                                float yOffset) {
    engine::GameObject* under = nullptr;
    if (parent) {
        under = &parent->gameObject();
    } else if (engine::ui::CanvasGroup* view = View(kGameplayView)) {
        under = &view->gameObject();
    }
    if (!under || under->IsDestroying()) return nullptr;
    FloatingText* floating = TakeFloatingText(*under);
    if (!floating) return nullptr;
    floating->Show(text, location, colorText, yOffset, DrawJitter(jitterRandom_));
    return floating;
}

std::vector<FloatingText*> CanvasManager::FloatingTexts() const {
    std::vector<FloatingText*> out;
    for (const engine::Ref<FloatingText>& ref : floatingTexts_)
        if (FloatingText* text = ref.Get()) out.push_back(text);
    return out;
}

engine::Transform* PlayerHealthTextTransform() {
    PlayerControllerBase* controller = ActiveController();
    if (!controller) return nullptr;
    if (auto* canvas = dynamic_cast<PlayerCanvas*>(controller->playerCanvas.Get()))
        if (engine::ui::Text* health = canvas->playerHealthText.Get()) return &health->transform();
    return &controller->transform();
}

void RegisterCanvasComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<CanvasManager>();
    registry.Register<FloatingText>();

    NPCBase::Hooks().createFloatingText = [](const std::string& text, engine::Transform* at,
                                             engine::Color color, float yOffset) {
        CanvasManager* manager = CanvasManager::Instance();
        if (!manager) return;
        engine::Transform* where = at ? at : PlayerHealthTextTransform();
        if (!where) return;
        engine::ui::CanvasGroup* view = manager->View(CanvasManager::kGameplayView);
        manager->CreateFloatingText(text, *where, color, view ? &view->transform() : nullptr, yOffset);
    };
    PlayerWeapon::Hooks().weaponButtons = [] {
        std::vector<engine::Ref<ActivateWeaponButton>> out;
        if (const CanvasManager* manager = CanvasManager::Instance()) {
            for (ActivateWeaponButton* button : manager->WeaponButtons()) out.emplace_back(button);
        } else if (engine::Engine* current = engine::Engine::Current()) {
            for (ActivateWeaponButton* button : current->FindObjectsOfType<ActivateWeaponButton>())
                out.emplace_back(button);
        }
        return out;
    };
}

}  // namespace tavrin
