/*
 * Runs the gate's consent dialog and its error dialog. `Setup` fills in the texts, `Show` fires
 * the animation, and the animation's "DidShow_FrameEvent" unlocks the buttons; a click locks them
 * again, records the answer and raises `OnConsent` through `Hide`. The error dialog has no such
 * lock: it switches input through its canvas group and raises `OnRetry` on a click.
 */
#include "game/consent/kivo_consent_dialog.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/vertical_layout.h"

namespace game {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not expanded again: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- consent dialog --------------------------------------------------------------------------

void KivoConsentDialog::describe(engine::FieldSet<KivoConsentDialog>& f) {
    f.field("_mMessageText", &KivoConsentDialog::_mMessageText)
        .field("_mDeveloperText", &KivoConsentDialog::_mDeveloperText)
        .field("_mPrefabThirdPartyTextObj", &KivoConsentDialog::_mPrefabThirdPartyTextObj)
        .field("_mPrefabThirdPartySpaceObj", &KivoConsentDialog::_mPrefabThirdPartySpaceObj)
        .field("_mScrollContentsObj", &KivoConsentDialog::_mScrollContentsObj);
}

void KivoConsentDialog::awake() {
    engine::UiActions& actions = world().system<engine::UiSystem>().actions();
    // The class and method names are the strings by which a button's action finds its handler, so
    // they must match what the scene's buttons name.
    actions.bindMethod(*this, "KivoConsentDialog", "OnClickAgree", &KivoConsentDialog::OnClickAgree);
    actions.bindMethod(*this, "KivoConsentDialog", "OnClickDisagree", &KivoConsentDialog::OnClickDisagree);
}

void KivoConsentDialog::start() { findAnimator(); }

void KivoConsentDialog::findAnimator() {
    if (!_mAnimator) _mAnimator = object().getComponent<engine::Animator>();
}

void KivoConsentDialog::Setup(KivoDeveloperType type, const std::string& text) {
    const KivoConsentDefine d = KivoConsentDefine::of(world().application(), type);
    // Each part has its own guard, so a missing label does not keep the other label or the layout
    // from being set.
    engine::guarded([&] { _mMessageText->setText(replaceAll(text, "%D_NAME%", d.name)); });
    engine::guarded([&] {
        // The label's own text is the template and the result overwrites it, so the placeholders
        // are there to be filled once; a later call finds none left.
        std::string dev = _mDeveloperText->text;
        dev = replaceAll(dev, "%D_NAME%", d.name);
        dev = replaceAll(dev, "%P_LINK%", d.privacyPolicyUrl);
        dev = replaceAll(dev, "%T_LINK%", d.termsOfUseUrl);
        _mDeveloperText->setText(dev);
    });
    engine::guarded([&] {
        // The layout is rebuilt last, when both texts have their final content.
        engine::need(_mScrollContentsObj->getComponent<engine::VerticalLayout>())->rebuild();
    });
}

void KivoConsentDialog::Show() {
    // The gate may show the dialog in the same frame the scene starts, before this start().
    findAnimator();
    if (engine::Animator* a = _mAnimator.get()) {
        a->setTrigger("Show");
    } else {
        // Without a show animation nothing would ever enable the buttons.
        log("### KivoConsentDialog has no animator; its buttons answer at once");
        _mUserInteractionEnabled = true;
    }
}

void KivoConsentDialog::OnClickAgree() {
    if (!_mUserInteractionEnabled) return;
    // Locking before the event is raised keeps a second click, on either button, from giving
    // another answer.
    _mUserInteractionEnabled = false;
    _mIsConsent = true;
    Hide();
}

void KivoConsentDialog::OnClickDisagree() {
    if (!_mUserInteractionEnabled) return;
    _mUserInteractionEnabled = false;
    _mIsConsent = false;
    Hide();
}

// Hands over the answer and triggers no animation. `_mIsConsent` must be set beforehand, as both
// click handlers do.
void KivoConsentDialog::Hide() { OnConsent.raise(KivoConsentDialogEventArgs{_mIsConsent}); }

void KivoConsentDialog::DidShow_FrameEvent() { _mUserInteractionEnabled = true; }

void KivoConsentDialog::DidHide_FrameEvent() {}

// Animation events arrive by name. The return value tells whether the name was recognised, so a
// new event needs a branch here as well as its method.
bool KivoConsentDialog::animationEvent(std::string_view name) {
    if (name == "DidShow_FrameEvent") DidShow_FrameEvent();
    else if (name == "DidHide_FrameEvent") DidHide_FrameEvent();
    else return false;
    return true;
}

// ---- error dialog ----------------------------------------------------------------------------

void KivoConsentErrorDialog::describe(engine::FieldSet<KivoConsentErrorDialog>& f) {
    f.field("_mAnimator", &KivoConsentErrorDialog::_mAnimator).field("_mCanvasGroup", &KivoConsentErrorDialog::_mCanvasGroup);
}

void KivoConsentErrorDialog::awake() {
    world().system<engine::UiSystem>().actions().bindMethod(*this, "KivoConsentErrorDialog", "OnClickRetry",
                                                            &KivoConsentErrorDialog::OnClickRetry);
    // Until `Show` is called, clicks must pass through the dialog to whatever lies beneath it.
    engine::guarded([&] { _mCanvasGroup->blocksRaycasts = false; });
}

void KivoConsentErrorDialog::Show() {
    // Input and animation are guarded apart, so a missing animator still leaves the dialog able to
    // take clicks.
    engine::guarded([&] { _mCanvasGroup->blocksRaycasts = true; });
    engine::guarded([&] { _mAnimator->setTrigger("Show"); });
}

void KivoConsentErrorDialog::Hide() {
    engine::guarded([&] { _mCanvasGroup->blocksRaycasts = false; });
    engine::guarded([&] { _mAnimator->setTrigger("Hide"); });
}

void KivoConsentErrorDialog::OnClickRetry() { OnRetry.raise(true); }

bool KivoConsentErrorDialog::animationEvent(std::string_view name) {
    // Both events are reported as handled although they change nothing here; the retry button does
    // not wait for the animation.
    return name == "DidShow_FrameEvent" || name == "DidHide_FrameEvent";
}

}  // namespace game
