// A chest lying in the world: it credits nothing; when it reaches the player it pauses the game and opens
// the chest offer for its tier.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "game/carry/chest_tier.h"
#include "game/carry/pickup_base.h"

namespace tavrin {

// One tier's look and inventory id, set in the scene.
struct ChestPair {
    std::string chestId;  // the chest inventory id, e.g. "chest_T1"
    ChestTier ct = ChestTier::Common;
    engine::Ref<engine::GameObject> chestMesh;
    std::string chestImg;

    void Fields(engine::FieldVisitor& v) {
        v("chestId", chestId);
        v("ct", ct);
        v("chestMesh", chestMesh);
        v("chestImg", chestImg);
    }
};

// What the chest-offer controller offers the chest pickup (OnPickedUpChestCanvas).
class ChestOfferView {
  public:
    virtual ~ChestOfferView() = default;
    virtual void OnChestOpenView(const ChestPair& pair) = 0;
};

class ChestPickup : public PickupBase {
    ENGINE_COMPONENT(ChestPickup)

  public:
    static constexpr std::string_view kNoPairLog = "ChestPickup: no chest pair for tier ";
    static constexpr float kGlowShrinkDuration = 0.3f;
    static constexpr float kInitPunchDuration = 1.0f;

    std::vector<ChestPair> chestPairs;
    ChestTier thisChestTier = ChestTier::Common;
    engine::Ref<engine::GameObject> canvasObj;
    // The chest-offer controller: a component implementing ChestOfferView.
    engine::Ref<engine::Component> onPickedUpChestCanvas;

    void VisitFields(engine::FieldVisitor& v) override;

    // Called by whatever drops the chest right after creating it: shows the tier's mesh and punches the
    // scale.
    void Init(ChestTier ct);
    // Detaches the carried offer canvas, shows it and stops game time.
    void ActivateView();

    // The glow, then the offer canvas hidden.
    void OnCreated() override;
    // Flight; on arrival the offer of the chest's tier opens. A target destroyed mid-flight puts the
    // chest back on the ground, collectable again.
    void OnFrame() override;
    // After 0.3 s (real time): the flight starts and the glow shrinks away. No carry check, no credit.
    void OnPlayerContact(PlayerControllerBase& controller) override;

    // The first pair of the tier, or null.
    const ChestPair* PairFor(ChestTier tier) const;
};

}  // namespace tavrin
