// Keyframes of the creature clips. Rotation offsets are Euler degrees about each part's joint: a positive
// X turn tips a part's top forwards (+Z) and swings a hanging part backwards; a positive Z turn rolls a
// part's top towards -X.
#include "engine/anim/creature_clips.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/anim/animation_library.h"

namespace engine::clips {

namespace {

using ClipRef = std::shared_ptr<AnimationClip>;

// Key and event times in these clips are fractions of `length`, which is in seconds, so a motion
// can be sped up by changing the length alone: a key at 0.25 of a 0.8 s clip falls at 0.2 s.
ClipRef Make(const std::string& kind, const char* motion, float length, bool loop) {
    return std::make_shared<AnimationClip>(kind + motion, length, loop);
}

// offset + sinAmplitude * sin(a) + cosAmplitude * cos(a), a = 2 pi (cycles t - phase), sampled densely
// and joined linearly. With whole cycles the curve ends where it starts, so it loops without a seam.
Vector3Curve Wave(Vector3 sinAmplitude, Vector3 cosAmplitude = {}, float cycles = 1, float phase = 0,
                  Vector3 offset = {}) {
    // One cycle over the clip gets a key every 15 degrees and two cycles one every 30. The
    // straight lines between keys then cut at most 1 - cos(15), about 3.4% of the amplitude, from
    // a two-cycle wave; more cycles need more samples.
    constexpr int kSamples = 24;
    Vector3Curve curve;
    curve.interpolation = CurveInterpolation::Linear;
    // The `<=` yields 25 keys, so both t = 0 and t = 1 have one. Stopping at 23/24 would leave out
    // the closing key that repeats the first.
    for (int i = 0; i <= kSamples; ++i) {
        const float t = static_cast<float>(i) / kSamples;
        // A positive phase delays the wave: a one-cycle sine peaks at t = 0.25 with phase 0 and at
        // t = 0.5 with phase 0.25.
        const float a = 2.0f * std::numbers::pi_v<float> * (cycles * t - phase);
        // Sine and cosine on different axes are a quarter cycle apart, so the part circles instead
        // of swinging along one line. A cosine term also means the curve starts at full amplitude,
        // not at the offset.
        curve.Key(t, offset + sinAmplitude * std::sin(a) + cosAmplitude * std::cos(a));
    }
    return curve;
}

// A one-shot curve through (time, value) keys, eased between them.
Vector3Curve Keys(std::initializer_list<Vector3Key> keys,
                  CurveInterpolation interpolation = CurveInterpolation::Smooth) {
    // A brace-empty value in a key is the zero vector, which is the rest pose for positions and
    // rotations. Scale rests at 1, so scale keys always spell out their ones.
    Vector3Curve curve;
    curve.interpolation = interpolation;
    for (const auto& k : keys) curve.Key(k.time, k.value);
    return curve;
}

// The quarter points are where a one-cycle sine reaches its extremes, so in the quadruped's walk
// they fall on the full swing of the legs. In the stalk's hop they are the two landings.
void Footsteps(AnimationClip& clip) {
    clip.AddEvent(0.25f, "Footstep");
    clip.AddEvent(0.75f, "Footstep");
}

// The attack keys of every kind use this constant for the blow as well as for the "Strike" event,
// so the pose and the event move together if it changes.
constexpr float kStrike = 0.25f;

// ---- Quadruped: Body > Head > Jaw; Body > Tail, LegFL, LegFR, LegBL, LegBR ----

CreatureClipSet MakeQuadruped() {
    const std::string kind = "Quadruped";
    CreatureClipSet set;
    {
        auto c = Make(kind, "Idle", 2.0f, true);
        c->Track("Body").scale = Keys({{0, {1, 1, 1}}, {0.5f, {1.02f, 1.04f, 1}}, {1, {1, 1, 1}}});
        c->Track("Head").rotation = Wave({0, 8, 0}, {3, 0, 0});
        // The offset equals the amplitude, so the jaw moves between 4 - 4 = 0 and 4 + 4 = 8
        // degrees open and does not pass its closed pose.
        c->Track("Jaw").rotation = Wave({4, 0, 0}, {}, 2, 0, {4, 0, 0});
        c->Track("Tail").rotation = Wave({0, 10, 0}, {}, 1, 0, {10, 0, 0});
        set.idle = c;
    }
    {
        auto c = Make(kind, "Walk", 1.0f, true);
        // Diagonal legs share a sign and the two diagonals have opposite ones. At t = 0.25 LegFL
        // and LegBR are at -22, swung forwards, while LegFR and LegBL are at +22, swung backwards;
        // at 0.75 they have changed places.
        c->Track("LegFL").rotation = Wave({-22, 0, 0});
        c->Track("LegBR").rotation = Wave({-22, 0, 0});
        c->Track("LegFR").rotation = Wave({22, 0, 0});
        c->Track("LegBL").rotation = Wave({22, 0, 0});
        // The cosine is negative and the offset equals its amplitude, so the height runs from 0 to
        // 0.03 and the body does not dip below its rest height.
        c->Track("Body").position = Wave({}, {0, -0.015f, 0}, 2, 0, {0, 0.015f, 0});
        c->Track("Head").rotation = Wave({3, 0, 0}, {}, 2);
        c->Track("Tail").rotation = Wave({0, 15, 0}, {}, 1, 0, {10, 0, 0});
        Footsteps(*c);
        set.walk = c;
    }
    {
        auto c = Make(kind, "Run", 0.55f, true);
        // Here the legs pair front and back, not diagonally: the front pair reaches forwards as
        // the back pair pushes backwards. The right legs trail the left by 0.05 of a cycle, about
        // 0.03 s, so the pairs do not move as one block.
        c->Track("LegFL").rotation = Wave({-45, 0, 0});
        c->Track("LegFR").rotation = Wave({-45, 0, 0}, {}, 1, 0.05f);
        c->Track("LegBL").rotation = Wave({45, 0, 0});
        c->Track("LegBR").rotation = Wave({45, 0, 0}, {}, 1, 0.05f);
        c->Track("Body").rotation = Wave({-6, 0, 0});
        c->Track("Body").position = Wave({}, {0, -0.035f, 0}, 2, 0, {0, 0.035f, 0});
        // The head is a child of the body, so this wave, equal and opposite to the body's pitch,
        // cancels it: at t = 0.25 the body adds -6, the head +6, and the head stays level.
        c->Track("Head").rotation = Wave({6, 0, 0});
        c->Track("Tail").rotation = Wave({0, 8, 0}, {}, 2, 0, {25, 0, 0});
        Footsteps(*c);
        set.run = c;
    }
    {
        auto c = Make(kind, "Attack", 0.8f, false);
        // The body first draws back 0.12, then lunges to 0.35 forwards at the blow. The 0.5 key
        // holds most of the reach before the slower return, and ending at zero matches the rest
        // pose the clip started from.
        c->Track("Body").position = Keys({{0, {}},
                                          {0.12f, {0, -0.05f, -0.12f}},
                                          {kStrike, {0, 0.05f, 0.35f}},
                                          {0.5f, {0, 0, 0.25f}},
                                          {1, {}}});
        c->Track("Body").rotation =
            Keys({{0, {}}, {0.12f, {-8, 0, 0}}, {kStrike, {8, 0, 0}}, {0.5f, {4, 0, 0}}, {1, {}}});
        c->Track("Head").rotation =
            Keys({{0, {}}, {0.12f, {-20, 0, 0}}, {kStrike, {15, 0, 0}}, {0.6f, {5, 0, 0}}, {1, {}}});
        // The jaw is widest in the wind-up and fully shut exactly at kStrike, so the bite closes
        // on the "Strike" event. It then reopens slightly before coming to rest.
        c->Track("Jaw").rotation =
            Keys({{0, {}}, {0.12f, {38, 0, 0}}, {kStrike, {0, 0, 0}}, {0.35f, {10, 0, 0}}, {1, {}}});
        // The front legs pull back and then reach forwards, while the back legs below do the
        // reverse and push off behind the lunge.
        for (const char* leg : {"LegFL", "LegFR"})
            c->Track(leg).rotation =
                Keys({{0, {}}, {0.12f, {15, 0, 0}}, {kStrike, {-40, 0, 0}}, {0.6f, {-15, 0, 0}}, {1, {}}});
        for (const char* leg : {"LegBL", "LegBR"})
            c->Track(leg).rotation =
                Keys({{0, {}}, {0.12f, {-10, 0, 0}}, {kStrike, {30, 0, 0}}, {0.6f, {10, 0, 0}}, {1, {}}});
        c->Track("Tail").rotation = Keys({{0, {}}, {kStrike, {30, 0, 0}}, {1, {}}});
        c->AddEvent(kStrike, "Strike");
        set.attack = c;
    }
    {
        // Every track begins and ends at rest because the controller adds this clip over the base
        // layer: a nonzero end would show as a jump when the layer starts or stops. The peak at
        // 0.3 comes 0.12 s in.
        auto c = Make(kind, "Hit", 0.4f, false);
        c->Track("Body").position = Keys({{0, {}}, {0.3f, {0, 0, -0.12f}}, {1, {}}});
        c->Track("Body").rotation = Keys({{0, {}}, {0.3f, {-6, 0, 8}}, {1, {}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.3f, {-20, 0, 0}}, {1, {}}});
        c->Track("Tail").rotation = Keys({{0, {}}, {0.3f, {-25, 0, 0}}, {1, {}}});
        set.hit = c;
    }
    {
        // Rolls onto its side: the body's joint sinks to half its width above the ground.
        auto c = Make(kind, "Death", 1.2f, false);
        // A small tip the other way comes first, then the fall to 88 degrees, a rebound to 84 and
        // the settling at 90. No key leads back to rest, since the body stays down.
        c->Track("Body").rotation =
            Keys({{0, {}}, {0.15f, {-5, 0, -10}}, {0.5f, {0, 0, 88}}, {0.6f, {0, 0, 84}}, {0.7f, {0, 0, 90}}},
                 CurveInterpolation::Linear);
        // The numbers depend on the rig: the body's joint stands at 0.62 and the box is 0.42 wide,
        // so 0.62 - 0.41 = 0.21 is half the width. The shift to -X follows the direction of the
        // roll.
        c->Track("Body").position = Keys({{0, {}}, {0.15f, {0, 0.03f, 0}}, {0.5f, {-0.15f, -0.41f, 0}}});
        for (const char* leg : {"LegFL", "LegFR"})
            c->Track(leg).rotation = Keys({{0, {}}, {0.5f, {-15, 0, 0}}});
        for (const char* leg : {"LegBL", "LegBR"})
            c->Track(leg).rotation = Keys({{0, {}}, {0.5f, {15, 0, 0}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.5f, {10, 0, -10}}, {0.8f, {15, 0, -15}}});
        // The second zero key keeps the jaw shut until the body lands at 0.5; without it the jaw
        // would start to open during the fall.
        c->Track("Jaw").rotation = Keys({{0, {}}, {0.5f, {}}, {0.8f, {20, 0, 0}}});
        c->Track("Tail").rotation = Keys({{0, {}}, {0.5f, {-10, 0, 0}}});
        c->AddEvent(0.5f, "Land");
        set.death = c;
    }
    return set;
}

// ---- Floating: Body > Head, ArmL, ArmR, Tail ----

CreatureClipSet MakeFloating() {
    const std::string kind = "Floating";
    CreatureClipSet set;
    {
        auto c = Make(kind, "Idle", 2.4f, true);
        // The height goes from 0 to 0.08 above rest, starting at the lowest point.
        c->Track("Body").position = Wave({}, {0, -0.04f, 0}, 1, 0, {0, 0.04f, 0});
        c->Track("Body").rotation = Wave({0, 0, 3});
        c->Track("Head").rotation = Wave({3, 0, 0}, {}, 1, 0.25f);
        // The offset of -15 holds the left arm out to its own side and the sine moves it between
        // -9 and -21. The right arm uses the opposite Z signs, so the two spread and close
        // together.
        c->Track("ArmL").rotation = Wave({0, 0, -6}, {8, 0, 0}, 1, 0, {0, 0, -15});
        c->Track("ArmR").rotation = Wave({0, 0, 6}, {8, 0, 0}, 1, 0, {0, 0, 15});
        c->Track("Tail").rotation = Wave({0, 0, 8}, {5, 0, 0});
        set.idle = c;
    }
    {
        auto c = Make(kind, "Walk", 1.4f, true);
        c->Track("Body").rotation = Wave({0, 0, 4}, {}, 1, 0, {10, 0, 0});
        c->Track("Body").position = Wave({}, {0, -0.05f, 0}, 2, 0, {0, 0.05f, 0});
        // Two equal keys make a constant track. The head turns back 6 of the body's 10 degrees of
        // lean and so looks nearly ahead; in the run it is 14 of 20.
        c->Track("Head").rotation = Keys({{0, {-6, 0, 0}}, {1, {-6, 0, 0}}});
        // A positive X offset makes the hanging arms trail behind the drift, on top of the body's
        // own lean. The tail is treated the same way, and all of these angles grow in the run.
        c->Track("ArmL").rotation = Wave({8, 0, 0}, {}, 1, 0, {25, 0, -12});
        c->Track("ArmR").rotation = Wave({-8, 0, 0}, {}, 1, 0, {25, 0, 12});
        c->Track("Tail").rotation = Wave({0, 0, 10}, {6, 0, 0}, 1, 0, {25, 0, 0});
        set.walk = c;
    }
    {
        auto c = Make(kind, "Run", 0.8f, true);
        c->Track("Body").rotation = Wave({0, 0, 5}, {}, 1, 0, {20, 0, 0});
        c->Track("Body").position = Wave({}, {0, -0.06f, 0}, 2, 0, {0, 0.06f, 0});
        c->Track("Head").rotation = Keys({{0, {-14, 0, 0}}, {1, {-14, 0, 0}}});
        c->Track("ArmL").rotation = Wave({10, 0, 0}, {}, 1, 0, {50, 0, -15});
        c->Track("ArmR").rotation = Wave({-10, 0, 0}, {}, 1, 0, {50, 0, 15});
        c->Track("Tail").rotation = Wave({0, 0, 12}, {8, 0, 0}, 1, 0, {45, 0, 0});
        set.run = c;
    }
    {
        auto c = Make(kind, "Attack", 0.8f, false);
        // A negative X turn lifts a hanging arm forwards and up, so -150 is almost overhead and
        // -45 at the blow points forwards and down. Z is mirrored between the arms.
        c->Track("ArmL").rotation =
            Keys({{0, {}}, {0.12f, {-150, 0, 10}}, {kStrike, {-45, 0, 5}}, {0.5f, {-35, 0, 0}}, {1, {}}});
        c->Track("ArmR").rotation =
            Keys({{0, {}}, {0.12f, {-150, 0, -10}}, {kStrike, {-45, 0, -5}}, {0.5f, {-35, 0, 0}}, {1, {}}});
        c->Track("Body").rotation =
            Keys({{0, {}}, {0.12f, {-10, 0, 0}}, {kStrike, {22, 0, 0}}, {0.5f, {15, 0, 0}}, {1, {}}});
        c->Track("Body").position = Keys({{0, {}},
                                          {0.12f, {0, 0.12f, -0.1f}},
                                          {kStrike, {0, -0.05f, 0.35f}},
                                          {0.5f, {0, 0, 0.25f}},
                                          {1, {}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.12f, {-10, 0, 0}}, {kStrike, {10, 0, 0}}, {1, {}}});
        c->Track("Tail").rotation = Keys({{0, {}}, {kStrike, {40, 0, 0}}, {1, {}}});
        c->AddEvent(kStrike, "Strike");
        set.attack = c;
    }
    {
        auto c = Make(kind, "Hit", 0.4f, false);
        c->Track("Body").position = Keys({{0, {}}, {0.3f, {0, 0.05f, -0.18f}}, {1, {}}});
        c->Track("Body").rotation = Keys({{0, {}}, {0.3f, {-14, 0, 6}}, {1, {}}});
        // The body is squashed wide and flat at 0.15 and then stretched thin and tall at 0.35, so
        // the wobble runs on either side of the push's peak at 0.3.
        c->Track("Body").scale = Keys(
            {{0, {1, 1, 1}}, {0.15f, {1.12f, 0.88f, 1.12f}}, {0.35f, {0.94f, 1.08f, 0.94f}}, {1, {1, 1, 1}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.3f, {-10, 0, 10}}, {1, {}}});
        c->Track("ArmL").rotation = Keys({{0, {}}, {0.3f, {-30, 0, -30}}, {1, {}}});
        c->Track("ArmR").rotation = Keys({{0, {}}, {0.3f, {-30, 0, 30}}, {1, {}}});
        set.hit = c;
    }
    {
        // Spins, shrinks and sinks to the ground.
        auto c = Make(kind, "Death", 1.4f, false);
        const auto lin = CurveInterpolation::Linear;
        c->Track("Body").position =
            Keys({{0, {}}, {0.15f, {0, 0.15f, 0}}, {0.7f, {0, -0.6f, 0}}, {1, {0, -0.75f, 0}}});
        // The full turn works because the curve blends the angles as plain numbers: halfway, at
        // 0.35, Y is 180. Linear keeps the spin rate even, one turn in 0.7 * 1.4 = 0.98 s, where
        // easing would slow it at both ends.
        c->Track("Body").rotation = Keys({{0, {}}, {0.7f, {-20, 360, 0}}}, lin);
        c->Track("Body").scale = Keys({{0, {1, 1, 1}},
                                       {0.15f, {1.1f, 1.1f, 1.1f}},
                                       {0.7f, {0.35f, 0.25f, 0.35f}},
                                       {1, {0.25f, 0.15f, 0.25f}}});
        c->Track("ArmL").rotation = Keys({{0, {}}, {0.3f, {-120, 0, -20}}, {0.7f, {-60, 0, -10}}});
        c->Track("ArmR").rotation = Keys({{0, {}}, {0.3f, {-120, 0, 20}}, {0.7f, {-60, 0, 10}}});
        c->Track("Tail").rotation = Keys({{0, {}}, {0.7f, {-30, 0, 0}}});
        c->AddEvent(0.7f, "Land");
        set.death = c;
    }
    return set;
}

// ---- Segmented: Base > Seg1 > Seg2 > Seg3 > Seg4 > Seg5 > Tip ----

constexpr const char* kSegments[] = {"Seg1", "Seg2", "Seg3", "Seg4", "Seg5"};

// The segments are nested, so each one's turn adds to those below it, and small angles give large
// bends at the top. Tip has no track and just follows Seg5, and Base is only ever scaled, so the
// ring stays put while the column moves.
CreatureClipSet MakeSegmented() {
    const std::string kind = "Segmented";
    CreatureClipSet set;
    // A wave climbing the column: each segment lags the one below it by `lag` of a cycle.
    auto sway = [](AnimationClip& c, float lean, float side, float fore, float lag) {
        // The factor k + 1 delays Seg1 by one lag and Seg5 by five: with 0.1 they run 0.1 to 0.5
        // of a cycle late. The lean also adds up, so the walk's 6 degrees per segment tilts Seg5
        // by 30 and the run's 10 by 50.
        for (int k = 0; k < 5; ++k)
            c.Track(kSegments[k]).rotation =
                Wave({0, 0, side}, {fore, 0, 0}, 1, lag * static_cast<float>(k + 1), {lean, 0, 0});
    };
    {
        auto c = Make(kind, "Idle", 2.4f, true);
        sway(*c, 0, 6, 4, 0.08f);
        // The offset of 1 is the rest scale; the wave alone would shrink the ring to nothing. In
        // the walk and run Y has the opposite sign to X and Z, so the ring flattens as it spreads.
        c->Track("Base").scale = Wave({0.03f, 0, 0.03f}, {}, 2, 0, {1, 1, 1});
        set.idle = c;
    }
    {
        auto c = Make(kind, "Walk", 1.2f, true);
        sway(*c, 6, 10, 5, 0.1f);
        c->Track("Base").scale = Wave({0.08f, -0.06f, 0.08f}, {}, 2, 0, {1, 1, 1});
        set.walk = c;
    }
    {
        auto c = Make(kind, "Run", 0.7f, true);
        sway(*c, 10, 14, 6, 0.1f);
        c->Track("Base").scale = Wave({0.12f, -0.08f, 0.12f}, {}, 2, 0, {1, 1, 1});
        set.run = c;
    }
    {
        // Rears back, then curls forwards so the upper segments come down in front of the base.
        auto c = Make(kind, "Attack", 0.9f, false);
        // Summed up the column the blow gives 20 + 25 + 30 + 30 + 25 = 130 degrees, so the top
        // points below the horizontal. The wind-up sums to -60, and the key at 0.45 relaxes the
        // curl to 104.
        const float slap[] = {20, 25, 30, 30, 25};
        for (int k = 0; k < 5; ++k)
            c->Track(kSegments[k]).rotation = Keys({{0, {}},
                                                    {0.12f, {-12, 0, 0}},
                                                    {kStrike, {slap[k], 0, 0}},
                                                    {0.45f, {slap[k] * 0.8f, 0, 0}},
                                                    {1, {}}});
        c->Track("Base").scale = Keys({{0, {1, 1, 1}}, {kStrike, {1.15f, 0.8f, 1.15f}}, {1, {1, 1, 1}}});
        c->AddEvent(kStrike, "Strike");
        set.attack = c;
    }
    {
        auto c = Make(kind, "Hit", 0.4f, false);
        for (int k = 0; k < 5; ++k) {
            // Alternating signs bend the column in a zigzag; with one sign the sideways turns
            // would add up to a 30 degree lean instead of 6.
            const float side = k % 2 == 0 ? 6.0f : -6.0f;
            c->Track(kSegments[k]).rotation = Keys({{0, {}}, {0.3f, {-8, 0, side}}, {1, {}}});
        }
        set.hit = c;
    }
    {
        // Topples forwards and comes to lie along the ground, sinking a little into its ring.
        auto c = Make(kind, "Death", 1.4f, false);
        c->Track("Seg1").rotation = Keys({{0, {}}, {0.15f, {-10, 0, 0}}, {0.6f, {78, 0, 0}}});
        c->Track("Seg1").position = Keys({{0, {}}, {0.6f, {0, -0.15f, 0}}});
        // Starts at Seg2 because Seg1 has its own topple above, which this loop would otherwise
        // replace. The angles sum to 78 + 4 * 4 = 94 degrees on landing and 78 + 4 * 6 = 102 once
        // settled, just past lying flat.
        for (int k = 1; k < 5; ++k)
            c->Track(kSegments[k]).rotation = Keys({{0, {}}, {0.6f, {4, 0, 0}}, {0.8f, {6, 0, 0}}});
        c->Track("Base").scale = Keys({{0, {1, 1, 1}}, {0.6f, {1.1f, 0.7f, 1.1f}}});
        c->AddEvent(0.6f, "Land");
        set.death = c;
    }
    return set;
}

// ---- Stalk: Stem > Neck > Head > JawUpper, JawLower; Stem > LeafL, LeafR ----

CreatureClipSet MakeStalk() {
    const std::string kind = "Stalk";
    CreatureClipSet set;
    // Hops twice a cycle: in the air at 0 and 0.5, squashed on landing at 0.25 and 0.75.
    auto hop = [](AnimationClip& c, float height, float squash) {
        c.Track("Stem").position = Keys(
            {{0, {0, height, 0}}, {0.25f, {}}, {0.5f, {0, height, 0}}, {0.75f, {}}, {1, {0, height, 0}}});
        const Vector3 air{1, 1.04f, 1};
        // The stem widens by 0.6 of the height it loses, which roughly keeps its volume: squash
        // 0.88 gives a width of 1.072, and 1.072 * 1.072 * 0.88 is about 1.01.
        const Vector3 land{1 + (1 - squash) * 0.6f, squash, 1 + (1 - squash) * 0.6f};
        c.Track("Stem").scale = Keys({{0, air}, {0.25f, land}, {0.5f, air}, {0.75f, land}, {1, air}});
        Footsteps(c);
    };
    {
        auto c = Make(kind, "Idle", 2.2f, true);
        c->Track("Stem").rotation = Wave({0, 0, 3});
        c->Track("Neck").rotation = Wave({0, 0, -5}, {3, 0, 0}, 1, 0.1f);
        c->Track("Head").rotation = Wave({4, 0, 0}, {}, 1, 0.25f);
        // The jaws turn in opposite directions, each with an offset equal to its amplitude. They
        // open together from 0 to 12 + 10 = 22 degrees and do not cross.
        c->Track("JawUpper").rotation = Wave({-6, 0, 0}, {}, 2, 0, {-6, 0, 0});
        c->Track("JawLower").rotation = Wave({5, 0, 0}, {}, 2, 0, {5, 0, 0});
        c->Track("LeafL").rotation = Wave({0, 0, -8});
        c->Track("LeafR").rotation = Wave({0, 0, 8});
        set.idle = c;
    }
    {
        auto c = Make(kind, "Walk", 0.9f, true);
        hop(*c, 0.08f, 0.88f);
        // The stem rocks once per cycle, so it leans to one side on the first landing and to the
        // other on the second. The neck's opposite wave cancels the roll and keeps the head
        // upright.
        c->Track("Stem").rotation = Wave({0, 0, 6});
        c->Track("Neck").rotation = Wave({0, 0, -6});
        c->Track("Head").rotation = Wave({5, 0, 0}, {}, 2);
        // Two beats per cycle give the leaves one flap per hop. The signs are mirrored because the
        // leaves point to opposite sides, so both tips rise together.
        c->Track("LeafL").rotation = Wave({0, 0, -15}, {}, 2);
        c->Track("LeafR").rotation = Wave({0, 0, 15}, {}, 2);
        set.walk = c;
    }
    {
        auto c = Make(kind, "Run", 0.5f, true);
        hop(*c, 0.12f, 0.84f);
        c->Track("Stem").rotation = Wave({0, 0, 6}, {}, 1, 0, {10, 0, 0});
        c->Track("Neck").rotation = Wave({0, 0, -6}, {}, 1, 0, {8, 0, 0});
        c->Track("Head").rotation = Wave({6, 0, 0}, {}, 2);
        c->Track("LeafL").rotation = Wave({0, 0, -20}, {}, 2);
        c->Track("LeafR").rotation = Wave({0, 0, 20}, {}, 2);
        set.run = c;
    }
    {
        auto c = Make(kind, "Attack", 0.8f, false);
        // Stem, neck and head turns add up: -8 - 30 - 10 = -48 degrees in the wind-up and 15 + 50
        // + 10 = 75 at the blow. Most of it is in the neck, so the foot of the stalk moves little.
        c->Track("Neck").rotation =
            Keys({{0, {}}, {0.12f, {-30, 0, 0}}, {kStrike, {50, 0, 0}}, {0.5f, {35, 0, 0}}, {1, {}}});
        c->Track("Stem").rotation =
            Keys({{0, {}}, {0.12f, {-8, 0, 0}}, {kStrike, {15, 0, 0}}, {0.5f, {10, 0, 0}}, {1, {}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.12f, {-10, 0, 0}}, {kStrike, {10, 0, 0}}, {1, {}}});
        // The jaws gape 45 + 35 = 80 degrees in the wind-up and are shut at kStrike, so the snap
        // falls on the event.
        c->Track("JawUpper").rotation =
            Keys({{0, {}}, {0.12f, {-45, 0, 0}}, {kStrike, {}}, {0.35f, {-8, 0, 0}}, {1, {}}});
        c->Track("JawLower").rotation =
            Keys({{0, {}}, {0.12f, {35, 0, 0}}, {kStrike, {}}, {0.35f, {6, 0, 0}}, {1, {}}});
        c->Track("LeafL").rotation = Keys({{0, {}}, {0.12f, {0, 0, -25}}, {kStrike, {}}, {1, {}}});
        c->Track("LeafR").rotation = Keys({{0, {}}, {0.12f, {0, 0, 25}}, {kStrike, {}}, {1, {}}});
        c->AddEvent(kStrike, "Strike");
        set.attack = c;
    }
    {
        auto c = Make(kind, "Hit", 0.4f, false);
        c->Track("Neck").rotation = Keys({{0, {}}, {0.3f, {-20, 0, 0}}, {1, {}}});
        c->Track("Stem").rotation = Keys({{0, {}}, {0.3f, {-6, 0, 6}}, {1, {}}});
        c->Track("JawUpper").rotation = Keys({{0, {}}, {0.3f, {-20, 0, 0}}, {1, {}}});
        c->Track("JawLower").rotation = Keys({{0, {}}, {0.3f, {15, 0, 0}}, {1, {}}});
        c->Track("LeafL").rotation = Keys({{0, {}}, {0.3f, {0, 0, -20}}, {1, {}}});
        c->Track("LeafR").rotation = Keys({{0, {}}, {0.3f, {0, 0, 20}}, {1, {}}});
        set.hit = c;
    }
    {
        // Wilts forwards until the head lies near the ground, jaws slack and leaves hanging.
        auto c = Make(kind, "Death", 1.2f, false);
        // The stem falls to 62, rebounds to 56 and settles at 60. With the neck's 45 added, the
        // neck ends at 105 degrees from upright, so it slopes downwards and carries the head
        // towards the ground.
        c->Track("Stem").rotation =
            Keys({{0, {}}, {0.15f, {-8, 0, 0}}, {0.6f, {62, 0, 0}}, {0.7f, {56, 0, 0}}, {0.8f, {60, 0, 0}}});
        c->Track("Stem").scale = Keys({{0, {1, 1, 1}}, {0.6f, {1, 0.92f, 1}}});
        c->Track("Neck").rotation = Keys({{0, {}}, {0.6f, {45, 0, 0}}});
        c->Track("Head").rotation = Keys({{0, {}}, {0.6f, {20, 0, 0}}});
        c->Track("JawUpper").rotation = Keys({{0, {}}, {0.6f, {-25, 0, 0}}});
        c->Track("JawLower").rotation = Keys({{0, {}}, {0.6f, {25, 0, 0}}});
        c->Track("LeafL").rotation = Keys({{0, {}}, {0.6f, {0, 0, 40}}});
        c->Track("LeafR").rotation = Keys({{0, {}}, {0.6f, {0, 0, -40}}});
        c->AddEvent(0.6f, "Land");
        set.death = c;
    }
    return set;
}

}  // namespace

// The set is built on the first call and lives until the program ends, so the reference stays
// valid and every caller shares the same six clips. C++ makes the initialisation of such a local
// static run once even with several threads. The other three getters work the same way.
const CreatureClipSet& QuadrupedClips() {
    static const CreatureClipSet set = MakeQuadruped();
    return set;
}

const CreatureClipSet& FloatingClips() {
    static const CreatureClipSet set = MakeFloating();
    return set;
}

const CreatureClipSet& SegmentedClips() {
    static const CreatureClipSet set = MakeSegmented();
    return set;
}

const CreatureClipSet& StalkClips() {
    static const CreatureClipSet set = MakeStalk();
    return set;
}

// Makes a new controller on each call, which shares the clips of the given set. The per-kind
// getters below keep one each, so call this directly only for a separate controller or another
// clip set.
ControllerPtr CreatureController(const CreatureClipSet& clips) {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("Speed", AnimatorParameterType::Float)
        .AddParameter("Dead", AnimatorParameterType::Bool)
        .AddParameter("Attack", AnimatorParameterType::Trigger)
        .AddParameter("Hit", AnimatorParameterType::Trigger);

    // All use of this reference ends before the second AddLayer call; keep it so, rather than
    // relying on the reference surviving a new layer.
    AnimatorLayerDef& base = c->AddLayer("Base");
    BlendTree1D locomotion;
    locomotion.parameter = "Speed";
    // The middle number is the Speed at which a clip plays unmixed, so 0.25 lies halfway between
    // idle and walk and 0.75 halfway between walk and run.
    locomotion.children = {{clips.idle, 0.0f, 1.0f}, {clips.walk, 0.5f, 1.0f}, {clips.run, 1.0f, 1.0f}};
    base.states.push_back(AnimatorStateDef::Mixer("Locomotion", std::move(locomotion)));
    base.states.push_back(AnimatorStateDef::Clip("Attack", clips.attack));
    base.states.push_back(AnimatorStateDef::Clip("Death", clips.death));
    base.defaultState = "Locomotion";
    // An empty source name means any state, Death included, so the Dead condition is what keeps a
    // late attack trigger from raising a dead creature.
    base.transitions.push_back(AnimatorTransition{
        "", "Attack", {{"Attack", ConditionMode::If, 0}, {"Dead", ConditionMode::IfNot, 0}}, false, 1, 0.1f});
    // With no conditions, the exit time of 1 alone ends the attack: it leaves once the clip has
    // played through.
    base.transitions.push_back(AnimatorTransition{"Attack", "Locomotion", {}, true, 1, 0.1f});
    // Death has no transition of its own back to Locomotion, so clearing Dead does not by itself
    // bring the creature up again.
    base.transitions.push_back(
        AnimatorTransition{"", "Death", {{"Dead", ConditionMode::If, 0}}, false, 1, 0.1f});

    AnimatorLayerDef& action = c->AddLayer("Action");
    // Additive blending lets the flinch show over walking, attacking or dying without interrupting
    // them, which is why the hit clips hold only departures from rest.
    action.blending = LayerBlending::Additive;
    action.states.push_back(AnimatorStateDef::Clip("Hit", clips.hit));
    // The fade is half as long as the others because the flinch peaks after only 0.12 s; a 0.1 s
    // fade would swallow most of it.
    action.transitions.push_back(
        AnimatorTransition{"", "Hit", {{"Hit", ConditionMode::If, 0}}, false, 1, 0.05f});
    // An empty target name stops the layer, which then adds nothing until the next Hit trigger.
    action.transitions.push_back(AnimatorTransition{"Hit", "", {}, true, 1, 0.1f});
    return c;
}

// Every caller gets the same controller, so a change made through one pointer reaches all
// creatures of this kind. The first call also builds the clip set if nothing has asked for it yet.
ControllerPtr QuadrupedController() {
    static const ControllerPtr controller = CreatureController(QuadrupedClips());
    return controller;
}

ControllerPtr FloatingController() {
    static const ControllerPtr controller = CreatureController(FloatingClips());
    return controller;
}

ControllerPtr SegmentedController() {
    static const ControllerPtr controller = CreatureController(SegmentedClips());
    return controller;
}

ControllerPtr StalkController() {
    static const ControllerPtr controller = CreatureController(StalkClips());
    return controller;
}

void AddCreatureAnimations(AnimationLibrary& library) {
    // Pointers to the sets are fine here because the getters return references to statics, not
    // temporaries.
    const CreatureClipSet* sets[] = {&QuadrupedClips(), &FloatingClips(), &SegmentedClips(), &StalkClips()};
    for (const auto* set : sets)
        for (const auto& clip : set->All()) library.AddClip(clip);
    // The indices must follow the order of kCreatureControllerNames; reordering that array without
    // these lines would register controllers under the wrong names.
    library.AddController(kCreatureControllerNames[0], QuadrupedController());
    library.AddController(kCreatureControllerNames[1], FloatingController());
    library.AddController(kCreatureControllerNames[2], SegmentedController());
    library.AddController(kCreatureControllerNames[3], StalkController());
}

}  // namespace engine::clips
