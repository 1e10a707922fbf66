// The automatic player: eyes (ReadWorld), a goal (autoplay_plan), and hands that only touch the input
// system.
#include "game/core/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/input/input_system.h"
#include "engine/scene/field_text.h"
#include "engine/text/format.h"
#include "engine/ui/button.h"
#include "engine/ui/press_point.h"
#include "engine/ui/ui_system.h"
#include "game/carry/pickup_base.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_base.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health.h"
#include "game/poi/enter_shop_poi.h"
#include "game/poi/poi_base.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"
#include "game/progression/upgrade_item.h"
#include "game/services/house_ad.h"
#include "game/services/services_manager.h"
#include "game/ui/quest_window.h"
#include "game/ui/upgrade_item_panel.h"
#include "game/ui/xp_canvas.h"

namespace tavrin {

namespace {

// The touch finger of the bot's taps (the mouse is finger 0, the stick finger -1).
constexpr int32_t kTapFinger = 1;
// Unscaled seconds to let a window fade in or a tap take effect before the next tap.
constexpr double kAfterTap = 0.35;
// Seconds a newly loaded scene is left alone before the bot looks at it.
constexpr double kSettleSeconds = 0.5;
// The stick is fed again only when its direction turns by more than this (radians) or it lets go.
constexpr float kStickTurn = 0.06f;
// Fighting: hands off (the hero strikes on his own) once an enemy is this close ...
constexpr float kStrikeReach = 2.0f;
// ... and walking again only when the nearest is further than this.
constexpr float kChaseAgain = 3.2f;
// Walking is given up as stuck after this many stuck reports in a row; the target then waits a while.
constexpr int32_t kStuckGiveUp = 3;
constexpr double kBlockedSeconds = 20.0;
// A stuck walk first steps this far sideways, for this long, before it goes straight on again.
constexpr float kDetourLength = 3.0f;
constexpr double kDetourSeconds = 1.2;
// After closing the shop the bot does not walk back into it for this long (it stands on its ring).
constexpr double kAfterShopSeconds = 8.0;
// Dead this long (unscaled seconds) without a video on offer: the home-port button instead.
constexpr double kGiveUpReviveSeconds = 150.0;
// The shop items whose stored levels (profile attributes of the same keys) count as upgrades.
constexpr const char* kUpgradeKeys[] = {"damage", "movementSpeedIncrease", "playerMaxHealth",
                                        "playerHealthRegen"};
// The shop's rows in the order the bot buys them.
constexpr const char* kBuyOrder[] = {"damage", "playerMaxHealth", "playerHealthRegen",
                                     "movementSpeedIncrease"};

engine::GameObject* FindHero(engine::Engine& e) {
    for (engine::Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (const auto& object : scene->objects())
            if (!object->IsDestroying() && object->activeInHierarchy() && object->CompareTag("Player"))
                return object.get();
    return nullptr;
}

// The profile the game keeps across scenes (the persistent one), else the scene's.
PlayerProfile* KeptProfile(engine::Engine& e) {
    if (auto* p = e.persistentScene().FindObjectOfType<PlayerProfile>()) return p;
    return e.activeScene().FindObjectOfType<PlayerProfile>();
}

template <class T>
T* First(engine::Engine& e) {
    const auto all = e.FindObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
}

engine::Vector3 Flat(engine::Vector3 v) {
    return {v.x, 0, v.z};
}

bool Shown(const engine::GameObject* o) {
    return o && !o->IsDestroying() && o->activeInHierarchy();
}

int32_t UpgradeLevels(const PlayerProfile& profile) {
    double sum = 0;
    for (const char* key : kUpgradeKeys) sum += profile.StatisticValue(key);
    return static_cast<int32_t>(sum);
}

int32_t BuyRank(const UpgradeItemPanel& row) {
    const std::string id = row.ReferenceUpgradeItem ? row.ReferenceUpgradeItem->shopItemId : std::string();
    for (size_t i = 0; i < std::size(kBuyOrder); ++i)
        if (id == kBuyOrder[i]) return static_cast<int32_t>(i);
    return static_cast<int32_t>(std::size(kBuyOrder));
}

// The longest a walking goal may take (unscaled seconds) before it is given up; 0: no limit.
double GoalTimeLimit(AutoplayGoalKind kind) {
    switch (kind) {
        case AutoplayGoalKind::Loot:
            return 15;
        case AutoplayGoalKind::VisitShop:
            return 30;
        case AutoplayGoalKind::PayStation:
            return 60;
        case AutoplayGoalKind::Heal:
            return 180;
        default:
            return 0;
    }
}

}  // namespace

AutoplayBot::AutoplayBot(AutoplayOptions options) : options_(options), random_(options.seed) {}

AutoplayWorld AutoplayBot::ReadWorld(engine::Engine& e) {
    AutoplayWorld w;
    w.now = e.time().unscaledTime;
    if (engine::GameObject* hero = FindHero(e)) {
        w.heroFound = true;
        w.hero = Flat(hero->transform().position());
        if (auto* health = hero->GetComponent<PlayerHealth>()) {
            w.health = health->currentHealth;
            w.maxHealth = health->maximumHealth;
            w.dead = health->isDead;
        }
        if (auto* pc = hero->GetComponent<PlayerControllerBase>()) w.controllable = pc->isControllable;
    }
    if (auto* profile = KeptProfile(e)) {
        w.level = profile->player.playerLevel;
        w.cash = profile->InventoryValue("cash");
        w.skulls = profile->InventoryValue("skulls");
        w.gems = profile->InventoryValue("gems");
    }

    // Stations paid with cash, cheapest first: the order the island's guide leads to them.
    for (PoiBase* poi : e.FindObjectsOfType<PoiBase>()) {
        if (!poi->isUnlockableByCash || poi->depositToUnlock <= 0) continue;
        AutoplayWorld::Station s;
        s.name = poi->gameObject().name();
        s.position = Flat(poi->transform().position());
        s.locked = poi->isLocked;
        s.price = poi->depositToUnlock;
        s.remaining = std::max(0, poi->depositToUnlock - poi->currentDeposit);
        s.shop = dynamic_cast<EnterShopPoi*>(poi) != nullptr;
        s.travel = poi->poiType == PoiType::Transition;
        w.stations.push_back(std::move(s));
        if (auto* shop = dynamic_cast<EnterShopPoi*>(poi); shop && shop->isShopOpen()) w.shopOpen = true;
    }
    std::stable_sort(w.stations.begin(), w.stations.end(),
                     [](const auto& a, const auto& b) { return a.price < b.price; });

    for (NpcArea* area : e.FindObjectsOfType<NpcArea>()) {
        AutoplayWorld::Camp camp;
        camp.name = area->gameObject().name();
        camp.center =
            Flat(area->center ? area->center->transform().position() : area->transform().position());
        if (NpcAreaTrigger* blue = area->blue.Get()) camp.alertRadius = blue->radius;
        if (NpcAreaTrigger* green = area->green.Get()) camp.leaveRadius = green->radius;
        camp.minLevel = std::numeric_limits<int32_t>::max();
        for (const auto& data : area->spawnDataNpc) {
            camp.minLevel = std::min(camp.minLevel, data.npcLevel);
            camp.maxLevel = std::max(camp.maxLevel, data.npcLevel);
        }
        if (area->spawnDataNpc.empty()) camp.minLevel = 0;
        for (const auto& ref : area->activeNpcs) {
            auto* npc = dynamic_cast<NPCBase*>(ref.Get());
            if (!npc || !npc->isAlive || !Shown(&npc->gameObject())) continue;
            camp.enemies.push_back(Flat(npc->transform().position()));
        }
        camp.alive = static_cast<int32_t>(camp.enemies.size());
        w.camps.push_back(std::move(camp));
    }

    for (PickupBase* pickup : e.FindObjectsOfType<PickupBase>()) {
        if (pickup->isPickedUp || pickup->isVisualOnly || !Shown(&pickup->gameObject())) continue;
        w.loot.push_back(Flat(pickup->transform().position()));
    }

    if (auto* missions = First<MissionManager>(e)) {
        for (const auto& q : missions->activeQuests) {
            if (q.isCompleted && !q.isClaimed) w.questToClaim = true;
            if (q.Id != GameQuestData::kPlaceholderId)
                w.quests.push_back(q.Desc + " " + std::to_string(q.Progress) + "/" +
                                   std::to_string(q.Target));
        }
        if (QuestWindow* window = missions->qw.Get()) w.questWindowOpen = window->isOpen();
    }
    if (auto* xp = First<XPCanvas>(e)) {
        w.levelUpPanelOpen = xp->isPanelOpen;
        if (engine::ui::Button* b = xp->openLevelUpUiButton.Get())
            w.levelUpButtonShown = Shown(&b->gameObject());
    }
    w.videoPlaying = !e.FindObjectsOfType<HouseAd>().empty();
    if (auto* services = First<ServicesManager>(e)) w.canShowVideo = services->canShowAd;
    return w;
}

void AutoplayBot::Milestone(const std::string& what) {
    for (const auto& m : stats_.timeline)
        if (m.what == what) return;
    stats_.timeline.push_back({world_.now, what});
}

void AutoplayBot::Observe(engine::Engine& e) {
    // Kills, claimed quests, deaths and bought levels as the profile counts them, since the bot began.
    if (PlayerProfile* profile = KeptProfile(e)) {
        const double kills = profile->StatisticValue(profile_keys::kStatTotalKills);
        const double quests = profile->StatisticValue(profile_keys::kStatQuestCompleted);
        const double deaths = profile->StatisticValue(profile_keys::kStatTotalDied);
        const int32_t levels = UpgradeLevels(*profile);
        if (!baseline_.taken) baseline_ = {true, kills, quests, deaths, levels};
        stats_.kills = static_cast<int32_t>(kills - baseline_.kills);
        stats_.questsClaimed = static_cast<int32_t>(quests - baseline_.quests);
        stats_.deaths = static_cast<int32_t>(deaths - baseline_.deaths);
        stats_.upgradesBought = levels - baseline_.upgrades;
        memory_.upgradesBought = levels;
    }
    if (stats_.questsClaimed >= 1) Milestone("first quest claimed");
    if (stats_.upgradesBought >= 1) Milestone("first upgrade");
    if (stats_.kills >= 1) Milestone("first kill");
    if (stats_.kills >= 20) Milestone("20 kills");

    if (!world_.dead && wasDead_) ++stats_.revives;
    wasDead_ = world_.dead;

    if (world_.level > lastLevel_) {
        if (lastLevel_ > 0)
            for (int32_t l = lastLevel_ + 1; l <= world_.level; ++l) Milestone("level " + std::to_string(l));
        lastLevel_ = world_.level;
    }

    stats_.stationCount = static_cast<int32_t>(world_.stations.size());
    for (const auto& s : world_.stations) {
        if (s.locked) continue;
        if (std::find(stats_.stationsUnlocked.begin(), stats_.stationsUnlocked.end(), s.name) ==
            stats_.stationsUnlocked.end()) {
            stats_.stationsUnlocked.push_back(s.name);
            Milestone(s.name + " unlocked");
        }
    }
}

void AutoplayBot::BeforeFrame(engine::Engine& e) {
    engine::input::InputSystem& input = engine::input::InputSystem::Install(e);
    // A tap lifts the frame after it went down, wherever the bot is in its plans.
    if (fingerDownAt_) {
        input.FeedFingerUp(kTapFinger, fingerDownAt_->x, fingerDownAt_->y);
        fingerDownAt_.reset();
        return;
    }
    const double now = e.time().unscaledTime;
    if (now + 1e-9 < nextDecision_) {
        // Between choices the walk goes on toward the same place, from where the hero is now.
        if (stickHeld_ && goal_.kind != AutoplayGoalKind::None) {
            if (engine::GameObject* hero = hero_.Get()) world_.hero = Flat(hero->transform().position());
            Act(e);
        }
        return;
    }
    nextDecision_ = now + options_.decisionInterval;
    // A scene that just loaded settles first (stations take their stored lock state a moment after start).
    if (&e.activeScene() != scene_) {
        scene_ = &e.activeScene();
        sceneSince_ = now;
    }
    if (now - sceneSince_ < kSettleSeconds) return;
    world_ = ReadWorld(e);
    hero_ = FindHero(e);
    Observe(e);
    const AutoplayGoal previous = goal_;
    goal_ = ChooseAutoplayGoal(world_, memory_, options_.tuning);
    // A walking goal that has taken far longer than it should (he stands on a pickup that does not come,
    // on a station that takes nothing) is given up like a stuck walk.
    const bool sameGoal =
        goal_.kind == previous.kind && goal_.subject == previous.subject &&
        (goal_.kind == AutoplayGoalKind::Fight || GroundDistance(goal_.target, previous.target) < 1.0f);
    if (!sameGoal) goalSince_ = now;
    if (const double limit = GoalTimeLimit(goal_.kind); limit > 0 && now - goalSince_ > limit) {
        ++stats_.stuck;
        if (options_.trace)
            options_.trace(engine::text::Format("{0:F2} gave up {1} {2} after {3:F0} s", now,
                                                AutoplayGoalName(goal_.kind), goal_.subject,
                                                now - goalSince_));
        memory_.Block(goal_.target, now, kBlockedSeconds);
        goal_ = ChooseAutoplayGoal(world_, memory_, options_.tuning);
        goalSince_ = now;
    }
    if (goal_.kind != previous.kind || goal_.subject != previous.subject) {
        if (options_.trace)
            options_.trace(engine::text::Format(
                "{0:F2} goal {1} {2} at ({3:F1}, {4:F1}) hero ({5:F1}, {6:F1}) hp {7:F0} cash {8}", now,
                AutoplayGoalName(goal_.kind), goal_.subject, goal_.target.x, goal_.target.z, world_.hero.x,
                world_.hero.z, world_.health, world_.cash));
        stuck_.Reset();
        stuckInARow_ = 0;
        detour_.reset();
        handsOff_ = false;
    }
    if (options_.trace && now >= nextTrace_) {
        nextTrace_ = now + 5.0;
        options_.trace(engine::text::Format(
            "{0:F2} at ({1:F1}, {2:F1}) hp {3:F0} goal {4} ({5:F1}, {6:F1}) stick ({7:F2}, {8:F2}) cheapest "
            "{9}",
            now, world_.hero.x, world_.hero.z, world_.health, AutoplayGoalName(goal_.kind), goal_.target.x,
            goal_.target.z, stick_.x, stick_.y, memory_.cheapestUpgrade));
    }
    Act(e);
}

void AutoplayBot::Stick(engine::Engine& e, engine::Vector2 value) {
    const bool release = value.x == 0 && value.y == 0;
    if (release) {
        if (!stickHeld_) return;
        stickHeld_ = false;
        stick_ = {};
        engine::input::InputSystem::Install(e).FeedStick({0, 0});
        return;
    }
    if (stickHeld_) {
        const float turn = std::abs(
            std::atan2(stick_.x * value.y - stick_.y * value.x, stick_.x * value.x + stick_.y * value.y));
        if (turn < kStickTurn) return;
    }
    stickHeld_ = true;
    stick_ = value;
    engine::input::InputSystem::Install(e).FeedStick(value);
}

void AutoplayBot::Walk(engine::Engine& e, engine::Vector3 target, float within) {
    const engine::Vector3 hero = world_.hero;
    const double now = e.time().unscaledTime;
    if (detour_ && now >= detourUntil_) detour_.reset();
    const float distance = GroundDistance(hero, target);
    if (distance <= within) {
        Stick(e, {0, 0});
        stuck_.Reset();
        stuckInARow_ = 0;
        return;
    }
    if (!detour_ && stuck_.Sample(now, hero, target)) {
        ++stuckInARow_;
        if (options_.trace)
            options_.trace(
                engine::text::Format("{0:F2} stuck ({1}) at ({2:F1}, {3:F1}) going to ({4:F1}, {5:F1})", now,
                                     stuckInARow_, hero.x, hero.z, target.x, target.z));
        if (stuckInARow_ >= kStuckGiveUp) {
            // Give this place up for a while and let the next choice pick another goal.
            ++stats_.stuck;
            memory_.Block(target, now, kBlockedSeconds);
            stuckInARow_ = 0;
            Stick(e, {0, 0});
            nextDecision_ = now;
            return;
        }
        // Sideways for a moment, to the left or the right at random, then straight on again.
        const engine::Vector3 to(target.x - hero.x, 0, target.z - hero.z);
        const float len = std::max(1e-3f, GroundDistance(to, engine::Vector3()));
        const float side = random_.Value() < 0.5f ? -1.0f : 1.0f;
        const engine::Vector3 across(-to.z / len * side, 0, to.x / len * side);
        detour_ = hero + across * kDetourLength - to / len * 0.5f;
        detourUntil_ = now + kDetourSeconds;
    }
    const engine::Vector3 to = detour_ ? *detour_ : target;
    const engine::Vector2 offset(to.x - hero.x, to.z - hero.z);
    const float length = offset.Magnitude();
    if (length < 1e-4f) return;
    // The stick is read relative to the main camera's heading (up walks away from the camera).
    float yaw = 0;
    if (const engine::Camera* camera = engine::Camera::Main(e)) {
        const engine::Vector3 f = camera->transform().forward();
        if (f.x * f.x + f.z * f.z > 1e-8f) yaw = std::atan2(f.x, f.z);
    }
    const engine::Vector2 world = offset / length;
    const float c = std::cos(yaw), s = std::sin(yaw);
    Stick(e, {world.x * c - world.y * s, world.x * s + world.y * c});
}

bool AutoplayBot::Tap(engine::Engine& e, engine::GameObject* object) {
    if (!object || fingerDownAt_) return false;
    const double now = e.time().unscaledTime;
    if (now < uiReadyAt_) return false;
    engine::ui::UiSystem* ui = engine::ui::UiSystem::Find(e);
    if (!ui) return false;
    const engine::ui::PressPoint press = engine::ui::FindPressPoint(*ui, *object);
    if (!press) return false;
    // Hands off the stick first: a tap is a finger of its own.
    Stick(e, {0, 0});
    engine::input::InputSystem::Install(e).FeedFingerDown(kTapFinger, press.point->x, press.point->y);
    fingerDownAt_ = press.point;
    if (options_.trace) options_.trace(engine::text::Format("{0:F2} tap {1}", now, object->Path()));
    uiReadyAt_ = now + kAfterTap;
    ++stats_.taps;
    return true;
}

bool AutoplayBot::TapPath(engine::Engine& e, const char* path) {
    return Tap(e, engine::FindObjectByPath(e, path));
}

void AutoplayBot::ShopStep(engine::Engine& e) {
    EnterShopPoi* shop = nullptr;
    for (EnterShopPoi* s : e.FindObjectsOfType<EnterShopPoi>())
        if (s->isShopOpen()) shop = s;
    if (!shop) return;
    const double now = e.time().unscaledTime;
    if (shopOpenedAt_ < 0) {
        shopOpenedAt_ = now;
        shopBuysThisVisit_ = 0;
    }
    // What the rows offer: the cheapest next level is remembered for later visits.
    PlayerProfile* profile = KeptProfile(e);
    struct Offer {
        UpgradeItemPanel* row;
        const UpgradeLevel* next;
        int32_t bought;
    };
    std::vector<Offer> offers;
    int32_t cheapest = std::numeric_limits<int32_t>::max();
    for (const auto& ref : shop->upgradeItemPanels) {
        UpgradeItemPanel* row = ref.Get();
        if (!row || !Shown(&row->gameObject()) || !row->ReferenceUpgradeItem || !profile) continue;
        const UpgradeItem& item = *row->ReferenceUpgradeItem;
        const auto bought = static_cast<int32_t>(profile->StatisticValue(item.shopItemId));
        const UpgradeLevel* next = std::as_const(item).FindLevel(bought + 1);
        if (!next) continue;  // at its highest level
        offers.push_back({row, next, bought});
        cheapest = std::min(cheapest, next->cost);
    }
    memory_.cheapestUpgrade = cheapest;
    // The least bought first, so the levels spread over the rows; among equals in the buying order.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
        if (a.bought != b.bought) return a.bought < b.bought;
        return BuyRank(*a.row) < BuyRank(*b.row);
    });
    // Keep the next station's price once this visit bought its two.
    int32_t keep = 0;
    for (const auto& s : world_.stations)
        if (s.locked) {
            keep = s.remaining;
            break;
        }
    if (now - shopOpenedAt_ > 0.4) {
        for (const Offer& offer : offers) {
            if (!offer.row->button || world_.cash < offer.next->cost) continue;
            if (shopBuysThisVisit_ >= 2 && world_.cash - offer.next->cost < keep) continue;
            if (Tap(e, &offer.row->button->gameObject())) {
                ++shopBuysThisVisit_;
                world_.cash -= offer.next->cost;  // until the next look
                return;
            }
            if (now < uiReadyAt_) return;
        }
    }
    // Nothing more to buy: close once the shop has been up long enough to show its rows.
    if (now - shopOpenedAt_ > 0.8 && shop->closeShopButton) {
        if (Tap(e, &shop->closeShopButton->gameObject())) {
            shopOpenedAt_ = -1;
            // Off the station, so the shop does not open again at once.
            memory_.Block(Flat(shop->transform().position()), now, kAfterShopSeconds, false);
        }
    }
}

