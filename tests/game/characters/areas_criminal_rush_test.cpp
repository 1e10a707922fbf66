// The enemy rush: it counts the NPC manager's removals from its start, shows its progress, and ends
// once (on the target, or when its task's time has run out), with the popup of its outcome.
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/characters/criminal_rush.h"
#include "game/characters/enemy_npc.h"
#include "game/poi/task_manager.h"
#include "tests/game/characters/areas_fixture.h"

namespace tavrin::test {
namespace {

// Runs an enemy rush against a real NPC manager and task manager, with the popup and the bounty
// board replaced by recorders. StartEvent notes the manager's removal count and creates a task;
// each frame the rush compares the current count with that start, updates its texts and fill, and
// ends on the target or when the task is over. Tests raise the count or despawn characters, move
// task time with Tick and rush time with frames, and then read the popups. The two clocks are
// separate, so a test that needs both has to advance both.
class RushTest : public AreasTest {
  protected:
    void SetUp() override {
        AreasTest::SetUp();
        // The hooks are shared by the whole program, so their old values are kept and TearDown
        // puts them back. Otherwise later tests would call lambdas that hold a dead fixture.
        savedPopup_ = CriminalRush::ShowTopPopupHook();
        savedBoard_ = BountyBoardEvent::Hooks();
        CriminalRush::ShowTopPopupHook() = [this](std::string_view title, std::string_view message, bool red,
                                                  bool fade) {
            popups.push_back(std::string(title) + "|" + std::string(message));
            EXPECT_FALSE(red);
            EXPECT_TRUE(fade);
        };
        // Cleared first, then only the two counters are set, so no hook from elsewhere takes part.
        BountyBoardEvent::Hooks() = {};
        BountyBoardEvent::Hooks().goOnCooldown = [this] { ++cooldowns; };
        BountyBoardEvent::Hooks().onEventEnded = [this](BountyBoardEvent&) { ++ended; };

        scene().BeginBuild();
        manager = AddManager();
        tasks = scene().CreateObject("TaskManager")->AddComponent<TaskManager>();
        engine::GameObject* rushObject = scene().CreateObject("CriminalRush");
        rush = rushObject->AddComponent<CriminalRush>();
        ui = scene().CreateObject("RushUi");
        // Off at first, so that finding it active later shows that StartEvent switched it on.
        ui->SetActive(false);
        rush->uiToEnable = ui;
        counter = scene().CreateObject("Counter", ui)->AddComponent<engine::ui::Text>();
        timeLeft = scene().CreateObject("TimeLeft", ui)->AddComponent<engine::ui::Text>();
        fill = scene().CreateObject("Fill", ui)->AddComponent<engine::ui::Image>();
        rush->counterText = counter;
        rush->timeLeftText = timeLeft;
        rush->uiFillImage = fill;
        // Where a test sets no kill target of its own, this number serves as the target, hence the
        // 12 in the counter and popup texts.
        rush->npcsToSpawn = 12;
        rush->eventTaskTemplate.taskId = "EnemyRush";
        rush->eventTaskTemplate.autoComplete = true;
        rush->eventTaskTemplate.timeToComplete = 60;
        scene().EndBuild();
        engine_->RunFrames(1);
    }
    void TearDown() override {
        CriminalRush::ShowTopPopupHook() = savedPopup_;
        BountyBoardEvent::Hooks() = savedBoard_;
        AreasTest::TearDown();
    }
    // The task manager's ticks (the time manager's repeating timer in a full scene).
    void Tick(int n) {
        // One tick is 0.05 s of task time, so 20 ticks make a second.
        for (int i = 0; i < n; ++i) tasks->RunActiveTasks();
    }

