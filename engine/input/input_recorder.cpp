// The input recording's file format, the recorder, the player and the engine-time clock.
#include "engine/input/input_recorder.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/text/time_text.h"
#include "engine/ui/screen.h"

namespace engine::input {

namespace {

using Json = nlohmann::ordered_json;

// These words are the "t" values of event lines, so changing one makes existing recordings
// unreadable. The "?" is reached only by a value outside the enumerators, and KindFromName refuses
// it.
const char* KindName(InputEvent::Kind kind) {
    switch (kind) {
        case InputEvent::Kind::Down:
            return "down";
        case InputEvent::Kind::Move:
            return "move";
        case InputEvent::Kind::Up:
            return "up";
        case InputEvent::Kind::Key:
            return "key";
        case InputEvent::Kind::Stick:
            return "stick";
        case InputEvent::Kind::Cancel:
            return "cancel";
        case InputEvent::Kind::AppPause:
            return "pause";
    }
    return "?";
}

// Inverts KindName by trying each listed kind, so the spellings live in one place. A new kind must
// be added to this list too, or Read would refuse the lines that Write makes for it.
std::optional<InputEvent::Kind> KindFromName(std::string_view name) {
    for (InputEvent::Kind k :
         {InputEvent::Kind::Down, InputEvent::Kind::Move, InputEvent::Kind::Up, InputEvent::Kind::Key,
          InputEvent::Kind::Stick, InputEvent::Kind::Cancel, InputEvent::Kind::AppPause})
        if (name == KindName(k)) return k;
    return std::nullopt;
}

// Read turns these words back into kinds with its own chain of comparisons, so the two have to
// change together.
const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::String:
            return "text";
        case PrefKind::Int:
            return "int";
        case PrefKind::Float:
            return "float";
    }
    return "?";
}

// Reads the members of one line, remembering the first problem.
class LineReader {
  public:
    // Both arguments are kept by reference and must outlive the reader. Read passes the same
    // problem string for each line and returns as soon as it is filled.
    LineReader(const Json& json, std::string& problem) : json_(json), problem_(problem) {}

    const Json* Member(const char* name) {
        auto it = json_.find(name);
        if (it == json_.end()) {
            Fail(std::string("missing \"") + name + "\"");
            return nullptr;
        }
        return &*it;
    }
    // The bounds are inclusive. A failed read returns min, so a caller can read several members in
    // a row and test ok() once before using them.
    int64_t Int(const char* name, int64_t min, int64_t max) {
        const Json* m = Member(name);
        if (!m) return min;
        if (!m->is_number_integer()) return Fail(std::string("\"") + name + "\" must be a whole number"), min;
        int64_t v = 0;
        if (m->is_number_unsigned()) {
            const auto u = m->get<uint64_t>();
            // The JSON library holds non-negative whole numbers as unsigned, so a value such as
            // 2^63 has to be refused before the cast, which would turn it negative.
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return Fail(std::string("\"") + name + "\" is out of range"), min;
            v = static_cast<int64_t>(u);
        } else {
            v = m->get<int64_t>();
        }
        if (v < min || v > max) return Fail(std::string("\"") + name + "\" is out of range"), min;
        return v;
    }
    // Covers the full 64-bit range, whose upper half Int() refuses; the seed needs this. A
    // negative number or one with a decimal point fails the type test.
    uint64_t Unsigned(const char* name) {
        const Json* m = Member(name);
        if (!m) return 0;
        if (!m->is_number_unsigned())
            return Fail(std::string("\"") + name + "\" must be a whole number >= 0"), 0;
        return m->get<uint64_t>();
    }
    float Float(const char* name) {
        const Json* m = Member(name);
        if (!m) return 0;
        if (!m->is_number()) return Fail(std::string("\"") + name + "\" must be a number"), 0.0f;
        const double d = m->get<double>();
        // Checked while still a double, because converting a double beyond the float range to
        // float is undefined.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return Fail(std::string("\"") + name + "\" is out of range"), 0.0f;
        return static_cast<float>(d);
    }
    std::string Text(const char* name) {
        const Json* m = Member(name);
        if (!m) return {};
        if (!m->is_string()) return Fail(std::string("\"") + name + "\" must be a text"), std::string();
        return m->get<std::string>();
    }
    bool Bool(const char* name) {
        const Json* m = Member(name);
        if (!m) return false;
        if (!m->is_boolean()) return Fail(std::string("\"") + name + "\" must be true or false"), false;
        return m->get<bool>();
    }
    void Fail(std::string problem) {
        // The first problem wins: later members are still read after a failure, and their
        // complaints must not replace the original one.
        if (problem_.empty()) problem_ = std::move(problem);
    }
    bool ok() const { return problem_.empty(); }

