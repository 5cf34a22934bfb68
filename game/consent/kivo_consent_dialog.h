#pragma once
#include <string>
#include <string_view>

#include "engine/anim/animation_events.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"
#include "game/consent/kivo_consent_define.h"
#include "game/consent/kivo_event.h"

namespace engine {
class Animator;
class CanvasGroup;
class RichText;
}  // namespace engine

namespace game {

struct KivoConsentDialogEventArgs {
    bool IsConsent = false;
};

/// The consent dialog: the service's message and the developer's text in a scrolling panel,
/// with Agree and Disagree. The buttons answer only once the show animation has ended, and only
/// once; the answer goes to `OnConsent`.
class KivoConsentDialog : public engine::Behaviour, public engine::AnimationEvents {
public:
    engine::Ref<engine::RichText> _mMessageText;
    engine::Ref<engine::RichText> _mDeveloperText;
    engine::Prefab _mPrefabThirdPartyTextObj;
    engine::Prefab _mPrefabThirdPartySpaceObj;
    engine::Ref<engine::Object> _mScrollContentsObj;
    engine::Ref<engine::Animator> _mAnimator;
    bool _mUserInteractionEnabled = false;
    bool _mIsConsent = false;
    KivoEvent<KivoConsentDialogEventArgs> OnConsent;

    static void describe(engine::FieldSet<KivoConsentDialog>& f);

    void awake() override;
    void start() override;

    /// Puts the service's TEXT and the developer text, with the names and addresses of TYPE
    /// filled in, into the labels and lays the scrolling content out again.
    void Setup(KivoDeveloperType type, const std::string& text);
    void Show();
    void Hide();
    void OnClickAgree();
    void OnClickDisagree();
    void DidShow_FrameEvent();
    void DidHide_FrameEvent();
    bool animationEvent(std::string_view name) override;

private:
    void findAnimator();
};

/// The dialog that offers to ask the service again. Taps pass through it while it is hidden.
/// It shares the consent dialog's animations; their frame events ask nothing of it.
class KivoConsentErrorDialog : public engine::Behaviour, public engine::AnimationEvents {
public:
    engine::Ref<engine::Animator> _mAnimator;
    engine::Ref<engine::CanvasGroup> _mCanvasGroup;
    KivoEvent<bool> OnRetry;

    static void describe(engine::FieldSet<KivoConsentErrorDialog>& f);

    void awake() override;
    void Show();
    void Hide();
    void OnClickRetry();
    bool animationEvent(std::string_view name) override;
};

/// TEXT with every FROM replaced by TO.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace game
