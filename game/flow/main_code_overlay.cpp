// MainCode's overlay: buttons, settings panel, stage label, success and failure pictures, the
// animation helpers, the operating-system version helpers and the button handlers.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include <glm/glm.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/text_mesh.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/flow/fix_aspect_for_2d_camera.h"
#include "game/flow/game_code.h"
#include "game/flow/main_code.h"
#include "game/flow/web_address.h"

namespace game {

namespace {

constexpr const char* kButtonSettings = "ViewArea/ButtonSettings";
constexpr const char* kButtonRetry = "ViewArea/ButtonRetry";
constexpr const char* kButtonNext = "ViewArea/ButtonNext";
constexpr const char* kButtonFinger = "ViewArea/ButtonFinger";
constexpr const char* kButtonHide = "ViewArea/ButtonHide";
constexpr const char* kButtonFull = "ViewArea/ButtonFull";
constexpr const char* kSettingsPanel = "ViewArea/Settings";
constexpr const char* kSoundButton = "ViewArea/Settings/Stack/Panel/Header/ButtonSound";
constexpr const char* kPrivacyAddress = "ViewArea/Settings/Stack/Panel/PrivacyRow/Address";

constexpr float kCrossFadeSeconds = 0.3f;

engine::Object* findNamed(engine::Object& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (const auto& c : o.children())
        if (engine::Object* f = findNamed(*c, name)) return f;
    return nullptr;
}

void replaceAll(std::string& s, const std::string& what) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

/// A whole decimal integer with an optional sign, in 32-bit range.
bool parseInt(const std::string& s, int& out) {
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
        v = v * 10 + (s[k] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (s[0] == '-') v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------------

engine::Object& MainCode::overlayObject(const std::string& path) const {
    // "Canvas" is normally a root that survives scene loads; a canvas nested under another
    // object is found too. Below it hidden objects count: the panel is looked up to show it.
    engine::Object* canvas = nullptr;
    for (const auto& r : world().roots())
        if (r->name() == "Canvas" && !r->destroying()) {
            canvas = r.get();
            break;
        }
    for (std::size_t i = 0; !canvas && i < world().roots().size(); ++i)
        canvas = findNamed(*world().roots()[i], "Canvas");
    engine::Object* o = canvas ? canvas->findChild(path) : nullptr;
    if (!o) throw engine::MissingReference("overlay object Canvas/" + path + " not found");
    return *o;
}

void MainCode::showOverlayObject(const std::string& path, bool flag) { overlayObject(path).setActive(flag); }

// ---- show and hide ------------------------------------------------------------------------

void MainCode::showSettingButton(bool flag) { showOverlayObject(kButtonSettings, flag); }
void MainCode::showRetryButton(bool flag) { showOverlayObject(kButtonRetry, flag); }
void MainCode::showNextButton(bool flag) { showOverlayObject(kButtonNext, flag); }
void MainCode::showFingerButton(bool flag) { showOverlayObject(kButtonFinger, flag); }
void MainCode::showHideButton(bool flag) { showOverlayObject(kButtonHide, flag); }
void MainCode::showFullButton(bool flag) { showOverlayObject(kButtonFull, flag); }
void MainCode::showStart(bool flag) { objectStart->setActive(flag); }

void MainCode::showStage(bool flag, int num) {
    if (hide) {
        objectStage->setActive(false);
        return;
    }
    objectStage->setActive(flag);
    engine::Object& text = *engine::need(objectStage->findChild("text"));
    engine::need(text.getComponent<engine::TextMesh>())->setText(GameCode::label(world().sceneName(), num));
}

void MainCode::setStatus() {
    placeStage();
    showStage(true, current_stage);
    hideUIButton();
}

void MainCode::placeStage() {
    // The class-wide size: 5 until a fitting camera has started.
    const float s = FixAspectFor2DCamera::camera_orthographic_size;
    engine::Transform& t = objectStage->transform();
    glm::vec3 p = t.position();
    p.y = s / 100.0f * 85.0f;
    t.setPosition(p);
}

void MainCode::hideUIButton() {
    engine::need(overlayObject(kButtonSettings).getComponent<engine::Button>())->setImageEnabled(!hide);
    engine::need(overlayObject(kButtonRetry).getComponent<engine::Button>())->setImageEnabled(!hide);
}

namespace {

/// The overlay root is hidden without its pictures' out clips having run (hiding stops their
/// animation): a picture that was up when the root went away still stands at full size. Before
/// the root shows again both pictures are put where their out clips end, so an out clip started
/// now has nothing to bring off screen and no earlier verdict flashes under the new one.
void settlePicturesOfHiddenLogo(engine::Object& logo) {
    if (logo.activeSelf()) return;
    for (const char* name : {"anim_goodjob", "anim_failed"})
        if (engine::Object* picture = logo.findChild(name))
            if (auto* player = picture->getComponent<engine::ClipPlayer>())
                player->skipToEnd(std::string(name) + "_out");
}

}  // namespace

void MainCode::showLogoSuccess(bool flag) {
    engine::Object& logo = *objectLogo;
    if (flag) {
        settlePicturesOfHiddenLogo(logo);
        logo.setActive(true);
        if (hide) return;
        setAnimation(logo.findChild("anim_goodjob"), "anim_goodjob_in");
        setAnimation(logo.findChild("anim_failed"), "anim_failed_out");
    } else {
        setAnimation(logo.findChild("anim_goodjob"), "anim_goodjob_out");
        setAnimation(logo.findChild("anim_failed"), "anim_failed_out");
        logo.setActive(false);
    }
}

void MainCode::showLogoMiss(bool flag) {
    if (!flag) {
        showLogoSuccess(false);
        return;
    }
    engine::Object& logo = *objectLogo;
    settlePicturesOfHiddenLogo(logo);
    logo.setActive(true);
    if (hide) return;
    setAnimation(logo.findChild("anim_goodjob"), "anim_goodjob_out");
    setAnimation(logo.findChild("anim_failed"), "anim_failed_in");
}

// ---- animation helpers --------------------------------------------------------------------

void MainCode::setAnimation(engine::Object* obj, const std::string& anim_str) {
    engine::ClipPlayer& player = *engine::need(engine::need(obj)->getComponent<engine::ClipPlayer>());
    if (!player.setSpeed(anim_str, 1.0f)) throw engine::MissingReference("no clip " + anim_str);
    player.setTime(anim_str, 0.0f);
    player.play(anim_str);
}

void MainCode::setAnimationSpeed(engine::Object* obj, const std::string& anim_str, float anim_speed) {
    engine::ClipPlayer& player = *engine::need(engine::need(obj)->getComponent<engine::ClipPlayer>());
    if (!player.setSpeed(anim_str, anim_speed)) throw engine::MissingReference("no clip " + anim_str);
}

bool MainCode::checkIsPlayAnimation(engine::Object* obj, const std::string& anim_str) {
    return engine::need(engine::need(obj)->getComponent<engine::ClipPlayer>())->isPlaying(anim_str);
}

void MainCode::crossFade(engine::Object* obj, const std::string& str) {
    engine::Animator& animator = *engine::need(engine::need(obj)->getComponent<engine::Animator>());
    const float length = animator.currentStateLength();
    // With no state playing there is no unit to express the fade in: cut instead of dividing by 0.
    animator.crossFade(str, length > 0.0f ? kCrossFadeSeconds / length : 0.0f);
}

// ---- operating system ---------------------------------------------------------------------

void MainCode::reviewFromiOS() {}

int MainCode::osVersionPart(const std::string& description, int part) {
    std::string s = description;
    replaceAll(s, "iPhone OS");
    replaceAll(s, "iOS");
    replaceAll(s, " ");
    int index = 0;
    std::size_t begin = 0;
    while (index < part) {
        std::size_t dot = s.find('.', begin);
        if (dot == std::string::npos) return -1;
        begin = dot + 1;
        ++index;
    }
    std::size_t end = s.find('.', begin);
    int v = -1;
    return parseInt(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin), v) ? v : -1;
}

int MainCode::getiOSMajorVersion() { return osVersionPart(world().application().operatingSystem, 0); }
int MainCode::getiOSMinorVersion() { return osVersionPart(world().application().operatingSystem, 1); }

// ---- button handlers ----------------------------------------------------------------------

void MainCode::pushedSettingButton() {
    showOverlayObject(kSettingsPanel, true);
    setting = true;
}

void MainCode::pushedCloseButton() {
    showOverlayObject(kSettingsPanel, false);
    setting = false;
}

void MainCode::pushedPP0Button() {
    const std::string url = world().application().setting("privacy_policy_url");
    // Only web addresses leave the game, and never through a shell (the launcher's rule too).
    switch (openWebAddress(world(), url)) {
        case OpenResult::Refused: log("### privacy policy address refused"); break;
        case OpenResult::Failed:
            log("### privacy policy page could not be opened");
            showPrivacyAddress("Open in a browser: " + url);
            break;
        // A browser that is started may still fail to come up: the address shows either way.
        case OpenResult::Opened: showPrivacyAddress("Opening " + url); break;
    }
}

void MainCode::showPrivacyAddress(const std::string& text) {
    engine::Object& line = overlayObject(kPrivacyAddress);
    engine::need(line.getComponent<engine::Text>())->text = text;
    line.setActive(true);
    cancelInvoke("hidePrivacyAddress");
    invoke("hidePrivacyAddress", kPrivacyAddressSeconds,
           [this] { engine::guarded([&] { overlayObject(kPrivacyAddress).setActive(false); }); });
}

void MainCode::pushedFullButton() { full = true; }
void MainCode::pushedNextButton() { next = true; }
void MainCode::pushedRetryButton() { retry = true; }
void MainCode::pushedFingerButton() { finger = !finger; }

void MainCode::pushedHideButton() {
    hide = !hide;
    showStage(true, current_stage);
    hideUIButton();
}

void MainCode::pushedSoundButton() {
    sound_on_ = !sound_on_;
    world().store().setInt(kPrefSound, sound_on_ ? 1 : 0);
    world().system<engine::AudioSystem>().setMuted(!sound_on_);
    showSoundSetting();
}

void MainCode::showSoundSetting() {
    // A speaker on blue while sound plays, crossed out on grey while it is off.
    engine::Image& image = *engine::need(overlayObject(kSoundButton).getComponent<engine::Image>());
    image.icon = sound_on_ ? "sound" : "sound_off";
    image.backdrop = sound_on_ ? glm::vec4(0.2f, 0.47f, 0.95f, 1.0f) : glm::vec4(0.55f, 0.58f, 0.66f, 1.0f);
}

void MainCode::bindOverlayHandlers() {
    engine::UiActions& actions = world().system<engine::UiSystem>().actions();
    struct Handler {
        const char* name;
        void (MainCode::*fn)();
    };
    static constexpr Handler kHandlers[] = {
        {"pushedSettingButton", &MainCode::pushedSettingButton},
        {"pushedCloseButton", &MainCode::pushedCloseButton},
        {"pushedPP0Button", &MainCode::pushedPP0Button},
        {"pushedFullButton", &MainCode::pushedFullButton},
        {"pushedNextButton", &MainCode::pushedNextButton},
        {"pushedRetryButton", &MainCode::pushedRetryButton},
        {"pushedFingerButton", &MainCode::pushedFingerButton},
        {"pushedHideButton", &MainCode::pushedHideButton},
        {"pushedSoundButton", &MainCode::pushedSoundButton},
    };
    for (const Handler& h : kHandlers) {
        // A missing overlay piece ends the handler where it fails; the tap goes on as a stroke.
        auto fn = h.fn;
        actions.bind(*this, std::string("MainCode.") + h.name, [this, fn] { engine::guarded([&] { (this->*fn)(); }); });
    }
}

}  // namespace game