  private:
    const Json& json_;
    std::string& problem_;
};

// Bounds frame numbers and run lengths alike, so first + count is at most 2^41 and cannot overflow
// int64_t.
constexpr int64_t kMaxFrames = int64_t{1} << 40;

// Relies on dump() in its default strict mode, which throws on a string that is not valid UTF-8.
// The dumped text itself is thrown away.
bool IsUtf8(std::string_view text) {
    try {
        (void)Json(std::string(text)).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are taken as unsigned char because a negative char would shift to a negative
    // index. Byte 0xc3 gives digits 12 and 3, so "c3".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xf];
    }
    return out;
}

// Reverses ToHex: "c3" gives 12 * 16 + 3 = 195. An odd length, an upper-case digit or any other
// character yields nullopt, while empty input yields an empty string.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

}  // namespace

// ---- InputRecording ----

std::chrono::system_clock::time_point InputRecording::startUtc() const {
    // The cast drops whatever is finer than the system clock's own tick, which differs between
    // platforms.
    return std::chrono::system_clock::time_point{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds{startUtcNs})};
}

void InputRecording::SetStartUtc(std::chrono::system_clock::time_point t) {
    startUtcNs = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Searches the runs from the front, so the cost grows with their number. A run with first 4 and
// count 3 answers for frames 4, 5 and 6.
float InputRecording::DeltaOf(int64_t frame) const {
    for (const DeltaRun& run : deltas)
        if (frame >= run.first && frame < run.first + run.count) return run.delta;
    return 0;
}

// The counter goes up first, so frames is the number of the frame being added. Deltas 0.02, 0.02,
// 0.03 on an empty recording give the runs {1, 2, 0.02} and {3, 1, 0.03}. A run is extended only
// if it ends right before this frame, which keeps the runs free of gaps.
void InputRecording::AppendFrame(float delta) {
    ++frames;
    if (!deltas.empty()) {
        DeltaRun& last = deltas.back();
        // Bit-equal deltas share a run (the fixed frames of headless runs make one).
        if (std::bit_cast<uint32_t>(last.delta) == std::bit_cast<uint32_t>(delta) &&
            last.first + last.count == frames) {
            ++last.count;
            return;
        }
    }
    deltas.push_back({frames, 1, delta});
}

// The order of the sections matters to Read: it wants the header first, refuses store lines after
// any other data, and refuses screen and event lines whose frames go backwards. Entries are
// written in the order they are held, without sorting, so store must already be in key order and
// events in frame order.
void InputRecording::Write(std::ostream& out) const {
    Json header;
    header["t"] = "recording";
    header["version"] = kVersion;
    header["seed"] = seed;
    header["scene"] = scene;
    header["build"] = build;
    header["startUtcNs"] = startUtcNs;
    // For people looking at the file; Read takes the date from startUtcNs alone.
    header["startUtc"] = text::FormatIso8601Utc(startUtc());
    header["window"] = window;
    // Known up front so that Read can refuse a line past the last frame as soon as it meets it;
    // the end line repeats the number as a check.
    header["frames"] = frames;
    out << header.dump() << '\n';
    for (const PrefEntry& e : store) {
        Json line;
        line["t"] = "pref";
        line["key"] = e.key;
        line["kind"] = PrefKindName(e.kind);
        // Bytes that are not UTF-8 cannot be JSON text: they are kept as hex, so the store comes back exact.
        if (IsUtf8(e.text)) {
            line["text"] = e.text;
        } else {
            line["hex"] = ToHex(e.text);
        }
        out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    for (const DeltaRun& run : deltas) {
        Json line;
        line["t"] = "dt";
        line["f"] = run.first;
        line["n"] = run.count;
        // A double holds a float's value exactly and its text reads back to the same double, so
        // the cast in LineReader::Float restores the same bits.
        line["dt"] = static_cast<double>(run.delta);
        out << line.dump() << '\n';
    }
    // Screen sizes and events merged by frame: a size applies before the events of its frame.
    size_t s = 0;
    // The index s lives outside the lambda, so successive calls carry on where the last one
    // stopped and a size is written once. With sizes at frames 1 and 5 and events at 3 and 5, the
    // lines come out as size 1, event 3, size 5, event 5.
    auto writeScreensUpTo = [&](int64_t frame) {
        for (; s < screens.size() && screens[s].frame <= frame; ++s) {
            Json line;
            line["t"] = "screen";
            line["f"] = screens[s].frame;
            line["w"] = screens[s].width;
            line["h"] = screens[s].height;
            out << line.dump() << '\n';
        }
    };
    for (const TimedEvent& te : events) {
        writeScreensUpTo(te.frame);
        const InputEvent& e = te.event;
        Json line;
        line["t"] = KindName(e.kind);
        line["f"] = te.frame;
        switch (e.kind) {
            case InputEvent::Kind::Down:
            case InputEvent::Kind::Move:
            case InputEvent::Kind::Up:
                line["id"] = e.id;
                line["x"] = static_cast<double>(e.point.x);
                line["y"] = static_cast<double>(e.point.y);
                break;
            case InputEvent::Kind::Key:
                line["key"] = e.key;
                line["down"] = e.down;
                break;
            case InputEvent::Kind::Stick:
                line["x"] = static_cast<double>(e.point.x);
                line["y"] = static_cast<double>(e.point.y);
                break;
            case InputEvent::Kind::AppPause:
                line["down"] = e.down;
                break;
            case InputEvent::Kind::Cancel:
                break;
        }
        out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    // Writes the sizes that came after the last event, or the whole list when there are no events.
    writeScreensUpTo(std::numeric_limits<int64_t>::max());
    Json end;
    end["t"] = "end";
    end["frames"] = frames;
    out << end.dump() << '\n';
}

// Opening with trunc empties an existing file at once, so a failed write does not leave the old
// recording in place. Binary mode keeps the line ends as plain newlines on every platform.
bool InputRecording::WriteFile(const std::filesystem::path& path, std::string* error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        Write(out);
        // Flushing before the test below brings out errors of data still in the buffer, such as a
        // full disk.
        out.flush();
    }
    if (!out) {
        if (error) *error = "cannot write the recording " + path.string();
        return false;
    }
    return true;
}

std::optional<InputRecording> InputRecording::ReadFile(const std::filesystem::path& path,
                                                       std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path.string() + ": cannot open the recording";
        return std::nullopt;
    }
    return Read(in, path.string(), error);
}

// Works line by line and gives up at the first problem. The header comes first and sets the frame
// count; later lines are told apart by "t" and checked against that count and against the lines
// before them. The result is returned only after the end line has confirmed that the deltas cover
// the whole recording.
std::optional<InputRecording> InputRecording::Read(std::istream& in, const std::string& name,
                                                   std::string* error) {
    InputRecording rec;
    std::string problem;
    int64_t lineNumber = 0;
    // Screen and event lines share this value because Write merges them into one sequence.
    // Starting at 0 lets the first line be at frame 1.
    int64_t lastFrame = 0;       // of the last event or screen line
    int64_t nextDeltaFrame = 1;  // the first frame not yet covered by a dt line
    bool haveHeader = false;
    bool haveEnd = false;
    std::string lastPrefKey;
    auto fail = [&](const std::string& why) {
        if (error) *error = name + ":" + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };

    std::string text;
    while (std::getline(in, text)) {
        // Blank lines are counted too, so the number in an error matches what a text editor shows.
        ++lineNumber;
        // A stream opened in binary mode leaves the carriage return of a Windows line end in the
        // text.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        if (haveEnd) return fail("text after the \"end\" line");
        // The false argument makes a syntax error come back as a discarded value instead of an
        // exception.
        const Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return fail("not a JSON object");
        auto t = json.find("t");
        if (t == json.end() || !t->is_string()) return fail("missing the line type \"t\"");
        const std::string type = t->get<std::string>();
        LineReader r(json, problem);

        if (!haveHeader) {
            if (type != "recording")
                return fail("not an input recording (the first line must be the header)");
            // Checked ahead of the other members, so a recording in another format version is
            // reported as such and not as one with a missing member.
            const int64_t version = r.Int("version", 0, std::numeric_limits<int32_t>::max());
            if (!r.ok()) return fail(problem);
            if (version != kVersion)
                return fail("recording version " + std::to_string(version) +
                            " is not supported (this build reads " + std::to_string(kVersion) + ")");
            rec.seed = r.Unsigned("seed");
            rec.scene = r.Text("scene");
            rec.build = r.Text("build");
            rec.startUtcNs =
                r.Int("startUtcNs", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
            rec.window = r.Bool("window");
            rec.frames = r.Int("frames", 0, kMaxFrames);
            if (!r.ok()) return fail(problem);
            haveHeader = true;
            continue;
        }

        if (type == "pref") {
            if (!rec.deltas.empty() || !rec.events.empty() || !rec.screens.empty())
                return fail("store lines must come before frames and events");
            PrefEntry entry;
            entry.key = r.Text("key");
            const std::string kind = r.Text("kind");
            if (json.contains("hex")) {
                const auto bytes = FromHex(r.Text("hex"));
                // The ok() test leaves alone a "hex" that was not a string: that already has its
                // own problem, and FromHex got an empty text for it.
                if (r.ok() && !bytes) r.Fail("\"hex\" must be pairs of lower-case hex digits");
                if (bytes) entry.text = *bytes;
            } else {
                entry.text = r.Text("text");
            }
            // Comes before the comparison of kind, since a missing "kind" reads as an empty word
            // and would be reported as unknown.
            if (!r.ok()) return fail(problem);
            if (kind == "text") {
                entry.kind = PrefKind::String;
            } else if (kind == "int") {
                entry.kind = PrefKind::Int;
            } else if (kind == "float") {
                entry.kind = PrefKind::Float;
            } else {
                return fail("unknown store value kind \"" + kind + "\" (text, int or float)");
            }
            // Keys must rise strictly, so one comparison with the previous key catches both
            // disorder and repeats. The empty() test lets the first key be an empty string.
            if (!rec.store.empty() && entry.key <= lastPrefKey)
                return fail("store keys out of order or repeated");
            lastPrefKey = entry.key;
            rec.store.push_back(std::move(entry));
        } else if (type == "dt") {
            DeltaRun run;
            run.first = r.Int("f", 1, kMaxFrames);
            run.count = r.Int("n", 1, kMaxFrames);
            run.delta = r.Float("dt");
            if (!r.ok()) return fail(problem);
            // Allows neither gaps nor overlaps: after f 1 with n 3 the next run has to start at 4,
            // and both 3 and 5 are refused.
            if (run.first != nextDeltaFrame)
                return fail("frame deltas must cover the frames in order: expected frame " +
                            std::to_string(nextDeltaFrame) + ", got " + std::to_string(run.first));
            if (!(run.delta >= 0.0f) || run.delta > 1.0f) return fail("a frame delta must lie in 0 .. 1 s");
            nextDeltaFrame = run.first + run.count;
            // nextDeltaFrame - 1 is the last frame covered. In a recording of 10 frames, a run
            // from 8 with n 3 ends at 10 and passes; n 4 ends at 11 and fails.
            if (nextDeltaFrame - 1 > rec.frames) return fail("frame deltas go past the recorded frames");
            rec.deltas.push_back(run);
        } else if (type == "screen") {
            ScreenSize size;
            size.frame = r.Int("f", 1, kMaxFrames);
            size.width = static_cast<int>(r.Int("w", 1, 1 << 16));
            size.height = static_cast<int>(r.Int("h", 1, 1 << 16));
            if (!r.ok()) return fail(problem);
            // An equal frame is allowed, because one frame can hold a size and several events.
            if (size.frame < lastFrame) return fail("frames out of order");
            if (size.frame > rec.frames) return fail("frame past the recorded frames");
            lastFrame = size.frame;
            rec.screens.push_back(size);
        } else if (type == "end") {
            const int64_t frames = r.Int("frames", 0, kMaxFrames);
            if (!r.ok()) return fail(problem);
            if (frames != rec.frames) return fail("the end line's frame count differs from the header's");
            // With 0 frames nextDeltaFrame is still 1, so a recording without dt lines passes.
            if (nextDeltaFrame - 1 != rec.frames)
                return fail("frame deltas cover " + std::to_string(nextDeltaFrame - 1) + " of " +
                            std::to_string(rec.frames) + " frames");
            haveEnd = true;
        } else if (auto kind = KindFromName(type)) {
            // The fixed line types were tested first, so an event kind named like one of them
            // would never get here.
            TimedEvent te;
            te.frame = r.Int("f", 1, kMaxFrames);
            te.event.kind = *kind;
            switch (*kind) {
                case InputEvent::Kind::Down:
                case InputEvent::Kind::Move:
                case InputEvent::Kind::Up:
                    te.event.id = static_cast<int32_t>(r.Int("id", std::numeric_limits<int32_t>::min(),
                                                             std::numeric_limits<int32_t>::max()));
                    // A braced list is evaluated from left to right, so when both are bad the
                    // problem with "x" is the one reported.
                    te.event.point = {r.Float("x"), r.Float("y")};
                    // Finger lines carry no "down" member, so the flag follows from the kind: true
                    // for down and move, false for up.
                    te.event.down = *kind != InputEvent::Kind::Up;
                    break;
                case InputEvent::Kind::Key:
                    te.event.key = r.Text("key");
                    te.event.down = r.Bool("down");
                    if (r.ok() && te.event.key.empty()) r.Fail("the key name is empty");
                    break;
                case InputEvent::Kind::Stick:
                    te.event.point = {r.Float("x"), r.Float("y")};
                    break;
                case InputEvent::Kind::AppPause:
                    te.event.down = r.Bool("down");
                    break;
                case InputEvent::Kind::Cancel:
                    break;
            }
            if (!r.ok()) return fail(problem);
            if (te.frame < lastFrame) return fail("frames out of order");
            if (te.frame > rec.frames) return fail("frame past the recorded frames");
            lastFrame = te.frame;
            rec.events.push_back(std::move(te));
        } else {
            return fail("unknown line type \"" + type + "\"");
        }
    }
    // Reaching the end of the file also stops the loop but does not set bad(), which stands for a
    // real read failure.
    if (in.bad()) return fail("read error");
    if (!haveHeader) {
        lineNumber = std::max<int64_t>(lineNumber, 1);
        return fail("empty file: not an input recording");
    }
    if (!haveEnd) {
        // Points at the line after the last one read, where the "end" line was expected.
        ++lineNumber;
        return fail("the recording ends without its \"end\" line (cut short?)");
    }
    return rec;
}

// ---- EngineTimeClock ----

std::chrono::system_clock::time_point EngineTimeClock::UtcNow() const {
    // The engine's seconds are a double, cut down to whole clock ticks. The date moves only when
    // unscaledTime does, so readings within a frame agree and do not depend on the computer's
    // clock.
    return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(engine_.time().unscaledTime));
}

double EngineTimeClock::Monotonic() const {
    return engine_.time().unscaledTime;
}

// ---- InputRecorder ----

InputRecorder::InputRecorder(Engine& engine, InputSystem& input)
    : input_(&input), startFrame_(engine.time().frameCount), listening_(std::make_shared<bool>(true)) {
    // startFrame_ holds the engine's frame count at this moment and is what later frame numbers
    // are measured from: when created at count 100, the frame with count 101 becomes frame 1.
    recording_.SetStartUtc(engine.clock().UtcNow());
    input.SetTap(this);
    // The listener stays in the engine after the recorder is gone. The weak pointer then fails to
    // lock, and after Stop() the flag is false, so the listener returns before it touches this.
    std::weak_ptr<bool> listening = listening_;
    engine.AddApplicationPauseListener([this, listening, &engine](bool paused) {
        const auto alive = listening.lock();
        if (!alive || !*alive) return;
        // A pause arrives between frames, so it is filed under the next one: at count 100 with
        // startFrame_ 100 it is recorded as frame 1.
        OnInputEvent(engine.time().frameCount + 1, InputEvent{InputEvent::Kind::AppPause, 0, {}, {}, paused});
    });
}

InputRecorder::~InputRecorder() {
    Stop();
}

// Clears the tap only if it is still this recorder, so one installed later stays in place.
// Clearing input_ makes further calls harmless to the input system, which must still exist at the
// first call, be it this one or the destructor's.
void InputRecorder::Stop() {
    if (input_ && input_->tap() == this) input_->SetTap(nullptr);
    input_ = nullptr;
    if (listening_) *listening_ = false;
}

void InputRecorder::BeforeInput(Engine& engine, InputSystem&) {
    // Has to come first: it raises recording_.frames, which the screen entry below uses as its
    // frame number. That count matches the numbers in OnInputEvent as long as this runs once per
    // engine frame.
    recording_.AppendFrame(engine.time().unscaledDelta);
    const int w = ui::Screen::width();
    const int h = ui::Screen::height();
    // The first frame always adds an entry, so a replay starts from a known size; after that only
    // a change of width or height does.
    if (recording_.screens.empty() || recording_.screens.back().width != w ||
        recording_.screens.back().height != h)
        recording_.screens.push_back({recording_.frames, w, h});
}

void InputRecorder::OnInputEvent(int64_t frame, const InputEvent& event) {
    // A cancel between frames belongs to the next frame, which may be the first one.
    const int64_t relative = std::max<int64_t>(frame - startFrame_, 1);
    recording_.events.push_back({relative, event});
}

// ---- InputPlayer ----

InputPlayer::InputPlayer(const InputRecording& recording, Engine& engine, InputSystem& input)
    : recording_(recording), input_(&input), startFrame_(engine.time().frameCount) {
    // The recording is kept by reference: it must outlive the player, and its lists must not be
    // changed during playback because the player holds positions in them.
    input.SetTap(this);
}

InputPlayer::~InputPlayer() {
    Stop();
}

// Leaves frame_ as it is, so stopping early does not make done() true.
void InputPlayer::Stop() {
    if (input_ && input_->tap() == this) input_->SetTap(nullptr);
    input_ = nullptr;
}

namespace {
// The kinds that can occur outside the input phase; BeforeFrame feeds these ahead of the frame.
bool BetweenFrames(InputEvent::Kind kind) {
    return kind == InputEvent::Kind::Cancel || kind == InputEvent::Kind::AppPause;
}
}  // namespace

// Feeds just the leading pauses and cancels of the coming frame and stops at the first event of
// another kind, which keeps the file order. If frame 40 holds cancel, down, cancel, the first
// cancel goes out here and the other two in BeforeInput. Both methods advance the same nextEvent_,
// so nothing is fed twice.
void InputPlayer::BeforeFrame(Engine& engine) {
    if (!input_) return;
    const int64_t next = engine.time().frameCount - startFrame_ + 1;
    const auto& events = recording_.events;
    for (; nextEvent_ < events.size() && events[nextEvent_].frame <= next &&
           BetweenFrames(events[nextEvent_].event.kind);
         ++nextEvent_)
        input_->Feed(events[nextEvent_].event);
}

void InputPlayer::BeforeInput(Engine& engine, InputSystem& input) {
    // Here the engine's count already includes the running frame, so there is no + 1 as in
    // BeforeFrame. done() and nextFrame() advance through this assignment.
    frame_ = engine.time().frameCount - startFrame_;
    const auto& screens = recording_.screens;
    // Sizes are set before the events are fed because finger positions are pixels of the screen at
    // that frame. Comparing with <= also takes in entries of earlier frames, which would otherwise
    // block the ones behind them.
    for (; nextScreen_ < screens.size() && screens[nextScreen_].frame <= frame_; ++nextScreen_)
        ui::Screen::SetSize(screens[nextScreen_].width, screens[nextScreen_].height);
    const auto& events = recording_.events;
    for (; nextEvent_ < events.size() && events[nextEvent_].frame <= frame_; ++nextEvent_)
        input.Feed(events[nextEvent_].event);
}

}  // namespace engine::input
