#pragma once
// The ad-mediation stand-in's own screen overlay: the shown formats as overlay objects on a
// canvas above the game's, kept across scene loads. Headless the objects exist undrawn, so a
// test sees the same state a player would.
#include <map>
#include <string>

#include "engine/core/ref.h"
#include "sdk/ad_mediation.h"

namespace engine {
class Object;
class Text;
class World;
}  // namespace engine

namespace sdk {

class AdMediation::Overlay {
public:
    static constexpr const char* kRootName = "AdMediationOverlay";
    /// Handler names of the overlay's buttons.
    static constexpr const char* kClose = "AdMediation.close";
    static constexpr const char* kClick = "AdMediation.click";
    static constexpr const char* kCloseDebugger = "AdMediation.closeDebugger";

    Overlay(AdMediation& ads, engine::World& world);
    ~Overlay();

    /// Puts the banner or MREC of ID where VIEW says, shown or hidden.
    void showAdView(const std::string& id, const AdView& view);
    /// Shows the full-screen ad of ID (REWARDED picks the rewarded layout).
    void showFullscreen(const std::string& id, bool rewarded);
    void hideFullscreen();
    /// Refreshes the shown full-screen ad's countdown and close button.
    void updateFullscreen(float secondsLeft, bool canClose, bool rewardGranted);
    void showDebugger(const std::string& text);
    void hideDebugger();
    bool debuggerShown() const;

    /// The root and the named parts, for tests ("Interstitial", "Rewarded", "Debugger").
    engine::Object* root() const { return root_.get(); }
    engine::Object* part(const std::string& path) const;

private:
    engine::Object& buildAdView(const std::string& id, bool mrec);
    void buildFullscreen(engine::Object& root, const char* name, bool rewarded);
    void buildDebugger(engine::Object& root);

    engine::Ref<engine::Object> root_;
    std::map<std::string, engine::Ref<engine::Object>> views_;
    engine::Ref<engine::Object> shown_;
    bool shownRewarded_ = false;
    // Last values drawn, so the texts are rebuilt only when they change.
    int lastSeconds_ = -1;
    int lastPhase_ = -1;
};

}  // namespace sdk
