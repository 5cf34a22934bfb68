#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace game {

/// A notification with ARGS that other components subscribe to. A subscription lapses when its
/// subscriber is destroyed, so a raise never reaches a component that is gone.
template <class Args>
class KivoEvent {
public:
    void subscribe(const engine::Component& subscriber, std::function<void(const Args&)> fn) {
        handlers_.push_back(Handler{subscriber.lifeToken(), std::move(fn)});
    }
    void raise(const Args& args) {
        std::erase_if(handlers_, [](const Handler& h) { return !h.token->alive; });
        const std::vector<Handler> now = handlers_;  // a handler may subscribe more
        for (const Handler& h : now)
            if (h.token->alive) h.fn(args);
    }
    std::size_t size() const { return handlers_.size(); }

private:
    struct Handler {
        std::shared_ptr<engine::LifeToken> token;
        std::function<void(const Args&)> fn;
    };
    std::vector<Handler> handlers_;
};

}  // namespace game