void AutoplayBot::QuestWindowStep(engine::Engine& e) {
    auto* missions = First<MissionManager>(e);
    QuestWindow* window = missions ? missions->qw.Get() : nullptr;
    if (!window) return;
    const double now = e.time().unscaledTime;
    if (questWindowOpenedAt_ < 0) questWindowOpenedAt_ = now;
    bool refilling = false;
    for (const auto& ref : window->questPanels) {
        QuestItemView* slot = ref.Get();
        if (!slot) continue;
        refilling = refilling || slot->isRefilling();
        if (slot->claimRegular && Tap(e, &slot->claimRegular->gameObject())) return;
    }
    if (refilling || now - questWindowOpenedAt_ < 0.6) return;
    if (window->closeBtn && Tap(e, &window->closeBtn->gameObject())) questWindowOpenedAt_ = -1;
}

void AutoplayBot::FightStep(engine::Engine& e) {
    const double now = e.time().unscaledTime;
    float nearest = std::numeric_limits<float>::infinity();
    engine::Vector3 enemy = goal_.target;
    if (goal_.index >= 0 && goal_.index < static_cast<int32_t>(world_.camps.size()))
        for (const auto& p : world_.camps[static_cast<size_t>(goal_.index)].enemies) {
            const float d = GroundDistance(world_.hero, p);
            if (d < nearest) {
                nearest = d;
                enemy = p;
            }
        }
    if (handsOff_) {
        // The hero strikes on his own while the finger is lifted; walk again when they are out of reach.
        if (nearest > kChaseAgain && now - handsOffSince_ > 0.5) {
            handsOff_ = false;
        } else {
            Stick(e, {0, 0});
            return;
        }
    }
    if (nearest <= kStrikeReach) {
        handsOff_ = true;
        handsOffSince_ = now;
        Stick(e, {0, 0});
        return;
    }
    if (std::isinf(nearest)) {
        // An empty camp: wait in its middle for the refill.
        Walk(e, goal_.target, goal_.within);
        return;
    }
    Walk(e, enemy, kStrikeReach * 0.8f);
}

