/*
 * Runs one row of an upgrade shop: it shows the next level of an item as a cash price, a video
 * offer or a maxed-out row, and carries out the purchase. Init must come first, because it sets
 * the item and the profile entry (adata) that the tap and the purchase work on, and it decides the
 * kind of offer. A cash tap takes the price and buys at once, while a video tap comes back later
 * through GrantVideoReward. On a live row both end in BuyLevel, which stores the level, redraws
 * the row, applies the upgrade and rebuilds the shop.
 */
#include "game/ui/upgrade_item_panel.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/carry/player_carry_multiple.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/poi/enter_shop_poi.h"
#include "game/poi/poi_base.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_profile.h"
#include "game/progression/upgrade_database.h"
#include "game/ui/currency_panel_ui.h"

namespace tavrin {

namespace {

// Prefers the carrier assigned on the controller and falls back to one on the same game object.
// The result is null when neither exists, so callers have to check it.
PlayerCarryMultiple* CarrierOf(const PlayerControllerBase& pc) {
    if (PlayerCarryMultiple* carrier = pc.playerCarryMultiple.Get()) return carrier;
    return pc.gameObject().GetComponent<PlayerCarryMultiple>();
}

void SetObjectsShown(const std::vector<engine::Ref<engine::GameObject>>& objects, bool shown) {
    for (const auto& object : objects)
        if (engine::GameObject* go = object.Get()) go->SetActive(shown);
}

// Does nothing when the shop object is gone or no rebuild hook is plugged in; the purchase itself
// is complete by then.
void RebuildShop(const engine::Ref<engine::Component>& shop) {
    engine::Component* station = shop.Get();
    if (!station) return;
    if (UpgradeShopHooks().rebuildShopView) UpgradeShopHooks().rebuildShopView(*station);
}

void ReportVideoPurchase(int32_t cost) {
    if (UpgradeShopHooks().logShopRvUpgrade)
        UpgradeShopHooks().logShopRvUpgrade(cost, std::string(UpgradeItemPanel::kShopPlacement));
}

// Where the cash counter stands on the screen: the cash counter of the play row on the shop's own
// canvas, else the heads-up one, else the top-right corner of the screen.
engine::Vector3 CashPanelPoint(engine::Engine& engine, const engine::GameObject& canvas,
                               const engine::ui::RectTransform& canvasRect) {
    // A counter that was never laid out is passed over, because its position would not yet say
    // where it stands on the screen.
    const auto isCashCounter = [](const CurrencyPanelUi& panel) {
        auto* rect = panel.gameObject().GetComponent<engine::ui::RectTransform>();
        return panel.carryableType == CarryableType::Cash && panel.panelPosition == PanelPosition::Right &&
               rect && rect->wasLaidOut();
    };
    std::vector<CurrencyPanelUi*> own;
    canvas.GetComponentsInChildren(own);
    for (CurrencyPanelUi* panel : own)
        if (isCashCounter(*panel)) return panel->transform().position();
    for (CurrencyPanelUi* panel : engine.FindObjectsOfType<CurrencyPanelUi>())
        if (isCashCounter(*panel)) return panel->transform().position();
    const engine::ui::Rect screen = canvasRect.screenRect();
    // With a screen rectangle reaching x 1920 and y 1080, the coins start at (1770, 990).
    return {screen.xMax() - 150.0f, screen.yMax() - 90.0f, 0.0f};
}

// The coins of a cash purchase: kCoins gold coins on the shop's canvas fly from the cash counter to the
// tapped button, one after another, and vanish on arrival.
void FlyCoins(engine::Engine& engine, const EnterShopPoi& shop, const engine::ui::Button& tapped) {
    engine::GameObject* canvas = shop.shopCanvas.Get();
    auto* canvasRect = canvas ? canvas->GetComponent<engine::ui::RectTransform>() : nullptr;
    auto* tappedRect = tapped.gameObject().GetComponent<engine::ui::RectTransform>();
    // The coins are decoration only: without a canvas or a laid-out button the flight is skipped
    // and the purchase goes on.
    if (!canvasRect || !tappedRect || !tappedRect->wasLaidOut()) return;
    const engine::Vector3 from = CashPanelPoint(engine, *canvas, *canvasRect);
    const engine::Vector2 centre = tappedRect->screenRect().center();
    const engine::Vector3 to{centre.x, centre.y, 0.0f};
    for (int i = 0; i < UpgradeItemPanel::kCoins; ++i) {
        engine::GameObject* coin = canvas->scene().CreateObject("FlyingCoin");
        coin->SetParent(canvas, false);
        auto* rect = coin->AddComponent<engine::ui::RectTransform>();
        rect->sizeDelta = {64.0f, 64.0f};
        auto* image = coin->AddComponent<engine::ui::Image>();
        image->sprite = "circle";
        image->color = engine::Color{1.0f, 0.78f, 0.24f, 1.0f};
        // The coins fly onto the tapped button, so they must not catch touches meant for it.
        image->raycastTarget = false;
        coin->transform().SetPosition(from);
        // All coins are created at once and wait at the counter for their turn: coin 0 leaves
        // immediately, coin 3 after three intervals.
        engine.tweens()
            .Move(coin->transform(), to, UpgradeItemPanel::kCoinFlightTime)
            .SetDelay(static_cast<float>(i) * UpgradeItemPanel::kCoinInterval)
            .OnComplete([ref = engine::Ref<engine::GameObject>(coin)] {
                // The coin may already have gone, for example along with its canvas, so it is
                // looked up again through the Ref before it is destroyed.
                if (engine::GameObject* c = ref.Get()) c->scene().Destroy(c);
            });
    }
}

}  // namespace

void UpgradeItemPanel::VisitFields(engine::FieldVisitor& v) {
    v("levelText", levelText);
    v("levelLabelText", levelLabelText);
    v("nameText", nameText);
    v("costText", costText);
    v("button", button);
    v("rvButton", rvButton);
    v("itemImage", itemImage);
    v("iconText", iconText);
    v("currencyImage", currencyImage);
    v("slider", slider);
    v("rvObjects", rvObjects);
    v("nonRvObjects", nonRvObjects);
    v("handClickTutImage", handClickTutImage);
    v("enterShopPoi", enterShopPoi);
    v("rowSpacing", rowSpacing);
}

void UpgradeItemPanel::Awake() {
    if (engine::GameObject* hand = handClickTutImage.Get()) hand->SetActive(false);
    // Both buttons run the same handler. What a tap costs is decided by the level's isRv flag, not
    // by which button was tapped.
    for (engine::ui::Button* b : {button.Get(), rvButton.Get()}) {
        if (!b) continue;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self = engine::Ref<UpgradeItemPanel>(this)] {
            if (UpgradeItemPanel* panel = self.Get()) panel->OnButtonClicked();
        });
    }
}

