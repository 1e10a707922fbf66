// The services object: rewarded videos through the house-ad, pacing, and the analytics operations.
#include "game/services/services_manager.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/instantiate.h"
#include "engine/text/number.h"
#include "game/core/tavrin_game_manager.h"
#include "game/core/time_manager.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"
#include "game/services/house_ad.h"

namespace tavrin {

namespace {

// Serves rewarded videos and turns game events into analytics records. One component is kept
// across scene loads through g_kept, while the provider and listener slots are shared by the whole
// process. ShowRewardedVideo stores the callback, then asks the provider or opens a house-ad,
// whose end comes back through OnHouseAdFinished; a reward goes through GiveRewardEditor, which
// runs the callback at the end of the frame. The analytics methods build a record, directly or
// through helpers such as Resource and Design, and pass it to Emit, which logs it, forwards it and
// keeps it.
engine::Ref<ServicesManager> g_kept;

// A function-local static is built on first use, so a provider can be set before any services
// object exists and stays set when that object is replaced.
RewardedVideoProvider& ProviderSlot() {
    static RewardedVideoProvider provider;
    return provider;
}

std::function<void(const AnalyticsEvent&)>& ListenerSlot() {
    static std::function<void(const AnalyticsEvent&)> listener;
    return listener;
}

constexpr size_t kMaxKeptEvents = 512;
constexpr const char* kRewardNetwork = "ApplovinMax";
constexpr const char* kShowNetwork = "MaxMediation";
constexpr const char* kInterstitialNetwork = "MaxSDK";

std::string IntText(int64_t v) {
    return std::to_string(v);
}

// The name of the current area ("" when the scene has no game manager).
std::string AreaNameNow() {
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) return std::string(AreaName(gm->activeArea));
    return {};
}

// World time serves as the score or value of many records; without a time manager they carry 0.
double WorldTimeNow() {
    if (TimeManager* tm = TimeManager::Instance()) return tm->gameWorldTime;
    return 0;
}

int32_t PlayerLevelNow() {
    if (PlayerProfile* profile = PlayerProfile::Instance()) return profile->player.playerLevel;
    return 0;
}

// A whole value: the float truncated toward zero, saturated to 32 bits.
int32_t Whole(double v) {
    // NaN and both infinities give 0 rather than a limit. Finite values saturate because casting
    // an out-of-range double to int32_t is undefined: 12.9 gives 12, -3.7 gives -3 and 3e9 gives
    // 2147483647.
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    if (t >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negation would
    // not have that type.
    if (t <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(t);
}

// With no default label a compiler can warn when a new enumerator is left out; None leaves the
// switch and gives the empty text.
const char* FlowName(AnalyticsEvent::Flow f) {
    switch (f) {
        case AnalyticsEvent::Flow::Source:
            return "source";
        case AnalyticsEvent::Flow::Sink:
            return "sink";
        case AnalyticsEvent::Flow::None:
            break;
    }
    return "";
}

const char* StatusName(AnalyticsEvent::Status s) {
    switch (s) {
        case AnalyticsEvent::Status::Start:
            return "start";
        case AnalyticsEvent::Status::Complete:
            return "complete";
        case AnalyticsEvent::Status::Fail:
            return "fail";
        case AnalyticsEvent::Status::None:
            break;
    }
    return "";
}

const char* AdActionName(AnalyticsEvent::AdAction a) {
    switch (a) {
        case AnalyticsEvent::AdAction::Show:
            return "show";
        case AnalyticsEvent::AdAction::FailedShow:
            return "failed-show";
        case AnalyticsEvent::AdAction::RewardReceived:
            return "reward-received";
        case AnalyticsEvent::AdAction::None:
            break;
    }
    return "";
}

}  // namespace

// The fields read depend on kind; the others keep their defaults and are not printed. A Sink of 50
// Cash with item type Shop and item id hat reads "Analytics resource sink Cash 50 Shop hat".
std::string AnalyticsEvent::Describe() const {
    switch (kind) {
        case Kind::Design:
            return hasValue ? "Analytics design " + id + " = " + engine::text::FormatShortest(value)
                            : "Analytics design " + id;
        case Kind::Resource:
            return std::string("Analytics resource ") + FlowName(flow) + " " + currency + " " +
                   IntText(amount) + " " + itemType + " " + itemId;
        case Kind::Progression:
            return std::string("Analytics progression ") + StatusName(status) + " " + id +
                   " LevelProgression " + IntText(amount);
        case Kind::Ad:
            return std::string("Analytics ad ") + AdActionName(adAction) + " " +
                   (interstitial ? "interstitial " : "rewarded ") + network + " " + id;
        case Kind::Attribution:
            return "Attribution " + id + " = " + text;
    }
    return {};
}

// The callback, the open house-ad and the active unit lists are not visited. Awake rebuilds the
// lists from interstitialUnits and rewardedUnits.
void ServicesManager::VisitFields(engine::FieldVisitor& v) {
    v("minAdInterval", minAdInterval);
    v("canShowAd", canShowAd);
    v("houseAdSeconds", houseAdSeconds);
    v("houseAdTemplate", houseAdTemplate);
    v("interstitialUnits", interstitialUnits);
    v("rewardedUnits", rewardedUnits);
    v("initialized", initialized);
    v("currentIntervalTime", currentIntervalTime);
    v("activeRvIndex", activeRvIndex);
}

// The search runs only while nothing is kept, and its result is cached. It can therefore pick a
// component whose Awake has not run yet; that Awake then finds itself already kept and carries on
// as the kept one.
ServicesManager* ServicesManager::Instance() {
    if (ServicesManager* kept = g_kept.Get()) return kept;
    if (engine::Engine* e = engine::Engine::Current()) g_kept = e->FindObjectOfType<ServicesManager>();
    return g_kept.Get();
}

void ServicesManager::SetRewardedVideoProvider(RewardedVideoProvider provider) {
    ProviderSlot() = std::move(provider);
}

const RewardedVideoProvider& ServicesManager::rewardedVideoProvider() {
    return ProviderSlot();
}

void ServicesManager::SetAnalyticsListener(std::function<void(const AnalyticsEvent&)> listener) {
    ListenerSlot() = std::move(listener);
}

void ServicesManager::Awake() {
    ServicesManager* kept = g_kept.Get();
    // The comparison with this matters because Instance() may have cached this very component
    // before its Awake.
    if (kept && kept != this) {
        // A later scene's copy: the kept one carries on.
        duplicate_ = true;
        // duplicate_ is set before this, so Start and Update do nothing should they still be
        // called before the object is gone.
        scene().Destroy(&gameObject());
        return;
    }
    // Detached first, so the kept object does not hang under a parent that belongs to the scene
    // being left.
    gameObject().SetParent(nullptr);
    engine().DontDestroyOnLoad(&gameObject());
    g_kept = this;
    activeRvIndex = 0;
    // Emptied before filling, so running Awake again would not double the units. Their configured
    // order is kept, and activeRvIndex counts in that order.
    activeInterstitialUnits.clear();
    activeRewardedUnits.clear();
    for (const AdConfig& unit : interstitialUnits)
        activeInterstitialUnits.push_back({unit.placementName, unit.adIdAndroid});
    for (const AdConfig& unit : rewardedUnits)
        activeRewardedUnits.push_back({unit.placementName, unit.adIdAndroid});
}

void ServicesManager::Start() {
    if (duplicate_) return;
    initialized = true;
    spdlog::info("ServicesManager: house-ad ready ({} rewarded units)", activeRewardedUnits.size());
}

// The timer is clamped at minAdInterval and stays there, so from then on canShowAd is set again on
// each Update. Clearing canShowAd alone therefore lasts only until the next one; ResetAdCounters
// clears the timer as well.
void ServicesManager::Update() {
    if (!initialized || duplicate_) return;
    if (currentIntervalTime < minAdInterval) {
        currentIntervalTime += engine().time().unscaledDelta;
        if (currentIntervalTime >= minAdInterval) currentIntervalTime = minAdInterval;
    }
    if (currentIntervalTime >= minAdInterval) canShowAd = true;
}

void ServicesManager::OnDestroy() {
    // Only the kept component clears the slot; a duplicate on its way out must leave the kept one
    // registered.
    if (g_kept.Get() == this) g_kept.Reset();
    if (HouseAd* ad = houseAd_.Get()) {
        // An ad that has already finished may be on its way out, so it is not destroyed a second
        // time.
        if (!ad->IsDestroying()) ad->scene().Destroy(&ad->gameObject());
    }
}

// ---- Rewarded videos ----

void ServicesManager::ShowRewardedVideo(AdCallBack callback, std::string identifier,
                                        std::string placementId) {
    // The callback is replaced before any check. If a house-ad is on screen, its end pays this
    // request and not the one that opened it, even when pacing refuses the new request below.
    adCallBack = std::move(callback);

    std::string unitId;
    if (!activeRewardedUnits.empty()) {
        // The index is a visited field and may not fit the current list, so it is brought back to
        // 0 before use. With three units successive requests take 0, 1, 2, 0; a request refused
        // below has still used up its turn.
        if (activeRvIndex < 0 || static_cast<size_t>(activeRvIndex) >= activeRewardedUnits.size())
            activeRvIndex = 0;
        unitId = activeRewardedUnits[static_cast<size_t>(activeRvIndex)].adId;
        activeRvIndex += 1;
        if (static_cast<size_t>(activeRvIndex) >= activeRewardedUnits.size()) activeRvIndex = 0;
    }
    spdlog::info("ServicesManager:ShowRewardedVideo = {}, activeRvIndex = {}", unitId, activeRvIndex);
    // Kept for the reward-received record, which is written later, when the video has ended.
    rewardedUnitId_ = unitId;

    // A request that shows nothing leaves no callback behind for a stray completion to run (unless a
    // house-ad on screen now serves it).
    if (!canShowAd) {
        spdlog::info("ServicesManager:ShowRewardedVideo: AD {} not allowed yet (pacing)", identifier);
        if (!houseAd_.Get()) adCallBack = nullptr;
        return;
    }

    // Shared by the two ways a video can fail to appear: the provider says NotReady, or the
    // house-ad view cannot be made. It captures by reference, so it must not outlive this call.
    auto notReady = [&] {
        spdlog::info("ServicesManager:ShowRewardedVideo: AD {} NOT READY", identifier);
        AdEvent(AnalyticsEvent::AdAction::FailedShow, false, kShowNetwork, placementId);
        adCallBack = nullptr;
    };
    const RewardedVideoProvider& provider = ProviderSlot();
    // Only the house-ad path has this limit; a provider answers at once and needs no screen.
    if (!provider && houseAd_.Get()) {
        // One video at a time: the one on screen keeps going and now pays this request.
        spdlog::info("ServicesManager:ShowRewardedVideo: a house-ad is already showing; it serves {}",
                     identifier);
        return;
    }

    // Without a provider, Reward only lets the request pass the NotReady test. Nothing is granted
    // for it here: the house-ad decides when it ends.
    const RewardedVideoOutcome outcome =
        provider ? provider(identifier, placementId) : RewardedVideoOutcome::Reward;
    if (outcome == RewardedVideoOutcome::NotReady) {
        notReady();
        return;
    }
    // Sent before the outcome is handled, so in the log the show precedes its reward-received
    // record.
    AdEvent(AnalyticsEvent::AdAction::Show, false, kShowNetwork, placementId);
    LogRvInitiatedDesignEventOnRvStartSuccess(placementId, AreaNameNow(), PlayerLevelNow());

    if (provider) {
        // The provider's reward takes the same path as a watched house-ad, so the callback is put
        // off to the end of the frame here too.
        if (outcome == RewardedVideoOutcome::Reward) {
            GiveRewardEditor();
        } else {
            spdlog::info("ServicesManager: rewarded video {} closed before the end; no reward", identifier);
            adCallBack = nullptr;
        }
        return;
    }
    OpenHouseAd(identifier, placementId);
    // OpenHouseAd returns nothing; an empty houseAd_ is its sign of failure, and the callback is
    // then dropped.
    if (!houseAd_.Get()) notReady();
}

// Sets houseAd_ only when the view exists and holds a HouseAd. An empty template name and a failed
// instantiation share the first error path. The caller has already ruled out an ad on screen, so a
// failure leaves houseAd_ empty.
void ServicesManager::OpenHouseAd(const std::string& identifier, const std::string& placementId) {
    engine::GameObject* root =
        houseAdTemplate.empty()
            ? nullptr
            : engine::Instantiate(gameObject().scene(), houseAdTemplate, {}, {}, &gameObject());
    if (!root) {
        spdlog::error("ServicesManager: the house-ad view \"{}\" could not be made for {}", houseAdTemplate,
                      identifier);
        return;
    }
    HouseAd* ad = root->GetComponent<HouseAd>();
    if (!ad) {
        spdlog::error("ServicesManager: the house-ad view \"{}\" has no HouseAd", houseAdTemplate);
        // Without a HouseAd nothing would count down or close this view, so it is removed again.
        gameObject().scene().Destroy(root);
        return;
    }
    // Begin only prepares the countdown. Even with a length of 0 the end comes from a later
    // Update, when houseAd_ is already set.
    houseAd_ = ad;
    ad->Begin(houseAdSeconds, placementId);
}

void ServicesManager::OnHouseAdFinished(bool rewarded) {
    // Cleared first because the ad calls this before destroying itself. Otherwise a request made
    // before it is gone would count as served by an ad that has already ended.
    houseAd_.Reset();
    if (rewarded) {
        GiveRewardEditor();
    } else {
        spdlog::info("ServicesManager: house-ad closed before the end; no reward");
        adCallBack = nullptr;
    }
}

void ServicesManager::GiveRewardEditor() {
    spdlog::info("{}", kRewardLog);
    // This record names the unit of the last request, while the show record names the placement.
    AdEvent(AnalyticsEvent::AdAction::RewardReceived, false, kRewardNetwork, rewardedUnitId_);
    spdlog::info("ServicesManager: purchase 0 USD (adRevenue 0, adType RewardedVideo)");
    // The callback is taken now, so one completion pays one request even if a new request comes
    // before the end of the frame.
    AdCallBack callback = std::move(adCallBack);
    // A moved-from std::function has an unspecified value, so the member is emptied explicitly.
    adCallBack = nullptr;
    // The reward record above is written even when no callback is waiting.
    if (!callback) return;
    // The closure owns the callback and does not capture this, so the reward does not depend on
    // the component living until the end of the frame.
    engine().AtEndOfFrame([callback = std::move(callback)] {
        spdlog::info("{}", kCallbackLog);
        callback();
    });
}

// Both must change together: with the timer still full, the next Update would allow ads again. At
// the default interval the wait is 60 s of unscaled time.
void ServicesManager::ResetAdCounters() {
    currentIntervalTime = 0;
    canShowAd = false;
}

void ServicesManager::ShowInterstitial() {
    // The house-ad has no interstitials: the request is logged as a failed show.
    const std::string unitId =
        activeInterstitialUnits.empty() ? std::string() : activeInterstitialUnits.front().adId;
    // Pacing is neither checked nor changed here. The record names the first configured unit, or
    // nothing when the list is empty.
    AdEvent(AnalyticsEvent::AdAction::FailedShow, true, kInterstitialNetwork, unitId);
}

void ServicesManager::ReloadInterstitials() {
    spdlog::info("ServicesManager:ReloadInterstitials ({} units; the house-ad shows none)",
                 activeInterstitialUnits.size());
}

// ---- Analytics ----

void ServicesManager::Emit(AnalyticsEvent event) {
    // The order is log, listener, history: the listener sees a record before sentEvents() holds
    // it, and the record is moved only once nothing else needs it.
    spdlog::info("{}", event.Describe());
    if (const auto& listener = ListenerSlot()) listener(event);
    // The 513th record pushes out the first, so the history stays at 512 at most. Dropping the
    // front shifts the rest, which keeps the oldest-first order.
    if (sentEvents_.size() >= kMaxKeptEvents) sentEvents_.erase(sentEvents_.begin());
    sentEvents_.push_back(std::move(event));
}

// The direction is carried by flow and not by the sign; amount is passed on as given.
void ServicesManager::Resource(AnalyticsEvent::Flow flow, const std::string& currency, int32_t amount,
                               const std::string& itemType, const std::string& itemId) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Resource;
    e.flow = flow;
    e.currency = currency;
    e.amount = amount;
    e.itemType = itemType;
    e.itemId = itemId;
    Emit(std::move(e));
}

// With hasValue false the value is stored but Describe leaves it out, which sets an event without
// a value apart from one whose value is 0.
void ServicesManager::Design(const std::string& id, double value, bool hasValue) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Design;
    e.id = id;
    e.value = value;
    e.hasValue = hasValue;
    Emit(std::move(e));
}

