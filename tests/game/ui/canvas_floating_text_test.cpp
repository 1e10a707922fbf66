// The floating hit numbers on the armed hero's island: a real sword hit shows its number over the
// enemy, it pops, rises, fades and goes back to the pool; it follows its anchor's screen point; hits on
// the hero show red at his health text; the pool keeps a fixed number of objects in a long fight.
#include <algorithm>
#include <cmath>
#include <set>

#include "game/player/player_canvas.h"
#include "tests/game/ui/canvas_fixture.h"

namespace tavrin::test {
namespace {

class FloatingTextTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        BuildIslandWithCamera();
        AddHud();
        Run(0.05);
    }
    // The screen point a text stands at, as the layout will draw it.
    static engine::Vector3 At(const HitNumber& text) { return text.transform().position(); }
    static engine::ui::Text* Face(const HitNumber& text) { return text.text.Get(); }
};

TEST_F(FloatingTextTest, ASwordHitPopsRisesAndFadesOverTheEnemyThenReturnsToThePool) {
    NPC* enemy = AddEnemy({0, 0, 1.5f}, 1000.0f);
    Stand();
    HitNumber* text = RunUntilShown(2.0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->gameObject().parent(), hud_);
    EXPECT_EQ(Face(*text)->text, "-10");
    EXPECT_EQ(Face(*text)->color, engine::Color::White());
    // Every layer of the number shows the same content; the outline keeps its own dark colour.
    std::vector<engine::ui::Text*> layers;
    text->gameObject().GetComponentsInChildren(layers);
    ASSERT_GE(layers.size(), 3u);
    for (engine::ui::Text* layer : layers) EXPECT_EQ(layer->text, "-10");
    EXPECT_LT(text->gameObject().FindChild("Label/Outline1")->GetComponent<engine::ui::Text>()->color.r,
              0.2f);

    // Over the enemy: 20 to 30 canvas units to one side, 100 above, plus the rise so far.
    const float scale = Scale();
    auto checkPlacement = [&](const char* when) {
        const engine::Vector3 point = Projected(enemy->transform().position());
        const float dx = (At(*text).x - point.x) / scale;
        EXPECT_GE(std::fabs(dx), 20.0f - 1e-3f) << when;
        EXPECT_LE(std::fabs(dx), 30.0f + 1e-3f) << when;
        EXPECT_NEAR((At(*text).y - point.y) / scale, 100.0f + text->rise(), 1e-2f) << when;
    };
    checkPlacement("at the hit");

    // Age of the text in frames of 1/60 s (its tweens started advancing with the frame after the hit).
    int frames = 0;
    auto runTo = [&](double seconds) {
        for (; frames < static_cast<int>(std::lround(seconds * 60.0)); ++frames) engine_->RunFrames(1);
    };
    engine::GameObject* label = text->gameObject().FindChild("Label");
    // The pop: both scales kick out and settle back by 0.25 s.
    runTo(0.12);
    EXPECT_GT(text->transform().localScale().x, 1.05f);
    EXPECT_GT(label->transform().localScale().x, 1.05f);
    EXPECT_GT(text->rise(), 0.0f);
    runTo(0.28);
    EXPECT_NEAR(text->transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(label->transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(text->Alpha(), 1.0f);
    // The rise is complete at 0.33 s; the knocked-back enemy is still followed.
    runTo(0.36);
    EXPECT_FLOAT_EQ(text->rise(), HitNumber::kRise);
    checkPlacement("after the rise");
    // Fading from 0.33 s to 0.66 s, then gone but still held until 0.76 s.
    runTo(0.5);
    EXPECT_GT(text->Alpha(), 0.02f);
    EXPECT_LT(text->Alpha(), 0.98f);
    runTo(0.7);
    EXPECT_FLOAT_EQ(text->Alpha(), 0.0f);
    EXPECT_TRUE(text->InUse());
    // Back in the pool; the next hit takes the same object.
    runTo(0.8);
    EXPECT_FALSE(text->InUse());
    // The next hit takes a free object of the pool instead of a new one, and starts it afresh.
    const std::size_t pool = manager_->FloatingTexts().size();
    double newest = 0.0;
    for (HitNumber* each : manager_->FloatingTexts()) newest = std::max(newest, each->shownAt());
    HitNumber* next = nullptr;
    for (int frame = 0; frame < 120 && !next; ++frame) {
        engine_->RunFrames(1);
        for (HitNumber* each : Shown())
            if (each->shownAt() > newest) next = each;
    }
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(manager_->FloatingTexts().size(), pool);
    EXPECT_LT(next->rise(), HitNumber::kRise);
    EXPECT_FLOAT_EQ(next->Alpha(), 1.0f);
}

TEST_F(FloatingTextTest, TheNumberFollowsItsAnchorOnScreenAndKeepsItsLastPointWhenTheAnchorGoes) {
    engine::GameObject* anchor = engine_->activeScene().CreateObject("Anchor");
    anchor->transform().SetPosition({1, 1, 3});
    HitNumber* text =
        manager_->CreateFloatingText("-7", anchor->transform(), engine::Color::White(), nullptr, 20.0f);
    ASSERT_NE(text, nullptr);
    engine_->RunFrames(1);
    const float scale = Scale();
    auto offsetFromAnchor = [&](engine::Vector3 world) {
        const engine::Vector3 point = Projected(world);
        return engine::Vector2{(At(*text).x - point.x) / scale, (At(*text).y - point.y) / scale};
    };
    const engine::Vector2 before = offsetFromAnchor({1, 1, 3});
    // The camera pans: the number stays over the same world point (the same offset from its projection).
    scene_.camera->transform().SetPosition({4, 9, -6});
    engine_->RunFrames(1);
    const engine::Vector2 afterPan = offsetFromAnchor({1, 1, 3});
    EXPECT_NEAR(afterPan.x, before.x, 1e-2f);
    EXPECT_NEAR(afterPan.y, 20.0f + text->rise(), 1e-2f);
    // The anchor moves, then is destroyed: the number follows, then stays at the last point.
    anchor->transform().SetPosition({-2, 1, 4});
    engine_->RunFrames(1);
    EXPECT_NEAR(offsetFromAnchor({-2, 1, 4}).x, before.x, 1e-2f);
    engine_->activeScene().Destroy(anchor);
    engine_->RunFrames(2);
    EXPECT_NEAR(offsetFromAnchor({-2, 1, 4}).x, before.x, 1e-2f);
    Run(HitNumber::kLifetime);
    EXPECT_FALSE(text->InUse());
    // Behind the camera there is no screen point: the number hides instead of showing mirrored.
    engine::GameObject* behind = engine_->activeScene().CreateObject("Behind");
    behind->transform().SetPosition({0, 9, -20});
    HitNumber* hidden =
        manager_->CreateFloatingText("-1", behind->transform(), engine::Color::White(), nullptr, 20.0f);
    ASSERT_NE(hidden, nullptr);
    engine_->RunFrames(1);
    EXPECT_FALSE(hidden->gameObject().FindChild("Label")->activeSelf());
}

TEST_F(FloatingTextTest, TheJitterIsTwentyToThirtyUnitsToEitherSideNeverStraightAbove) {
    engine::GameObject* anchor = engine_->activeScene().CreateObject("Anchor");
    anchor->transform().SetPosition({0, 1, 2});
    int left = 0;
    int right = 0;
    for (int i = 0; i < 200; ++i) {
        HitNumber* text =
            manager_->CreateFloatingText("-1", anchor->transform(), engine::Color::White(), nullptr, 100.0f);
        ASSERT_NE(text, nullptr);
        const float jitter = text->jitter();
        EXPECT_GE(std::fabs(jitter), HitNumber::kJitterMin);
        EXPECT_LE(std::fabs(jitter), HitNumber::kJitterMax);
        (jitter < 0 ? left : right)++;
        text->Release();
    }
    EXPECT_GT(left, 60);
    EXPECT_GT(right, 60);
}

TEST_F(FloatingTextTest, HitsOnTheHeroShowRedAtHisHealthText) {
    // The hero's overhead canvas with its health text.
    engine::GameObject* canvasObject =
        engine_->activeScene().CreateObject("PlayerCanvas", &Hero()->gameObject());
    canvasObject->transform().SetLocalPosition({0, 2.9f, 0});
    auto* playerCanvas = canvasObject->AddComponent<PlayerCanvas>();
    engine::GameObject* healthText = engine_->activeScene().CreateObject("Amount", canvasObject);
    healthText->transform().SetLocalPosition({0.2f, 0, 0});
    playerCanvas->playerHealthText =
        engine::Ref<engine::ui::Text>(healthText->AddComponent<engine::ui::Text>());
    Hero()->playerCanvas = engine::Ref<engine::Component>(playerCanvas);

    // What an enemy's blow or a projectile does: the characters' plug with no anchor (the player).
    NPCBase::Hooks().createFloatingText("-20", nullptr, engine::Color{1, 0, 0, 1}, 20.0f);
    std::vector<HitNumber*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    HitNumber* text = shown.front();
    EXPECT_EQ(Face(*text)->text, "-20");
    EXPECT_EQ(Face(*text)->color, (engine::Color{1, 0, 0, 1}));
    for (const engine::Ref<engine::ui::Text>& twin : text->tintedTexts)
        EXPECT_EQ(twin->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(text->anchorPosition(), healthText->transform().position());
    EXPECT_FLOAT_EQ(text->yOffset(), 20.0f);

    // Without the overhead canvas the number stands over the hero himself.
    Hero()->playerCanvas = {};
    NPCBase::Hooks().createFloatingText("-5", nullptr, engine::Color{1, 0, 0, 1}, 20.0f);
    shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back()->anchorPosition(), Hero()->transform().position());

    // A scene without a canvas manager shows nothing and breaks nothing.
    engine_->activeScene().Destroy(hud_);
    engine_->RunFrames(1);
    NPCBase::Hooks().createFloatingText("-5", nullptr, engine::Color{1, 0, 0, 1}, 20.0f);
    EXPECT_EQ(CanvasManager::Instance(), nullptr);
}

TEST_F(FloatingTextTest, ALongFightReusesAFixedSetOfObjects) {
    AddEnemy({0, 0, 1.5f}, 1e6f);
    engine::GameObject* other = engine_->activeScene().CreateObject("Other");
    other->transform().SetPosition({1, 0, 2});
    Stand();
    // Sixty seconds of a fight: the hero's swings plus ten extra numbers a second from elsewhere.
    std::size_t poolAfterWarmUp = 0;
    std::size_t childrenAfterWarmUp = 0;
    std::set<std::string> contents;
    for (int second = 0; second < 60; ++second) {
        for (int tenth = 0; tenth < 10; ++tenth) {
            manager_->CreateFloatingText("-3", other->transform(), engine::Color::White(), nullptr, 100.0f);
            Run(0.1);
            for (HitNumber* text : Shown()) contents.insert(Face(*text)->text);
        }
        if (second == 5) {
            poolAfterWarmUp = manager_->FloatingTexts().size();
            childrenAfterWarmUp = hud_->children().size();
        }
    }
    EXPECT_TRUE(contents.count("-10")) << "the sword's hits showed";
    EXPECT_EQ(manager_->FloatingTexts().size(), poolAfterWarmUp);
    EXPECT_EQ(hud_->children().size(), childrenAfterWarmUp);
    // About 0.76 s of life at ten a second plus the swings: a dozen objects, not six hundred.
    EXPECT_LE(poolAfterWarmUp, 14u);
}

TEST_F(FloatingTextTest, AFullPoolRecyclesTheOldestNumber) {
    manager_->maxFloatingTexts = 3;
    engine::GameObject* anchor = engine_->activeScene().CreateObject("Anchor");
    anchor->transform().SetPosition({0, 1, 2});
    std::vector<HitNumber*> made;
    for (const char* content : {"-1", "-2", "-3", "-4", "-5"}) {
        made.push_back(manager_->CreateFloatingText(content, anchor->transform(), engine::Color::White(),
                                                    nullptr, 100.0f));
        engine_->RunFrames(1);
    }
    ASSERT_EQ(manager_->FloatingTexts().size(), 3u);
    // "-4" took the object of "-1", "-5" the one of "-2"; each restarted its animation.
    EXPECT_EQ(made[3], made[0]);
    EXPECT_EQ(made[4], made[1]);
    EXPECT_EQ(Face(*made[0])->text, "-4");
    EXPECT_EQ(Face(*made[1])->text, "-5");
    EXPECT_EQ(Face(*made[2])->text, "-3");
    Run(HitNumber::kLifetime - 0.05);
    EXPECT_TRUE(made[4]->InUse()) << "a recycled text lives its full time, not the rest of the old one";
    Run(0.1);
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace tavrin::test
