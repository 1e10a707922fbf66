// UpgradeItemPanel: one offer row of a shop station's upgrade view. It shows the upgrade's bought level,
// a level slider and the next level's price, or a video offer while the cash balance is short, or
// "MAX" at the table's end; buying raises the bought level, saves it and applies it to the hero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/progression/player_record.h"
#include "game/progression/upgrade_item.h"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

namespace tavrin {

class UpgradeItemPanel : public engine::Component {
    ENGINE_COMPONENT(UpgradeItemPanel)

  public:
    static constexpr std::string_view kMaxText = "MAX";
    static constexpr std::string_view kNullItemLog =
        "ReferenceUpgradeItem is null! Probably does not exist in the PlayerProfile attributes";
    static constexpr std::string_view kEmptyLevelLog = "stuff is null";
    static constexpr std::string_view kVideoIdentifier = "A";
    static constexpr std::string_view kVideoPlacement = "RV_Shop";
    static constexpr std::string_view kShopPlacement = "Shop";
    static constexpr int kPunchTweenId = 420;
    static constexpr float kPunchDuration = 0.5f;
    static constexpr int32_t kSliderSpan = 10;
    static constexpr int kCoins = 5;
    static constexpr float kCoinFlightTime = 0.35f;
    static constexpr float kCoinInterval = 0.05f;

    // ---- Fields, in declaration order ----
    engine::Ref<engine::ui::Text> levelText;
    engine::Ref<engine::ui::Text> levelLabelText;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::ui::Text> costText;
    engine::Ref<engine::ui::Button> button;    // buy with cash
    engine::Ref<engine::ui::Button> rvButton;  // buy with a video
    engine::Ref<engine::ui::Image> itemImage;
    engine::Ref<engine::ui::Text> iconText;  // the item's icon mark, over itemImage
    engine::Ref<engine::ui::Image> currencyImage;
    engine::Ref<engine::ui::Slider> slider;
    std::vector<engine::Ref<engine::GameObject>> rvObjects;     // shown for the video offer
    std::vector<engine::Ref<engine::GameObject>> nonRvObjects;  // shown for the cash offer and at MAX
    engine::Ref<engine::GameObject> handClickTutImage;          // hidden when the row is created
    // The station that built the row (an EnterShopPoi); its uniquePoiId names the catalogue.
    engine::Ref<engine::Component> enterShopPoi;
    // Rows place themselves below each other in their parent: row i at -i x rowSpacing (0: left alone).
    float rowSpacing = 0.0f;

    // ---- Run-time state ----
    UpgradeItemPtr ReferenceUpgradeItem;  // the item shown
    AttributeEntry adata;                 // its bought-level attribute entry
    std::optional<UpgradeLevel> ul;       // the level being bought
    bool reportRv = false;                // the pending purchase comes from a video

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: hides the tutorial hand and binds OnButtonClicked to both buttons (earlier bindings removed).
    void Awake() override;

    // Shows the offer of the item's next level (or MAX). Creates the bought-level entry with "0" when
    // missing and raises "stat_totalSpend" by the offered price.
    void Init(const UpgradeItemPtr& si2);
    // rvObjects for a video offer, nonRvObjects otherwise.
    void ToggleElements();
    // The tap on either button: buys the next level with cash when the balance covers it, or asks for
    // a rewarded video when the offer is a video offer.
    void OnButtonClicked();
    // Raises the bought level by one when the table has that level, saves, shows and applies it, and
    // lets the station rebuild its view. Returns whether a level was bought.
    bool OnItemBuy();
    // Writes the row's item at its bought level into the active controller.
    void ApplyUpgradeFromPlayerProfile();

    // The video's reward for the item `shopItemId` at `level`: bought through the live row showing that
    // item when there is one, else directly on the catalogue item. Refused (false, logged) unless `level`
    // is the next level of the item and its table has that row, so a late or repeated reward never
    // buys twice or past the table's end.
    static bool GrantVideoReward(const std::string& shopItemId, int32_t level,
                                 engine::Ref<engine::Component> shop);

    // The station's uniquePoiId, "" without a station.
    std::string ShopPoiId() const;
    // The bought level in adata (0 when empty or unreadable).
    int32_t BoughtLevel() const;
    // Whether the next level is currently offered for a video.
    bool IsVideoOffer() const;

  private:
    // OnItemBuy; with `expectedLevel`, only when that is the next level (a video's reward).
    bool BuyLevel(std::optional<int32_t> expectedLevel);
    void PlaceInColumn();
    void SetShown(engine::Component* component, bool shown);
};

}  // namespace tavrin
