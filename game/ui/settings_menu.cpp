// The settings panel and its switches.
#include "game/ui/settings_menu.h"

#include <spdlog/spdlog.h>

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/carry/pickup_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/music_player.h"
#include "game/player/player_weapon.h"
#include "game/progression/player_profile.h"
#include "game/progression/upgrade_database.h"
#include "game/ui/canvas_group_fade.h"

namespace tavrin {

namespace {

// One flag for the whole process, not one per scene. It reads on until SettingsMenuToggle::Apply
// first hands it the stored setting.
bool hapticOn = true;


}  // namespace

std::string_view MenuSettingName(MenuSetting ms) {
    switch (ms) {
        case MenuSetting::Music:
            return "Music";
        case MenuSetting::SFX:
            return "SFX";
        case MenuSetting::Vibration:
            return "Vibration";
    }
    // Reached only by a number cast to MenuSetting outside 0 to 2, since the switch answers the
    // three named values itself.
    return "Unknown";
}

namespace haptics {

void SetHapticOn(bool on) {
    hapticOn = on;
    spdlog::info("{}", on ? kOnLog : kOffLog);
}

bool IsHapticOn() {
    return hapticOn;
}

void LightVibrate() {
    if (hapticOn) spdlog::debug("Haptics: light vibration (no device)");
}

void RigidVibrate() {
    if (hapticOn) spdlog::debug("Haptics: rigid vibration (no device)");
}

void SelectionVibrate() {
    if (hapticOn) spdlog::debug("Haptics: selection vibration (no device)");
}

// The hooks receive the functions themselves, and each function reads hapticOn when it is called.
// Switching haptics on or off therefore needs no second plugging.
void PlugIntoGame() {
    PickupBase::Hooks().lightVibrate = LightVibrate;
    PlayerWeapon::Hooks().rigidVibrate = RigidVibrate;
    UpgradeShopHooks().selectionHaptic = SelectionVibrate;
}

}  // namespace haptics

// ---- SettingsMenuToggle ----

void SettingsMenuToggle::VisitFields(engine::FieldVisitor& v) {
    v("menuSetting", menuSetting);
    v("toggle", toggle);
    v("stateText", stateText);
}

// Clearing the listeners first keeps a tap from being handled twice. The listener holds a Ref
// rather than a bare this, so a tap that arrives after this component is gone does nothing.
void SettingsMenuToggle::Start() {
    if (engine::ui::Toggle* t = toggle.Get()) {
        t->onValueChanged.RemoveAllListeners();
        const engine::Ref<SettingsMenuToggle> self(this);
        t->onValueChanged.AddListener([self](bool value) {
            if (SettingsMenuToggle* s = self.Get()) s->OnValueChanged(value);
        });
    }
    // Runs even when no toggle is assigned, so the music, effects or haptics still take on the
    // profile's value when the scene starts.
    Apply(StoredValue(menuSetting), menuSetting, /*save=*/false);
}

bool SettingsMenuToggle::StoredValue(MenuSetting ms) {
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return true;
    const GameSettings& s = profile->player.gameSettings;
    switch (ms) {
        case MenuSetting::Music:
            return s.isMusicOn;
        case MenuSetting::SFX:
            return s.isSFX;
        case MenuSetting::Vibration:
            return s.isHapticOn;
    }
    // A value outside the enum counts as on, the same answer as without a profile.
    return true;
}

void SettingsMenuToggle::OnValueChanged(bool value) {
    if (value)
        spdlog::info(kSetTrueLog, MenuSettingName(menuSetting));
    else
        spdlog::info(kSetFalseLog, MenuSettingName(menuSetting));
    ChangeSettings(value, menuSetting);
}

void SettingsMenuToggle::ChangeSettings(bool value, MenuSetting ms) {
    Apply(value, ms, /*save=*/true);
}

// Shared by the start-up path (save false) and the tap path (save true). Without a profile the
// setting still takes effect and shows on the switch, but nothing is stored or saved.
void SettingsMenuToggle::Apply(bool value, MenuSetting ms, bool save) {
    PlayerProfile* profile = PlayerProfile::Instance();
    GameSettings* stored = profile ? &profile->player.gameSettings : nullptr;
    switch (ms) {
        case MenuSetting::Music:
            if (stored) stored->isMusicOn = value;
            if (MusicPlayer* music = MusicPlayer::Instance()) {
                if (value)
                    music->MusicOn();
                else
                    music->MusicOff();
            }
            break;
        case MenuSetting::SFX:
            // Effects check the stored flag before they start; the group mute silences those already
            // playing.
            if (stored) stored->isSFX = value;
            engine::AudioSystem::Of(engine()).SetGroupMuted(engine::AudioGroup::Sfx, !value);
            break;
        case MenuSetting::Vibration:
            haptics::SetHapticOn(value);
            if (stored) stored->isHapticOn = value;
            break;
    }
    // Setting the switch with a notification would call OnValueChanged, which leads back here with
    // save true, so even the start-up path would write the profile.
    if (engine::ui::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(value);
    if (engine::ui::Text* caption = stateText.Get()) caption->text = value ? "ON" : "OFF";
    // A failed save is only logged: the new value stays applied and stays in the loaded profile.
    if (save && profile && !profile->SavePlayerProfile())
        spdlog::warn("Settings: {} changed but the profile could not be saved", MenuSettingName(ms));
}

// ---- SettingsMenu ----

void SettingsMenu::VisitFields(engine::FieldVisitor& v) {
    v("settingsMenuToggles", settingsMenuToggles);
    v("cg", cg);
    v("button", button);
}

// Only the look and the close button are set up here. No pause is taken until OpenSettingsMenu, so
// pauseToken_ stays 0 and isOpen() is false.
void SettingsMenu::Start() {
    if (engine::ui::CanvasGroup* group = cg.Get()) {
        group->alpha = 0.0f;
        SetCanvasGroupTouchable(*group, false);
    }
    if (engine::ui::Button* close = button.Get()) {
        close->onClick.RemoveAllListeners();
        const engine::Ref<SettingsMenu> self(this);
        close->onClick.AddListener([self] {
            if (SettingsMenu* s = self.Get()) s->CloseSettingsMenu();
        });
    }
}

void SettingsMenu::OnDestroy() {
    // A panel destroyed while open (a scene change) leaves no pause behind in the stack.
    if (pauseToken_ != 0) engine().pauses().Pop(engine().time(), pauseToken_);
    pauseToken_ = 0;
}

void SettingsMenu::OpenSettingsMenu() {
    if (engine::ui::CanvasGroup* group = cg.Get()) {
        FadeCanvasGroup(*group, 1.0f, kFadeDuration);
        SetCanvasGroupTouchable(*group, true);
    }
    // The token doubles as the open flag. Opening twice must not push a second pause, because the
    // first token would be overwritten and its pause could no longer be popped.
    if (pauseToken_ == 0) pauseToken_ = engine().pauses().Push(engine().time(), kPausedTimescale);
    spdlog::info("Settings opened");
}

void SettingsMenu::CloseSettingsMenu() {
    if (engine::ui::CanvasGroup* group = cg.Get()) {
        FadeCanvasGroup(*group, 0.0f, kFadeDuration);
        SetCanvasGroupTouchable(*group, false);
    }
    // Closing a panel that holds no pause still fades it out but leaves the time scale alone.
    // Resetting the token to 0 keeps a second close from popping again.
    if (pauseToken_ != 0) {
        engine::PauseStack& pauses = engine().pauses();
        pauses.Pop(engine().time(), pauseToken_);
        pauseToken_ = 0;
        // Alone on the stack the panel returns to the game's time scale, as any single modal does.
        if (pauses.Depth() == 0) {
            // Example: with one pause already on the stack, opening makes the depth 2 and closing
            // makes it 1, so this block is skipped. Opened alone, the depth falls from 1 to 0 and
            // the scale is set here, to 1 if there is no game manager.
            const TavrinGameManager* gm = TavrinGameManager::Instance();
            engine().time().scale = gm ? gm->globalTimescale : 1.0f;
        }
    }
    spdlog::info("Settings closed");
}

}  // namespace tavrin
