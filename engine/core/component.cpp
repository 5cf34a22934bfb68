/*
 * Ends the life token on destruction and reports only real changes of the enabled flag.
 */
#include "engine/core/component.h"

#include "engine/core/object.h"

namespace engine {

Component::~Component() { token_->alive = false; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    onActivityChanged();
}

}  // namespace engine
