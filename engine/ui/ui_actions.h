#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

/// The handlers that overlay buttons name in content ("MainCode.pushedNextButton"). Game code
/// binds its methods when its component wakes; a binding lapses when its owner is destroyed.
class UiActions {
public:
    /// Binds NAME to FN on behalf of OWNER (replacing OWNER's earlier binding of that name).
    void bind(Component& owner, const std::string& name, std::function<void()> fn);
    /// Binds "CLASS.method" to a member function of C.
    template <class C>
    void bindMethod(C& owner, const std::string& className, const std::string& method, void (C::*fn)()) {
        C* self = &owner;
        bind(owner, className + "." + method, [self, fn] { (self->*fn)(); });
    }
    /// Calls the newest live handler of NAME (owned by a component on TARGET when given);
    /// false when there is none.
    bool call(const std::string& name, const Object* target = nullptr);
    /// True when a live handler of NAME exists.
    bool has(const std::string& name) const;

private:
    struct Binding {
        std::string name;
        Component* owner;
        std::shared_ptr<LifeToken> token;
        std::function<void()> fn;
    };
    std::vector<Binding> bindings_;
};

}  // namespace engine
