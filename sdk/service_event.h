#pragma once
// An outside service's event: handlers subscribe, the service raises it on the main thread.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sdk {

template <class... Args>
class ServiceEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds FN; handlers run in the order they subscribed.
    void subscribe(Handler fn) { handlers_.push_back({nullptr, std::move(fn)}); }
    /// Adds FN on behalf of OWNER: once OWNER is destroyed the handler lapses, so a scene
    /// object that subscribed and went with its scene is never called.
    void subscribe(const engine::Component& owner, Handler fn) {
        handlers_.push_back({owner.lifeToken(), std::move(fn)});
    }
    std::size_t handlerCount() const { return handlers_.size(); }

    /// Calls every live handler. A handler that subscribes more runs them from the next raise.
    void raise(Args... args) {
        std::erase_if(handlers_, [](const Entry& e) { return e.owner && !e.owner->alive; });
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Copied: a handler may subscribe (reallocating the list) while it runs.
            Entry e = handlers_[i];
            if (!e.owner || e.owner->alive) e.fn(args...);
        }
    }

private:
    struct Entry {
        std::shared_ptr<engine::LifeToken> owner;
        Handler fn;
    };
    std::vector<Entry> handlers_;
};

}  // namespace sdk
