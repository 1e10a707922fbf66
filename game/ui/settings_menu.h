// The settings panel: a small modal with the music, sound-effect and vibration switches. Each switch
// stores its setting in the profile at once and applies it (music player, sound-effect group, haptics);
// the panel pauses the world while open and gives back the pause that was in force when it opened.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class CanvasGroup;
class Text;
class Toggle;
}  // namespace engine::ui

namespace tavrin {

enum class MenuSetting : int32_t {
    Music = 0,
    SFX = 1,
    Vibration = 2,
};

std::string_view MenuSettingName(MenuSetting ms);

// Vibration. This build drives no vibration device: the switch is kept and every request is only
// logged, so the setting has a single place to live until a device backend exists.
namespace haptics {
inline constexpr std::string_view kOnLog = "Haptics on (no vibration device: requests are logged only)";
inline constexpr std::string_view kOffLog = "Haptics off";
void SetHapticOn(bool on);
bool IsHapticOn();
// The vibrations the game asks for (a pickup, a sword swing, a tap in a shop): nothing happens besides
// a debug log line while haptics are on.
void LightVibrate();
void RigidVibrate();
void SelectionVibrate();
// Plugs the three into the pickups', weapons' and upgrade shop's haptics slots.
void PlugIntoGame();
}  // namespace haptics

class SettingsMenuToggle : public engine::Component {
    ENGINE_COMPONENT(SettingsMenuToggle)

  public:
    static constexpr std::string_view kSetTrueLog = "Set to true <color=green>{}</color>";
    static constexpr std::string_view kSetFalseLog = "Set to false <color=green>{}</color>";

    // ---- Fields, in declaration order ----
    MenuSetting menuSetting = MenuSetting::Music;
    engine::Ref<engine::ui::Toggle> toggle;
    // Optional caption on the switch: "ON" or "OFF".
    engine::Ref<engine::ui::Text> stateText;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the switch's listeners are replaced by OnValueChanged, then the stored value is shown and
    // applied (nothing is saved: the profile already holds it).
    void Start() override;

    // A tap on the switch: logs and applies.
    void OnValueChanged(bool value);
    // Stores the setting in the profile's game settings, applies it, shows it on the switch (without
    // notifying again) and saves the profile.
    void ChangeSettings(bool value, MenuSetting ms);

    // The profile's stored value of the setting (true without a profile).
    static bool StoredValue(MenuSetting ms);

  private:
    void Apply(bool value, MenuSetting ms, bool save);
};

class SettingsMenu : public engine::Component, public engine::SceneSingleton<SettingsMenu> {
    ENGINE_COMPONENT(SettingsMenu)

  public:
    static constexpr float kFadeDuration = 0.5f;  // real time
    static constexpr float kPausedTimescale = 1e-7f;

    // ---- Fields, in declaration order ----
    std::vector<engine::Ref<SettingsMenuToggle>> settingsMenuToggles;
    engine::Ref<engine::ui::CanvasGroup> cg;
    engine::Ref<engine::ui::Button> button;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: transparent, not interactable, not blocking touches; the close button closes the panel.
    void Start() override;
    void OnDestroy() override;

    // Fades in over 0.5 s (real time), takes touches and pauses the world (time scale 1e-7).
    void OpenSettingsMenu();
    // Fades out, lets touches through and gives back the time scale in force when the panel opened: the
    // unified menu's pause when opened from it, the game's time scale otherwise.
    void CloseSettingsMenu();
    void CloseDownView() { CloseSettingsMenu(); }

    bool isOpen() const { return pauseToken_ != 0; }

  private:
    int pauseToken_ = 0;
};

}  // namespace tavrin