void ServicesManager::AdEvent(AnalyticsEvent::AdAction action, bool interstitial, const std::string& network,
                              const std::string& placement) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Ad;
    e.adAction = action;
    e.interstitial = interstitial;
    e.network = network;
    e.id = placement;
    Emit(std::move(e));
}

// The argument is not used: the record names the game manager's current area and takes the world
// time as its score.
void ServicesManager::LogLevelStartEvent(Area /*areaId*/) {
    ProgressEvent(AnalyticsEvent::Status::Start, AreaNameNow(), WorldTimeNow());
}

// Each call sends a value of 1 and repeats are not filtered, so adding up the values gives the
// number of attempts.
void ServicesManager::LogNonUniqueLevelStartEventCount(Area areaId) {
    Design("AreaAttempt:" + std::string(AreaName(areaId)), 1.0);
}

// The score is the profile's time-spent statistic for the active area, not the world time used at
// the start. It stays 0 when the game manager or the profile is absent.
void ServicesManager::LogLevelFinishEvent(bool isWin, bool /*ad*/) {
    double spent = 0;
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) {
        if (PlayerProfile* profile = PlayerProfile::Instance()) {
            spent = profile->StatisticValue(profile_keys::StatTimeSpent(gm->activeArea));
        }
    }
    ProgressEvent(isWin ? AnalyticsEvent::Status::Complete : AnalyticsEvent::Status::Fail, AreaNameNow(),
                  spent);
}

