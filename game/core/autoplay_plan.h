// The automatic player's plan: what it knows about the island at one moment (read from the game, never
// written), the goal it picks from that, and the watch that notices when walking gets nowhere. Plain
// data and pure functions, so the choices can be checked on any state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace tavrin {

// One moment of the game as the bot sees it.
struct AutoplayWorld {
    double now = 0;  // unscaled seconds since start
    bool heroFound = false;
    engine::Vector3 hero;
    float health = 0;
    float maxHealth = 0;
    bool dead = false;
    bool controllable = true;
    int32_t level = 1;
    int32_t cash = 0;
    int32_t skulls = 0;
    int32_t gems = 0;

    struct Station {
        std::string name;
        engine::Vector3 position;
        bool locked = true;
        int32_t remaining = 0;  // of the price, still to pay
        int32_t price = 0;
        bool shop = false;    // the upgrade shop (an EnterShopPoi)
        bool travel = false;  // the dock: its task takes the hero away from the island
    };
    // Cheapest first: the order the island's guide leads to them.
    std::vector<Station> stations;

    struct Camp {
        std::string name;
        engine::Vector3 center;
        float alertRadius = 3;  // the inner ring: stepping in alerts the enemies
        float leaveRadius = 6;  // the outer ring: leaving it sends them back
        int32_t alive = 0;
        int32_t minLevel = 0;  // of the enemies it spawns
        int32_t maxLevel = 0;
        std::vector<engine::Vector3> enemies;  // the live ones
    };
    std::vector<Camp> camps;

    // Pickups lying on the ground that a walk over them collects.
    std::vector<engine::Vector3> loot;

    // User interface the bot may have to deal with.
    bool shopOpen = false;
    bool questWindowOpen = false;
    bool levelUpPanelOpen = false;
    bool levelUpButtonShown = false;
    bool questToClaim = false;  // a completed quest waits for its claim
    // The active quests as the window shows them: "Defeat 5 enemies 3/5".
    std::vector<std::string> quests;
    bool videoPlaying = false;
    bool canShowVideo = false;
};

enum class AutoplayGoalKind {
    None,         // nothing to do: stand still
    Revive,       // the hero is dead: the death view's buttons
    Video,        // a video plays: wait for it
    Shop,         // the shop is open: buy and close
    QuestWindow,  // the quest window is open: claim and close
    LevelUp,      // the level-up button or panel: claim the reward
    Quest,        // open the quest window to claim
    Heal,         // low on health: stand away from the camps
    PayStation,   // walk onto a locked station and stand there until it opens
    VisitShop,    // walk onto the armory to buy upgrades
    Loot,         // walk over a pickup
    Fight,        // into a camp, the finger lifted among the enemies
};

const char* AutoplayGoalName(AutoplayGoalKind kind);

struct AutoplayGoal {
    AutoplayGoalKind kind = AutoplayGoalKind::None;
    engine::Vector3 target;  // where to walk (walking goals)
    float within = 0.5f;     // metres on the ground plane that count as arrived
    std::string subject;     // the station or camp named by the goal
    int32_t index = -1;      // the station, camp or pickup index in the world
};

// What the bot remembers between choices.
struct AutoplayMemory {
    // The cheapest next upgrade the shop offered at the last visit; < 0: not seen yet.
    int32_t cheapestUpgrade = -1;
    int32_t upgradesBought = 0;
    bool healing = false;  // retreating until the health is back
    // Targets that could not be reached: ignored until `until` (unscaled seconds).
    struct Blocked {
        engine::Vector3 where;
        double until = 0;
        int32_t times = 1;  // how often the place was given up
    };
    std::vector<Blocked> blocked;

    bool IsBlocked(engine::Vector3 where, double now) const;
    // Leaves the place alone for `seconds` from `now`; with `escalate`, a place given up before waits
    // twice as long each time again (up to 32 times), so what lies out of reach stops taking turns.
    void Block(engine::Vector3 where, double now, double seconds, bool escalate = true);
};

// Tuning of the choice.
struct AutoplayTuning {
    float healBelow = 0.35f;     // of the maximum health: retreat below this ...
    float healUntil = 0.85f;     // ... and stay away until this
    float lootRange = 40.0f;     // pickups further away than this are left
    float nearLoot = 6.0f;       // pickups this close come before fights
    float campSafetyMargin = 1;  // keep this far outside the outer ring of camps one cannot fight
    int32_t levelMargin = 1;     // camps whose strongest enemy is at most hero level + this are fought
};

// The goal for this moment. The order: the death view, videos, open windows, the level-up reward, a quest
// to claim, healing, an enemy at hand, a station the cash pays off, the shop while an upgrade is
// affordable, pickups at hand, a camp with enemies, pickups anywhere, a camp to wait in.
AutoplayGoal ChooseAutoplayGoal(const AutoplayWorld& world, AutoplayMemory& memory,
                                const AutoplayTuning& tuning = {});

// True when a camp's enemies are within the hero's strength.
bool CampIsFightable(const AutoplayWorld::Camp& camp, int32_t heroLevel, const AutoplayTuning& tuning = {});

// Notices a walk that gets nowhere: the hero has steered for `window` seconds and neither moved
// `minMove` metres nor come `minGain` metres closer to the target.
class StuckWatch {
  public:
    explicit StuckWatch(double window = 2.0, float minMove = 0.4f, float minGain = 0.3f)
        : window_(window), minMove_(minMove), minGain_(minGain) {}

    // One sample while walking toward `target`. True when the walk is stuck (the history starts again
    // then, so the next report comes after another window).
    bool Sample(double now, engine::Vector3 hero, engine::Vector3 target);
    // Walking stopped or the target changed.
    void Reset() { samples_.clear(); }

  private:
    struct Sample_ {
        double t;
        engine::Vector3 hero;
        float distance;
    };
    double window_;
    float minMove_;
    float minGain_;
    std::deque<Sample_> samples_;
    engine::Vector3 target_;
};

// Distance on the ground plane (y ignored).
float GroundDistance(engine::Vector3 a, engine::Vector3 b);

}  // namespace tavrin
