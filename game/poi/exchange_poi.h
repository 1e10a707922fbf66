// ExchangePoi: the exchange station. While the hero stands in it, it trades one skull for one coin per
// exchange tick and shows a bubble on the heads-up display counting the exchanges.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/poi/poi_base.h"

namespace engine {
class Collider;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace tavrin {

// The exchange bubble (a heads-up element).
class BadgeToJailExchangePanel : public engine::Component {
    ENGINE_COMPONENT(BadgeToJailExchangePanel)

  public:
    engine::Ref<engine::ui::Text> amountText;
    bool isJumping = false;  // no behaviour

    void VisitFields(engine::FieldVisitor& v) override {
        v("amountText", amountText);
        v("isJumping", isJumping);
    }
};

// Idle <-> exchanging while the hero stays. A locked exchange takes the cash payments of any station
// until it unlocks; only an unlocked one trades. The one bubble is made at the first entry, hidden when
// the hero leaves and shown again (counting from 0) when he comes back.
class ExchangePoi : public PoiBase {
    ENGINE_COMPONENT(ExchangePoi)

  public:
    static constexpr float kBubbleHeight = 7.5f;  // above the hero's position, in world units
    static constexpr const char* kSkullsKey = "skulls";

    // ---- Fields, in declaration order (after the station's) ----
    std::string badgeToJailBubble;  // template of the bubble (a BadgeToJailExchangePanel)
    engine::Ref<BadgeToJailExchangePanel> instanceOfBadge;  // the bubble made
    bool isInTrigger = false;
    int32_t exchangesMadeCount = 0;
    engine::Ref<engine::ui::Image> iconImage;
    int32_t exchangeRate = 1;     // no behaviour
    float eachXExchange = 0.25f;  // seconds per exchange
    float elapsedExchange = 0;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the station's start, then the icon fully transparent.
    void Start() override;
    // The station's enter hook, then, unlocked, the bubble for a hero whose carrier has a Skulls entry.
    void OnTriggerEnter(engine::Collider& other) override;
    // Locked: the station's payment. Unlocked, with an Exchange task template: one trade per
    // eachXExchange s of physics steps while the hero's carrier lists Skulls and he has a skull.
    void OnTriggerStay(engine::Collider& other) override;
    // The station's exit hook; for the hero: icons transparent, counter 0, bubble hidden.
    void OnTriggerExit(engine::Collider& other) override;

    // No behaviour.
    void FlyOff(int32_t /*amountToAdd*/) {}
    void UpdateAreaProgress(float /*progressAdded*/) {}

  private:
    void ShowBubble(engine::Collider& player);
    void SetBubbleText();
};

}  // namespace tavrin
