#include "game/services/kivo_consent_link.h"

#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/rich_text.h"
#include "game/flow/web_address.h"

namespace game {

void KivoConsentLink::onPointerClick(glm::vec2) {
    engine::RichText* label = object().getComponent<engine::RichText>();
    if (!label) return;
    // The pointer's own position, not the one the click carries. The screen overlay is drawn
    // without a camera, so none is passed.
    const int index = label->findLinkAt(world().pointer().position, nullptr);
    if (index == -1) return;
    const std::string id = label->linkId(index);
    switch (openWebAddress(world(), id)) {
        case OpenResult::Refused: log("### KivoConsentLink: refused to open a link that is no web address"); break;
        case OpenResult::Failed: log("### KivoConsentLink: the link could not be opened"); break;
        case OpenResult::Opened: break;
    }
}

}  // namespace game
