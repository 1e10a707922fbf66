// Recording what the input system handles and playing it back: the file format round trip, the reader's
// refusals, and a recorded session on a real engine replayed frame for frame on a fresh one.
#include "engine/input/input_recorder.h"

#include <bit>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/text/random.h"
#include "engine/ui/screen.h"

namespace engine::input {
namespace {

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

InputRecording SampleRecording() {
    InputRecording rec;
    rec.seed = 18446744073709551615ull;  // the largest seed survives the text
    rec.scene = "Main \"quoted\" \xc3\xa9";
    rec.build = "exe 1 crc32 0";
    rec.startUtcNs = 1767225600123456789;
    rec.window = true;
    rec.store = {{"a", PrefKind::String, "text with \"quotes\"\nand a line"},
                 {"b", PrefKind::Int, "-2147483648"},
                 {"c", PrefKind::Float, "0.1"},
                 {"d", PrefKind::String, std::string("not \xff UTF-8 \0 zero", 18)}};
    // Awkward floats: a third, the smallest normal, a subnormal, a negative zero.
    for (float dt : {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 3.0f, 0.0f, 1.17549435e-38f, 1e-45f, -0.0f, 0.333f})
        rec.AppendFrame(dt);
    rec.screens = {{1, 540, 960}, {4, 1080, 1920}};
    rec.events = {{1, {InputEvent::Kind::AppPause, 0, {}, {}, true}},
                  {1, {InputEvent::Kind::Down, 3, {0.1f, 1.0f / 3.0f}, {}, true}},
                  {2, {InputEvent::Kind::Move, 3, {-7.25f, 1e-7f}, {}, true}},
                  {2, {InputEvent::Kind::Key, 0, {}, "left shift", true}},
                  {5, {InputEvent::Kind::Stick, 0, {0.70710677f, -0.70710677f}, {}, false}},
                  {6, {InputEvent::Kind::Cancel, 0, {}, {}, false}},
                  {8, {InputEvent::Kind::Up, -1, {3.4e38f, -3.4e38f}, {}, false}}};
    return rec;
}

TEST(InputRecordingTest, TextRoundTripKeepsEveryValueBitForBit) {
    const InputRecording rec = SampleRecording();
    ASSERT_EQ(rec.frames, 8);
    ASSERT_EQ(rec.deltas.size(), 7u) << "equal neighbours share a run";
    std::stringstream text;
    rec.Write(text);
    std::string error;
    const auto back = InputRecording::Read(text, "rec", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, rec.seed);
    EXPECT_EQ(back->scene, rec.scene);
    EXPECT_EQ(back->build, rec.build);
    EXPECT_EQ(back->startUtcNs, rec.startUtcNs);
    EXPECT_EQ(back->window, rec.window);
    EXPECT_EQ(back->frames, rec.frames);
    ASSERT_EQ(back->store.size(), rec.store.size());
    for (size_t i = 0; i < rec.store.size(); ++i) {
        EXPECT_EQ(back->store[i].key, rec.store[i].key);
        EXPECT_EQ(back->store[i].kind, rec.store[i].kind);
        EXPECT_EQ(back->store[i].text, rec.store[i].text);
    }
    for (int64_t f = 1; f <= rec.frames; ++f) EXPECT_TRUE(SameBits(back->DeltaOf(f), rec.DeltaOf(f))) << f;
    ASSERT_EQ(back->screens.size(), 2u);
    EXPECT_EQ(back->screens[1].frame, 4);
    EXPECT_EQ(back->screens[1].width, 1080);
    ASSERT_EQ(back->events.size(), rec.events.size());
    for (size_t i = 0; i < rec.events.size(); ++i) {
        const auto& a = rec.events[i];
        const auto& b = back->events[i];
        EXPECT_EQ(b.frame, a.frame) << i;
        EXPECT_EQ(b.event.kind, a.event.kind) << i;
        EXPECT_EQ(b.event.id, a.event.id) << i;
        EXPECT_TRUE(SameBits(b.event.point.x, a.event.point.x) && SameBits(b.event.point.y, a.event.point.y))
            << i;
        EXPECT_EQ(b.event.key, a.event.key) << i;
        EXPECT_EQ(b.event.down, a.event.down) << i;
    }
    // Written again, the text is the same.
    std::stringstream again;
    back->Write(again);
    EXPECT_EQ(again.str(), text.str());
}

// The lines, each ended by a line break.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) (text += line) += '\n';
    return text;
}

// Each bad file is refused with its name, the line at fault and the reason; nothing crashes.
TEST(InputRecordingTest, ReaderRefusesBadFilesWithTheLine) {
    const std::string header =
        R"({"t":"recording","version":1,"seed":1,"scene":"S","build":"b","startUtcNs":0,"window":false,"frames":3})";
    const std::string dt = R"({"t":"dt","f":1,"n":3,"dt":0.0166})";
    const std::string end = R"({"t":"end","frames":3})";
    struct Case {
        std::string text;
        std::string error;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"", "rec:1: empty file"},
        {Lines({"hello"}), "rec:1: not a JSON object"},
        {Lines({"[1,2]"}), "rec:1: not a JSON object"},
        {Lines({R"({"t":"dt","f":1,"n":1,"dt":0.1})"}), "rec:1: not an input recording"},
        {Lines({R"({"t":"recording","version":2,"seed":1,"scene":"S","build":"b","startUtcNs":0,"frames":3})"}),
         "rec:1: recording version 2 is not supported"},
        {Lines({R"({"t":"recording","version":1,"scene":"S","build":"b","startUtcNs":0,"frames":3})"}),
         "rec:1: missing \"seed\""},
        {Lines({R"({"t":"recording","version":1,"seed":-1,"scene":"S","build":"b","startUtcNs":0,"frames":3})"}),
         "rec:1: \"seed\" must be a whole number >= 0"},
        {Lines({R"({"t":"recording","version":1,"seed":1,"scene":5,"build":"b","startUtcNs":0,"frames":3})"}),
         "rec:1: \"scene\" must be a text"},
        {Lines({R"({"t":"recording","version":1,"seed":1,"scene":"S","build":"b","startUtcNs":0,"frames":3})"}),
         "rec:1: missing \"window\""},
        {Lines({header, dt, R"({"t":"down","f":2,"id":0,"x":"1","y":2})", end}), "rec:3: \"x\" must be a number"},
        {Lines({header, dt, R"({"t":"down","f":2,"id":0,"x":1e39,"y":2})", end}), "rec:3: \"x\" is out of range"},
        {Lines({header, dt, R"({"t":"move","f":4,"id":0,"x":1,"y":2})", end}), "rec:3: frame past the recorded frames"},
        {Lines({header, dt, R"({"t":"up","f":2,"id":0,"x":1,"y":2})", R"({"t":"up","f":1,"id":0,"x":1,"y":2})", end}),
         "rec:4: frames out of order"},
        {Lines({header, dt, R"({"t":"key","f":2,"key":"","down":true})", end}), "rec:3: the key name is empty"},
        {Lines({header, dt, R"({"t":"key","f":2,"key":"w","down":1})", end}), "rec:3: \"down\" must be true or false"},
        {Lines({header, dt, R"({"t":"jump","f":2})", end}), "rec:3: unknown line type \"jump\""},
        {Lines({header, R"({"t":"dt","f":2,"n":2,"dt":0.01})", end}), "rec:2: frame deltas must cover the frames"},
        {Lines({header, R"({"t":"dt","f":1,"n":3,"dt":-0.01})", end}), "rec:2: a frame delta must lie in 0 .. 1 s"},
        {Lines({header, R"({"t":"dt","f":1,"n":4,"dt":0.01})", end}), "rec:2: frame deltas go past"},
        {Lines({header, R"({"t":"dt","f":1,"n":2,"dt":0.01})", end}), "rec:3: frame deltas cover 2 of 3 frames"},
        {Lines({header, dt, R"({"t":"pref","key":"a","kind":"text","text":"x"})", end}),
         "rec:3: store lines must come before"},
        {Lines({header, R"({"t":"pref","key":"a","kind":"blob","text":"x"})", dt, end}),
         "rec:2: unknown store value kind \"blob\""},
        {Lines({header, R"({"t":"pref","key":"a","kind":"text","hex":"4g"})", dt, end}),
         "rec:2: \"hex\" must be pairs of lower-case hex digits"},
        {Lines({header, R"({"t":"pref","key":"b","kind":"int","text":"1"})",
                R"({"t":"pref","key":"a","kind":"int","text":"1"})", dt, end}),
         "rec:3: store keys out of order or repeated"},
        {Lines({header, dt, R"({"t":"end","frames":2})"}), "rec:3: the end line's frame count differs"},
        {Lines({header, dt}), "rec:3: the recording ends without its \"end\" line"},
        {Lines({header, dt, end, R"({"t":"stick","f":1,"x":0,"y":0})"}), "rec:4: text after the \"end\" line"},
        {Lines({header, dt, R"({"t":"stick","f":1,"x":0,"y":0)", end}), "rec:3: not a JSON object"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::string error;
        const auto rec = InputRecording::Read(in, "rec", &error);
        EXPECT_FALSE(rec) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "expected \"" << c.error << "\", got \"" << error << "\"";
    }
    // The same lines made whole read fine (blank lines and CR LF endings are taken).
    std::istringstream good(header + "\r\n\n" + Lines({dt, "", end}));
    std::string error;
    EXPECT_TRUE(InputRecording::Read(good, "rec", &error)) << error;
}

// What the game sees of the input, frame by frame: finger events, the joystick, keys, pauses and dates.
class InputLog {
  public:
    InputLog(Engine& engine, InputSystem& input) : engine_(engine), input_(input) {
        input.onFingerDown.Add([this](const Finger& f) { Add("down", f); });
        input.onFingerMove.Add([this](const Finger& f) { Add("move", f); });
        input.onFingerUp.Add([this](const Finger& f) { Add("up", f); });
        engine.AddApplicationPauseListener([this](bool paused) {
            lines_.push_back("frame " + std::to_string(engine_.time().frameCount) +
                             (paused ? " pause" : " resume") + " at " +
                             std::to_string(engine_.clock().UtcNow().time_since_epoch().count()));
        });
    }
    // After each frame: the joystick's value and the keys held.
    void EndFrame() {
        const Vector2 v = input_.joystick().value();
        lines_.push_back("frame " + std::to_string(engine_.time().frameCount) + " stick " + Bits(v.x) + "," +
                         Bits(v.y) + " keys " + (input_.IsKeyDown("w") ? "w" : "-") +
                         (input_.IsKeyDown("left shift") ? "S" : "-") + " clock " +
                         std::to_string(engine_.clock().UtcNow().time_since_epoch().count()) + " screen " +
                         std::to_string(ui::Screen::width()));
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    static std::string Bits(float f) { return std::to_string(std::bit_cast<uint32_t>(f)); }
    void Add(const char* what, const Finger& f) {
        lines_.push_back("frame " + std::to_string(engine_.time().frameCount) + " " + what + " " +
                         std::to_string(f.id) + " " + Bits(f.screenPosition.x) + "," +
                         Bits(f.screenPosition.y) + (f.isVirtual ? " virtual" : ""));
    }
    Engine& engine_;
    InputSystem& input_;
    std::vector<std::string> lines_;
};

class InputReplayTest : public ::testing::Test {
  protected:
    void TearDown() override { ui::Screen::SetSize(ui::Screen::kDefaultWidth, ui::Screen::kDefaultHeight); }
};

// A session of fingers, keys, stick, a script, a lost focus, a resize and a trip to the background, on
// uneven frame deltas, recorded, written and read back, and replayed on a fresh engine: the game sees
// exactly the same things in the same frames, the clock shows the same dates, and the frames have the
// recorded deltas.
TEST_F(InputReplayTest, ReplayOnAFreshEngineSeesTheSameInputInTheSameFrames) {
    const auto start = std::chrono::system_clock::time_point{std::chrono::seconds{1767225600}};
    std::string text;
    std::vector<std::string> recordedLog;
    std::vector<float> recordedDeltas;
    {
        Engine engine;
        EngineTimeClock clock(engine, start);
        engine.SetClock(&clock);
        InputSystem& input = InputSystem::Install(engine);
        InputLog log(engine, input);
        InputRecorder recorder(engine, input);
        ScriptedInput script;
        script.Drag(0.1, 1, {100, 100}, {180, 140}, 0.3, 5).Tap(0.6, {50, 60}, 2);
        Random random(11);
        for (int frame = 1; frame <= 90; ++frame) {
            // Platform events arrive between frames.
            if (frame == 3) input.Play(script);
            if (frame == 5) input.FeedKey("W", true);
            if (frame == 9) input.FeedKey("Left Shift", true);
            if (frame == 12) input.FeedStick({0.25f, -0.5f});
            if (frame == 20) input.FeedStick({});
            if (frame == 22) input.FeedKey("w", false);
            if (frame == 30) input.FeedFingerDown(0, 270, 240);
            if (frame == 31) input.FeedFingerMove(0, 300.5f, 250.25f);
            if (frame == 35) input.CancelAll();  // focus lost with the mouse button down
            if (frame == 40) engine.SetApplicationPaused(true);
            if (frame == 41) engine.SetApplicationPaused(false);
            if (frame == 50) ui::Screen::SetSize(720, 1280);
            if (frame == 60) {
                input.FeedFingerDown(4, 10, 10);
                input.FeedFingerUp(4, 12, 10);
            }
            const float dt = 0.005f + 0.03f * random.Value();
            recordedDeltas.push_back(dt);
            engine.Frame(dt);
            log.EndFrame();
        }
        recorder.Stop();
        std::ostringstream out;
        recorder.recording().Write(out);
        text = out.str();
        recordedLog = log.lines();
    }
    ui::Screen::SetSize(ui::Screen::kDefaultWidth, ui::Screen::kDefaultHeight);

    std::istringstream in(text);
    std::string error;
    const auto rec = InputRecording::Read(in, "session", &error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->frames, 90);
    for (int64_t f = 1; f <= rec->frames; ++f)
        ASSERT_TRUE(SameBits(rec->DeltaOf(f), recordedDeltas[static_cast<size_t>(f - 1)])) << f;

    Engine engine;
    EngineTimeClock clock(engine, rec->startUtc());
    engine.SetClock(&clock);
    InputSystem& input = InputSystem::Install(engine);
    InputLog log(engine, input);
    InputPlayer player(*rec, engine, input);
    while (!player.done()) {
        player.BeforeFrame(engine);
        engine.Frame(rec->DeltaOf(player.nextFrame()));
        log.EndFrame();
    }
    EXPECT_EQ(log.lines(), recordedLog);
    // The session did what it says: the drag, the tap, the stick and the pause all reached the game.
    auto count = [&](const std::string& part) {
        size_t n = 0;
        for (const auto& line : recordedLog) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(" down 1 "), 1u);
    EXPECT_EQ(count(" up 2 "), 1u);
    EXPECT_EQ(count(" down -1 "), 1u) << "the keys, then the fed stick, move one virtual finger";
    EXPECT_EQ(count(" up -1 "), 1u);
    EXPECT_EQ(count(" pause at "), 1u);
    EXPECT_EQ(count(" screen 720"), 41u);
}

// The clock of a recorded session is the starting date plus the engine's unscaled time, whatever the
// time scale, and runs from that date before the first frame.
TEST(EngineTimeClockTest, FollowsUnscaledEngineTime) {
    Engine engine;
    const auto start = std::chrono::system_clock::time_point{std::chrono::seconds{1767225600}};
    EngineTimeClock clock(engine, start);
    EXPECT_EQ(clock.UtcNow(), start);
    engine.time().scale = 0.0f;
    engine.Frame(0.25f);
    engine.Frame(0.5f);  // clamped to the longest frame
    EXPECT_DOUBLE_EQ(clock.Monotonic(), 0.25 + static_cast<double>(Time::kMaxDelta));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(clock.UtcNow() - start).count();
    EXPECT_NEAR(static_cast<double>(elapsed), (0.25 + static_cast<double>(Time::kMaxDelta)) * 1e6, 1.0);
}

}  // namespace
}  // namespace engine::input

