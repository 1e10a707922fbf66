// The automatic player: reads the game each frame and plays it the way a person does, with the
// joystick and taps on the screen (engine::input::InputSystem), never by setting game state. It draws
// nothing from the game's random generator, so a session it played replays from its input alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/text/random.h"
#include "game/core/autoplay_plan.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace tavrin {

struct AutoplayOptions {
    uint64_t seed = 1;
    AutoplayTuning tuning;
    // Seconds (unscaled) between choices of goal; steering and taps run every frame.
    double decisionInterval = 0.1;
    // When set, told each change of goal and each tap (a line of text).
    std::function<void(const std::string&)> trace;
};

// A goal reached for the first time, at unscaled second `time`.
struct AutoplayMilestone {
    double time = 0;
    std::string what;
};

// What the bot achieved so far.
struct AutoplayStats {
    int32_t kills = 0;
    int32_t deaths = 0;
    int32_t revives = 0;
    int32_t questsClaimed = 0;
    int32_t levelUpsClaimed = 0;
    int32_t upgradesBought = 0;  // levels bought in the shop (the stored levels of its items)
    // kills, questsClaimed, deaths and upgradesBought are the profile's own counts (its statistics and
    // stored levels), counted from when the bot began.
    int32_t taps = 0;
    int32_t stuck = 0;                          // walks given up as stuck
    std::vector<std::string> stationsUnlocked;  // names, in the order they opened
    int32_t stationCount = 0;
    std::vector<AutoplayMilestone> timeline;
};

class AutoplayBot {
  public:
    explicit AutoplayBot(AutoplayOptions options = {});

    // Call before each frame of `engine`: reads the game, picks a goal now and then, and feeds the input
    // system (stick and finger events) for the coming frame.
    void BeforeFrame(engine::Engine& engine);

    const AutoplayStats& stats() const { return stats_; }
    const AutoplayWorld& world() const { return world_; }
    const AutoplayGoal& goal() const { return goal_; }
    const AutoplayMemory& memory() const { return memory_; }

    // Reads the game as the bot sees it (public for tests and the report).
    static AutoplayWorld ReadWorld(engine::Engine& engine);

  private:
    void Observe(engine::Engine& engine);
    void Act(engine::Engine& engine);
    void Walk(engine::Engine& engine, engine::Vector3 target, float within);
    void Stick(engine::Engine& engine, engine::Vector2 value);
    // Taps the control on `object` when a person could; true when the tap went down.
    bool Tap(engine::Engine& engine, engine::GameObject* object);
    bool TapPath(engine::Engine& engine, const char* path);
    void ShopStep(engine::Engine& engine);
    void QuestWindowStep(engine::Engine& engine);
    void FightStep(engine::Engine& engine);
    void Milestone(const std::string& what);

    AutoplayOptions options_;
    engine::Random random_;
    AutoplayWorld world_;
    AutoplayGoal goal_;
    AutoplayMemory memory_;
    AutoplayStats stats_;
    StuckWatch stuck_;
    engine::Ref<engine::GameObject> hero_;
    double nextDecision_ = 0;
    double goalSince_ = 0;  // when the current goal was chosen
    const void* scene_ = nullptr;
    double sceneSince_ = 0;
    double nextTrace_ = 0;
    // The stick as last fed (fed again only when it changes).
    engine::Vector2 stick_;
    bool stickHeld_ = false;
    // A tap in progress: the finger went down last frame and lifts this frame.
    std::optional<engine::Vector2> fingerDownAt_;
    double uiReadyAt_ = 0;  // no tap before this (the last one's fade)
    // A detour around something in the way, walked until `detourUntil`.
    std::optional<engine::Vector3> detour_;
    double detourUntil_ = 0;
    int32_t stuckInARow_ = 0;
    // Fighting: hands off until an enemy is out of reach.
    bool handsOff_ = false;
    double handsOffSince_ = 0;
    // The profile's counts when the bot began: the stats are what it added.
    struct Baseline {
        bool taken = false;
        double kills = 0;
        double quests = 0;
        double deaths = 0;
        int32_t upgrades = 0;
    } baseline_;
    bool wasDead_ = false;
    int32_t lastLevel_ = 0;
    double shopOpenedAt_ = -1;
    double questWindowOpenedAt_ = -1;
    double deadSince_ = -1;
    int32_t shopBuysThisVisit_ = 0;
};

}  // namespace tavrin