std::string UpgradeItemPanel::ShopPoiId() const {
    // The shop is held as a plain component. If it is missing or is no PoiBase, the id comes back
    // empty.
    if (const auto* poi = dynamic_cast<const PoiBase*>(enterShopPoi.Get())) return poi->uniquePoiId;
    return {};
}

int32_t UpgradeItemPanel::BoughtLevel() const {
    int32_t level = 0;
    // The level is stored as text in the profile entry. A missing entry or text that does not
    // parse counts as level 0, so level 1 is then the one on offer.
    if (adata && ParseBoughtLevel(adata->value, level)) return level;
    return 0;
}

// Reads back the isRv flag that Init sets on the level row, so the answer is only as fresh as the
// last Init. An item with no further level is no video offer.
bool UpgradeItemPanel::IsVideoOffer() const {
    if (!ReferenceUpgradeItem) return false;
    const UpgradeLevel* next = ReferenceUpgradeItem->FindLevel(BoughtLevel() + 1);
    return next && next->isRv;
}

void UpgradeItemPanel::SetShown(engine::Component* component, bool shown) {
    if (component) component->gameObject().SetActive(shown);
}

// The row's place is the number of upgrade rows ahead of it under the same parent. With a spacing
// of 120, the third row has index 2 and lands at y = -240. A spacing of 0 or less leaves the
// authored position alone.
void UpgradeItemPanel::PlaceInColumn() {
    if (rowSpacing <= 0.0f) return;
    auto* rect = gameObject().GetComponent<engine::ui::RectTransform>();
    engine::GameObject* parent = gameObject().parent();
    if (!rect || !parent) return;
    int index = 0;
    for (engine::GameObject* sibling : parent->children()) {
        if (sibling == &gameObject()) break;
        // Rows already marked for destruction may still be among the children after a rebuild;
        // counting them would push the new rows down.
        if (!sibling->IsDestroying() && sibling->GetComponent<UpgradeItemPanel>()) ++index;
    }
    rect->anchoredPosition.y = -static_cast<float>(index) * rowSpacing;
}

