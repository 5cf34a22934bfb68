#pragma once
#include <array>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace sdk {
class Analytics;
}

namespace game {

class FixAspectFor2DCamera;

/// The application controller: lives for the whole run on the surviving "MainCode" object, holds
/// the in-memory copy of the saved progress, drives the overlay and sends progress events.
class MainCode : public engine::Behaviour {
public:
    static constexpr int kStatusCount = 256;

    // Content fields, in the order the scene declares them.
    bool debug = false;
    engine::Prefab prefabDrawToRigidbodyCode;
    engine::Ref<engine::Object> gaCode;
    engine::Ref<engine::Object> tenjinCode;
    engine::Ref<engine::Object> facebookCode;
    engine::Ref<engine::Object> fixAspectFor2DCamera;
    engine::Ref<engine::Object> objectUICamera;
    engine::Ref<engine::Object> objectStart;
    engine::Ref<engine::Object> objectStage;
    engine::Ref<engine::Object> objectLogo;
    engine::Ref<engine::Object> objectAnimGoodjob;
    engine::Ref<engine::Object> objectAnimFailed;

    // Run-time state.
    int current_stage = 1;
    bool first = false;
    bool setting = false;
    bool full = false;
    bool next = false;
    bool retry = false;
    bool finger = false;
    bool hide = false;
    int data_active_count = 0;
    std::string data_dl_version;
    int data_current_stage = 0;
    std::array<int, kStatusCount> data_stage_status{};

    static void describe(engine::FieldSet<MainCode>& f);

    void awake() override;
    void start() override;

    /// Fills the progress fields from the store, or initialises them on the first launch.
    void loadData();
    /// Sets every progress field in the store (the store commits at the end of the frame). The
    /// first save after loadData() writes every stage status; later ones only those that changed.
    void saveData();

    // Progress events to the engine's analytics service.
    void sendUACustomEvent_STR(const std::string& event_name, const std::string& data_name0,
                               const std::string& data_param0);
    void sendUACustomEvent_INT(const std::string& event_name, const std::string& data_name0, int data_param0);
    void sendUACustomEvent_INT_STR(const std::string& event_name, const std::string& data_name0,
                                   int data_param0, const std::string& data_name1,
                                   const std::string& data_param1);

    /// Starts the analytics, social and attribution services, in that order (services/).
    void setupSDK();

    /// The store key of the status of stage I (0 to kStatusCount - 1); the keys are built once.
    static const std::string& statusKey(int i);

    // ---- overlay operations and button handlers (main_code_overlay.cpp) ----
    // (declared by the overlay's owner below this line)

    // Show or hide one overlay button, looked up by its path under "Canvas" at every call.
    void showSettingButton(bool flag);
    void showRetryButton(bool flag);
    void showNextButton(bool flag);
    void showFingerButton(bool flag);
    void showHideButton(bool flag);
    void showFullButton(bool flag);
    void showStart(bool flag);
    /// Shows or hides the stage label (always hidden in clean-screen mode) and sets its text.
    void showStage(bool flag, int num);
    /// Places the stage label at 85 % of the fitted view's half-height and shows it.
    void setStatus();
    /// Only the placing part of `setStatus`: again after the camera is refitted to a new screen.
    void placeStage();
    /// Disables the settings and retry buttons' images in clean-screen mode, enables them otherwise.
    void hideUIButton();
    void showLogoSuccess(bool flag);
    void showLogoMiss(bool flag);
    /// Plays ANIM_STR on OBJ's clip player from its start at speed 1.
    void setAnimation(engine::Object* obj, const std::string& anim_str);
    void setAnimationSpeed(engine::Object* obj, const std::string& anim_str, float anim_speed);
    bool checkIsPlayAnimation(engine::Object* obj, const std::string& anim_str);
    /// Cross-fades OBJ's animator to STR over 0.3 s, given in units of the current state's length.
    void crossFade(engine::Object* obj, const std::string& str);
    void reviewFromiOS();
    int getiOSMajorVersion();
    int getiOSMinorVersion();
    /// Part PART (0 major, 1 minor) of the version in an operating-system description, or -1.
    static int osVersionPart(const std::string& description, int part);

    void pushedSettingButton();
    void pushedCloseButton();
    void pushedPP0Button();
    void pushedFullButton();
    void pushedNextButton();
    void pushedRetryButton();
    void pushedFingerButton();
    void pushedHideButton();
    /// The settings panel's sound switch: flips it, keeps it in the store under "pref_sound".
    void pushedSoundButton();
    /// Shows the sound switch of the settings panel as it stands (its icon and colour).
    void showSoundSetting();
    /// Shows TEXT (the privacy policy's address) under the privacy button for a few seconds.
    void showPrivacyAddress(const std::string& text);
    static constexpr float kPrivacyAddressSeconds = 5.0f;
    /// True unless the player has turned the sound off.
    bool soundOn() const { return sound_on_; }

    /// The store key of the player's sound switch (1 on, 0 off; on when absent).
    static constexpr const char* kPrefSound = "pref_sound";
    /// Binds the handlers above as "MainCode.<handler>" for the overlay's buttons (from awake).
    void bindOverlayHandlers();

private:
    // The stage statuses as the last save left them in the store, once there was one.
    std::array<int, kStatusCount> saved_stage_status_{};
    bool saved_stage_status_known_ = false;
    /// The overlay object at PATH below "Canvas", shown or hidden; throws when it is missing.
    engine::Object& overlayObject(const std::string& path) const;
    bool sound_on_ = true;
    void showOverlayObject(const std::string& path, bool flag);
public:
};

/// Marks its own object to survive scene loads.
class DontDestroyCode : public engine::Behaviour {
public:
    void awake() override;
};

}  // namespace game
