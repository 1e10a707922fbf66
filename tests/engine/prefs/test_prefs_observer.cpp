// What a write observer hears from a real store, and a row of a kind the store does not know.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"

namespace {

using engine::PrefKind;
using engine::Prefs;
using engine::PrefWrite;

// Holds a copy of one PrefWrite. The key and the text are copied into strings of their own, so a
// record can be compared long after the callback has returned.
struct Heard {
    PrefWrite::Phase phase;
    std::string key;
    bool deleted;
    PrefKind kind;
    std::string text;
};

class PrefsObserver : public ::testing::Test {
  protected:
    void SetUp() override {
        // The observer is set on Prefs itself, not on one store, and this lambda captures the
        // fixture. TearDown must put an empty one in its place before the fixture is destroyed, or
        // a write in a later test would push into a dead heard_.
        Prefs::SetWriteObserver([this](const PrefWrite& w) {
            heard_.push_back({w.phase, std::string(w.key), w.deleted, w.kind, std::string(w.text)});
        });
    }
    void TearDown() override { Prefs::SetWriteObserver({}); }

    tavrin::test::TempDir dir_;
    std::vector<Heard> heard_;
};

TEST_F(PrefsObserver, EachWriteIsHeardAsBegunThenCommittedWithTheTextFindShows) {
    auto store = Prefs::Open(dir_.Path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString("name", "Ann"));
    ASSERT_TRUE(store->SetInt("coins", -7));
    ASSERT_TRUE(store->SetFloat("volume", 0.1f));
    ASSERT_TRUE(store->DeleteKey("name"));
    ASSERT_TRUE(store->DeleteAll());

    // Five writes with two calls each make ten. Write n, counted from 0, is heard at 2n and 2n +
    // 1, so the odd indexes below are the commits: 3 is the write of coins, 7 the DeleteKey.
    ASSERT_EQ(heard_.size(), 10u);
    for (size_t i = 0; i < heard_.size(); ++i)
        EXPECT_EQ(heard_[i].phase, i % 2 == 0 ? PrefWrite::Phase::Begun : PrefWrite::Phase::Committed) << i;
    EXPECT_EQ(heard_[1].key, "name");
    EXPECT_EQ(heard_[1].text, "Ann");
    EXPECT_EQ(heard_[3].kind, PrefKind::Int);
    EXPECT_EQ(heard_[5].kind, PrefKind::Float);
    EXPECT_TRUE(heard_[7].deleted);
    EXPECT_TRUE(heard_[9].deleted);
    EXPECT_EQ(heard_[9].key, "") << "every key";

    // The texts heard are the ones a later read shows.
    heard_.clear();
    // The list was cleared, so these two writes fill indexes 0 to 3 and their commits are 1 and 3.
    // 0.1f has no exact binary form, so its text is compared with what Find gives, not with digits
    // spelled out here.
    ASSERT_TRUE(store->SetInt("coins", 42));
    ASSERT_TRUE(store->SetFloat("volume", 0.1f));
    EXPECT_EQ(heard_[1].text, store->Find("coins")->text);
    EXPECT_EQ(heard_[3].text, store->Find("volume")->text);
}

// SetUp has already installed the observer, so an empty list means that this store never called
// it.
TEST_F(PrefsObserver, InMemoryStoresAreNotHeard) {
    auto store = Prefs::OpenInMemory();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString("name", "Ann"));
    EXPECT_TRUE(heard_.empty());
}

TEST(PrefsUnknownKind, IsAFailedReadNeverAnAbsentKey) {
    tavrin::test::TempDir dir;
    {
        // The inner block destroys the store before the file is opened through sqlite3 directly.
        auto store = Prefs::Open(dir.Path());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetString("record", "{}"));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / Prefs::kFileName).c_str(), &db), SQLITE_OK);
    // There is no WHERE clause, but "record" is the only row.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET kind = 9", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto store = Prefs::Open(dir.Path());
    ASSERT_TRUE(store);
    // Find comes back empty both for a failed read and for an absent key. Only LastError tells
    // them apart, so it is checked after each Find.
    EXPECT_FALSE(store->Find("record"));
    EXPECT_EQ(store->LastError(), engine::PrefsError::Failed);
    EXPECT_NE(store->LastErrorMessage().find("unknown kind 9"), std::string::npos);
    EXPECT_EQ(store->GetString("record", "default"), "default");
    EXPECT_FALSE(store->Find("other"));
    // The earlier failure does not stick: looking up an absent key leaves the error at None.
    EXPECT_EQ(store->LastError(), engine::PrefsError::None) << "an absent key is no failure";
}

}  // namespace
