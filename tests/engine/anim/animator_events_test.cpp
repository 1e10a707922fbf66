// Clip events and end callbacks: each crossing fires once and in playhead order, on long frames,
// across loop wraps, backwards, and only for the state that is current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/core/scene.h"

namespace anim_test {
namespace {

using Names = std::vector<std::string>;

class AnimatorEvents : public AnimFixture {};

TEST_F(AnimatorEvents, OneLongEngineFrameOverALoopFiresEachEventTwiceInOrder) {
    // A 1 s loop; one 0.25 s frame at animator speed 8 carries the playhead across 2 s of the clip.
    animator->Play(EventClip("Loop", 1, true, {{0.25f, "A"}, {0.75f, "B"}}));
    animator->speed = 8;
    engine().Frame(0.25f);
    EXPECT_EQ(events, (Names{"A", "B", "A", "B"}));
    EXPECT_DOUBLE_EQ(animator->GetNormalizedTime(), 2.0);
}

TEST_F(AnimatorEvents, HowTheTimeIsSplitIntoFramesDoesNotChangeTheCrossings) {
    // Events on both ends of the cycle: at a wrap the end of one cycle comes before the start of the
    // next, and the very start of the play counts as crossing 0.
    const auto clip = EventClip("Loop", 1, true, {{0.0f, "Start"}, {0.5f, "Mid"}, {1.0f, "End"}});
    const Names expected{"Start", "Mid", "End", "Start", "Mid", "End", "Start"};
    for (int frames : {1, 2, 4, 16, 128}) {
        events.clear();
        animator->Play(clip, 0, 0, 0);
        for (int i = 0; i < frames; ++i) animator->Advance(2.0f / static_cast<float>(frames));
        EXPECT_EQ(events, expected) << frames << " frames";
        // Going on from exactly 2 does not repeat the crossings at 2.
        events.clear();
        animator->Advance(0.25f);
        EXPECT_TRUE(events.empty()) << frames << " frames";
    }
}

TEST_F(AnimatorEvents, NonLoopingClipFiresItsEventsOnceThenItsEndOnce) {
    auto clip = EventClip("Once", 0.5f, false, {{0.0f, "Begin"}, {0.4f, "Strike"}, {1.0f, "Finish"}});
    int ends = 0;
    animator->Play(clip)->OnEnd([&] {
        ++ends;
        events.emplace_back("<end>");
    });
    engine().RunFrames(64);  // 1 s: twice the clip's length
    EXPECT_EQ(events, (Names{"Begin", "Strike", "Finish", "<end>"}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(animator->GetCurrentState()->isFinished());
    // The clip holds its last pose; playing it again from the start runs everything again, but the
    // end callback belonged to the earlier play.
    events.clear();
    animator->Play(clip, 0, 0, 0);
    engine().Frame(0.333f);
    engine().Frame(0.333f);
    EXPECT_EQ(events, (Names{"Begin", "Strike", "Finish"}));
    EXPECT_EQ(ends, 1);
}

TEST_F(AnimatorEvents, EndCallbackFiresOnceEvenWhenOneFrameOvershootsTheEndByFar) {
    int ends = 0;
    animator->Play(EventClip("Once", 0.1f, false, {{0.5f, "Mid"}}))->OnEnd([&] { ++ends; });
    engine().Frame(0.333f);
    engine().Frame(0.333f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(events, (Names{"Mid"}));
}

TEST_F(AnimatorEvents, LoopingClipsHaveNoEndCallback) {
    int ends = 0;
    animator->Play(EventClip("Loop", 0.25f, true, {}))->OnEnd([&] { ++ends; });
    engine().RunFrames(128);
    EXPECT_EQ(ends, 0);
}

TEST_F(AnimatorEvents, BackwardsPlayCrossesEventsInReverseAndEndsAtZero) {
    // Play from the end at speed -0.5: the 1 s clip takes 2 s to get back to its start.
    auto clip = EventClip("Clouds", 1, false, {{0.0f, "Open"}, {0.25f, "A"}, {0.75f, "B"}, {1.0f, "Closed"}});
    int ends = 0;
    AnimatorState* state = animator->Play(clip, 0, 0, 1);
    state->speed = -0.5f;
    state->OnEnd([&] { ++ends; });
    engine().RunFrames(127);
    EXPECT_EQ(events, (Names{"Closed", "B", "A"}));
    EXPECT_EQ(ends, 0);
    engine().RunFrames(1);
    EXPECT_EQ(events, (Names{"Closed", "B", "A", "Open"}));
    EXPECT_EQ(ends, 1);
    EXPECT_DOUBLE_EQ(state->normalizedTime(), 0.0);
}

TEST_F(AnimatorEvents, BackwardsOverALoopWrapsIntoTheCycleBefore) {
    AnimatorState* state =
        animator->Play(EventClip("Loop", 1, true, {{0.25f, "A"}, {0.75f, "B"}}), 0, 0, 0.5f);
    state->speed = -1;
    animator->Advance(1.5f);  // 0.5 -> -1.0
    EXPECT_EQ(events, (Names{"A", "B", "A"}));
}

TEST_F(AnimatorEvents, SpeedZeroHoldsThePlayheadAndFiresNothing) {
    AnimatorState* state =
        animator->Play(EventClip("Loop", 1, true, {{0.0f, "Start"}, {0.5f, "Mid"}}), 0, 0, 0.4f);
    state->speed = 0;
    engine().RunFrames(64);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(state->normalizedTime(), 0.4, 1e-6);
    animator->speed = 0;
    state->speed = 1;
    engine().RunFrames(64);
    EXPECT_TRUE(events.empty());
    animator->speed = 1;
    engine().RunFrames(8);  // 0.4 -> 0.525; the start point 0.4 was never crossed again
    EXPECT_EQ(events, (Names{"Mid"}));
}

TEST_F(AnimatorEvents, PlayCallbacksMergeWithClipEventsByTimeAndEndWithTheirPlay) {
    auto clip = EventClip("Swing", 1, false, {{0.4f, "Hit"}});
    Names log;
    animator->OnEvent([&](std::string_view name) { log.emplace_back(name); });
    animator->Play(clip, 0, 0, 0)
        ->AddEvent(0.6f, [&] { log.emplace_back("late"); })
        .AddEvent(0.35f, [&] { log.emplace_back("damage"); })
        .AddEvent(0.4f, [&] { log.emplace_back("same moment"); });
    animator->Advance(1);
    EXPECT_EQ(log, (Names{"damage", "Hit", "same moment", "late"}));

    // A restart clears the callbacks of the earlier play; a Play that keeps the playhead keeps them.
    log.clear();
    animator->Play(clip, 0, 0, 0)->AddEvent(0.5f, [&] { log.emplace_back("kept"); });
    animator->Advance(0.25f);
    animator->Play(clip);
    animator->Advance(0.75f);
    EXPECT_EQ(log, (Names{"Hit", "kept"}));
}

TEST_F(AnimatorEvents, EndCallbackCanChainTheNextPlayAndFadeItsLayer) {
    // The attack pattern: a one-shot on an upper layer; at its end the layer fades out and the base
    // layer goes back to its loop.
    const auto loop = EventClip("Loop", 1, true, {{0.5f, "Step"}});
    const auto attack = EventClip("Attack", 0.25f, false, {{0.5f, "Strike"}});
    animator->Play(OffsetClip("Base", "P", {1, 0, 0}), 0);
    animator->Play(attack, 1, 0, 0)->OnEnd([&] {
        events.emplace_back("<end>");
        animator->FadeLayerWeight(1, 0, 0.125f);
        animator->Play(loop, 0, 0.125f, 0)->AddEvent(0.25f, [&] { events.emplace_back("chained"); });
    });
    engine().RunFrames(16);  // the attack ends on the 16th frame
    EXPECT_EQ(events, (Names{"Strike", "<end>"}));
    EXPECT_TRUE(animator->IsInState("Loop", 0));
    engine().RunFrames(8);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
    EXPECT_TRUE(animator->IsInState("Attack", 1));
    engine().RunFrames(32);
    EXPECT_EQ(events, (Names{"Strike", "<end>", "chained", "Step"}));
}

TEST_F(AnimatorEvents, AnimatorDestroyedByAHandlerFiresNothingMore) {
    animator->Play(EventClip("Loop", 1, true, {{0.25f, "A"}, {0.75f, "B"}}), 0, 0, 0);
    animator->SetEventHandler("A", [&] { engine().ResetActiveScene(); });
    animator->Advance(1);  // the scene, and the animator with it, goes away inside the first event
    EXPECT_EQ(events, (Names{"A"}));
}

TEST_F(AnimatorEvents, RestartFromACallbackStopsTheRestOfTheOldPlaysCrossings) {
    auto clip = EventClip("Loop", 1, true, {{0.25f, "A"}, {0.75f, "B"}});
    bool restarted = false;
    animator->SetEventHandler("A", [&] {
        if (restarted) return;
        restarted = true;
        animator->Play(clip, 0, 0, 0.5f);
    });
    animator->Play(clip, 0, 0, 0);
    animator->Advance(1);
    EXPECT_EQ(events, (Names{"A"}));
    // The new play starts at 0.5 on the next advance, and has not moved in the frame that started it.
    EXPECT_DOUBLE_EQ(animator->GetNormalizedTime(), 0.5);
    animator->Advance(0.5f);
    EXPECT_EQ(events, (Names{"A", "B"}));
}

TEST_F(AnimatorEvents, OnlyTheCurrentStateFiresWhileAnotherFadesOut) {
    animator->AddState(0, AnimatorStateDef::Clip("Walk", EventClip("Walk", 1, true, {{0.5f, "WalkStep"}})));
    animator->AddState(0, AnimatorStateDef::Clip("Run", EventClip("Run", 1, true, {{0.75f, "RunStep"}})));
    animator->Play("Walk", 0, 0.25f);
    animator->Advance(0.125f);
    animator->CrossFade("Run", 1.0f, 0, 0);
    animator->Advance(0.5f);  // Walk passes 0.5 while fading out; Run is still before 0.75
    EXPECT_TRUE(events.empty());
    EXPECT_GT(animator->FindState("Walk")->weight(), 0.0f);
    animator->Advance(0.5f);
    EXPECT_EQ(events, (Names{"RunStep"}));
}

class Listener : public Component, public AnimationEventReceiver {
    ENGINE_COMPONENT(Listener)
  public:
    Names heard;
    void OnAnimationEvent(std::string_view name) override { heard.emplace_back(name); }
};

TEST_F(AnimatorEvents, EventsReachListenersHandlersAndReceiversOnTheSameObject) {
    auto* here = root->AddComponent<Listener>();
    auto* disabled = root->AddComponent<Listener>();
    disabled->SetEnabled(false);
    auto* elsewhere = p->AddComponent<Listener>();
    int handled = 0;
    animator->SetEventHandler("B", [&] { ++handled; });
    Names removedHeard;
    const int id = animator->OnEvent([&](std::string_view name) { removedHeard.emplace_back(name); });

    animator->Play(EventClip("Loop", 1, true, {{0.25f, "A"}, {0.75f, "B"}}), 0, 0, 0);
    animator->Advance(0.5f);
    animator->RemoveEventListener(id);
    animator->SetEventHandler("B", nullptr);
    animator->Advance(1.0f);  // B, A
    animator->SetEventHandler("B", [&] { ++handled; });
    animator->Advance(0.5f);  // B

    EXPECT_EQ(here->heard, (Names{"A", "B", "A", "B"}));
    EXPECT_TRUE(disabled->heard.empty());
    EXPECT_TRUE(elsewhere->heard.empty());
    EXPECT_EQ(removedHeard, (Names{"A"}));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(events, (Names{"A", "B", "A", "B"}));
}

TEST_F(AnimatorEvents, UnscaledAnimatorsKeepPlayingWhileTheGameIsPaused) {
    auto* second = engine().activeScene().CreateObject("Menu")->AddComponent<Animator>();
    second->updateMode = AnimatorUpdateMode::UnscaledTime;
    const auto clip = EventClip("Loop", 1, true, {{0.5f, "Tick"}});
    animator->Play(clip);
    second->Play(clip);
    engine().time().scale = 0;
    engine().RunFrames(64);
    EXPECT_DOUBLE_EQ(animator->GetNormalizedTime(), 0.0);
    EXPECT_DOUBLE_EQ(second->GetNormalizedTime(), 1.0);
    EXPECT_TRUE(events.empty());
}

TEST_F(AnimatorEvents, DisabledAnimatorNeitherAdvancesNorFires) {
    animator->Play(EventClip("Loop", 1, true, {{0.5f, "Tick"}}));
    animator->SetEnabled(false);
    engine().RunFrames(64);
    EXPECT_TRUE(events.empty());
    animator->SetEnabled(true);
    engine().RunFrames(64);
    EXPECT_EQ(events, (Names{"Tick"}));
}

}  // namespace
}  // namespace anim_test
