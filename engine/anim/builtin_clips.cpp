// Keyframes of the procedural clips. Rotation offsets are Euler degrees about each part's pivot:
// a negative X turn swings a hanging limb forwards (+Z), a positive one backwards.
#include "engine/anim/builtin_clips.h"

#include <memory>
#include <string>

namespace engine::clips {

namespace {

// Builds a small set of humanoid clips in code and wires most of them into one ready controller.
// Each public clip function fills a mutable clip once, in a function-local static, and then hands
// out the same shared pointer on every call. Key and event times are fractions of the clip's
// length, so changing a length rescales the motion and its events together. The controller fetches
// its clips through these functions, which builds them on demand.
std::shared_ptr<AnimationClip> Make(const char* name, float length, bool loop) {
    return std::make_shared<AnimationClip>(name, length, loop);
}

// A limb swinging about X between +amplitude and -amplitude, starting at `start`.
Vector3Curve Swing(float start, float amplitude) {
    Vector3Curve c;
    // The first and last keys are equal so that a loop closes without a jump; Swing(-1, 25) runs
    // -25, 25, -25.
    c.Key(0.0f, {start * amplitude, 0, 0})
        .Key(0.5f, {-start * amplitude, 0, 0})
        .Key(1.0f, {start * amplitude, 0, 0});
    return c;
}

// Each arm swings against the leg of its own side, so LegL and ArmR start forwards together. The
// hips rise twice per cycle, once per step, peaking at the times of the two events; at Run's 0.6 s
// these fall at 0.15 s and 0.45 s.
void Locomotion(AnimationClip& clip, float legSwing, float armSwing, float bob, float lean) {
    clip.Track("LegL").rotation = Swing(-1, legSwing);
    clip.Track("LegR").rotation = Swing(1, legSwing);
    clip.Track("ArmL").rotation = Swing(1, armSwing);
    clip.Track("ArmR").rotation = Swing(-1, armSwing);
    clip.Track("Hips")
        .position.Key(0.0f, {})
        .Key(0.25f, {0, bob, 0})
        .Key(0.5f, {})
        .Key(0.75f, {0, bob, 0})
        .Key(1.0f, {});
    // With no lean the clip gets no Body track at all, so Walk leaves that part to whatever else
    // moves it.
    if (lean != 0) clip.Track("Body").rotation.Key(0.0f, {lean, 0, 0}).Key(1.0f, {lean, 0, 0});
    clip.AddEvent(0.25f, "Footstep");
    clip.AddEvent(0.75f, "Footstep");
}

}  // namespace

ClipPtr Idle() {
    static const ClipPtr clip = [] {
        auto c = Make("Idle", 2.0f, true);
        // Scale is a factor on the bind scale, so its rest value is 1, while offsets rest at 0.
        c->Track("Body").scale.Key(0.0f, {1, 1, 1}).Key(0.5f, {1.02f, 1.03f, 1.02f}).Key(1.0f, {1, 1, 1});
        c->Track("Head").position.Key(0.0f, {}).Key(0.5f, {0, 0.015f, 0}).Key(1.0f, {});
        c->Track("ArmL").rotation.Key(0.0f, {0, 0, -3}).Key(0.5f, {0, 0, -5}).Key(1.0f, {0, 0, -3});
        c->Track("ArmR").rotation.Key(0.0f, {0, 0, 3}).Key(0.5f, {0, 0, 5}).Key(1.0f, {0, 0, 3});
        return ClipPtr(c);
    }();
    return clip;
}

ClipPtr Walk() {
    static const ClipPtr clip = [] {
        auto c = Make("Walk", 1.0f, true);
        Locomotion(*c, 25, 20, 0.03f, 0);
        return ClipPtr(c);
    }();
    return clip;
}

ClipPtr Run() {
    static const ClipPtr clip = [] {
        auto c = Make("Run", 0.6f, true);
        Locomotion(*c, 40, 35, 0.06f, 10);
        return ClipPtr(c);
    }();
    return clip;
}

ClipPtr SwordSwing() {
    static const ClipPtr clip = [] {
        auto c = Make("SwordSwing", 0.8f, false);
        // The arm is fully raised at 0.25 (0.2 s) and comes down by 0.4 (0.32 s), while the body
        // twists one way and then the other. The event sits on that second key, so move both
        // together.
        c->Track("ArmR")
            .rotation.Key(0.0f, {0, 0, 0})
            .Key(0.25f, {-160, 0, 10})
            .Key(0.4f, {-40, 0, -10})
            .Key(0.7f, {-30, 0, -5})
            .Key(1.0f, {0, 0, 0});
        c->Track("Body").rotation.Key(0.0f, {}).Key(0.25f, {-5, -20, 0}).Key(0.4f, {10, 25, 0}).Key(1.0f, {});
        // The leg tracks show only where no mask drops them; the controller below plays this clip
        // under the upper-body mask.
        c->Track("LegL").rotation.Key(0.0f, {}).Key(0.4f, {-20, 0, 0}).Key(1.0f, {});
        c->Track("LegR").rotation.Key(0.0f, {}).Key(0.4f, {10, 0, 0}).Key(1.0f, {});
        c->AddEvent(0.4f, "Hit");
        return ClipPtr(c);
    }();
    return clip;
}

ClipPtr Shoot() {
    static const ClipPtr clip = [] {
        auto c = Make("Shoot", 0.6f, false);
        c->Track("ArmR")
            .rotation.Key(0.0f, {0, 0, 0})
            .Key(0.15f, {-90, 0, 0})
            .Key(0.25f, {-105, 0, 0})
            .Key(0.7f, {-90, 0, 0})
            .Key(1.0f, {0, 0, 0});
        // The push back peaks with the arm's kick at 0.25 (0.15 s), which is also when the event
        // fires.
        c->Track("Body").position.Key(0.0f, {}).Key(0.25f, {0, 0, -0.04f}).Key(0.5f, {});
        c->AddEvent(0.25f, "Shoot");
        return ClipPtr(c);
    }();
    return clip;
}

ClipPtr Hit() {
    static const ClipPtr clip = [] {
        auto c = Make("Hit", 0.4f, false);
        c->Track("Body").rotation.Key(0.0f, {}).Key(0.3f, {-15, 0, 0}).Key(1.0f, {});
        c->Track("Head").rotation.Key(0.0f, {}).Key(0.3f, {-12, 0, 0}).Key(1.0f, {});
        c->Track("ArmL").rotation.Key(0.0f, {}).Key(0.3f, {-20, 0, -15}).Key(1.0f, {});
        c->Track("ArmR").rotation.Key(0.0f, {}).Key(0.3f, {-20, 0, 15}).Key(1.0f, {});
        return ClipPtr(c);
    }();
    return clip;
}

// Unlike the other one-shot clips, this one has no keys returning to the bind pose, so the
// character stays down once it ends.
ClipPtr Death() {
    static const ClipPtr clip = [] {
        auto c = Make("Death", 1.2f, false);
        auto& hips = c->Track("Hips");
        // Straight segments cannot overshoot their keys, so the small bounce from -90 to -84 and
        // back never tips the body beyond -90.
        hips.rotation.interpolation = CurveInterpolation::Linear;
        hips.rotation.Key(0.0f, {})
            .Key(0.15f, {8, 0, 0})
            .Key(0.6f, {-90, 0, 0})
            .Key(0.7f, {-84, 0, 0})
            .Key(0.8f, {-90, 0, 0});
        hips.position.Key(0.0f, {}).Key(0.15f, {0, -0.1f, 0}).Key(0.6f, {0, -0.78f, -0.3f});
        c->Track("ArmL").rotation.Key(0.0f, {}).Key(0.6f, {-60, 0, -40});
        c->Track("ArmR").rotation.Key(0.0f, {}).Key(0.6f, {-60, 0, 40});
        c->Track("Head").rotation.Key(0.0f, {}).Key(0.6f, {-15, 0, 0}).Key(0.8f, {0, 20, 0});
        c->AddEvent(0.6f, "Land");
        return ClipPtr(c);
    }();
    return clip;
}

std::vector<ClipPtr> All() {
    return {Idle(), Walk(), Run(), SwordSwing(), Shoot(), Hit(), Death()};
}

// Hips and legs are left out so that a masked action leaves the locomotion's stride and bob
// running underneath.
AnimationMask UpperBody() {
    return AnimationMask{{"Body", "Head", "ArmL", "ArmR", "Weapon"}};
}

// One immutable controller is shared by all callers; parameter values and playheads live in each
// animator.
ControllerPtr HumanoidController() {
    static const ControllerPtr controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->AddParameter("Speed", AnimatorParameterType::Float)
            .AddParameter("Dead", AnimatorParameterType::Bool)
            .AddParameter("Attack", AnimatorParameterType::Trigger)
            .AddParameter("Shoot", AnimatorParameterType::Trigger)
            .AddParameter("Hit", AnimatorParameterType::Trigger);

        AnimatorLayerDef& base = c->AddLayer("Base");
        BlendTree1D locomotion;
        locomotion.parameter = "Speed";
        // Speed is expected in 0 to 1, and anything above 1 is plain Run. At 0.5 both clips weigh
        // half and a cycle lasts 0.5 * 2.0 + 0.5 * 0.6 = 1.3 s.
        locomotion.children = {{Idle(), 0.0f, 1.0f}, {Run(), 1.0f, 1.0f}};
        base.states.push_back(AnimatorStateDef::Mixer("Locomotion", std::move(locomotion)));
        base.states.push_back(AnimatorStateDef::Clip("Death", Death()));
        base.defaultState = "Locomotion";
        // The empty source means any state. Since such a transition does not re-enter its target,
        // Dead may stay true without restarting the fall. No transition leads out of Death, so
        // clearing Dead alone does not revive the character.
        base.transitions.push_back(
            AnimatorTransition{"", "Death", {{"Dead", ConditionMode::If, 0}}, false, 1, 0.1f});

        // The base layer must be complete by now, because this call may move the layers and leave
        // `base` dangling. With no default state, this layer starts idle.
        AnimatorLayerDef& action = c->AddLayer("Action");
        action.mask = UpperBody();
        action.states.push_back(AnimatorStateDef::Clip("SwordSwing", SwordSwing()));
        action.states.push_back(AnimatorStateDef::Clip("Shoot", Shoot()));
        action.states.push_back(AnimatorStateDef::Clip("Hit", Hit()));
        for (const char* trigger : {"Attack", "Shoot", "Hit"}) {
            // Only Attack differs from its state's name; the other triggers double as state names.
            const std::string to = std::string(trigger) == "Attack" ? "SwordSwing" : trigger;
            action.transitions.push_back(
                AnimatorTransition{"", to, {{trigger, ConditionMode::If, 0}}, false, 1, 0.1f});
            // With no conditions, the exit time alone ends the action: at normalised time 1 the
            // empty target stops the layer, and the state fades out over 0.1 s to show the base
            // layer again.
            action.transitions.push_back(AnimatorTransition{to, "", {}, true, 1, 0.1f});
        }
        return ControllerPtr(c);
    }();
    return controller;
}

}  // namespace engine::clips
