// Area missions: the per-area list kept in the store, progress clamped to each mission's range, the
// segmented bar sharing its width by the missions' maxima (and staying finite when they are all 0), and
// the area slider's crime-level title.
#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/progression/mission_progress.h"
#include "tests/game/progression/quests_fixture.h"

namespace tavrin::test {
namespace {

// Drives the area missions from a built scene through to what the bar and slider show.
// LaunchWithBar starts the game with the extra UI, finds the two components and hands them to the
// mission manager along with a mission list. A test then either goes through the manager's Init
// and AddToMissionProgress, or calls Init on the bar or slider directly. Simulated real time is
// run before labels and widths are read, and the store carries progress from one launch to the
// next.
class QuestsAreaMissionsTest : public QuestsTest {
  protected:
    // Component references are written as object path, colon, component type, so renaming an
    // object here means changing each path to it, including those in LaunchWithBar. The 600 in the
    // bar's sizeDelta is the width the expected pixel values are worked out from. The text ends in
    // a comma because it is spliced in ahead of another object.
    static constexpr const char* kBarAndSlider = R"(
      { "name": "AreaUi", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ], "children": [
        { "name": "Bar", "components": [ { "type": "RectTransform", "fields": { "sizeDelta": [600, 40] } },
            { "type": "MissionProgressBar", "fields": { "bar": "AreaUi/Bar:RectTransform",
              "segments": ["AreaUi/Bar/S0:RectTransform", "AreaUi/Bar/S1:RectTransform", "AreaUi/Bar/S2:RectTransform"],
              "pins": ["AreaUi/Bar/P0:RectTransform", "AreaUi/Bar/P1:RectTransform", "AreaUi/Bar/P2:RectTransform"],
              "labels": ["AreaUi/Bar/L0:Text", "AreaUi/Bar/L1:Text", "AreaUi/Bar/L2:Text"] } } ],
          "children": [
            { "name": "S0", "components": [ { "type": "RectTransform" } ] },
            { "name": "S1", "components": [ { "type": "RectTransform" } ] },
            { "name": "S2", "components": [ { "type": "RectTransform" } ] },
            { "name": "P0", "components": [ { "type": "RectTransform" } ] },
            { "name": "P1", "components": [ { "type": "RectTransform" } ] },
            { "name": "P2", "components": [ { "type": "RectTransform" } ] },
            { "name": "L0", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "L1", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "L2", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] },
        { "name": "Slider", "components": [ { "type": "RectTransform" }, { "type": "Slider", "fields": { "maxValue": 100 } },
            { "type": "MissionProgressSlider", "fields": { "slider": "AreaUi/Slider:Slider",
              "areaLabel": "AreaUi/Slider/Area:Text", "titleLabel": "AreaUi/Slider/Title:Text" } } ],
          "children": [
            { "name": "Area", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "Title", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] } ] },)";

    // Has to run before the manager's Init, which works on the bar, slider and list assigned here.
    // sceneList stands for the values set in the scene, each entry being id, current progress and
    // maximum.
    void LaunchWithBar(const std::vector<GameMissionData>& sceneList) {
        Launch(SceneText("QuestCatalogue", kBarAndSlider));
        bar_ = engine_->activeScene().Find("AreaUi/Bar")->GetComponent<MissionProgressBar>();
        slider_ = engine_->activeScene().Find("AreaUi/Slider")->GetComponent<MissionProgressSlider>();
        missions().missionProgressBar = bar_;
        missions().missionProgressSlider = slider_;
        missions().gameMissions = sceneList;
    }
    // Valid only after LaunchWithBar, and for i from 0 to 2, the segments the scene text defines.
    engine::ui::RectTransform& Segment(size_t i) { return *bar_->segments[i].Get(); }

    // Not owned: both belong to the active scene, so each launch has to look them up again.
    MissionProgressBar* bar_ = nullptr;
    MissionProgressSlider* slider_ = nullptr;
};

TEST_F(QuestsAreaMissionsTest, TheAreaListIsStoredProgressIsClampedAndTheBarSharesItsWidth) {
    // Supplies the area's own progress, separate from the missions': 35 of 100 falls in the
    // slider's "Med" range.
    MissionManager::AreaProgress() = [](const std::string& area) -> std::optional<AreaProgressValue> {
        if (area != "Area1") return std::nullopt;
        return AreaProgressValue{35.0f, 100.0f};
    };
    LaunchWithBar({{"rescue", 1, 4}, {"burn", 0, 2}, {"loot", 2, 2}});
    missions().Init("");
    RunReal(0.5);
    auto stored = DataManager::LoadData<std::vector<GameMissionData>>("missionData_Area1");
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value.size(), 3u);

