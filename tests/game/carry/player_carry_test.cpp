// The visual stack: counts, capacity, slot positions, the deduct flight, label and outline.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/carry/player_carry.h"
#include "game/fx/outline_highlight.h"
#include "tests/game/carry/carry_fixture.h"

namespace tavrin::test {
namespace {

// Exercises the pile of items a carrier shows on its body, from adding through landing to
// spending, scattering and removal. AddStackCarrier builds a carrier with a stack base, and the
// tests then call it directly and let frames run, because landing and deduct flights take time.
// The count and the list of items change at once, while the objects follow later, so many checks
// come in pairs: one right after the call and one after Run. Label, outline and counter panel are
// read as further views of the same count.
class StackTest : public CarryTest {
  protected:
    PlayerCarry* AddStackCarrier(int32_t capacity) {
        scene().BeginBuild();
        engine::GameObject* object = scene().CreateObject("Carrier");
        engine::GameObject* base = scene().CreateObject("StackBase", object);
        // The base sits one unit above the carrier, so slot positions have to be read in the
        // base's local space.
        base->transform().SetLocalPosition({0, 1, 0});
        auto* carry = object->AddComponent<PlayerCarry>();
        carry->stackableTemplate = "StackCoin";
        carry->parentableTransform = base;
        carry->maxCarryCount = capacity;
        carry->currencySign = "$";
        carry->saveKeyPickup = "cash";
        carry->outline = object->AddComponent<OutlineHighlight>();
        scene().EndBuild();
        return carry;
    }
    int LiveItems(const PlayerCarry& carry) {
        int n = 0;
        // A reference to a destroyed object tests false, so this counts objects that still exist.
        // Comparing it with currentCount shows whether the number and the real items have drifted
        // apart.
        for (const auto& item : carry.stacks) n += item ? 1 : 0;
        return n;
    }
};

TEST_F(StackTest, AddStackRespectsAmountAndCapacity) {
    struct Case {
        int32_t start;
        int32_t amount;
        int32_t expected;
    };
    // The stack fills up to the capacity and drops the rest: 8 + 5 would be 13 but stays at 10.
    // Zero and negative amounts add nothing.
    const Case cases[] = {{0, 0, 0}, {0, -3, 0}, {8, 5, 10}, {0, 4, 4}, {10, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
        // Each case gets its own carrier, so no items are left over from the case before.
        PlayerCarry* carry = AddStackCarrier(10);
        carry->AddStack(c.start, nullptr);
        carry->AddStack(c.amount, nullptr);
        EXPECT_EQ(carry->currentCount, c.expected);
        EXPECT_EQ(LiveItems(*carry), c.expected);
    }
}

TEST_F(StackTest, MultiplyStacksRoundsHalfToEven) {
    struct Case {
        int32_t start;
        float multiplier;
        int32_t expected;
    };
    // Ties go to the even number: 3 x 1.5 = 4.5 gives 4, while 5 x 1.5 = 7.5 gives 8. Multiplying
    // never removes items, so 4 x 0.5 stays at 4 and not 2. The capacity of 100 keeps the cap out
    // of the results.
    const Case cases[] = {{3, 1.5f, 4}, {5, 1.5f, 8}, {4, 0.5f, 4}, {2, 2.0f, 4}, {0, 3.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " x " << c.multiplier);
        PlayerCarry* carry = AddStackCarrier(100);
        carry->AddStack(c.start, nullptr);
        carry->MultiplyStacks(c.multiplier);
        EXPECT_EQ(carry->currentCount, c.expected);
    }
}

TEST_F(StackTest, ItemsLandInTheirSlotsAsVisualOnlyPickups) {
    AddFx();
    PlayerCarry* carry = AddStackCarrier(10);
    carry->offsetY = 0.25f;
    engine::GameObject* from = scene().CreateObject("Loot");
    from->transform().SetPosition({5, 0, 5});
    carry->AddStack(3, from);
    // Items jump from the loot to the stack; 0.6 s is enough for all three to land before their
    // positions are read.
    Run(0.6);
    ASSERT_EQ(carry->stacks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        engine::GameObject* item = carry->stacks[i].Get();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->parent(), carry->parentableTransform.Get());
        const engine::Vector3 p = item->transform().localPosition();
        // The first slot is already one offset above the base: the items rest at 0.25, 0.5 and
        // 0.75.
        EXPECT_NEAR(p.y, 0.25f * static_cast<float>(i + 1), 1e-4f);
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        auto* pickup = item->GetComponent<PickupBase>();
        EXPECT_TRUE(pickup->isVisualOnly && pickup->isPickedUp) << "a stacked item is never collected";
        EXPECT_FALSE(pickup->fxInstance) << "and does not glow";
    }
}

TEST_F(StackTest, DeductStackTakesTheNewestAtOnceAndItVanishesAtTheTaker) {
    AddFx();
    PlayerCarry* carry = AddStackCarrier(10);
    carry->AddStack(2, nullptr);
    Run(0.6);
    // The reference is taken before the deduct, because the item leaves the list at once and could
    // not be reached through it afterwards.
    engine::Ref<engine::GameObject> newest = carry->stacks.back();
    engine::GameObject* station = scene().CreateObject("Station");
    station->transform().SetPosition({3, 0, 0});
    carry->DeductStack(station);
    EXPECT_EQ(carry->currentCount, 1) << "the count drops before the flight ends";
    EXPECT_EQ(carry->stacks.size(), 1u);
    EXPECT_EQ(carry->labelText(), "$1/$10");
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->parent(), nullptr);
    // 0.35 s covers the flight: the item is at the taker, 0.5 above its origin, and still exists.
    // The next 0.3 s cover the shrinking and the removal.
    Run(0.35);
    ASSERT_TRUE(newest);
    EXPECT_NEAR(engine::Vector3::Distance(newest->transform().position(), {3, 0.5f, 0}), 0.0f, 1e-3f);
    Run(0.3);
    EXPECT_FALSE(newest) << "scaled away and destroyed";
    EXPECT_TRUE(log_.Contains("PlaySoundFX:test_spend"));