// The time is cut to whole seconds of score, 95.8 becoming 95. Only Complete adds an attribution
// record, after the progression one; Start and Fail do not.
void ServicesManager::ProgressEvent(AnalyticsEvent::Status status, const std::string& areaId, double time) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    e.status = status;
    e.id = areaId;
    e.amount = Whole(time);
    Emit(std::move(e));
    if (status == AnalyticsEvent::Status::Complete) SendAttributionEvent(areaId, "COMPLETED");
}

void ServicesManager::LogCompletedAreaTimeTotal(Area areaId) {
    Design("AreaPlaytime:" + std::string(AreaName(areaId)), Whole(WorldTimeNow()));
}

// Built by hand instead of through ProgressEvent, so this completion is not followed by an
// attribution record.
void ServicesManager::LogLighthouseUnlockEvent(const std::string& lightHouseId) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Progression;
    e.status = AnalyticsEvent::Status::Complete;
    e.id = lightHouseId;
    e.amount = Whole(WorldTimeNow());
    Emit(std::move(e));
}

void ServicesManager::SendAttributionEvent(const std::string& eventName, const std::string& eventValue) {
    AnalyticsEvent e;
    e.kind = AnalyticsEvent::Kind::Attribution;
    e.id = eventName;
    e.text = eventValue;
    Emit(std::move(e));
}

