// The held-key rule on a real store: what failed to read is never saved over until it reads again, and
// the held keys belong to the store they were found in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/text/log.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/stored_values.h"
#include "game/persistence/unreadable_keys.h"
#include "tests/support/fixture_support.h"
#include "tests/support/test_support.h"

namespace tavrin::test {
namespace {

// Plants raw text in a temporary store and checks how loads and saves treat it. The tests write
// through prefs_ directly, because a save through DataManager could not produce a broken record. A
// load that cannot read the value marks its key as held, saves to that key then return false, and
// a later good load releases it. UnreadableKeys is asked through static calls, so the fixture
// opens a fresh store before each test and closes it afterwards.
struct Record {
    int32_t level = 1;
    void Fields(engine::FieldVisitor& v) { v("level", level); }
};

class HeldKeysTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenStoreIn(prefs_, dir_.Path()); }
    void TearDown() override { CloseStore(prefs_); }

    // Declared before prefs_ so that it is destroyed after it: the folder outlives the store kept
    // in it.
    TempDir dir_;
    std::unique_ptr<engine::Prefs> prefs_;
    engine::text::LogCapture log_;
};

TEST_F(HeldKeysTest, AnUnreadableRecordRefusesSavesUntilItReadsAgain) {
    // The text breaks off before the value, so it is not complete JSON.
    prefs_->SetString("record", "{\"level\":");
    EXPECT_TRUE(DataManager::LoadData<Record>("record").unreadable());
    EXPECT_EQ(UnreadableKeys::Held(), std::vector<std::string>{"record"});
    EXPECT_TRUE(log_.Contains("\"record\" could not be read"));

    EXPECT_FALSE(DataManager::SaveData(Record{4}, "record"));
    // A second refused save is needed for the log check below: the message must still count 1
    // after two refusals.
    EXPECT_FALSE(DataManager::SaveData(Record{5}, "record"));
    EXPECT_EQ(prefs_->GetString("record"), "{\"level\":");
    EXPECT_EQ(log_.Count("\"record\" is not saved in this session"), 1) << "the refusal is logged once";
    EXPECT_TRUE(DataManager::SaveData(Record{2}, "other")) << "other keys save as usual";

    // Repaired from outside (the inspector tool): the next read releases the key.
    prefs_->SetString("record", "{\"level\":3}");
    ASSERT_TRUE(DataManager::LoadData<Record>("record").ok());
    EXPECT_TRUE(DataManager::SaveData(Record{6}, "record"));
    // Reading 6 back shows that the save replaced the repaired 3 and did not merely return true.
    EXPECT_EQ(DataManager::LoadData<Record>("record").value.level, 6);
}

TEST_F(HeldKeysTest, PlainValuesOfTheWrongKindAreHeldAndAbsurdOnesClamped) {
    prefs_->SetString("deposit", "lots");
    prefs_->SetInt("negative", -5);
    prefs_->SetFloat("time", -1.0f);
    // Text under a key read as a number counts as unreadable, so the key is held and its old text
    // survives the save below.
    EXPECT_TRUE(LoadStoredInt("deposit", 0, 100).unreadable());
    EXPECT_FALSE(SaveStoredInt("deposit", 1));
    EXPECT_EQ(prefs_->GetString("deposit"), "lots");

    // A number of the right kind but outside the range still counts as read: -5 in 0..100 gives 0,
    // and the key is not held.
    const LoadResult<int32_t> clamped = LoadStoredInt("negative", 0, 100);
    ASSERT_TRUE(clamped.ok());
    EXPECT_EQ(clamped.value, 0);
    EXPECT_TRUE(log_.Contains("Stored value \"negative\" is -5, outside 0..100; 0 is used instead"));
    EXPECT_TRUE(SaveStoredInt("negative", 3)) << "a clamped value was read: it saves";
    EXPECT_EQ(LoadStoredFloat("time", 0, 10).value, 0.0f);
    // A key that was never written reports absent, an outcome of its own and not a failed read.
    EXPECT_TRUE(LoadStoredText("missing").absent());
}

TEST_F(HeldKeysTest, TheHeldKeysBelongToTheirStore) {
    prefs_->SetString("record", "not json");
    EXPECT_TRUE(DataManager::LoadData<Record>("record").unreadable());
    ASSERT_TRUE(UnreadableKeys::IsHeld("record"));

    // Another store (another launch, another folder) starts with nothing held.
    TempDir other;
    std::unique_ptr<engine::Prefs> second;
    // The first store is still open at this point, so it is the opening of the second that leaves
    // the key no longer held.
    OpenStoreIn(second, other.Path());
    EXPECT_FALSE(UnreadableKeys::IsHeld("record"));
    EXPECT_TRUE(DataManager::SaveData(Record{2}, "record"));
    // Closed here because TearDown closes only prefs_.
    CloseStore(second);
}

}  // namespace
}  // namespace tavrin::test