    // 600 px over 8 units of maximum: segments start at the running sum of their shares.
    EXPECT_FLOAT_EQ(bar_->pxPerProgress, 75.0f);
    // The sum of the maxima 4 + 2 + 2, not of the current progress, which is 3.
    EXPECT_EQ(bar_->totalProgress, 8);
    // Positions follow the maxima: 4 * 75 = 300 for the second segment, then 300 + 2 * 75 = 450
    // for the third.
    EXPECT_FLOAT_EQ(Segment(1).anchoredPosition.x, 300.0f);
    EXPECT_FLOAT_EQ(Segment(2).anchoredPosition.x, 450.0f);
    // The width shows current progress, so rescue at 1 of 4 fills 75 px of its 300 px share.
    EXPECT_FLOAT_EQ(Segment(0).sizeDelta.x, 75.0f);
    EXPECT_EQ(bar_->labels[2]->text, "2/2");
    EXPECT_EQ(slider_->titleLabel->text, "Med");
    EXPECT_EQ(slider_->areaLabel->text, "Area1");

    struct Step {
        const char* mission;
        int32_t add;
        int32_t expected;
    };
    // The steps build on each other, so their order matters: rescue goes 1 + 2 = 3, then 3 + 9 =
    // 12 is cut to 4. Burn at 0 - 5 stays at 0, and loot, already full, stays at 2.
    const Step steps[] = {{"rescue", 2, 3}, {"rescue", 9, 4}, {"burn", -5, 0}, {"loot", 1, 2}};
    for (const Step& s : steps) {
        missions().AddToMissionProgress("Area1", s.mission, s.add);
        RunReal(0.3);
        for (const GameMissionData& m : missions().gameMissions) {
            if (m.missionId == s.mission) {
                EXPECT_EQ(m.currentProgress, s.expected) << s.mission << " " << s.add;
            }
        }
    }
    // Rescue is now full, so its segment covers its whole share, 4 * 75 px.
    EXPECT_FLOAT_EQ(Segment(0).sizeDelta.x, 300.0f);
    EXPECT_EQ(bar_->labels[0]->text, "4/4");

    // The next start reads the stored progress back.
    MissionManager::AreaProgress() = {};
    // The scene list starts at 0 throughout, so the 4 and 2 expected below can only come from the
    // store.
    LaunchWithBar({{"rescue", 0, 4}, {"burn", 0, 2}, {"loot", 0, 2}});
    // The provider has been cleared, so the area is named here; it must match the one the first
    // run stored under.
    missions().Init("Area1");
    RunReal(0.5);
    EXPECT_EQ(missions().gameMissions[0].currentProgress, 4);
    EXPECT_EQ(missions().gameMissions[2].currentProgress, 2);
}

// Every maximum 0: nothing to share, so pxPerProgress is 0 (never width / 0), every segment is hidden,
// and the refresh reports the set-up instead of drawing infinite widths.
TEST_F(QuestsAreaMissionsTest, MissionsWithoutMaximaLeaveTheBarEmptyAndFinite) {
    // Mission "a" has progress 3 over a maximum of 0, so a division by the total would give it an
    // infinite width.
    LaunchWithBar({{"a", 3, 0}, {"b", 0, 0}});
    bar_->Init(missions().gameMissions);
    EXPECT_EQ(bar_->pxPerProgress, 0.0f);
    // Three segments for two missions: the last one has no mission and must be hidden as well.
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Segment(i).gameObject().activeSelf()) << i;
    bar_->Refresh(missions().gameMissions);
    RunReal(0.5);
    EXPECT_TRUE(log_.Contains(MissionProgressBar::kNotInitialisedLog));
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(Segment(i).sizeDelta.x)) << i;
}

TEST_F(QuestsAreaMissionsTest, TheSliderTitleFollowsTheAreaProgress) {
    // No missions are needed, as the cases call the slider's Init directly.
    LaunchWithBar({});
    struct Case {
        float progress;
        const char* title;
        bool transition;
        const char* area;
        const char* areaName;
    };
    // The values sit on both sides of each title change: 20 and 21, 59 and 60. A progress of -5 is
    // shown as 0, and "High" alone does not allow the transition, which needs the full 100. The
    // lower-case area ids turn into display names, whereas "Area1" in the first test is shown as
    // it is.
    const Case cases[] = {{-5, "Low", false, "area1", "Village"}, {20, "Low", false, "area2", "Town"},
                          {21, "Med", false, "area3", "Fort"},    {59, "Med", false, "area2", "Town"},
                          {60, "High", false, "area2", "Town"},   {100, "High", true, "area2", "Town"}};
    for (const Case& c : cases) {
        // All cases share one slider, so each Init must replace what the previous case left
        // behind.
        slider_->Init(c.area, c.progress, 100, false);
        RunReal(0.6);
        EXPECT_EQ(slider_->titleLabel->text, c.title) << c.progress;
        EXPECT_EQ(slider_->IsCROKayForTransition(), c.transition) << c.progress;
        EXPECT_FLOAT_EQ(slider_->slider->value(), std::max(c.progress, 0.0f)) << c.progress;
        EXPECT_EQ(slider_->areaLabel->text, c.areaName);
    }
}

}  // namespace
}  // namespace tavrin::test