    NPCManager* manager = nullptr;
    TaskManager* tasks = nullptr;
    CriminalRush* rush = nullptr;
    engine::GameObject* ui = nullptr;
    engine::ui::Text* counter = nullptr;
    engine::ui::Text* timeLeft = nullptr;
    engine::ui::Image* fill = nullptr;
    std::vector<std::string> popups;
    int cooldowns = 0;
    int ended = 0;
    std::function<void(std::string_view, std::string_view, bool, bool)> savedPopup_;
    BountyBoardHooks savedBoard_;
};

TEST_F(RushTest, StartedAfterFortyRemovalsItCompletesAtTheFiftySecond) {
    // Forty earlier removals are the starting point. The rush must subtract them, or it would be
    // complete in its first frame.
    manager->killedNPCCount = 40;
    rush->StartEvent();
    ASSERT_TRUE(rush->isEventActive);
    EXPECT_TRUE(ui->activeSelf());
    EXPECT_EQ(rush->countKilledFromNPCManager, 40);
    ASSERT_TRUE(rush->instanceOfTask);
    EXPECT_EQ(tasks->GetGameTaskById("EnemyRush"), rush->instanceOfTask);

    // 45 - 40 = 5 kills of 12, and one second off the 60 leaves 59 on the clock.
    manager->killedNPCCount = 45;
    Tick(20);  // 1 s of task time
    engine_->RunFrames(1);
    EXPECT_EQ(rush->countKilledNPCs, 5);
    EXPECT_EQ(counter->text, "5/ 12");
    EXPECT_FLOAT_EQ(fill->fillAmount, 5.0f / 12.0f);
    EXPECT_EQ(timeLeft->text, "59");

    // 51 - 40 = 11 is one short of the target; the next removal makes 12 and ends the rush.
    manager->killedNPCCount = 51;
    engine_->RunFrames(1);
    EXPECT_TRUE(rush->isEventActive);
    manager->killedNPCCount = 52;
    engine_->RunFrames(1);
    EXPECT_FALSE(rush->isEventActive);
    EXPECT_FALSE(ui->activeSelf());
    EXPECT_EQ(tasks->GetGameTaskById("EnemyRush"), nullptr) << "the task is killed";
    EXPECT_TRUE(popups.empty()) << "the outcome shows 0.1 s later";
    engine_->RunFor(0.15);
    EXPECT_EQ(popups, std::vector<std::string>{"Enemy Rush completed!|All enemies slain!"});
    EXPECT_EQ(cooldowns, 1);

    // Ending again (the task's call-back arriving late) does nothing.
    rush->EndEvent();
    // Waits well past the popup delay, so a second popup would have had time to appear.
    engine_->RunFor(0.5);
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(ended, 1);
}

TEST_F(RushTest, ItFailsWhenItsTaskRunsOutEvenWithoutAWiredCallBack) {
    rush->eventTaskTemplate.timeToComplete = 1;
    rush->StartEvent();
    manager->killedNPCCount = 7;
    // 25 ticks are 1.25 s, past the one-second limit. No call-back is set, so the rush has to
    // notice the finished task in its own next frame.
    Tick(25);
    engine_->RunFrames(1);
    EXPECT_FALSE(rush->isEventActive);
    engine_->RunFor(0.15);
    EXPECT_EQ(popups, std::vector<std::string>{"Enemy Rush failed!|7/12 enemies slain!"});
    // A failed rush does not start the board's cooldown; the completed one above did.
    EXPECT_EQ(cooldowns, 0);
}

TEST_F(RushTest, TheTasksCallBackEndsItOnceAndASecondStartIsIgnored) {
    rush->eventTaskTemplate.timeToComplete = 1;
    rush->eventTaskTemplate.callbackObjectOnCompletion = &rush->gameObject();
    // The task finds the method by its name on the given object, so this text must match the
    // rush's method.
    rush->eventTaskTemplate.callbackMethodOnCompletion = "EndEvent";
    rush->StartEvent();
    auto first = rush->instanceOfTask;
    rush->StartEvent();
    EXPECT_EQ(rush->instanceOfTask, first) << "no second task while active";

    Tick(25);  // the call-back ends the rush from inside the tick
    // Checked before any frame runs: only the call-back can have ended it. The frames that follow
    // must not end it a second time when the rush sees its task gone.
    EXPECT_FALSE(rush->isEventActive);
    engine_->RunFrames(2);
    engine_->RunFor(0.2);
    EXPECT_EQ(popups, std::vector<std::string>{"Enemy Rush failed!|0/12 enemies slain!"});
    EXPECT_EQ(ended, 1);
}

TEST_F(RushTest, OnlyEnemiesCountAnAllyThatFallsIsNoKill) {
    rush->npcsToKillForTaskCompletion = 2;
    auto character = [this](const char* name, NpcTeam team) {
        auto* npc = scene().CreateObject(name)->AddComponent<NPC>();
        npc->npcTeam = team;
        return npc;
    };
    NPC* ally = character("Ally", NpcTeam::Blue);
    NPC* firstEnemy = character("Enemy1", NpcTeam::Red);
    NPC* secondEnemy = character("Enemy2", NpcTeam::Red);
    NPC* earlierEnemy = character("Enemy0", NpcTeam::Red);
    NPC* earlierAlly = character("Ally0", NpcTeam::Blue);
    engine_->RunFrames(1);
    // Removals before the start are not the rush's, whichever side they were on.
    manager->DespawnNPC(earlierEnemy, 0);
    manager->DespawnNPC(earlierAlly, 0);
    rush->StartEvent();

    manager->DespawnNPC(ally, 0);
    manager->DespawnNPC(firstEnemy, 0);
    engine_->RunFrames(1);
    // Two removals before the start and two after make 4. The rush takes off the 2 it started with
    // and the ally that fell since, which leaves 1 kill.
    EXPECT_EQ(manager->killedNPCCount, 4) << "the manager still counts every removal";
    EXPECT_EQ(rush->countKilledNPCs, 1);
    EXPECT_EQ(counter->text, "1/ 2");
    EXPECT_TRUE(rush->isEventActive) << "the ally's fall did not bring the target closer";
    manager->DespawnNPC(secondEnemy, 0);
    engine_->RunFrames(1);
    EXPECT_FALSE(rush->isEventActive);
    engine_->RunFor(0.15);
    EXPECT_EQ(popups, std::vector<std::string>{"Enemy Rush completed!|All enemies slain!"});
}

TEST_F(RushTest, ATargetOfZeroCompletesAtOnceWithAFiniteFill) {
    // Zero kills already meet a target of zero. The fill would be 0 / 0, which is not a number in
    // floating point, so it has to be given as 0 instead.
    rush->npcsToKillForTaskCompletion = 0;
    rush->StartEvent();
    engine_->RunFrames(1);
    EXPECT_FALSE(rush->isEventActive);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.0f);
    engine_->RunFor(0.15);
    EXPECT_EQ(popups, std::vector<std::string>{"Enemy Rush completed!|All enemies slain!"});
}

}  // namespace
}  // namespace tavrin::test