void UpgradeItemPanel::Init(const UpgradeItemPtr& si2) {
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!si2 || !profile) {
        spdlog::error("UpgradeItemPanel.Init: {}", si2 ? "no player profile" : "no upgrade item");
        return;
    }
    PlaceInColumn();
    // 1.
    adata = profile->GetAttributesAttributeDataByKey(si2->shopItemId);
    ReferenceUpgradeItem = si2;
    int32_t bought = 0;
    if (!ParseBoughtLevel(adata->value, bought))
        spdlog::error("UpgradeItemPanel: bought level of {} is not a level (\"{}\"); shown as 0",
                      si2->shopItemId, adata->value);
    // The row sells the level after the bought one: with 3 bought it looks for level 4, and a
    // table without level 4 means the item is maxed out.
    const int32_t next = bought + 1;

    if (engine::ui::Text* name = nameText.Get()) name->text = si2->displayName;
    if (engine::ui::Image* image = itemImage.Get()) image->sprite = si2->itemImage;
    if (engine::ui::Text* mark = iconText.Get()) mark->text = si2->iconText;
    engine::ui::Slider* bar = slider.Get();

    // 2.
    if (UpgradeLevel* p = si2->FindLevel(next)) {
        SetShown(levelLabelText.Get(), true);
        // Shows the level the player owns, not the one on sale: with level 4 on offer the text
        // reads 3.
        if (engine::ui::Text* level = levelText.Get()) level->text = std::to_string(p->level - 1);
        const int32_t cash = profile->InventoryValue(profile_keys::kCash);
        engine::ui::Button* buy = button.Get();
        SetShown(buy, true);
        // Cash that exactly matches the price is enough. At a price of 500, a balance of 499 turns
        // the level into a video offer and 500 keeps it a cash offer.
        if (cash < p->cost) {
            // Written to the item's own level row rather than to a copy. ToggleElements and
            // OnButtonClicked both read the flag from there, so it must be set on either branch.
            p->isRv = true;
            SetShown(costText.Get(), false);
            if (buy) buy->interactable = false;
            SetShown(currencyImage.Get(), false);
            spdlog::debug("Player does not have enough cash for {} (level {}: {} > {})", si2->displayName,
                          p->level, p->cost, cash);
        } else {
            p->isRv = false;
            if (buy) buy->interactable = true;
            SetShown(costText.Get(), true);
            if (engine::ui::Text* cost = costText.Get()) cost->text = BalanceText(p->cost);
            SetShown(currencyImage.Get(), true);
            spdlog::debug("Player HAS ENOUGH CASH for {} (level {}: {} <= {})", si2->displayName, p->level,
                          p->cost, cash);
        }
        profile->RaiseStatistic(profile_keys::kStatTotalSpend, p->cost);
        if (bar) {
            // The bar covers one span at a time. If the span were 10, bought level 10 would fill
            // the 0 to 10 bar, and level 11 would stand one step into a bar running from 10 to 20.
            const bool upper = bought > kSliderSpan;
            bar->minValue = upper ? static_cast<float>(kSliderSpan) : 0.0f;
            bar->maxValue = upper ? static_cast<float>(2 * kSliderSpan) : static_cast<float>(kSliderSpan);
            bar->SetValueWithoutNotify(static_cast<float>(bought));
        }
        // Has to follow the cash check above, because it reads the isRv flag that was just set.
        ToggleElements();
        return;
    }
    // 3. No further level.
    SetShown(costText.Get(), false);
    // The buy button is hidden on its own, since the objects for the non-video look are switched
    // on again below.
    if (engine::ui::Button* buy = button.Get()) {
        buy->interactable = false;
        SetShown(buy, false);
    }
    SetShown(currencyImage.Get(), false);
    SetObjectsShown(rvObjects, false);
    SetObjectsShown(nonRvObjects, true);
    SetShown(levelLabelText.Get(), false);
    if (engine::ui::Text* level = levelText.Get()) level->text = std::string(kMaxText);
    if (bar) {
        // A maxed row always shows a full bar over the first span, however many levels the item's
        // table has.
        bar->minValue = 0.0f;
        bar->maxValue = static_cast<float>(kSliderSpan);
        bar->SetValueWithoutNotify(bar->maxValue);
    }
}

