// The automatic player's choice of goal and its watch for walks that get nowhere.
#include "game/core/autoplay_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin {

namespace {

constexpr float kBlockedRadius = 1.0f;
constexpr int32_t kMostEscalations = 6;  // 2^5 = 32 times the first wait
constexpr double kForgetBlockedSeconds = 1200.0;
// Any enemy this close means the fight is on, whatever else there is to do.
constexpr float kEngagedDistance = 4.5f;
constexpr float kStationArrive = 0.3f;
constexpr float kLootArrive = 0.3f;
constexpr float kHealArrive = 1.0f;
// A spot to heal on keeps this far from station rings (standing on a locked one pays into it).
constexpr float kStationClearance = 2.5f;

float Ratio(const AutoplayWorld& w) {
    return w.maxHealth > 0 ? w.health / w.maxHealth : 1.0f;
}

// The camp whose outer ring (plus a margin) holds the point and whose enemies are too strong; null: none.
const AutoplayWorld::Camp* DangerAt(const AutoplayWorld& w, engine::Vector3 p, const AutoplayTuning& t) {
    for (const auto& camp : w.camps)
        if (camp.alive > 0 && !CampIsFightable(camp, w.level, t) &&
            GroundDistance(p, camp.center) < camp.leaveRadius + t.campSafetyMargin)
            return &camp;
    return nullptr;
}

// True on the ring of an open travel station: standing there a moment would sail the hero away.
bool OnOpenTravelStation(const AutoplayWorld& w, engine::Vector3 p) {
    for (const auto& s : w.stations)
        if (s.travel && !s.locked && GroundDistance(p, s.position) < kStationClearance) return true;
    return false;
}

// The middle of the stations, moved off any station ring: away from the camps on an island laid out
// around its stations.
engine::Vector3 HealSpot(const AutoplayWorld& w) {
    if (w.stations.empty()) return w.hero;
    engine::Vector3 sum;
    for (const auto& s : w.stations) sum = sum + s.position;
    engine::Vector3 spot = sum / static_cast<float>(w.stations.size());
    spot.y = 0;
    for (const auto& s : w.stations) {
        const float d = GroundDistance(spot, s.position);
        if (d < kStationClearance) {
            engine::Vector3 away(spot.x - s.position.x, 0, spot.z - s.position.z);
            if (d < 1e-3f) away = engine::Vector3(1, 0, 0);
            away = away / std::max(1e-3f, GroundDistance(away, engine::Vector3()));
            spot = s.position + away * kStationClearance;
            spot.y = 0;
        }
    }
    return spot;
}

// The nearest pickup within `range` out of the strong camps' reach.
bool ChooseLoot(const AutoplayWorld& w, const AutoplayMemory& memory, const AutoplayTuning& t, float range,
                AutoplayGoal& goal) {
    float best = range;
    bool found = false;
    for (size_t i = 0; i < w.loot.size(); ++i) {
        const float d = GroundDistance(w.hero, w.loot[i]);
        if (d >= best || memory.IsBlocked(w.loot[i], w.now) || DangerAt(w, w.loot[i], t) ||
            OnOpenTravelStation(w, w.loot[i]))
            continue;
        best = d;
        found = true;
        goal.kind = AutoplayGoalKind::Loot;
        goal.target = w.loot[i];
        goal.within = kLootArrive;
        goal.subject.clear();
        goal.index = static_cast<int32_t>(i);
    }
    return found;
}

// The nearest camp within the hero's strength (with enemies in it when `alive`): its nearest enemy, or
// its centre to wait for the refill.
bool ChooseCamp(const AutoplayWorld& w, const AutoplayMemory& memory, const AutoplayTuning& t, bool alive,
                AutoplayGoal& goal) {
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    for (size_t c = 0; c < w.camps.size(); ++c) {
        const auto& camp = w.camps[c];
        if (!CampIsFightable(camp, w.level, t) || memory.IsBlocked(camp.center, w.now)) continue;
        if (alive && camp.alive == 0) continue;
        const float d = GroundDistance(w.hero, camp.center);
        if (d >= best) continue;
        best = d;
        found = true;
        goal.kind = AutoplayGoalKind::Fight;
        goal.subject = camp.name;
        goal.index = static_cast<int32_t>(c);
        goal.target = camp.center;
        goal.within = 0.8f;
        float nearest = std::numeric_limits<float>::infinity();
        for (const auto& e : camp.enemies) {
            const float de = GroundDistance(w.hero, e);
            if (de < nearest) {
                nearest = de;
                goal.target = e;
            }
        }
    }
    return found;
}

}  // namespace

