// The one services object of the game: rewarded videos (a desktop house-ad stands in for the ad network)
// and the analytics operations, which translate game events into analytics records and log them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/core/area.h"

namespace tavrin {

class HouseAd;

// The reward callback a requester passes to ShowRewardedVideo; it runs only when the video completes.
using AdCallBack = std::function<void()>;

// What a shown rewarded video ended with.
enum class RewardedVideoOutcome {
    Reward,    // watched to the end: the requester's callback runs
    Skip,      // closed early: nothing is granted
    NotReady,  // no video available: nothing is shown
};

// Decides a request without showing the house-ad (headless runs and tests). Empty: the house-ad is shown.
using RewardedVideoProvider =
    std::function<RewardedVideoOutcome(const std::string& identifier, const std::string& placementId)>;

// One configured rewarded or interstitial unit (scene data).
struct AdConfig {
    std::string placementName;
    std::string adIdAndroid;
    std::string adIdIos;
    void Fields(engine::FieldVisitor& v) {
        v("placementName", placementName);
        v("adIdAndroid", adIdAndroid);
        v("adIdIos", adIdIos);
    }
};

// A unit of the running platform, built from the configured ones at creation.
struct ActiveAdConfig {
    std::string placementName;
    std::string adId;
};

// One analytics record as it would go to the analytics or attribution service.
struct AnalyticsEvent {
    enum class Kind { Design, Resource, Progression, Ad, Attribution };
    enum class Flow { None, Source, Sink };
    enum class Status { None, Start, Complete, Fail };
    enum class AdAction { None, Show, FailedShow, RewardReceived };

    Kind kind = Kind::Design;
    std::string id;  // design id, progression first part, ad placement/unit, attribution name
    double value = 0;
    bool hasValue = false;
    // Resource events.
    Flow flow = Flow::None;
    std::string currency;
    int32_t amount = 0;
    std::string itemType;
    std::string itemId;
    // Progression events ("LevelProgression" second part, score in amount).
    Status status = Status::None;
    // Ad events.
    AdAction adAction = AdAction::None;
    bool interstitial = false;
    std::string network;
    // Attribution events: value text.
    std::string text;

    // One readable line, as written to the log.
    std::string Describe() const;
};

class ServicesManager : public engine::Component {
    ENGINE_COMPONENT(ServicesManager)

  public:
    static constexpr std::string_view kRewardLog =
        "ServicesManager:OnRvCompleted:VIDEO AD COMPLETED. Giving reward.";
    static constexpr std::string_view kCallbackLog = "ServicesManager:OnRvComplete";

    // ---- Fields (scene data) ----
    // Seconds of unscaled, initialised time after which canShowAd becomes true.
    float minAdInterval = 60.0f;
    // Rewarded videos may be shown; forced requesters set it right before ShowRewardedVideo.
    bool canShowAd = false;
    // Length of the house-ad's countdown before it rewards, real seconds.
    float houseAdSeconds = 3.0f;
    // The house-ad view template (templates/NAME.json); empty or missing: the view is built in code.
    std::string houseAdTemplate = "ui/HouseAd";
    std::vector<AdConfig> interstitialUnits;
    std::vector<AdConfig> rewardedUnits;

    // ---- State ----
    bool initialized = false;
    float currentIntervalTime = 0;
    int32_t activeRvIndex = 0;
    AdCallBack adCallBack;
    std::vector<ActiveAdConfig> activeInterstitialUnits;
    std::vector<ActiveAdConfig> activeRewardedUnits;

    void VisitFields(engine::FieldVisitor& v) override;

    // The kept (persistent) services object, else the first in the scene; null when there is none.
    static ServicesManager* Instance();

    // Injectable outcome of rewarded videos for headless runs and tests (empty: show the house-ad).
    static void SetRewardedVideoProvider(RewardedVideoProvider provider);
    static const RewardedVideoProvider& rewardedVideoProvider();
    // Every analytics record also goes here when set (tests, the debug overlay).
    static void SetAnalyticsListener(std::function<void(const AnalyticsEvent&)> listener);

    // Registers as the kept object (survives scene loads) or, as a later copy, destroys itself.
    void Awake() override;
    // The house-ad needs no network: the service is ready at once and the pacing timer runs.
    void Start() override;
    // Pacing: initialised unscaled time up to minAdInterval, then canShowAd.
    void Update() override;
    void OnDestroy() override;

