#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/scene_source.h"
#include "engine/core/task_worker.h"
#include "engine/scene/registry.h"

namespace engine {

/// Scenes (`scenes/NAME.json`) and templates (`templates/NAME.json`) under one content folder,
/// built into objects through the component registry. A bad file is refused whole with its name,
/// the JSON path of the fault and the reason; nothing half-built reaches the world. Each file is
/// read, checked and decoded once, at its first use, into a prepared form that every build
/// instantiates (a file changed on disk since is read again). Scenes can be prepared ahead on a
/// worker thread; every use of the library's caches holds one lock, so a build and a preparation
/// never meet.
class ContentLibrary : public SceneSource {
public:
    ContentLibrary(std::string contentDir, const ComponentRegistry& registry);
    ~ContentLibrary() override;

    bool has(const std::string& name) const override;
    bool build(World& world, const std::string& name, std::vector<std::unique_ptr<Object>>& roots,
               std::string& error) override;
    /// Reads and prepares the scene NAME, and the templates its objects copy, on a worker thread,
    /// so that building it later only makes its objects. A fault is left for the build to report.
    /// Does nothing while preparing ahead is off (the default), where there are no threads (the
    /// browser build), or for a scene served as text.
    void prepareAhead(const std::string& name) override;
    void setPrepareAhead(bool on) { prepareAhead_ = on; }
    /// Waits until every scene asked for ahead is prepared (tests and tools).
    void finishPreparingAhead();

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
    /// they were read, so that an edited template shows at the next scene load as an edited scene
    /// or base does. For desktop play; off by default.
    void setReloadChangedFiles(bool on) { reloadChanged_ = on; }

    const std::string& contentDir() const { return dir_; }
    const ComponentRegistry& registry() const { return registry_; }

    /// Reads a whole file; false when it cannot be read.
    static bool readFile(const std::string& path, std::string& out);

private:
    class JsonTemplate;
    struct PreparedBase;
    struct PreparedScene;
    enum class Read { Ok, Unreadable, NotJson };
    /// The parsed file at PATH under the content folder ("bases/stage.json"), kept after its
    /// first use and read again only when the file has changed; null when it cannot be read or
    /// is not JSON.
    std::shared_ptr<const nlohmann::json> document(const std::string& path, Read& outcome);
    /// The prepared form of the scene file NAME, prepared now when there is none for the file as
    /// it is on disk; null with the reason when it is bad.
    std::shared_ptr<const PreparedScene> preparedScene(const std::string& name, std::string& error);
    /// Prepares the scene NAME and the templates it copies (what the worker thread does).
    void prepareScenePart(const std::string& name);
    /// Checks and decodes a scene file into SCENE; false with the reason when it is bad.
    bool prepareScene(const std::string& fileLabel, const nlohmann::json& doc, PreparedScene& scene,
                      std::string& error);
    bool instantiate(World& world, const PreparedScene& scene, std::vector<std::unique_ptr<Object>>& roots,
                     std::string& error);
    /// Whether the base SCENE was prepared with is still the file on disk.
    bool baseCurrent(const PreparedScene& scene);
    Prefab addTemplate(const std::string& name, std::shared_ptr<const nlohmann::json> doc, std::string& error);

    std::string dir_;
    const ComponentRegistry& registry_;
    struct Document {
        std::shared_ptr<const nlohmann::json> json;
        long long stamp = 0;  // the file's change time and size when it was read
        long long size = 0;
    };
    std::map<std::string, Document> documents_;
    /// Drops the templates whose files changed since they were read.
    void forgetChangedTemplates();
    /// Drops every prepared scene, base and template body (they hold the templates they name).
    void forgetPreparedForms();

    std::map<std::string, std::shared_ptr<JsonTemplate>> templates_;
    /// Scenes and bases read from disk, prepared, by file; a changed file prepares again.
    std::map<std::string, std::shared_ptr<const PreparedScene>> scenes_;
    std::map<std::string, std::shared_ptr<const PreparedBase>> bases_;
    /// The parsed file each template read from disk was made of.
    std::map<std::string, const nlohmann::json*> templateFiles_;
    std::map<std::string, std::string> sceneTexts_;
    bool reloadChanged_ = false;
    std::vector<std::string> loadingTemplates_;  // guards against templates that include themselves

    // Held by every use of the caches above (recursive: a build builds templates).
    mutable std::recursive_mutex mutex_;
    bool prepareAhead_ = false;
    // Prepares the scenes asked for ahead. Last, so that it stops before the caches go.
    TaskWorker worker_;
};

}  // namespace engine
