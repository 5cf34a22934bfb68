#pragma once
#include <memory>
#include <string>

#include "engine/core/ref.h"

namespace engine {

class Object;
class Transform;
class World;

/// Something attached to an object: a behaviour, a collider, a renderer. Components are owned by
/// their object and die with it.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    // Defined in object.h: asked for on every frame by physics and behaviours.
    inline World& world() const;
    inline Transform& transform() const;

    /// Whether the component takes part (behaviours update, colliders collide, renderers draw).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// The class name it was registered under (for content and diagnostics).
    const std::string& className() const { return className_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    bool alive() const { return token_->alive; }
    /// Whether this is a Behaviour: the world asks it of every component it takes in or lets go.
    bool isBehaviour() const { return behaviour_; }

    /// Engine hook: the component has become part of the world (its object was put in the world
    /// or it was attached to an object already there). Systems register it here.
    virtual void onAttach() {}
    /// Engine hook: the component or its object is being destroyed.
    virtual void onDetach() {}
    /// Engine hook: the object became shown or hidden in the hierarchy, or enabled changed.
    virtual void onActivityChanged() {}

protected:
    Component() = default;
    explicit Component(bool behaviour) : behaviour_(behaviour) {}

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool behaviour_ = false;
    std::string className_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

}  // namespace engine