    // ---- Rewarded videos ----
    // Requests a rewarded video. `callback` runs (at the end of the frame of the completion) only when
    // the video is watched to the end; a request while canShowAd is false, or with no video ready,
    // shows nothing and never calls back. `identifier` labels log lines; `placementId` names the
    // placement in analytics. One request at a time: a new one replaces the waiting callback.
    void ShowRewardedVideo(AdCallBack callback, std::string identifier, std::string placementId);
    // Runs the reward path without a video (the house-ad's end, the debug tools).
    void GiveRewardEditor();
    // The open house-ad, or null.
    HouseAd* activeHouseAd() const { return houseAd_.Get(); }
    // Timer to 0 and canShowAd false.
    void ResetAdCounters();
    void ShowInterstitial();
    // Interstitials would be preloaded here; the house-ad has none (logged).
    void ReloadInterstitials();
    void TestShowInterstitial() { ShowInterstitial(); }

    // ---- Analytics: progression and milestones ----
    void LogLevelStartEvent(Area areaId);
    void LogNonUniqueLevelStartEventCount(Area areaId);
    void LogLevelFinishEvent(bool isWin, bool ad);
    void ProgressEvent(AnalyticsEvent::Status status, const std::string& areaId, double time);
    void LogCompletedAreaTimeTotal(Area areaId);
    void LogLighthouseUnlockEvent(const std::string& lightHouseId);
    void SendAttributionEvent(const std::string& eventName, const std::string& eventValue);
    void LogPlayerLevelDesignEvent(const std::string& location, int32_t level);
    void LogOnboardingDesignEvent(const std::string& type, int32_t level);
    void LogFirstGunWeaponSwitchEvent(const std::string& location);
    // Sends nothing: video offers call it when the offer is made.
    void LogRvInitiatedDesignEvent(const std::string& typeId, const std::string& location, int32_t level);
    void LogRvInitiatedDesignEventOnRvStartSuccess(const std::string& typeId, const std::string& location,
                                                   int32_t level);

    // ---- Analytics: resources gained ----
    void LogKillEvent(int32_t xpReward, int32_t cashReward, const std::string& Id);
    void LogLevelUpEvent(int32_t cashReward, const std::string& Id, const std::string& itemType);
    void LogLevelUpGemsEvent(int32_t gemReward, const std::string& Id, const std::string& itemType);
    void LogSpinCompleteResourceEvent(int32_t reward, const std::string& Id, const std::string& type);
    void LogShopExchangeResourceEvent(int32_t reward, const std::string& Id, const std::string& type);
    void LogQuestCompleteEvent(int32_t reward, const std::string& Id, const std::string& type);
    void LogBossChestOpen(int32_t reward, const std::string& Id, const std::string& type);
    void LogCoinChestOpen(int32_t reward, const std::string& Id);
    void LogRvGems(int32_t reward, const std::string& Id);
    void LogHomePOI(int32_t reward, const std::string& Id);
    void LogMissionRvClaim(const std::string& type, int32_t reward, const std::string& Id);
    void LogShopRvUpgrade(int32_t cost, const std::string& Id);

    // ---- Analytics: resources spent ----
    void LogGemsExchangeUpgrade(int32_t cost, const std::string& Id);
    void LogSkinShopSinkUpgrade(int32_t cost, const std::string& Id, const std::string& currency);
    void LogShopSinkUpgrade(int32_t cost, const std::string& Id);
    void LogCashPoiUnlock(int32_t cost, const std::string& Id);

    // The analytics service's "activeConfig" remote value; empty while no remote configs are ready
    // (always, without an analytics service).
    std::string GetAnalyticsRemoteConfigs() const { return {}; }

    // Analytics records sent since creation, oldest first (bounded: the oldest are dropped).
    const std::vector<AnalyticsEvent>& sentEvents() const { return sentEvents_; }

    // The house-ad reports its end.
    void OnHouseAdFinished(bool rewarded);

  private:
    void Emit(AnalyticsEvent event);
    void Resource(AnalyticsEvent::Flow flow, const std::string& currency, int32_t amount,
                  const std::string& itemType, const std::string& itemId);
    void Design(const std::string& id, double value, bool hasValue = true);
    void AdEvent(AnalyticsEvent::AdAction action, bool interstitial, const std::string& network,
                 const std::string& placement);
    void OpenHouseAd(const std::string& identifier, const std::string& placementId);

    bool duplicate_ = false;
    std::string rewardedUnitId_;  // the unit of the last request
    engine::Ref<HouseAd> houseAd_;
    std::vector<AnalyticsEvent> sentEvents_;
};

// Registers the services components (ServicesManager, HouseAd).
void RegisterServicesComponents();

}  // namespace tavrin