namespace engine::input {
namespace {

// Reads a scene on the worker thread with some work to do; builds it empty.
class SlowLoader final : public SceneLoader {
  public:
    bool Exists(const std::string&) const override { return true; }
    std::shared_ptr<const void> Prepare(const std::string& name, std::string&) override {
        auto text = std::make_shared<std::string>();
        for (int i = 0; i < 200000; ++i) *text += name;
        return text;
    }
    bool Build(Scene&, const std::shared_ptr<const void>&, std::string&) override { return true; }
};

// Recorded and replayed sessions load scenes in the background as windows do, yet the new scene comes in
// the frame that asked for it, as in headless runs: the same frame on every run.
TEST(DeterministicSceneLoadsTest, BackgroundLoadIsActiveAfterTheFrameThatAskedForIt) {
    EngineConfig config;
    config.headless = false;  // loads read on a worker thread
    Engine engine(config);
    engine.SetSceneLoader(std::make_shared<SlowLoader>());
    engine.SetDeterministicSceneLoads(true);
    for (const char* name : {"Second", "Third"}) {
        auto op = engine.LoadSceneAsync(name);
        engine.Frame(1.0f / 60.0f);
        EXPECT_TRUE(op->isDone) << name;
        EXPECT_EQ(engine.activeScene().name(), name);
    }
}

}  // namespace
}  // namespace engine::input