    carry->DeductStack(station);
    carry->DeductStack(station);  // empty now: nothing happens
    EXPECT_EQ(carry->currentCount, 0);
}

TEST_F(StackTest, DeductingAnItemStillInItsLandingJumpSendsItToTheTaker) {
    PlayerCarry* carry = AddStackCarrier(10);
    carry->AddStack(1, nullptr);
    engine::Ref<engine::GameObject> item = carry->stacks.back();
    Run(0.15);  // mid-jump
    engine::GameObject* station = scene().CreateObject("Station");
    station->transform().SetPosition({-3, 0, 2});
    // The item is still on its way to its slot here. The deduct flight has to replace the landing
    // jump; if both kept moving the item, it would not end at the station.
    carry->DeductStack(station);
    Run(0.32);
    ASSERT_TRUE(item);
    EXPECT_NEAR(engine::Vector3::Distance(item->transform().position(), {-3, 0.5f, 2}), 0.0f, 1e-3f);
}

TEST_F(StackTest, LabelAndOutlineFollowTheCount) {
    PlayerCarry* carry = AddStackCarrier(2);
    // The multiplier changes only what is shown: a capacity of 2 reads as $10 and one item as $5,
    // while the count itself stays 1.
    carry->currencyDisplayMultiplier = 5;
    carry->UpdateCarryableAmount();
    EXPECT_EQ(carry->labelText(), "$0/$10");
    carry->showMaxCarryLimitOnUi = false;
    carry->AddStack(1, nullptr);
    EXPECT_EQ(carry->labelText(), "$5");
    // RedOutline decides by the count: with 1 of 2 it leaves the outline off and the label white,
    // and with 2 of 2 it turns both on and red.
    carry->RedOutline();
    EXPECT_FALSE(carry->outline->isShown());
    EXPECT_EQ(carry->labelColor(), (engine::Color{1, 1, 1, 1}));
    carry->AddStack(1, nullptr);
    carry->RedOutline();
    EXPECT_TRUE(carry->outline->isShown());
    EXPECT_EQ(carry->labelColor(), (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(carry->HasStacksAvailable());
    EXPECT_FALSE(carry->CanCarryMoreStacks());
}

TEST_F(StackTest, ScatterAndRemoveEmptyTheStack) {
    PlayerCarry* carry = AddStackCarrier(5);
    carry->AddStack(3, nullptr);
    Run(0.6);
    // A copy of the list, since scattering empties the carrier's own and the items must still be
    // followed.
    std::vector<engine::Ref<engine::GameObject>> items = carry->stacks;
    carry->RigidbodifyAllStacks();
    EXPECT_EQ(carry->currentCount, 0) << "an empty stack must not report itself full";
    EXPECT_FALSE(carry->HasStacksAvailable());
    for (const auto& item : items) {
        ASSERT_TRUE(item);
        EXPECT_EQ(item->parent(), nullptr);
        auto* body = item->GetComponent<engine::Rigidbody>();
        ASSERT_TRUE(body);
        // A kinematic body would ignore forces and gravity, and the item would hang in the air.
        EXPECT_FALSE(body->isKinematic);
    }
    const engine::Vector3 before = items[0]->transform().position();
    Run(0.2);
    EXPECT_GT(engine::Vector3::Distance(items[0]->transform().position(), before), 0.05f) << "thrown";

    // The carrier stays usable after a scatter: new items count from 0 again, so 2 are carried and
    // not 5.
    carry->AddStack(2, nullptr);
    EXPECT_EQ(carry->currentCount, 2);
    std::vector<engine::Ref<engine::GameObject>> more = carry->stacks;
    carry->RemoveAllStacks();
    // Removed items are looked at after a short run, which gives their destruction time to take
    // effect.
    Run(0.05);
    EXPECT_EQ(carry->currentCount, 0);
    for (const auto& item : more) EXPECT_FALSE(item);
}

TEST_F(StackTest, StartMakesTheCounterPanelUnderTheCurrencyParent) {
    WriteTemplate("CounterPanel", R"({ "name": "CounterPanel", "children": [
        { "name": "Icon", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] },
        { "name": "Amount", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] })");
    // The panel's parent must exist before the first frame, because the carrier makes its panel
    // when it starts.
    engine::GameObject* parent = scene().CreateObject("CurrencyUiParent");
    PlayerCarry* carry = AddStackCarrier(4);
    carry->currencyPanelTemplate = "CounterPanel";
    carry->carryableSprite = "coin_icon";
    carry->outline->SetEnabled(true);
    // Lit on purpose before the start, so that finding it off afterwards proves the carrier
    // switched it off.
    carry->outline->highlighted = true;
    Run(0.02);
    engine::GameObject* panel = carry->currencyPanelInstance.Get();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parent(), parent);
    EXPECT_EQ(panel->FindChild("Icon")->GetComponent<engine::ui::Image>()->sprite, "coin_icon");
    EXPECT_FALSE(carry->outline->isShown()) << "the outline starts off";
    auto* amount = panel->FindChild("Amount")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(amount->text, "$0/$4");
    carry->AddStack(4, nullptr);
    carry->RedOutline();
    // The panel's own text follows the count and takes the same red as the label when the stack is
    // full.
    EXPECT_EQ(amount->text, "$4/$4");
    EXPECT_EQ(amount->color, (engine::Color{1, 0, 0, 1}));
}

TEST_F(StackTest, SaveToInventoryAddsToTheBalanceAndRefusesAnEmptyKey) {
    PlayerCarry* carry = AddStackCarrier(5);
    carry->SaveToInventory(12);
    EXPECT_EQ(StoredBalance("cash"), 12);
    // With no key there is no entry to add to, so the call must leave the inventory as it is and
    // report the reason in the log.
    carry->saveKeyPickup.clear();
    const size_t entries = profile_->player.inventory.items.size();
    carry->SaveToInventory(3);
    EXPECT_EQ(profile_->player.inventory.items.size(), entries);
    EXPECT_TRUE(log_.Contains("PlayerCarry.SaveToInventory: empty saveKeyPickup"));
}

}  // namespace
}  // namespace tavrin::test
