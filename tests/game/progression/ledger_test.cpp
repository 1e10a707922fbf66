// Balance and statistic arithmetic of the profile, through the profile and on its text helpers.
#include <cstdint>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/persistence/data_manager.h"
#include "game/progression/ledger_text.h"
#include "tests/game/progression/profile_fixture.h"

namespace tavrin {
namespace {

using test::ProfileTest;

// Checks the arithmetic on balances and statistics, which the profile keeps as text: an entry is
// parsed, added to and written back as text. The profile tests set an entry's text directly, call
// the adding method, then compare the entry with the expected text, and for balances also with the
// stored profile that this helper loads afresh. Balances are clamped to 32 bits, while statistics
// are doubles and grow past that range. Text that does not parse must stay unchanged. The
// LedgerText tests call the parsing, formatting and adding functions without a profile.
std::string StoredInventoryValue(std::string_view key) {
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    if (!stored.ok()) return "<unreadable>";
    for (const auto& entry : stored.value.inventory.items)
        if (entry->key == key) return entry->value;
    return "<absent>";
}

TEST_F(ProfileTest, BalanceChangesFollowTheTableAndAreSavedAtOnce) {
    struct Case {
        const char* stored;
        int64_t amount;
        const char* expected;  // the entry's text afterwards
        bool ok;
    };
    // As an amount this would overflow even a 64-bit sum when added to a positive balance, so the
    // cases with it show that the addition itself is guarded and not just the clamp to 32 bits.
    constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
    const std::vector<Case> cases = {
        {"1000", 250, "1250", true},
        {"0", -1, "-1", true},
        {"4", -10, "-6", true},  // the ledger does not check: spending past zero goes negative
        {" 12 ", 1, "13", true},
        {"2147483600", 100, "2147483647", true},     // saturates instead of wrapping
        {"-2147483600", -100, "-2147483648", true},  // and at the bottom
        {"99999999999", 1, "2147483647", true},      // stored beyond 32 bits: read in 64, clamped
        {"-99999999999", 5, "-2147483648", true},
        {"0", kInt64Max, "2147483647", true},
        {"2147483647", kInt64Max, "2147483647", true},
        {"abc", 5, "abc", false},  // garbage is an error and stays as it is
        {"", 5, "", false},
        {"1.5", 5, "1.5", false},
        {"12x", 5, "12x", false},
        {"1e3", 5, "1e3", false},
        {"99999999999999999999", 5, "99999999999999999999", false},
    };
    PlayerProfile* profile = AddProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " + " + std::to_string(c.amount));
        // The entry is shared with the profile, so writing its value here changes the profile's
        // own balance.
        AttributeEntry entry = profile->GetInventoryAttributeDataByKey("cash");
        entry->value = c.stored;
        // Saves the starting text first. In the failing cases the stored value is then the bad
        // text itself, and the check below shows that the call did not replace it with a number.
        ASSERT_TRUE(profile->SavePlayerProfile());
        log_.Mark();

        EXPECT_EQ(profile->AddToInventoryValue("cash", c.amount), c.ok);

        EXPECT_EQ(entry->value, c.expected);
        EXPECT_EQ(profile->GetInventoryAttributeDataByKey("cash"), entry);  // changed in place
        EXPECT_EQ(StoredInventoryValue("cash"), c.expected);
        EXPECT_EQ(log_.Contains("is not a whole number"), !c.ok);
    }
    // The cases all worked on one entry, so neither a success nor a failure may append a second
    // "cash".
    EXPECT_EQ(profile->player.inventory.items.size(), 1u);
}

// An absent key reads as 0, and the first addition creates its entry holding just the amount: 0 +
// 1 is stored as "1".
TEST_F(ProfileTest, AMissingCurrencyStartsAtZero) {
    PlayerProfile* profile = AddProfile();
    EXPECT_EQ(profile->InventoryValue("skulls"), 0);
    EXPECT_TRUE(profile->player.inventory.items.empty());  // reading a balance does not create it
    EXPECT_TRUE(profile->AddToInventoryValue("skulls", 1));
    EXPECT_TRUE(profile->AddToInventoryValue("chest_T2", 2));
    EXPECT_EQ(StoredInventoryValue("skulls"), "1");
    EXPECT_EQ(StoredInventoryValue("chest_T2"), "2");
}