// Level 5 at location Docks gives the id "PlayerLevel:Level_5:Docks". The value is the world time
// with its fraction, unlike the truncated one in LogCompletedAreaTimeTotal.
void ServicesManager::LogPlayerLevelDesignEvent(const std::string& location, int32_t level) {
    Design("PlayerLevel:Level_" + IntText(level) + ":" + location, WorldTimeNow());
}

void ServicesManager::LogOnboardingDesignEvent(const std::string& type, int32_t level) {
    Design("Onboarding:" + type + ":Level_" + IntText(level), WorldTimeNow());
}

void ServicesManager::LogFirstGunWeaponSwitchEvent(const std::string& location) {
    Design("GunWeaponSwitch:" + location, WorldTimeNow());
}

void ServicesManager::LogRvInitiatedDesignEvent(const std::string& /*typeId*/,
                                                const std::string& /*location*/, int32_t /*level*/) {}

// Sends two records without a value, so one video can be counted by area and by level: type Chest
// at Docks on level 5 gives "RV_Initiated:Chest:Docks" and "RV_Initiated:Chest:Level_5".
void ServicesManager::LogRvInitiatedDesignEventOnRvStartSuccess(const std::string& typeId,
                                                                const std::string& location, int32_t level) {
    Design("RV_Initiated:" + typeId + ":" + location, 0, false);
    Design("RV_Initiated:" + typeId + ":Level_" + IntText(level), 0, false);
}