// The two groups are always set to opposite states, so a leftover from the previous offer cannot
// stay visible beside the new one.
void UpgradeItemPanel::ToggleElements() {
    const bool video = IsVideoOffer();
    SetObjectsShown(rvObjects, video);
    SetObjectsShown(nonRvObjects, !video);
}

// Handles a tap for either kind of offer. Cash is charged and the level bought within this call; a
// video tap only sends the request, and the level follows in GrantVideoReward.
void UpgradeItemPanel::OnButtonClicked() {
    UpgradeHooks& hooks = UpgradeShopHooks();
    // 1.
    if (hooks.selectionHaptic) hooks.selectionHaptic();
    // 2.
    if (!ReferenceUpgradeItem || !adata) {
        spdlog::warn("{}", kNullItemLog);
        return;
    }
    const int32_t bought = BoughtLevel();
    const UpgradeLevel* next = ReferenceUpgradeItem->FindLevel(bought + 1);
    // At the last level there is nothing to sell, so the tap ends here without a message.
    if (!next) return;
    // Copies the level row as it stands at the tap, including the isRv flag that the last Init
    // gave it.
    ul = *next;

    if (!ul->isRv) {
        // 3. Cash: the controller and its carrier take the price; the balance must cover it.
        PlayerProfile* profile = PlayerProfile::Instance();
        // Profile, controller and carrier are all checked before anything is charged, so a refused
        // purchase costs nothing.
        PlayerControllerBase* pc = ActivePlayerController();
        PlayerCarryMultiple* carrier = pc ? CarrierOf(*pc) : nullptr;
        if (!profile || !pc || !carrier) {
            spdlog::error("UpgradeItemPanel: purchase of {} refused: no {}", ReferenceUpgradeItem->shopItemId,
                          !profile ? "player profile"
                          : !pc    ? "player controller"
                                   : "carrier");
            return;
        }
        // The balance may have dropped since the row was drawn. If a price of 500 was shown and
        // only 300 is left, Init runs again and the row becomes a video offer instead of charging.
        const int32_t cash = profile->InventoryValue(profile_keys::kCash);
        if (cash < ul->cost) {
            spdlog::warn("UpgradeItemPanel: {} costs {} but the balance is {}; offer refreshed",
                         ReferenceUpgradeItem->shopItemId, ul->cost, cash);
            Init(ReferenceUpgradeItem);
            return;
        }
        const int32_t cost = ul->cost;
        if (hooks.addSpendQuestProgress) hooks.addSpendQuestProgress(cost);
        // The price goes before OnItemBuy, which takes no money itself and whose Init reads the
        // cash balance again to choose the next offer.
        carrier->DeductItem(CarryableType::Cash, cost);
        if (engine::Component* shop = enterShopPoi.Get()) {
            // A plugged-in coin effect replaces the built-in one; the two never play together.
            if (hooks.flyCoins) {
                hooks.flyCoins(*shop);
            } else if (const auto* station = dynamic_cast<const EnterShopPoi*>(shop);
                       station && button.Get()) {
                FlyCoins(engine(), *station, *button.Get());
            }
        }
        engine::TweenScheduler& tweens = engine().tweens();
        // A punch killed halfway could leave the player's scale off. Resetting it to 1 before the
        // new punch keeps quick purchases from adding up to a lasting change in size.
        tweens.Kill(kPunchTweenId);
        pc->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
        tweens.PunchScale(pc->transform(), {0.2f, 0.2f, 0.2f}, kPunchDuration, 0, 1.0f).SetId(kPunchTweenId);
        // The rebuild at the end of OnItemBuy replaces this row: keep what the analytics need.
        const std::string upgradeName =
            ShopUpgradeAnalyticsName(ShopPoiId(), ReferenceUpgradeItem->shopItemId);
        OnItemBuy();
        if (hooks.logShopSinkUpgrade) hooks.logShopSinkUpgrade(cost, upgradeName);
        return;
    }

    // 4. Video.
    if (!hooks.showRewardedVideo) {
        spdlog::warn("UpgradeItemPanel: no services manager; the video offer of {} does nothing",
                     ReferenceUpgradeItem->shopItemId);
        return;
    }
    if (hooks.allowAd) hooks.allowAd();
    reportRv = true;
    const std::string id = ReferenceUpgradeItem->shopItemId;
    const int32_t level = ul->level;
    // The row may be replaced before the video ends: the reward finds the item again by id, and buys
    // only the level it was offered for.
    hooks.showRewardedVideo([id, level, shop = enterShopPoi] { GrantVideoReward(id, level, shop); },
                            std::string(kVideoIdentifier), std::string(kVideoPlacement));
    // From here on no member of this row is read. Should the reward be granted inside the call
    // above, the shop has already been rebuilt and the row replaced.
    if (hooks.logRvInitiatedDesignEvent) {
        const TavrinGameManager* gm = TavrinGameManager::Instance();
        const PlayerProfile* profile = PlayerProfile::Instance();
        hooks.logRvInitiatedDesignEvent(std::string(kShopPlacement),
                                        gm ? std::string(AreaName(gm->activeArea)) : std::string(),
                                        profile ? profile->player.playerLevel : 0);
    }
}

