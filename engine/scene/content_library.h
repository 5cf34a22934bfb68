#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_source.h"
#include "engine/scene/registry.h"

namespace engine {

/// Scenes (`scenes/NAME.json`) and templates (`templates/NAME.json`) under one content folder,
/// built into objects through the component registry. A bad file is refused whole with its name,
/// the JSON path of the fault and the reason; nothing half-built reaches the world.
class ContentLibrary : public SceneSource {
public:
    ContentLibrary(std::string contentDir, const ComponentRegistry& registry);
    ~ContentLibrary() override;

    bool has(const std::string& name) const override;
    bool build(World& world, const std::string& name, std::vector<std::unique_ptr<Object>>& roots,
               std::string& error) override;

    /// Builds a scene from JSON text; FILE_LABEL names it in messages.
    bool buildFromText(World& world, const std::string& fileLabel, const std::string& text,
                       std::vector<std::unique_ptr<Object>>& roots, std::string& error);
    /// The template of that name, loaded once and kept; null with the reason when it is bad.
    Prefab templateNamed(const std::string& name, std::string& error);
    /// Registers a template from JSON text under NAME (tests, generated content).
    Prefab addTemplateFromText(const std::string& name, const std::string& text, std::string& error);

    /// Serves TEXT as the scene NAME in place of its file, until replaced or dropped with an
    /// empty TEXT (a tool playing an edit that is not saved yet).
    void setSceneText(const std::string& name, std::string text);
    /// While on, every scene build first drops the templates whose files changed on disk since
    /// they were read, so an edited template shows at the next scene load (scenes and bases are
    /// read at every build anyway). For desktop play; off by default.
    void setReloadChangedFiles(bool on) { reloadChanged_ = on; }

    const std::string& contentDir() const { return dir_; }
    const ComponentRegistry& registry() const { return registry_; }

    /// Reads a whole file; false when it cannot be read.
    static bool readFile(const std::string& path, std::string& out);

private:
    class JsonTemplate;
    std::string dir_;
    const ComponentRegistry& registry_;
    /// Drops the templates whose files changed since they were read.
    void forgetChangedTemplates();

    std::map<std::string, Prefab> templates_;
    /// When each template read from a file was written, as read.
    std::map<std::string, long long> templateStamps_;
    std::map<std::string, std::string> sceneTexts_;
    bool reloadChanged_ = false;
    std::vector<std::string> loadingTemplates_;  // guards against templates that include themselves
};

}  // namespace engine
