#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;
class World;

/// Where scenes come from, by name. The content loader implements it; tests may too.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    /// Whether a scene of that name exists.
    virtual bool has(const std::string& name) const = 0;
    /// Builds the scene's root objects, not yet part of the world (no `awake` has run). On a
    /// fault returns false with the reason in ERROR and builds nothing.
    virtual bool build(World& world, const std::string& name,
                       std::vector<std::unique_ptr<Object>>& roots, std::string& error) = 0;
    /// A hint that NAME will be built soon: a source may read and prepare it ahead, off the frame.
    virtual void prepareAhead(const std::string& name) { (void)name; }
};

/// A subtree that can be copied into the world any number of times; references inside it point
/// into each copy.
class Template {
public:
    virtual ~Template() = default;
    virtual const std::string& name() const = 0;
    /// Builds one detached copy; on a fault returns null with the reason in ERROR.
    virtual std::unique_ptr<Object> build(World& world, std::string& error) const = 0;
};

}  // namespace engine
