#pragma once
// The stage as the player will first see it, built from the editor's document into a world of
// its own whose clock stands still: every piece shows as the game builds it (a character in its
// model and pose, a bear on all fours), nothing moves and no input reaches the game.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/scene/content_library.h"
#include "engine/store/memory_store.h"

namespace engine {
class Camera;
class Mesh;
class Object;
}  // namespace engine

namespace editor {

class StageDocument;

/// A box in the x-y plane of the world.
struct Box {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    float area() const { return size().x * size().y; }
};

class StagePreview {
public:
    /// A preview of the scene NAME from CONTENT_DIR, whose components REGISTRY knows.
    StagePreview(std::string name, std::string contentDir, const engine::ComponentRegistry& registry);
    ~StagePreview();

    engine::World& world() { return world_; }
    /// Builds TEXT, the document DOC as a file, in place of what was shown. False with the
    /// reason when it does not build; what was shown stays.
    bool rebuild(const StageDocument& doc, const std::string& text, std::string& error);
    /// The built object of piece ID, or null.
    engine::Object* objectOf(int id) const;
    /// The box of what piece ID shows, in world x-y; false when it shows nothing.
    bool bounds(int id, Box& out);
    /// Shows piece ID at POSITION with SCALE times its size (while it is dragged); the next
    /// rebuild puts it where the document says.
    void showAt(int id, glm::vec2 position, glm::vec2 scale);
    /// Frames the world's camera: CENTER in the middle, HALF_HEIGHT world units above and below.
    void frame(glm::vec2 center, float halfHeight);

private:
    std::string name_;
    engine::ContentLibrary library_;
    engine::MemoryStore store_;
    engine::World world_;
    std::map<int, engine::Ref<engine::Object>> objects_;
    std::map<int, glm::vec3> builtScale_;
    std::vector<engine::Ref<engine::Object>> overlay_;  // the game's overlay, kept out of sight
    std::map<const engine::Mesh*, std::pair<std::uint64_t, Box>> meshBoxes_;
    std::map<const engine::Mesh*, std::pair<float, float>> meshDepth_;
};

}  // namespace editor
