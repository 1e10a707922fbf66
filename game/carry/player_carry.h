// The visual carried stack: one resource shown as a pile of items on the character. Each added unit
// jumps onto the top of the pile, each spent unit jumps off the top to whoever takes it. It keeps its own
// count, capacity and counter panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/graphics/particle_system.h"
#include "game/carry/carryable_type.h"

namespace tavrin {

class OutlineHighlight;

class PlayerCarry : public engine::Component {
    ENGINE_COMPONENT(PlayerCarry)

  public:
    static constexpr std::string_view kCurrencyUiParent = "CurrencyUiParent";
    // Type name of the minigame's move-to-destination behaviour, removed from stacked items.
    static constexpr std::string_view kMoveToDestinationType = "MoveObjectToDestination";
    static constexpr float kExplosionForce = 1200.0f;
    static constexpr float kExplosionRadius = 5.0f;
    static constexpr float kExplosionUpwardModifier = 1.5f;
    static constexpr float kScatterTorque = 1200.0f;

    CarryableType carryableType = CarryableType::Cash;
    int32_t currencyDisplayMultiplier = 1;
    std::string currencySign;
    bool showMaxCarryLimitOnUi = true;
    std::string carryableSprite;
    std::string saveKeyPickup;
    std::string stackableTemplate;  // template name of the stacked item
    engine::Ref<engine::GameObject> parentableTransform;
    std::vector<engine::Ref<engine::GameObject>> stacks;
    int32_t maxCarryCount = 0;
    int32_t currentCount = 0;
    float offsetY = 0.2f;
    std::vector<engine::Ref<engine::ParticleSystem>> onPickupPS;
    std::vector<engine::Ref<engine::ParticleSystem>> onDeductPS;
    engine::Ref<OutlineHighlight> outline;
    std::string currencyPanelTemplate;  // template name of the counter panel (image and amount text)
    engine::Ref<engine::GameObject> currencyPanelInstance;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: outline off, the counter panel made under "CurrencyUiParent" with the sprite, label drawn.
    void Start() override;

    // Adds up to `amount` items (none when amount <= 0), each jumping from `whereFrom` (or the world
    // origin) to its slot; stops at the capacity.
    void AddStack(int32_t amount, engine::GameObject* whereFromTransform);
    // The newest item jumps to `transformThatDeducts` and vanishes; the count drops at once.
    void DeductStack(engine::GameObject* transformThatDeducts);
    // Adds items until the count is count × multiplier rounded half to even; never removes.
    void MultiplyStacks(float multiplier);
    void RemoveAllStacks();
    // Scatters every item as a physics body thrown away from the carrier; the stack is empty afterwards.
    void RigidbodifyAllStacks();
    bool HasStacksAvailable() const;
    bool CanCarryMoreStacks() const { return currentCount < maxCarryCount; }
    // Below capacity: outline off, label white; full: outline on, label red.
    void RedOutline();
    void TurnOutline(bool state);
    const std::string& GetCurrencySign() const { return currencySign; }
    // The label: sign + count × multiplier, and "/" + sign + capacity × multiplier when shown.
    void UpdateCarryableAmount();
    // inventory[saveKeyPickup] += addAmount, shown on the panel and saved. An empty key logs and does
    // nothing.
    void SaveToInventory(int32_t addAmount);
    void AddStackTest() { AddStack(1, nullptr); }

    // The label text the panel shows (also without a panel).
    const std::string& labelText() const { return label_; }
    engine::Color labelColor() const { return labelColor_; }

  private:
    void SetPanelText(const std::string& text);
    void StripItem(engine::GameObject& item);

    std::string label_;
    engine::Color labelColor_{1, 1, 1, 1};
};

}  // namespace tavrin