// Buys whatever level comes next, with no expected level to compare against. The caller has to
// have taken the payment already.
bool UpgradeItemPanel::OnItemBuy() {
    return BuyLevel(std::nullopt);
}

// The common end of both kinds of purchase on a row. It returns false and stores nothing when the
// row is not bound, the table has no next level, or the expected level is no longer the next one.
bool UpgradeItemPanel::BuyLevel(std::optional<int32_t> expectedLevel) {
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!ReferenceUpgradeItem || !adata || !profile) {
        spdlog::warn("{}", kNullItemLog);
        return false;
    }
    const UpgradeItemPtr item = ReferenceUpgradeItem;
    const int32_t next = BoughtLevel() + 1;
    // 1. The table must hold the next level itself.
    const UpgradeLevel* row = item->FindLevel(next);
    if (!row) {
        spdlog::info("{} > {}", next, item->upgradeLevels.size());
        spdlog::error("OOF");
        reportRv = false;
        return false;
    }
    // Guards against late or repeated rewards. If a video was offered for level 3 and level 3 was
    // bought with cash meanwhile, the next level is 4 and the reward is dropped rather than giving
    // level 4.
    if (expectedLevel && *expectedLevel != next) {
        spdlog::warn("UpgradeItemPanel: reward for level {} of {} ignored; the next level is {}",
                     *expectedLevel, item->shopItemId, next);
        reportRv = false;
        return false;
    }
    const int32_t cost = row->cost;
    // 2.
    adata->value = std::to_string(next);
    profile->UpdatePlayerAttributes(adata, false);
    // 3.
    Init(item);
    ApplyUpgradeFromPlayerProfile();
    // 4.
    if (reportRv) ReportVideoPurchase(cost);
    // Cleared after use, as on the refusals above, so the next purchase on this row is not
    // reported as a video one.
    reportRv = false;
    // 5. Replaces every row, this one included.
    RebuildShop(enterShopPoi);
    return true;
}