// The balance and the earned total are raised by separate calls. If adding cash also raised the
// statistic, the total would be 2500 here instead of 1250.
TEST_F(ProfileTest, CashAdditionAndItsStatistic) {
    PlayerProfile* profile = AddProfile();
    ASSERT_TRUE(profile->AddToInventoryValue("cash", 1000));
    ASSERT_TRUE(profile->AddToInventoryValue("cash", 250));
    ASSERT_TRUE(profile->RaiseStatistic("stat_totalEarned", 1000));
    ASSERT_TRUE(profile->RaiseStatistic("stat_totalEarned", 250));
    EXPECT_EQ(StoredInventoryValue("cash"), "1250");
    EXPECT_EQ(profile->GetAttributesAttributeDataByKey("stat_totalEarned")->value, "1250");
    EXPECT_DOUBLE_EQ(profile->StatisticValue("stat_totalEarned"), 1250.0);
}

TEST_F(ProfileTest, StatisticsKeepGrowingAbove2To24) {
    PlayerProfile* profile = AddProfile();
    AttributeEntry earned = profile->GetAttributesAttributeDataByKey("stat_totalEarned");
    earned->value = "16777216";  // 2^24: a 32-bit float would stop counting single coins here
    // Each step adds 1, so a type that cannot hold 16777217 would stay at 16777216, while ten
    // exact steps end at 16777226.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(profile->RaiseStatistic("stat_totalEarned", 1));
    EXPECT_EQ(earned->value, "16777226");

    earned->value = "4294967296";  // beyond 32-bit integers too
    ASSERT_TRUE(profile->RaiseStatistic("stat_totalEarned", 3));
    EXPECT_EQ(earned->value, "4294967299");

    // The stored text reads back through a restart.
    Relaunch();
    PlayerProfile* again = AddProfile();
    EXPECT_DOUBLE_EQ(again->StatisticValue("stat_totalEarned"), 4294967299.0);
}

TEST_F(ProfileTest, StatisticTextIsShortestRoundTripAndGarbageStaysPut) {
    struct Case {
        const char* stored;
        double amount;
        const char* expected;
        bool ok;
    };
    // The results are the shortest text that reads back as the same double: 0.1 + 0.2 keeps its
    // rounding error, and 2.5 + 0.5 drops the decimals. From 1E+15 the exponent form is used.
    // "NaN" and "Infinity" are refused although they name double values.
    const std::vector<Case> cases = {
        {"0", 3, "3", true},      {"0.1", 0.2, "0.30000000000000004", true},
        {"2.5", 0.5, "3", true},  {"1E+15", 1, "1.000000000000001E+15", true},
        {"-4", 1, "-3", true},    {"12", 0.25, "12.25", true},
        {"abc", 1, "abc", false}, {"", 1, "", false},
        {"1,5", 1, "1,5", false},  // ',' is never a decimal point
        {"NaN", 1, "NaN", false}, {"Infinity", 1, "Infinity", false},
    };
    PlayerProfile* profile = AddProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        AttributeEntry entry = profile->GetAttributesAttributeDataByKey("stat_test");
        // Overwrites what the previous case left, since the cases share the one key.
        entry->value = c.stored;
        log_.Mark();
        EXPECT_EQ(profile->RaiseStatistic("stat_test", c.amount), c.ok);
        EXPECT_EQ(entry->value, c.expected);
        EXPECT_EQ(log_.Contains("is not a number"), !c.ok);
    }
}

// A process locale with ',' as the decimal point and '.' between thousands must change nothing.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte 3 means groups of three digits, so a stream using this locale would print 1234567
    // as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(LedgerText, IgnoresTheProcessLocale) {
    // The locale owns the new facet and deletes it, so there is no delete here. The global locale
    // belongs to the whole process, so the old one is kept and put back at the end for the tests
    // that run later.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    EXPECT_EQ(BalanceText(1234567), "1234567");
    EXPECT_EQ(StatisticText(1234.5), "1234.5");
    EXPECT_EQ(ParseStatistic("1234.5"), 1234.5);
    EXPECT_FALSE(ParseStatistic("1234,5"));
    EXPECT_EQ(ParseBalance("-1234567"), -1234567);
    std::locale::global(previous);
}

TEST(LedgerText, AddBalancesSaturatesAtBothEnds) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The plain 64-bit sum would overflow here, and at the other end below, so the addition has to
    // saturate before the result is clamped to 32 bits.
    EXPECT_EQ(AddBalances(kMax, kMax), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(AddBalances(kMin, kMin), std::numeric_limits<int32_t>::min());
    // The two extremes cancel to -1, which shows that large operands are not clamped before they
    // are added: clamping to 32 bits first would hide an operand's true size.
    EXPECT_EQ(AddBalances(kMax, kMin), -1);
    EXPECT_EQ(AddBalances(-6, 10), 4);
}

}  // namespace
}  // namespace tavrin