void AutoplayBot::Act(engine::Engine& e) {
    const double now = e.time().unscaledTime;
    if (goal_.kind != AutoplayGoalKind::Shop) shopOpenedAt_ = -1;
    if (goal_.kind != AutoplayGoalKind::QuestWindow) questWindowOpenedAt_ = -1;
    if (goal_.kind != AutoplayGoalKind::Revive) deadSince_ = -1;
    switch (goal_.kind) {
        case AutoplayGoalKind::None:
        case AutoplayGoalKind::Video:
            Stick(e, {0, 0});
            return;
        case AutoplayGoalKind::Revive:
            Stick(e, {0, 0});
            if (deadSince_ < 0) deadSince_ = now;
            // The video that revives is offered once the pacing allows one; when none comes for a long
            // while the hero sails home and plays on there.
            if (world_.canShowVideo) {
                TapPath(e, "DeathView/Card/Revive");
            } else if (now - deadSince_ > kGiveUpReviveSeconds) {
                TapPath(e, "DeathView/Card/HomePort");
            }
            return;
        case AutoplayGoalKind::Shop:
            Stick(e, {0, 0});
            ShopStep(e);
            return;
        case AutoplayGoalKind::QuestWindow:
            Stick(e, {0, 0});
            QuestWindowStep(e);
            return;
        case AutoplayGoalKind::LevelUp:
            Stick(e, {0, 0});
            if (world_.levelUpPanelOpen) {
                if (TapPath(e, "LevelUpPanel/Panel/Card/Claim")) {
                    ++stats_.levelUpsClaimed;
                    Milestone("first level-up reward");
                }
            } else if (auto* xp = First<XPCanvas>(e); xp && xp->openLevelUpUiButton) {
                Tap(e, &xp->openLevelUpUiButton->gameObject());
            }
            return;
        case AutoplayGoalKind::Quest:
            Stick(e, {0, 0});
            if (auto* missions = First<MissionManager>(e); missions && missions->questButton)
                Tap(e, &missions->questButton->gameObject());
            return;
        case AutoplayGoalKind::Heal:
        case AutoplayGoalKind::PayStation:
        case AutoplayGoalKind::VisitShop:
        case AutoplayGoalKind::Loot:
            Walk(e, goal_.target, goal_.within);
            return;
        case AutoplayGoalKind::Fight:
            FightStep(e);
            return;
    }
}

}  // namespace tavrin