// Puts the stored level into effect on the active player. Each early return leaves the stored
// level untouched, so a purchase made without a controller is still recorded although it changes
// nothing on the player yet.
void UpgradeItemPanel::ApplyUpgradeFromPlayerProfile() {
    // 1.
    if (!ReferenceUpgradeItem) {
        spdlog::warn("{}", kNullItemLog);
        return;
    }
    if (!adata || adata->value.empty()) {
        spdlog::warn("{}", kEmptyLevelLog);
        return;
    }
    PlayerControllerBase* pc = ActivePlayerController();
    if (!pc) {
        spdlog::error("{}", ShopItemDatabase::kNoControllerLog);
        return;
    }
    // 2. and 3. The highest row at or below the bought level.
    ApplyUpgradeLevel(*pc, *ReferenceUpgradeItem, BoughtLevel(), true);
    // 4.
    if (PlayerCarryMultiple* carrier = CarrierOf(*pc)) carrier->UpdateCarryableAmount();
}

// Static, because the row that asked for the video may no longer exist. It first looks for a live
// row showing the item and buys through it, so that the row is redrawn too; otherwise it writes to
// the profile directly.
bool UpgradeItemPanel::GrantVideoReward(const std::string& shopItemId, int32_t level,
                                        engine::Ref<engine::Component> shop) {
    if (engine::Engine* current = engine::Engine::Current()) {
        for (UpgradeItemPanel* panel : current->FindObjectsOfType<UpgradeItemPanel>()) {
            // After a rebuild an old row with the same item may still be found while it waits for
            // destruction, so such rows are passed over along with rows that were never bound.
            if (panel->gameObject().IsDestroying() || !panel->ReferenceUpgradeItem ||
                panel->ReferenceUpgradeItem->shopItemId != shopItemId)
                continue;
            // Set again here because this may be a new row rather than the one that was tapped,
            // and BuyLevel reports the video purchase only when the flag is set.
            panel->reportRv = true;
            // The answer is final even when it is false: falling through to the catalogue path
            // could not help, as the same level check applies there.
            return panel->BuyLevel(level);
        }
    }
    // No row shows the item any more: buy on the catalogue item itself.
    ShopItemDatabase* database = ShopItemDatabase::Instance();
    PlayerProfile* profile = PlayerProfile::Instance();
    const UpgradeItemPtr item = database ? database->FindItem(shopItemId) : nullptr;
    if (!item || !profile) {
        spdlog::warn("UpgradeItemPanel: video reward for {} dropped: {}", shopItemId,
                     !item ? "no such upgrade in the catalogue" : "no player profile");
        return false;
    }
    // With no row there is no adata, so the bought level is read straight from the profile.
    const int32_t next = BoughtUpgradeLevel(*profile, shopItemId) + 1;
    const UpgradeLevel* row = item->FindLevel(next);
    // The same rule as in BuyLevel: a reward for level 3 counts only while level 2 is the bought
    // one. A second reward for level 3 would find 4 as the next level and be ignored.
    if (!row || level != next) {
        spdlog::warn("UpgradeItemPanel: reward for level {} of {} ignored; the next level is {}{}", level,
                     shopItemId, next, row ? "" : " (past the table's end)");
        return false;
    }
    AttributeEntry entry = profile->GetAttributesAttributeDataByKey(shopItemId);
    entry->value = std::to_string(next);
    profile->UpdatePlayerAttributes(entry, false);
    // Stands in for ApplyUpgradeFromPlayerProfile, which needs a row. The level has to be in the
    // profile before this call.
    database->ApplyUpgradeFromAll(item.get());
    // Reported directly, since there is no row whose reportRv flag could carry it.
    ReportVideoPurchase(row->cost);
    RebuildShop(shop);
    return true;
}

}  // namespace tavrin
