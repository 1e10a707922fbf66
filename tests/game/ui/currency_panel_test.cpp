// The heads-up currency counters: each shows its balance and counts to a new one over 0.5 s, from
// the number it shows; the canvas manager refreshes every counter when the carrier changes a balance,
// also when the carrier only saved one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "game/carry/currency_display.h"
#include "game/carry/player_carry_multiple.h"
#include "game/progression/player_profile.h"
#include "game/ui/canvas_manager.h"
#include "game/ui/currency_panel_ui.h"
#include "tests/game/support/all_components.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {
namespace {

class CurrencyPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEveryComponent();
        PlayerProfile::Hooks() = {};
        OpenStoreIn(prefs_, store_.Path());
        engine_ = std::make_unique<engine::Engine>();
        Build([&](engine::Scene& s) {
            profile_ = s.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
        });
    }
    void TearDown() override {
        engine_.reset();
        CloseStore(prefs_);
    }

    template <class F>
    void Build(F&& make) {
        engine::Scene& s = engine_->activeScene();
        s.BeginBuild();
        make(s);
        s.EndBuild();
    }

    // A counter of `type` whose text starts at `shown`, with its icon.
    CurrencyPanelUi* AddCounter(CarryableType type, const std::string& shown) {
        CurrencyPanelUi* panel = nullptr;
        Build([&](engine::Scene& s) {
            engine::GameObject* object = s.CreateObject("Counter");
            panel = object->AddComponent<CurrencyPanelUi>();
            panel->carryableType = type;
            panel->coinSprite = "coin";
            panel->keySprite = "key";
            panel->gemsprite = "gem";
            panel->chestSprite = "chest";
            auto* text = s.CreateObject("Amount", object)->AddComponent<engine::ui::Text>();
            text->text = shown;
            panel->amountText = text;
            panel->image = s.CreateObject("Icon", object)->AddComponent<engine::ui::Image>();
        });
        return panel;
    }

    void SetBalance(std::string_view key, int64_t value) {
        profile_->AddToInventoryValue(key, value - profile_->InventoryValue(key));
    }
    static const std::string& Shown(const CurrencyPanelUi& panel) { return panel.amountText->text; }

    TempDir store_;
    std::unique_ptr<engine::Prefs> prefs_;
    std::unique_ptr<engine::Engine> engine_;
    PlayerProfile* profile_ = nullptr;
};

TEST_F(CurrencyPanelTest, CountsFromTheShownNumberToTheBalanceInHalfASecond) {
    SetBalance("cash", 80);
    CurrencyPanelUi* panel = AddCounter(CarryableType::Cash, "120");
    engine_->RunFrames(1);  // Start refreshes
    engine_->RunFor(0.25);
    const int64_t halfway = panel->ShownAmount();
    EXPECT_LT(halfway, 110);
    EXPECT_GT(halfway, 90);
    engine_->RunFor(0.3);
    EXPECT_EQ(Shown(*panel), "80");

    // A refresh during a count starts again from the number on screen, and a paused game still counts.
    SetBalance("cash", 200);
    panel->UpdateData();
    engine_->RunFor(0.1);
    SetBalance("cash", 20);
    const int64_t from = panel->ShownAmount();
    EXPECT_GT(from, 80);
    engine_->time().scale = 0;
    panel->UpdateData();
    engine_->RunFor(0.6);
    EXPECT_EQ(Shown(*panel), "20");
}

TEST_F(CurrencyPanelTest, EachTypeShowsItsBalanceAndIcon) {
    SetBalance("cash", 1250);
    SetBalance("skulls", 7);
    SetBalance("gems", 3);
    SetBalance("chest_T1", 1);
    SetBalance("chest_T3", 2);
    SetBalance("chest_T0", 5);  // the onboarding chest is not counted
    struct Case {
        CarryableType type;
        const char* amount;
        const char* sprite;
    };
    for (const Case& c : {Case{CarryableType::Cash, "1250", "coin"}, Case{CarryableType::Skulls, "7", "key"},
                          Case{CarryableType::Gems, "3", "gem"}, Case{CarryableType::Chest, "3", "chest"}}) {
        CurrencyPanelUi* panel = AddCounter(c.type, "0");
        engine_->RunFrames(1);
        engine_->RunFor(0.6);
        EXPECT_EQ(Shown(*panel), c.amount) << static_cast<int>(c.type);
        EXPECT_EQ(panel->image->sprite, c.sprite) << static_cast<int>(c.type);
    }
}

TEST_F(CurrencyPanelTest, TheCarrierRefreshesEveryCounterThroughTheDisplay) {
    CurrencyPanelUi* cash = AddCounter(CarryableType::Cash, "0");
    CurrencyPanelUi* gems = AddCounter(CarryableType::Gems, "0");
    PlayerCarryMultiple* carrier = nullptr;
    Build([&](engine::Scene& s) {
        s.CreateObject("Hud")->AddComponent<CanvasManager>();
        carrier = s.CreateObject("Player")->AddComponent<PlayerCarryMultiple>();
    });
    ASSERT_EQ(dynamic_cast<CanvasManager*>(FindCurrencyDisplay()), CanvasManager::Instance());
    engine_->RunFrames(2);
    carrier->AddItem(CarryableType::Cash, 40);
    carrier->AddItem(CarryableType::Gems, 2);
    engine_->RunFor(0.6);
    EXPECT_EQ(Shown(*cash), "40");
    EXPECT_EQ(Shown(*gems), "2");
    carrier->DeductItem(CarryableType::Cash, 15);
    engine_->RunFor(0.6);
    EXPECT_EQ(Shown(*cash), "25");
}

// Callers that only save a balance (a gem payout, a chest reward) ask for RefreshUI, not for the
// counters: the counters count all the same, each to its own balance, none stopping another.
TEST_F(CurrencyPanelTest, ABalanceThatIsOnlySavedStillCountsOnEveryCounter) {
    CurrencyPanelUi* cash = AddCounter(CarryableType::Cash, "0");
    CurrencyPanelUi* gems = AddCounter(CarryableType::Gems, "0");
    CanvasManager* canvas = nullptr;
    PlayerCarryMultiple* carrier = nullptr;
    Build([&](engine::Scene& s) {
        canvas = s.CreateObject("Hud")->AddComponent<CanvasManager>();
        carrier = s.CreateObject("Player")->AddComponent<PlayerCarryMultiple>();
    });
    engine_->RunFrames(2);
    ASSERT_TRUE(carrier->SaveToInventory(30, "gems"));
    ASSERT_TRUE(carrier->SaveToInventory(500, "cash"));
    engine_->RunFor(0.25);
    EXPECT_NE(Shown(*gems), "0") << "the gem count runs while the cash count runs";
    EXPECT_NE(Shown(*gems), "30");
    engine_->RunFor(0.35);
    EXPECT_EQ(Shown(*gems), "30");
    EXPECT_EQ(Shown(*cash), "500");

    // With a list of counters set, only those are refreshed.
    canvas->currencyPanelsUi = {engine::Ref<CurrencyPanelUi>(cash)};
    ASSERT_TRUE(carrier->SaveToInventory(7, "gems"));
    ASSERT_TRUE(carrier->SaveToInventory(-100, "cash"));
    engine_->RunFor(0.6);
    EXPECT_EQ(Shown(*cash), "400");
    EXPECT_EQ(Shown(*gems), "30") << "not in the list";
}

}  // namespace
}  // namespace tavrin::test