// A resource record holds one currency, so a kill sends two, Cash before Xp. An amount of 0 is
// sent as well.
void ServicesManager::LogKillEvent(int32_t xpReward, int32_t cashReward, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, "Cash", cashReward, "Looting", Id);
    Resource(AnalyticsEvent::Flow::Source, "Xp", xpReward, "Looting", Id);
}

// The resource record is followed by an attribution record under the same Id, as in
// LogLevelUpGemsEvent.
void ServicesManager::LogLevelUpEvent(int32_t cashReward, const std::string& Id,
                                      const std::string& itemType) {
    Resource(AnalyticsEvent::Flow::Source, "Cash", cashReward, itemType, Id);
    SendAttributionEvent(Id, "COMPLETED");
}

void ServicesManager::LogLevelUpGemsEvent(int32_t gemReward, const std::string& Id,
                                          const std::string& itemType) {
    Resource(AnalyticsEvent::Flow::Source, "Gem", gemReward, itemType, Id);
    SendAttributionEvent(Id, "COMPLETED");
}

// Here type is the currency, not the item type, which is fixed; the shop exchange, quest and boss
// chest methods use it the same way.
void ServicesManager::LogSpinCompleteResourceEvent(int32_t reward, const std::string& Id,
                                                   const std::string& type) {
    spdlog::info("LogSpinCompleteResourceEvent() = type:{}", type);
    Resource(AnalyticsEvent::Flow::Source, type, reward, "LootChest", Id);
}

