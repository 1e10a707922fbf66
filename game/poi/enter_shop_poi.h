// EnterShopPoi: the upgrade shop station. Completing its task opens the shop view: the camera zooms onto
// the shop, the hero turns to face it, the heads-up display fades out and this shop's upgrade rows show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "game/poi/poi_base.h"
#include "game/progression/upgrade_item.h"

namespace engine {
class ParticleSystem;
namespace ui {
class Button;
}
}  // namespace engine

namespace tavrin {

class CameraFollow;
class UpgradeItemPanel;

// Idle -> (task completes) shopping: hero not controllable, camera zoomed, HUD faded -> (close) idle.
// The shop's uniquePoiId is its catalogue key in the upgrade database.
class EnterShopPoi : public PoiBase {
    ENGINE_COMPONENT(EnterShopPoi)

  public:
    static constexpr float kInitViewDelay = 0.25f;  // after start, real time
    static constexpr float kTransitionTime = 0.2f;  // every fade, turn, move and zoom of the shop
    static constexpr float kShopHeroYaw = -180.0f;  // the hero faces the camera while shopping
    static constexpr const char* kReEnterLog = "EnterShop ignored: the shop is already open";

    // ---- Fields, in declaration order (after the station's) ----
    std::vector<UpgradeItemPtr> shopPoiItems;  // this shop's catalogue entries
    engine::Ref<CameraFollow> cf;              // found in the scene at start when not set
    engine::Vector3 cameraTargetOffset{0, 6, -7};
    engine::Vector3 cameraTargetOffsetOfTarget{0, 1.5f, 0};
    float transitionSpeed = 1.0f;                            // no behaviour
    engine::Vector3 cameraStartingOffset;                    // saved when entering
    engine::Vector3 cameraStartingOffsetOfTarget;            // saved when entering
    engine::Ref<engine::GameObject> cameraTargetForThisPoi;  // followed while shopping
    engine::Ref<engine::GameObject> taskMessage;             // hint over the station when not shopping
    engine::Ref<engine::GameObject> shopCanvas;              // the shop view
    engine::Ref<engine::ui::Button> closeShopButton;
    engine::Ref<engine::GameObject> instantiateTransform;          // parent of the rows
    std::string uipTemplate;                                       // template of a row (an UpgradeItemPanel)
    std::vector<engine::Ref<UpgradeItemPanel>> upgradeItemPanels;  // rows shown now

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the station's start, the catalogue entries, the view 0.25 s later, the close button and
    // the camera follow.
    void Start() override;
    // The station's completion, then EnterShop.
    void OnCompleteTask() override;
    void OnDestroy() override;

    // Opens the shop; ignored (logged) while it is open, so the zoomed offsets are never taken for the
    // starting ones.
    void EnterShop();
    // The close button: restores the HUD, the camera, the station and the hero's control. Nothing while
    // the shop is closed.
    void ExitShop();
    // Rebuilds the rows: one per entry of `items`, under instantiateTransform.
    void InitShopView(std::vector<UpgradeItemPtr> items);
    void ShopEnterVisuals();
    void ShopExitVisuals();
    void ZoomInCamera();
    void ZoomOutCamera();
    // Every upgrade row of the scene whose item is not `itemToActivate` stops taking taps.
    void ActivateOneShopItemForTutorial(std::string_view itemToActivate);

    bool isShopOpen() const { return shopOpen_; }

  private:
    void RefillFromCatalogue();
    void FadeMainView(float to, bool blocksRaycasts);
    void TweenCameraOffsets(engine::Vector3 toOffset, engine::Vector3 toOffsetOfTarget);
    void ShowFirstShopThroughGameManager();
    std::string TweenKey(const char* what) const;

    bool shopOpen_ = false;
    // The particle systems that were playing when the shop opened, played again when it closes.
    std::vector<engine::Ref<engine::ParticleSystem>> pausedParticles_;
};

// Registers the station kinds (EnterShopPoi, LoopingPoi, ExchangePoi, BadgeToJailExchangePanel,
// DonutShopPoi) and the camera follow. (The upgrade rows' rebuild hook is plugged by the upgrades.)
void RegisterStationComponents();

}  // namespace tavrin
