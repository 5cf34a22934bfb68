/*
 * Maps stage names to files in the content folder, loads them as documents and saves text over
 * them. Opening goes from the name to its file, from the file's base to that base's object names,
 * and then to the document parser, which needs those names to sort the entries. A name without a
 * file gives a new document, and nothing is written until save is called. Paths are built by plain
 * joining, so a name has to pass validName before its path is used.
 */
#include "tools/editor/stage_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/scene/content_library.h"
#include "game/flow/game_code.h"

namespace editor {

namespace fs = std::filesystem;

StageFiles::StageFiles(std::string contentDir, const engine::ComponentRegistry& registry)
    : dir_(std::move(contentDir)), registry_(registry) {}

bool StageFiles::validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

int StageFiles::stageNumber(const std::string& name) {
    if (!game::GameCode::inLoop(name) || name.empty()) return 0;
    // Skips the five letters of "stage", so "stage12" gives 12. Both substr and stoi can throw, on
    // a name that is too short or has no digits there, so this relies on inLoop having turned such
    // names away.
    return std::stoi(name.substr(5));
}

std::string StageFiles::ruleClassFor(const std::string& name) {
    const int n = stageNumber(name);
    return n > 0 ? "Stage" + std::to_string(n) + "Code" : "BonusStageCode";
}

std::string StageFiles::scenePath(const std::string& name) const { return dir_ + "/scenes/" + name + ".json"; }

bool StageFiles::exists(const std::string& name) const {
    std::error_code ec;
    return validName(name) && fs::is_regular_file(scenePath(name), ec);
}

std::vector<std::string> StageFiles::baseObjects(const std::string& base) const {
    std::vector<std::string> names;
    std::string text;
    // A base that cannot be read gives an empty list rather than an error, and the parser then
    // takes no entry for an extension by its name.
    if (!validName(base) || !engine::ContentLibrary::readFile(dir_ + "/bases/" + base + ".json", text)) return names;
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.contains("objects") || !doc["objects"].is_array()) return names;
    for (auto& o : doc["objects"]) {
        if (!o.is_object()) continue;
        if (o.contains("name") && o["name"].is_string()) names.push_back(o["name"].get<std::string>());
        else if (o.contains("template") && o["template"].is_string()) names.push_back(o["template"].get<std::string>());
    }
    return names;
}

FieldRank StageFiles::fieldRank() const {
    // The returned function holds the registry, not this object, so it must not outlive the
    // registry.
    const engine::ComponentRegistry* reg = &registry_;
    return [reg](const std::string& cls, const std::string& field) {
        if (const engine::ClassInfo* info = reg->find(cls))
            for (std::size_t i = 0; i < info->fields.size(); ++i)
                if (info->fields[i].name == field) return static_cast<int>(i);
        return 1000;
    };
}

bool StageFiles::open(const std::string& name, StageDocument& out, bool& newStage, std::string& error) const {
    if (!validName(name)) {
        error = "\"" + name + "\" cannot name a stage: use 1 to 64 letters, digits, _ or -";
        return false;
    }
    newStage = !exists(name);
    if (newStage) {
        out = StageDocument::fresh("stage", ruleClassFor(name), baseObjects("stage"));
        return true;
    }
    std::string text;
    if (!engine::ContentLibrary::readFile(scenePath(name), text)) {
        error = "scenes/" + name + ".json cannot be read";
        return false;
    }
    // The text is parsed twice because the base's name has to be known before the entries can be
    // sorted. Text that is not JSON falls back to "stage" here and gets its error from the full
    // parse.
    Json probe = Json::parse(text, nullptr, false);
    const std::string base = probe.is_object() && probe.contains("base") && probe["base"].is_string()
                                 ? probe["base"].get<std::string>()
                                 : "stage";
    if (!StageDocument::parse(text, baseObjects(base), out, error)) {
        error = "scenes/" + name + ".json: " + error;
        return false;
    }
    return true;
}

bool StageFiles::save(const std::string& name, const std::string& text, std::string& error) const {
    if (!validName(name)) {
        error = "\"" + name + "\" cannot name a stage";
        return false;
    }
    return writeFileAtomically(scenePath(name), text, error);
}

std::string StageFiles::tracksDir() const {
    std::error_code ec;
    const fs::path tests = fs::path(dir_).parent_path() / "tests" / "stages";
    return fs::is_directory(tests, ec) ? tests.string() : std::string();
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file sits in the same folder because rename can replace a file in one step
    // only within one filesystem.
    const std::string temp = path + ".saving";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text: if 4096 of 10000 bytes go through, the next
        // round offers the remaining 5904. An interrupted call is repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The error number is read before close and remove, which can overwrite it.
            error = "cannot write " + path + ": " + std::strerror(errno);
            ::close(fd);
            std::remove(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // On disk before it takes the old file's place.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace editor