void ServicesManager::LogShopExchangeResourceEvent(int32_t reward, const std::string& Id,
                                                   const std::string& type) {
    spdlog::info("LogShopExchangeResourceEvent() = type:{}", type);
    Resource(AnalyticsEvent::Flow::Source, type, reward, "Exchange", Id);
}

void ServicesManager::LogQuestCompleteEvent(int32_t reward, const std::string& Id, const std::string& type) {
    spdlog::info("LogQuestCompleteEvent() = type:{}", type);
    Resource(AnalyticsEvent::Flow::Source, type, reward, "Looting", Id);
}

// Has the same shape as the quest record, so only the Id tells the two apart.
void ServicesManager::LogBossChestOpen(int32_t reward, const std::string& Id, const std::string& type) {
    Resource(AnalyticsEvent::Flow::Source, type, reward, "Looting", Id);
}

void ServicesManager::LogCoinChestOpen(int32_t reward, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, "Cash", reward, "RV", Id);
}

void ServicesManager::LogRvGems(int32_t reward, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, "Gem", reward, "RV", Id);
}

// Currency and item type match LogCoinChestOpen, so the Id has to show which of the two paid out.
void ServicesManager::LogHomePOI(int32_t reward, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, "Cash", reward, "RV", Id);
}

void ServicesManager::LogMissionRvClaim(const std::string& type, int32_t reward, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, type, reward, "RV", Id);
}

void ServicesManager::LogShopRvUpgrade(int32_t cost, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Source, "Cash", cost, "RV", Id);
}

void ServicesManager::LogGemsExchangeUpgrade(int32_t cost, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Sink, "Cash", cost, "Exchange", Id);
}

// The caller names the currency, while the other sinks here are fixed to Cash.
void ServicesManager::LogSkinShopSinkUpgrade(int32_t cost, const std::string& Id,
                                             const std::string& currency) {
    Resource(AnalyticsEvent::Flow::Sink, currency, cost, "Skins", Id);
}

void ServicesManager::LogShopSinkUpgrade(int32_t cost, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Sink, "Cash", cost, "Shop", Id);
}

// Differs from LogShopSinkUpgrade only in its item type, which keeps unlocks and shop purchases
// apart in the records.
void ServicesManager::LogCashPoiUnlock(int32_t cost, const std::string& Id) {
    Resource(AnalyticsEvent::Flow::Sink, "Cash", cost, "POIUnlock", Id);
}

}  // namespace tavrin
