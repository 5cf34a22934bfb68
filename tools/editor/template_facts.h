#pragma once
// The facts of the game's templates the editor's model asks for, read by building a copy of each
// template once (never put into a world).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "tools/editor/editor_model.h"

namespace engine {
class ContentLibrary;
class Object;
}  // namespace engine

namespace editor {

class TemplateFacts : public PieceFacts {
public:
    explicit TemplateFacts(engine::ContentLibrary& library);
    ~TemplateFacts() override;
    std::vector<std::string> classes(const std::string& templateName) override;
    double templateValue(const std::string& templateName, const game::SettableField& f) override;
    /// Forgets what was read (the template files changed).
    void clear() { copies_.clear(); }

private:
    /// A built copy of the template, or null when it does not build.
    engine::Object* copy(const std::string& templateName);

    engine::ContentLibrary& library_;
    engine::World scratch_;
    std::map<std::string, std::unique_ptr<engine::Object>> copies_;
};

}  // namespace editor
