// The upgrade shop station: opening and closing the shop view, and the rows it shows.
#include "game/poi/enter_shop_poi.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/graphics/particle_system.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "game/core/camera_follow.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller.h"
#include "game/poi/donut_shop_poi.h"
#include "game/poi/exchange_poi.h"
#include "game/poi/looping_poi.h"
#include "game/poi/poi_player.h"
#include "game/progression/upgrade_database.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/currency_panel_ui.h"
#include "game/ui/upgrade_item_panel.h"

namespace tavrin {

namespace {

// A reference that yields no object is skipped, so callers can pass optional scene fields such as
// taskMessage and shopCanvas unchecked.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

// The station's fields come first, then this class's in declaration order. shopOpen_ and
// pausedParticles_ are not visited: they only describe a shop that is open right now.
void EnterShopPoi::VisitFields(engine::FieldVisitor& v) {
    PoiBase::VisitFields(v);
    v("shopPoiItems", shopPoiItems);
    v("cf", cf);
    v("cameraTargetOffset", cameraTargetOffset);
    v("cameraTargetOffsetOfTarget", cameraTargetOffsetOfTarget);
    v("transitionSpeed", transitionSpeed);
    v("cameraStartingOffset", cameraStartingOffset);
    v("cameraStartingOffsetOfTarget", cameraStartingOffsetOfTarget);
    v("cameraTargetForThisPoi", cameraTargetForThisPoi);
    v("taskMessage", taskMessage);
    v("shopCanvas", shopCanvas);
    v("closeShopButton", closeShopButton);
    v("instantiateTransform", instantiateTransform);
    v("uipTemplate", uipTemplate);
    v("upgradeItemPanels", upgradeItemPanels);
}

// ---------------------------------------------------------------- hooks

void EnterShopPoi::Start() {
    PoiBase::Start();
    RefillFromCatalogue();
    // The delayed call and the button listener hold this reference, not a raw pointer, and resolve
    // it when they run. If the shop is gone by then, they do nothing.
    engine::Ref<EnterShopPoi> self(this);
    engine()
        .tweens()
        .DelayedCall(kInitViewDelay,
                     [self] {
                         if (EnterShopPoi* shop = self.Get()) shop->InitShopView(shop->shopPoiItems);
                     })
        .SetTarget(engine::Ref<engine::Object>(this));
    if (engine::ui::Button* close = closeShopButton.Get()) {
        // Listeners already on the button are dropped first, so one click runs ExitShop once.
        close->onClick.RemoveAllListeners();
        close->onClick.AddListener([self] {
            if (EnterShopPoi* shop = self.Get()) shop->ExitShop();
        });
    }
    // A follow set in the scene wins over the search. EnterShop repeats the search, for a camera
    // follow that could not be found yet at this point.
    if (!cf) cf = engine::Ref<CameraFollow>(CameraFollow::Find());
}

void EnterShopPoi::OnCompleteTask() {
    PoiBase::OnCompleteTask();
    EnterShop();
}

void EnterShopPoi::OnDestroy() {
    // During teardown there may be no current engine, hence the check. The tweens are killed by id
    // because they animate the camera follow, the hero and the heads-up view, not the shop itself.
    if (engine::Engine* e = engine::Engine::Current()) {
        e->tweens().Kill(TweenKey("CameraOffset"));
        e->tweens().Kill(TweenKey("CameraLook"));
        e->tweens().Kill(TweenKey("HeroTurn"));
        e->tweens().Kill(TweenKey("HeroMove"));
        e->tweens().Kill(TweenKey("MainView"));
    }
    PoiBase::OnDestroy();
}

// ---------------------------------------------------------------- opening and closing

void EnterShopPoi::EnterShop() {
    if (shopOpen_) {
        spdlog::warn(kReEnterLog);
        return;
    }
    // Set before the rest of the opening, so a second EnterShop from here on stops at the check
    // above.
    shopOpen_ = true;
    SetActive(taskMessage, false);
    if (!cf) cf = engine::Ref<CameraFollow>(CameraFollow::Find());
    if (CameraFollow* follow = cf.Get()) {
        // Must be read before ZoomInCamera starts changing these two offsets. ZoomOutCamera tweens
        // back to the saved pair, so a later read would bring the camera back to a partly zoomed
        // place.
        cameraStartingOffset = follow->offset;
        cameraStartingOffsetOfTarget = follow->offsetOfTarget;
    }
    // The rows are rebuilt at each opening, while the view is still to be shown, so they start
    // from the player profile as it is now and not as it was at start.
    InitShopView(shopPoiItems);
    ShopEnterVisuals();
    ZoomInCamera();
    poi_player::SetCurrentControllerControllable(false);
}

void EnterShopPoi::ExitShop() {
    // Without this check a stray close would tween the camera to starting offsets that no entry
    // had saved, and would hand control back to a hero the shop never stopped.
    if (!shopOpen_) return;
    shopOpen_ = false;
    // The heads-up display takes taps again at once, while its alpha needs the whole 0.2 s to
    // return.
    FadeMainView(1.0f, true);
    ZoomOutCamera();
    ShopExitVisuals();
    poi_player::SetCurrentControllerControllable(true);
}

// `items` is a copy, so the refill below can replace shopPoiItems without disturbing the loop over
// it. The rows come from the list as it was passed in.
void EnterShopPoi::InitShopView(std::vector<UpgradeItemPtr> items) {
    RefillFromCatalogue();
    upgradeItemPanels.clear();
    engine::GameObject* parent = instantiateTransform.Get();
    if (!parent) {
        spdlog::warn("EnterShopPoi {}: no instantiateTransform, the shop view has no rows", uniquePoiId);
        return;
    }
    // The old rows leave the parent at once (their destruction waits for the frame's end), so the new
    // rows find only each other there.
    const std::vector<engine::GameObject*> old = parent->children();
    // The loop walks a copy because SetParent(nullptr) changes the parent's own child list. Tweens
    // may be bound to the object or to its transform, so both are killed before the row goes.
    for (engine::GameObject* child : old) {
        engine().tweens().KillTarget(child->transform());
        engine().tweens().KillTarget(child);
        child->SetActive(false);
        child->SetParent(nullptr, false);
        scene().Destroy(child);
    }
    for (const UpgradeItemPtr& entry : items) {
        // A null entry gets no row, so upgradeItemPanels can be shorter than `items`: four entries
        // with one null give at most three panels. Don't match the two lists by index.
        if (!entry) continue;
        spdlog::info("{}", entry->shopItemId);
        engine::GameObject* row =
            engine::Instantiate(scene(), uipTemplate, parent->transform().position(), {}, parent);
        UpgradeItemPanel* panel = row ? row->GetComponent<UpgradeItemPanel>() : nullptr;
        if (!panel) {
            spdlog::warn("EnterShopPoi {}: the row template \"{}\" gave no UpgradeItemPanel", uniquePoiId,
                         uipTemplate);
            // An object without the panel component is destroyed here, so a wrong template leaves
            // nothing behind under the parent.
            if (row) scene().Destroy(row);
            continue;
        }
        // Set before Init and ApplyUpgradeFromPlayerProfile, so the panel already knows its shop
        // when they run.
        panel->enterShopPoi = engine::Ref<engine::Component>(this);
        panel->Init(entry);
        panel->ApplyUpgradeFromPlayerProfile();
        upgradeItemPanels.emplace_back(panel);
    }
}

void EnterShopPoi::ShopEnterVisuals() {
    if (PoiCanvas* canvas = poiCanvas.Get()) canvas->gameObject().SetActive(false);
    pausedParticles_.clear();
    std::vector<engine::ParticleSystem*> systems;
    gameObject().GetComponentsInChildren(systems, true);
    for (engine::ParticleSystem* ps : systems) {
        // isPlaying has to be asked before Stop. Only the systems noted here are played again on
        // exit: with three systems of which one was idle, two resume and the idle one stays idle.
        if (ps->isPlaying()) pausedParticles_.emplace_back(ps);
        ps->Stop();
    }
    // The display stops blocking raycasts right away, so it can't catch taps meant for the shop
    // while it is still fading.
    FadeMainView(0.0f, false);
    if (TavrinGameManager::Hooks().fadeExperienceBar)
        TavrinGameManager::Hooks().fadeExperienceBar(0.0f, kTransitionTime);
    SetActive(shopCanvas, true);
    // The view's balance counters missed the refreshes while it was hidden.
    if (engine::GameObject* view = shopCanvas.Get()) {
        std::vector<CurrencyPanelUi*> counters;
        view->GetComponentsInChildren(counters);
        for (CurrencyPanelUi* counter : counters) counter->UpdateData();
    }

    TavrinGameManager* gm = TavrinGameManager::Instance();
    // With no game manager or no walking controller the hero's part is skipped; the rest of the
    // opening has already been done.
    if (PlayerController* hero = gm ? gm->pc.Get() : nullptr) {
        auto& tweens = engine().tweens();
        engine::Transform& t = hero->transform();
        // A turn or move left over from an earlier opening would pull at the same transform, so
        // both are stopped before the new pair starts.
        tweens.Kill(TweenKey("HeroTurn"));
        tweens.Kill(TweenKey("HeroMove"));
        tweens.Rotate(t, engine::Vector3{0, kShopHeroYaw, 0}, kTransitionTime).SetId(TweenKey("HeroTurn"));
        // The hero glides to the station's own position during the same 0.2 s as the turn.
        tweens.Move(t, transform().position(), kTransitionTime).SetId(TweenKey("HeroMove"));
    }
}

void EnterShopPoi::ShopExitVisuals() {
    SetActive(taskMessage, true);
    // A system destroyed while the shop was open no longer resolves and is skipped. The list is
    // then emptied, so a later exit can't replay old entries.
    for (const auto& ref : pausedParticles_)
        if (engine::ParticleSystem* ps = ref.Get()) ps->Play();
    pausedParticles_.clear();
    if (TavrinGameManager::Hooks().fadeExperienceBar)
        TavrinGameManager::Hooks().fadeExperienceBar(1.0f, kTransitionTime);
    SetActive(shopCanvas, false);
    ShowFirstShopThroughGameManager();
    if (PoiCanvas* canvas = poiCanvas.Get()) canvas->gameObject().SetActive(true);
}

void EnterShopPoi::ZoomInCamera() {
    CameraFollow* follow = cf.Get();
    if (!follow) {
        spdlog::warn("EnterShopPoi {}: no camera follow, the camera stays", uniquePoiId);
        return;
    }
    TweenCameraOffsets(cameraTargetOffset, cameraTargetOffsetOfTarget);
    // The target switches at once while the offsets glide. With no cameraTargetForThisPoi set, the
    // camera follows the station's own object.
    follow->target =
        cameraTargetForThisPoi ? cameraTargetForThisPoi : engine::Ref<engine::GameObject>(&gameObject());
}

void EnterShopPoi::ZoomOutCamera() {
    CameraFollow* follow = cf.Get();
    if (!follow) return;
    TweenCameraOffsets(cameraStartingOffset, cameraStartingOffsetOfTarget);
    TavrinGameManager* gm = TavrinGameManager::Instance();
    // The controller is read at closing, not remembered from the opening, so one that was replaced
    // meanwhile is the one followed.
    PlayerControllerBase* current = gm ? gm->pcBase.Get() : nullptr;
    // No current controller: the follow picks up the walking one by itself.
    follow->target =
        current ? engine::Ref<engine::GameObject>(&current->gameObject()) : engine::Ref<engine::GameObject>();
}

void EnterShopPoi::ActivateOneShopItemForTutorial(std::string_view itemToActivate) {
    // This only switches buttons off; the chosen row keeps whatever state it has, and rows without
    // an item are left alone. InitShopView makes new rows, so a call made before EnterShop doesn't
    // carry over to the rows that opening builds.
    for (UpgradeItemPanel* panel : engine().FindObjectsOfType<UpgradeItemPanel>(true)) {
        if (!panel->ReferenceUpgradeItem || panel->ReferenceUpgradeItem->shopItemId == itemToActivate)
            continue;
        if (engine::ui::Button* b = panel->button.Get()) b->interactable = false;
        if (engine::ui::Button* b = panel->rvButton.Get()) b->interactable = false;
    }
}

// ---------------------------------------------------------------- helpers

void EnterShopPoi::RefillFromCatalogue() {
    ShopItemDatabase* database = ShopItemDatabase::Instance();
    PoiItems* catalogue = database ? database->GetItemsByPoiId(uniquePoiId) : nullptr;
    // With no database, or no catalogue for this uniquePoiId, the present list stays. A catalogue
    // that is found replaces it, even with an empty list.
    if (catalogue) shopPoiItems = catalogue->items;
}

void EnterShopPoi::FadeMainView(float to, bool blocksRaycasts) {
    CanvasManager* manager = CanvasManager::Instance();
    engine::ui::CanvasGroup* view = manager ? manager->View(CanvasManager::kGameplayView) : nullptr;
    if (!view) return;
    view->blocksRaycasts = blocksRaycasts;
    const std::string id = TweenKey("MainView");
    // A quick close can arrive while the opening fade still runs. Killing that one first leaves a
    // single tween on the alpha, and the getter starts the new one from the current value: caught
    // at 0.4, it runs from 0.4 to 1, without a jump.
    engine().tweens().Kill(id);
    engine::Ref<engine::ui::CanvasGroup> target(view);
    engine()
        .tweens()
        .Fade(
            engine::Ref<engine::Object>(view), [target, to] { return target ? target->alpha : to; },
            [target](float value) {
                if (engine::ui::CanvasGroup* g = target.Get()) g->alpha = value;
            },
            to, kTransitionTime)
        .SetId(id);
}

void EnterShopPoi::TweenCameraOffsets(engine::Vector3 toOffset, engine::Vector3 toOffsetOfTarget) {
    engine::Ref<CameraFollow> follow = cf;
    auto& tweens = engine().tweens();
    const std::string offsetId = TweenKey("CameraOffset");
    const std::string lookId = TweenKey("CameraLook");
    // Zooming in and out share these two ids, so a new zoom replaces the one under way and starts
    // from the offsets reached so far.
    tweens.Kill(offsetId);
    tweens.Kill(lookId);
    tweens
        .To([follow, toOffset] { return follow ? follow->offset : toOffset; },
            [follow](engine::Vector3 value) {
                if (CameraFollow* f = follow.Get()) f->offset = value;
            },
            toOffset, kTransitionTime)
        .SetId(offsetId)
        .SetTarget(engine::Ref<engine::Object>(follow.Get()));
    // The look offset has its own tween and id but the same duration, so both offsets arrive
    // together.
    tweens
        .To([follow, toOffsetOfTarget] { return follow ? follow->offsetOfTarget : toOffsetOfTarget; },
            [follow](engine::Vector3 value) {
                if (CameraFollow* f = follow.Get()) f->offsetOfTarget = value;
            },
            toOffsetOfTarget, kTransitionTime)
        .SetId(lookId)
        .SetTarget(engine::Ref<engine::Object>(follow.Get()));
}

void EnterShopPoi::ShowFirstShopThroughGameManager() {
    TavrinGameManager* gm = TavrinGameManager::Instance();
    if (!gm) return;
    // The game manager shows a station at scale 1; a shop authored at another scale keeps its own.
    PoiBase* first = nullptr;
    // Takes the first EnterShop station in the manager's list, which need not be this one.
    for (const engine::Ref<PoiBase>& ref : gm->poiBases)
        if (PoiBase* poi = ref.Get(); poi && poi->poiType == PoiType::EnterShop) {
            first = poi;
            break;
        }
    // Read before TogglePoi, which would overwrite it. A shop authored at 1.5 is read as 1.5,
    // shown at 1 and set back to 1.5 below.
    const engine::Vector3 scale = first ? first->transform().localScale() : engine::Vector3{1, 1, 1};
    gm->TogglePoi(PoiType::EnterShop, true);
    // An all-zero scale is not put back, since that would make the station just shown invisible
    // again.
    if (first && !(scale.x == 0 && scale.y == 0 && scale.z == 0)) first->transform().SetLocalScale(scale);
}

std::string EnterShopPoi::TweenKey(const char* what) const {
    // Slot and generation keep the tweens of two shops apart, so killing one shop's zoom leaves
    // the other's running. Slot 12, generation 3 gives "EnterShopPoi.MainView#12.3".
    return std::string("EnterShopPoi.") + what + "#" + std::to_string(Slot()) + "." +
           std::to_string(Generation());
}

// ---------------------------------------------------------------- registration

void RegisterStationComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<EnterShopPoi>();
    registry.Register<LoopingPoi>();
    registry.Register<ExchangePoi>();
    registry.Register<BadgeToJailExchangePanel>();
    registry.Register<DonutShopPoi>();
    // EnterShopPoi searches the scene for a CameraFollow, so the follow's components are
    // registered together with the stations.
    RegisterCameraFollowComponents();
}

}  // namespace tavrin