const char* AutoplayGoalName(AutoplayGoalKind kind) {
    switch (kind) {
        case AutoplayGoalKind::None:
            return "idle";
        case AutoplayGoalKind::Revive:
            return "revive";
        case AutoplayGoalKind::Video:
            return "video";
        case AutoplayGoalKind::Shop:
            return "shop";
        case AutoplayGoalKind::QuestWindow:
            return "quest window";
        case AutoplayGoalKind::LevelUp:
            return "level up";
        case AutoplayGoalKind::Quest:
            return "quest";
        case AutoplayGoalKind::Heal:
            return "heal";
        case AutoplayGoalKind::PayStation:
            return "pay station";
        case AutoplayGoalKind::VisitShop:
            return "visit shop";
        case AutoplayGoalKind::Loot:
            return "loot";
        case AutoplayGoalKind::Fight:
            return "fight";
    }
    return "?";
}

float GroundDistance(engine::Vector3 a, engine::Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool AutoplayMemory::IsBlocked(engine::Vector3 where, double now) const {
    for (const auto& b : blocked)
        if (b.until > now && GroundDistance(b.where, where) < kBlockedRadius) return true;
    return false;
}

void AutoplayMemory::Block(engine::Vector3 where, double now, double seconds, bool escalate) {
    for (auto& b : blocked)
        if (GroundDistance(b.where, where) < kBlockedRadius) {
            b.times = escalate ? std::min(b.times + 1, kMostEscalations) : 1;
            b.until = now + seconds * static_cast<double>(1 << (b.times - 1));
            return;
        }
    // Places given up long ago are forgotten, so the list stays short in long runs.
    blocked.erase(std::remove_if(blocked.begin(), blocked.end(),
                                 [&](const Blocked& b) { return b.until < now - kForgetBlockedSeconds; }),
                  blocked.end());
    blocked.push_back({where, now + seconds, 1});
}

bool CampIsFightable(const AutoplayWorld::Camp& camp, int32_t heroLevel, const AutoplayTuning& tuning) {
    return camp.maxLevel <= heroLevel + tuning.levelMargin;
}

AutoplayGoal ChooseAutoplayGoal(const AutoplayWorld& w, AutoplayMemory& memory, const AutoplayTuning& t) {
    AutoplayGoal goal;
    if (!w.heroFound) return goal;
    // The windows first: while one is up the world waits for it.
    if (w.dead) {
        goal.kind = AutoplayGoalKind::Revive;
        return goal;
    }
    if (w.videoPlaying) {
        goal.kind = AutoplayGoalKind::Video;
        return goal;
    }
    if (w.shopOpen) {
        goal.kind = AutoplayGoalKind::Shop;
        return goal;
    }
    if (w.questWindowOpen) {
        goal.kind = AutoplayGoalKind::QuestWindow;
        return goal;
    }
    if (w.levelUpPanelOpen || w.levelUpButtonShown) {
        goal.kind = AutoplayGoalKind::LevelUp;
        return goal;
    }
    if (w.questToClaim) {
        goal.kind = AutoplayGoalKind::Quest;
        return goal;
    }

    // Low on health: away from the camps until it is back.
    const float ratio = Ratio(w);
    if (memory.healing && ratio >= t.healUntil) memory.healing = false;
    if (!memory.healing && ratio < t.healBelow) memory.healing = true;
    if (memory.healing) {
        goal.kind = AutoplayGoalKind::Heal;
        goal.target = HealSpot(w);
        goal.within = kHealArrive;
        return goal;
    }

    // An enemy at hand: the fight is on.
    {
        float best = kEngagedDistance;
        for (size_t c = 0; c < w.camps.size(); ++c)
            for (const auto& e : w.camps[c].enemies) {
                const float d = GroundDistance(w.hero, e);
                if (d < best && CampIsFightable(w.camps[c], w.level, t)) {
                    best = d;
                    goal.kind = AutoplayGoalKind::Fight;
                    goal.target = e;
                    goal.subject = w.camps[c].name;
                    goal.index = static_cast<int32_t>(c);
                }
            }
        if (goal.kind == AutoplayGoalKind::Fight) return goal;
    }

    // The first locked station in the guide's order, once the cash pays it off.
    int32_t unlocked = 0;
    const AutoplayWorld::Station* next = nullptr;
    int32_t nextIndex = -1;
    const AutoplayWorld::Station* shop = nullptr;
    int32_t shopIndex = -1;
    for (size_t i = 0; i < w.stations.size(); ++i) {
        const auto& s = w.stations[i];
        if (!s.locked) {
            ++unlocked;
            if (s.shop && !shop) {
                shop = &s;
                shopIndex = static_cast<int32_t>(i);
            }
        } else if (!next) {
            next = &s;
            nextIndex = static_cast<int32_t>(i);
        }
    }
    if (next && w.cash >= next->remaining && !memory.IsBlocked(next->position, w.now)) {
        goal.kind = AutoplayGoalKind::PayStation;
        goal.target = next->position;
        goal.within = kStationArrive;
        goal.subject = next->name;
        goal.index = nextIndex;
        return goal;
    }

    // The shop, while an upgrade is affordable: two upgrades per station opened, more when the cash
    // also keeps the next station's price.
    if (shop && !memory.IsBlocked(shop->position, w.now)) {
        const bool unknown = memory.cheapestUpgrade < 0;
        const bool affordable = !unknown && w.cash >= memory.cheapestUpgrade;
        const int32_t keep = next ? next->remaining : 0;
        if (unknown || (affordable &&
                        (memory.upgradesBought < 2 * unlocked || w.cash - memory.cheapestUpgrade >= keep))) {
            goal.kind = AutoplayGoalKind::VisitShop;
            goal.target = shop->position;
            goal.within = kStationArrive;
            goal.subject = shop->name;
            goal.index = shopIndex;
            return goal;
        }
    }

    // Pickups at hand first; then a camp with enemies in it; then pickups anywhere, while the camps
    // fill up again; then the nearest camp to wait in.
    if (ChooseLoot(w, memory, t, t.nearLoot, goal)) return goal;
    if (ChooseCamp(w, memory, t, true, goal)) return goal;
    if (ChooseLoot(w, memory, t, t.lootRange, goal)) return goal;
    ChooseCamp(w, memory, t, false, goal);
    return goal;
}

bool StuckWatch::Sample(double now, engine::Vector3 hero, engine::Vector3 target) {
    if (!samples_.empty() && GroundDistance(target, target_) > 0.5f) samples_.clear();
    target_ = target;
    samples_.push_back({now, hero, GroundDistance(hero, target)});
    // Keep one sample at least `window` old.
    while (samples_.size() > 2 && now - samples_[1].t >= window_) samples_.pop_front();
    const Sample_& first = samples_.front();
    if (now - first.t < window_) return false;
    const float moved = GroundDistance(first.hero, hero);
    const float gained = first.distance - samples_.back().distance;
    if (moved >= minMove_ || gained >= minGain_) return false;
    samples_.clear();
    return true;
}

}  // namespace tavrin
