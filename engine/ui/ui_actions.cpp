/*
 * Keeps named callbacks, each tied to the life of its owning component. Entries of dead owners are
 * skipped by their token until the next bind drops them.
 */
#include "engine/ui/ui_actions.h"

#include <algorithm>

namespace engine {

void UiActions::bind(Component& owner, const std::string& name, std::function<void()> fn) {
    std::erase_if(bindings_, [&](const Binding& b) { return !b.token->alive || (b.owner == &owner && b.name == name); });
    bindings_.push_back(Binding{name, &owner, owner.lifeToken(), std::move(fn)});
}

bool UiActions::call(const std::string& name, const Object* target) {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        // The token is checked before the owner is dereferenced below, because the pointer dangles
        // once the component is gone.
        if (it->name != name || !it->token->alive) continue;
        if (target && &it->owner->object() != target) continue;
        // Copy: the handler may bind or unbind and so move the list.
        std::function<void()> fn = it->fn;
        fn();
        return true;
    }
    return false;
}

bool UiActions::has(const std::string& name) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding& b) { return b.name == name && b.token->alive; });
}

}  // namespace engine
