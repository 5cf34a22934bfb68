#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class World;

/// Layer numbers the engine itself gives meaning to.
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;

/// A named node of a scene: parent and ordered children, a transform and components.
class Object {
public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    World& world() const { return world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

    /// Own shown/hidden flag.
    bool activeSelf() const { return activeSelf_; }
    /// Shows or hides the object and so its subtree; a first show wakes its behaviours.
    void setActive(bool on);
    /// Shown, and every ancestor shown (kept up to date as objects are shown, hidden or moved:
    /// it is asked many times a frame).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Destruction has been requested (it happens at the world's next flush).
    bool destroying() const { return destroying_; }

    Object* parent() const { return parent_; }
    Object* root();
    /// Moves the object under NEW_PARENT (null: a root), keeping its world pose when asked.
    void setParent(Object* newParent, bool keepWorldPose = true);
    std::size_t childCount() const { return children_.size(); }
    Object* child(std::size_t i) const { return children_[i].get(); }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    /// Descendant by a slash-separated path of names ("Canvas/Stage"), hidden ones included.
    Object* findChild(std::string_view path) const;
    /// True when this is OTHER or one of its descendants.
    bool isDescendantOf(const Object* other) const;

    /// Creates a child object at the end of the children.
    Object& createChild(std::string name);
    /// Puts a detached tree (from `World::makeDetached` or a loader) at the end of the children.
    Object& appendChild(std::unique_ptr<Object> child);

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), "");
        return ref;
    }
    /// Attaches a component made elsewhere (the content loader's factories).
    Component& attach(std::unique_ptr<Component> c, std::string className);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
    }
    /// This object's and every descendant's components of type T, hidden ones included.
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out) const {
        getComponents(out);
        for (auto& ch : children_) ch->getComponentsInChildren(out);
    }
    template <class T>
    T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Asks the world to destroy this object with its descendants at its next flush.
    void destroy();

private:
    friend class World;
    void notifyActivity();
    /// Brings activeInHierarchy up to date for this subtree after its own flag or parent changed.
    void refreshActivity();

    World& world_;
    std::string name_;
    Transform transform_{*this};
    int layer_ = kDefaultLayer;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool inWorld_ = false;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

inline World& Component::world() const { return object_->world(); }
inline Transform& Component::transform() const { return object_->transform(); }

}  // namespace engine
