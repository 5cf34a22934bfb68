#pragma once
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

/// Shared liveness flag of an object or component: references keep the token, the owner clears
/// it when it is destroyed, so a reference to something gone reads as null instead of dangling.
struct LifeToken {
    bool alive = true;
};

/// Thrown when a guarded step dereferences a missing object or component.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A non-owning reference that reads as null once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), token_(p ? p->lifeToken() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.get()), token_(other.get() ? other.get()->lifeToken() : nullptr) {}

    /// The target, or null when unset or destroyed.
    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    /// Dereferences; a missing target throws MissingReference (caught by guarded blocks).
    T* operator->() const { return must(); }
    T& operator*() const { return *must(); }
    T* must() const {
        T* p = get();
        if (!p) throw MissingReference("missing reference");
        return p;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

/// Dereferences a raw pointer that may be null, throwing MissingReference when it is.
template <class T>
T* need(T* p) {
    if (!p) throw MissingReference("missing object or component");
    return p;
}

/// Runs FN as a guarded block: a missing object or component abandons the rest of the block
/// and the caller goes on. Returns false when the block was abandoned.
template <class Fn>
bool guarded(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const MissingReference&) {
        return false;
    }
}

}  // namespace engine
