/*
 * Keeps the object tree, in which a parent owns its children and the world holds the roots, and a
 * cached shown state in each object. A changed flag or parent first refreshes that cache down the
 * subtree, and only then are components notified, so they see the new state throughout. Objects
 * not yet in the world are linked and filled without telling it.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

Object::Object(World& world, std::string name) : world_(world), name_(std::move(name)) {}

Object::~Object() {
    // Cleared first, so that references to this object already read as null while its children,
    // and after them its components, are torn down.
    token_->alive = false;
    children_.clear();
    components_.clear();
}

void Object::setActive(bool on) {
    if (activeSelf_ == on) return;
    bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    refreshActivity();
    // Under a hidden parent the flag changes but the shown state does not, and nobody is notified.
    if (wasActive != activeInHierarchy()) notifyActivity();
}

void Object::refreshActivity() {
    const bool on = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    // The children agree with this object's old state, so they need no visit when it holds.
    if (on == activeInHierarchy_) return;
    activeInHierarchy_ = on;
    for (auto& ch : children_) ch->refreshActivity();
}

void Object::notifyActivity() {
    if (activeInHierarchy()) world_.onActivated(*this);
    for (auto& c : components_) c->onActivityChanged();
    // A child whose own flag is off was hidden before and still is, so its subtree is skipped.
    for (auto& ch : children_)
        if (ch->activeSelf_) ch->notifyActivity();
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void Object::setParent(Object* newParent, bool keepWorldPose) {
    if (newParent == parent_ || newParent == this) return;
    // Under its own descendant the object would become part of a cycle that no root reaches.
    if (newParent && newParent->isDescendantOf(this)) return;
    glm::vec3 pos = transform_.position();
    glm::quat rot = transform_.rotation();
    bool wasActive = activeInHierarchy();

    // Owns the object between the old list and the new one; erasing the entry without it would
    // destroy the object.
    std::unique_ptr<Object> self;
    auto take = [&](std::vector<std::unique_ptr<Object>>& from) {
        auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
        if (it != from.end()) {
            self = std::move(*it);
            from.erase(it);
        }
    };
    if (parent_) take(parent_->children_);
    else self = world_.releaseRoot(*this);
    if (!self) return;  // a detached object that is not held by us
    parent_ = newParent;
    refreshActivity();
    transform_.parentChanged();
    if (newParent) newParent->children_.push_back(std::move(self));
    else world_.adopt(std::move(self));
    if (keepWorldPose) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    if (wasActive != activeInHierarchy()) notifyActivity();
}

Object* Object::findChild(std::string_view path) const {
    const Object* cur = this;
    // For "Canvas/Stage" the first pass matches "Canvas" and leaves "Stage"; the second finds no
    // slash and leaves nothing, which ends the loop. The first match at each level is final, with
    // no return to a later namesake. An empty path gives this object itself.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& ch : cur->children_)
            if (!ch->destroying_ && ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

bool Object::isDescendantOf(const Object* other) const {
    for (const Object* o = this; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

Object& Object::createChild(std::string name) {
    auto child = std::make_unique<Object>(world_, std::move(name));
    child->parent_ = this;
    child->refreshActivity();
    child->inWorld_ = inWorld_;
    Object& ref = *child;
    children_.push_back(std::move(child));
    if (inWorld_ && ref.activeInHierarchy()) world_.onActivated(ref);
    return ref;
}

Object& Object::appendChild(std::unique_ptr<Object> child) {
    // Inside the world, adoption does the linking; the steps below serve only a tree still being
    // built.
    if (inWorld_) return world_.adopt(std::move(child), this);
    Object& ref = *child;
    ref.parent_ = this;
    ref.refreshActivity();
    ref.transform_.parentChanged();
    children_.push_back(std::move(child));
    return ref;
}

Component& Object::attach(std::unique_ptr<Component> c, std::string className) {
    c->object_ = this;
    c->className_ = std::move(className);
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (inWorld_) world_.onComponentAttached(*this, ref);
    return ref;
}

void Object::destroy() { world_.requestDestroy(*this); }

}  // namespace engine
