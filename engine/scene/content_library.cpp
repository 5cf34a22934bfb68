#include "engine/scene/content_library.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/json_reader.h"

namespace engine {

using json = nlohmann::json;

namespace {

struct PendingRef {
    std::string path;
    std::string jsonPath;
    std::function<bool(Object*, std::string&)> set;
};

/// One build: the JSON being read, the objects made so far and the references to resolve.
class Builder : public BindContext {
public:
    Builder(World& world, ContentLibrary& lib, std::string file, bool templateMode)
        : world_(world), lib_(lib), file_(std::move(file)), templateMode_(templateMode) {}

    void deferReference(const std::string& path, const std::string& at,
                        std::function<bool(Object*, std::string&)> set) override {
        refs_.push_back(PendingRef{path, at, std::move(set)});
    }
    Prefab templateNamed(const std::string& name, std::string& error) override {
        return lib_.templateNamed(name, error);
    }

    bool fail(const JsonAt& at, const std::string& why) {
        error_ = file_ + ": " + at.text() + ": " + why;
        return false;
    }
    bool fail(const std::string& at, const std::string& why) {
        error_ = file_ + ": " + at + ": " + why;
        return false;
    }
    const std::string& error() const { return error_; }

    std::unique_ptr<Object> object(const json& j, const JsonAt& at);
    /// Adds J to the already built object O: its children join O's, its components tune O's
    /// components of the same class (or join them), and its pose and flags replace O's.
    bool extend(Object& o, const json& j, const JsonAt& at);
    bool resolve(const std::vector<std::unique_ptr<Object>>& roots);

private:
    bool knownKeys(const json& j, const JsonAt& at);
    bool fill(Object& o, const json& j, const JsonAt& at, bool overrideExisting);
    bool components(Object& o, const json& list, const JsonAt& at, bool overrideExisting);
    bool transform(Object& o, const json& j, const JsonAt& at);

    World& world_;
    ContentLibrary& lib_;
    std::string file_;
    bool templateMode_;
    std::vector<PendingRef> refs_;
    std::string error_;
};

/// N numbers into OUT; false when J is not an array of N numbers, with ERR set when one of them
/// is out of range.
bool readVec(const json& j, float* out, int n, std::string& err) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    for (int i = 0; i < n; ++i)
        if (!readContentNumber(j[i], out[i], err)) {
            if (!err.empty()) err = "[" + std::to_string(i) + "]: " + err;
            return false;
        }
    return true;
}

/// A rotation as Euler degrees [x, y, z] or a quaternion [x, y, z, w] of some length.
bool readRotation(const json& j, glm::quat& out, std::string& err) {
    glm::vec3 e;
    glm::vec4 q;
    if (readVec(j, &e.x, 3, err)) {
        out = quatFromEulerDegrees(e);
        return true;
    }
    if (!err.empty() || !readVec(j, &q.x, 4, err)) return false;
    if (glm::length(q) < 1e-6f) {
        err = "a quaternion of length 0 is no rotation";
        return false;
    }
    out = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
    return true;
}

bool Builder::transform(Object& o, const json& j, const JsonAt& at) {
    Transform& t = o.transform();
    std::string why;
    if (auto it = j.find("position"); it != j.end()) {
        glm::vec3 p;
        if (!readVec(*it, &p.x, 3, why)) return fail(at.member("position"), why.empty() ? "expected [x, y, z]" : why);
        t.setLocalPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        glm::quat q;
        if (!readRotation(*it, q, why))
            return fail(at.member("rotation"),
                        why.empty() ? "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]" : why);
        t.setLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        glm::vec3 s;
        if (it->is_number()) {
            float u = 0.0f;
            if (!readContentNumber(*it, u, why)) return fail(at.member("scale"), why);
            s = glm::vec3(u);
        } else if (!readVec(*it, &s.x, 3, why)) {
            return fail(at.member("scale"), why.empty() ? "expected a number or [x, y, z]" : why);
        }
        t.setLocalScale(s);
    }
    return true;
}

bool Builder::knownKeys(const json& j, const JsonAt& at) {
    if (!j.is_object()) return fail(at, "expected an object");
    static constexpr std::string_view known[] = {"name",  "active",     "layer",    "position", "rotation",
                                                 "scale", "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ok = false;
        for (std::string_view k : known) ok = ok || key == k;
        if (!ok) return fail(at.member(key), "unknown key");
    }
    return true;
}

std::unique_ptr<Object> Builder::object(const json& j, const JsonAt& at) {
    if (!knownKeys(j, at)) return nullptr;
    std::unique_ptr<Object> o;
    if (auto it = j.find("template"); it != j.end()) {
        if (!it->is_string()) {
            fail(at.member("template"), "expected a template name");
            return nullptr;
        }
        std::string why;
        Prefab p = lib_.templateNamed(it->get<std::string>(), why);
        if (!p) {
            fail(at.member("template"), why);
            return nullptr;
        }
        o = p->build(world_, why);
        if (!o) {
            fail(at.member("template"), why);
            return nullptr;
        }
    }
    auto nameIt = j.find("name");
    if (nameIt != j.end() && !nameIt->is_string()) {
        fail(at.member("name"), "expected a string");
        return nullptr;
    }
    if (!o) {
        if (nameIt == j.end()) {
            fail(at, "an object needs a \"name\"");
            return nullptr;
        }
        o = world_.makeDetached(nameIt->get<std::string>());
    } else if (nameIt != j.end()) {
        o->setName(nameIt->get<std::string>());
    }
    if (!fill(*o, j, at, j.contains("template"))) return nullptr;
    return o;
}

bool Builder::extend(Object& o, const json& j, const JsonAt& at) {
    if (!knownKeys(j, at)) return false;
    return fill(o, j, at, true);
}

bool Builder::fill(Object& o, const json& j, const JsonAt& at, bool overrideExisting) {
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) return fail(at.member("active"), "expected true or false");
        o.setActive(it->get<bool>());
    }
    if (auto it = j.find("layer"); it != j.end()) {
        if (it->is_number_integer()) o.setLayer(it->get<int>());
        else if (it->is_string() && it->get<std::string>() == "IgnoreRaycast") o.setLayer(kIgnoreRaycastLayer);
        else if (it->is_string() && it->get<std::string>() == "Default") o.setLayer(kDefaultLayer);
        else return fail(at.member("layer"), "expected a layer number, \"Default\" or \"IgnoreRaycast\"");
    }
    if (!transform(o, j, at)) return false;
    if (auto it = j.find("components"); it != j.end())
        if (!components(o, *it, at.member("components"), overrideExisting)) return false;
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) return fail(at.member("children"), "expected an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            auto child = object((*it)[i], JsonAt{&at, "children", i});
            if (!child) return false;
            o.appendChild(std::move(child));
        }
    }
    return true;
}

/* On a template copy, a listed component whose class the copy's root already has sets fields of
   that component instead of adding a second one: a scene tunes its copies (a character's skin,
   a goal's move order) without a template per variant. */
bool Builder::components(Object& o, const json& list, const JsonAt& at, bool overrideExisting) {
    if (!list.is_array()) return fail(at, "expected an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& cj = list[i];
        const JsonAt cat = at.element(i);
        if (!cj.is_object()) return fail(cat, "expected an object");
        auto cls = cj.find("class");
        if (cls == cj.end() || !cls->is_string()) return fail(cat.member("class"), "expected a class name");
        const ClassInfo* info = lib_.registry().find(cls->get<std::string>());
        if (!info) return fail(cat.member("class"), "unknown class \"" + cls->get<std::string>() + "\"");
        Component* existing = nullptr;
        if (overrideExisting)
            for (auto& have : o.components())
                if (have->className() == info->name) {
                    existing = have.get();
                    break;
                }
        std::unique_ptr<Component> c = existing ? nullptr : info->make();
        Component* raw = existing ? existing : c.get();
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            const json& value = *it;
            if (key == "class") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) return fail(cat.member("enabled"), "expected true or false");
                continue;
            }
            const FieldInfo* f = info->field(key);
            const JsonAt fieldAt = cat.member(key);
            if (!f) return fail(fieldAt, "unknown field of " + info->name);
            field = &fieldAt;
            elements.clear();
            std::string why;
            const bool read = f->read(*raw, value, *this, why);
            const std::string path = read ? std::string() : jsonPath();
            field = nullptr;
            if (!read) return fail(path, why.empty() ? "expected " + f->typeName : why);
        }
        if (c) o.attach(std::move(c), info->name);
        if (auto en = cj.find("enabled"); en != cj.end()) raw->setEnabled(en->get<bool>());
    }
    return true;
}

bool Builder::resolve(const std::vector<std::unique_ptr<Object>>& roots) {
    for (auto& r : refs_) {
        Object* target = nullptr;
        if (templateMode_) {
            target = (r.path == "." || r.path.empty()) ? roots.front().get() : roots.front()->findChild(r.path);
        } else {
            auto slash = r.path.find('/');
            std::string first = r.path.substr(0, slash);
            for (auto& root : roots)
                if (root->name() == first) {
                    target = slash == std::string::npos ? root.get() : root->findChild(r.path.substr(slash + 1));
                    if (target) break;
                }
        }
        if (!target) return fail(r.jsonPath, "dangling reference \"" + r.path + "\"");
        std::string why;
        if (!r.set(target, why)) return fail(r.jsonPath, why);
    }
    return true;
}

}  // namespace

// --- codecs --------------------------------------------------------------------------------

std::string JsonAt::text() const {
    std::string out = up ? up->text() : std::string();
    if (up && !key.empty()) out += '.';
    out += key;
    if (index != kNoIndex) out += "[" + std::to_string(index) + "]";
    return out;
}

std::string BindContext::jsonPath() const {
    std::string out = field ? field->text() : std::string();
    for (std::size_t i : elements) out += "[" + std::to_string(i) + "]";
    return out;
}

namespace detail {

bool readReferencePath(const json& j, std::string& path, std::string& err) {
    if (j.is_null()) {
        path.clear();
        return true;
    }
    auto it = j.is_object() ? j.find("ref") : j.end();
    if (!j.is_object() || it == j.end() || !it->is_string() || j.size() != 1) {
        err = "expected {\"ref\": \"path\"} or null";
        return false;
    }
    path = it->get<std::string>();
    if (path.empty()) {
        err = "empty reference path";
        return false;
    }
    return true;
}

bool numbersWithin(const json& j, double lo, double hi, std::string& err) {
    return engine::numbersWithin(j, lo, hi, err);
}

bool readArray(const json& j, std::size_t& size, std::string& err) {
    if (!j.is_array()) {
        err = "expected an array";
        return false;
    }
    size = j.size();
    return true;
}

const json& element(const json& j, std::size_t i) { return j[i]; }

}  // namespace detail

#define CODEC(T, NAME, BODY)                                                                  \
    bool FieldCodec<T>::read(const json& j, T& out, BindContext& ctx, std::string& err) {    \
        (void)ctx;                                                                            \
        (void)err;                                                                            \
        BODY                                                                                  \
    }                                                                                         \
    const char* FieldCodec<T>::typeName() { return NAME; }

CODEC(bool, "true or false", {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
})
CODEC(int, "an integer", {
    if (!j.is_number_integer()) return false;
    auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) {
        err = "integer out of 32-bit range";
        return false;
    }
    out = static_cast<int>(v);
    return true;
})
CODEC(float, "a number", { return readContentNumber(j, out, err); })
CODEC(std::string, "a string", {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
})
CODEC(glm::vec2, "[x, y]", { return readVec(j, &out.x, 2, err); })
CODEC(glm::vec3, "[x, y, z]", { return readVec(j, &out.x, 3, err); })
CODEC(glm::vec4, "[x, y, z, w] (a colour is [r, g, b, a])", { return readVec(j, &out.x, 4, err); })
CODEC(glm::quat, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]", { return readRotation(j, out, err); })
CODEC(Prefab, "{\"template\": \"name\"} or null", {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    auto it = j.is_object() ? j.find("template") : j.end();
    if (!j.is_object() || it == j.end() || !it->is_string()) return false;
    out = ctx.templateNamed(it->get<std::string>(), err);
    return out != nullptr;
})
#undef CODEC

// --- library -------------------------------------------------------------------------------

class ContentLibrary::JsonTemplate : public Template {
public:
    // BODY lies inside DOC, which the template keeps alive.
    JsonTemplate(ContentLibrary& lib, std::string name, std::shared_ptr<const json> doc, const json& body)
        : lib_(lib), name_(std::move(name)), doc_(std::move(doc)), body_(body) {}
    const std::string& name() const override { return name_; }
    std::unique_ptr<Object> build(World& world, std::string& error) const override {
        Builder b(world, lib_, "templates/" + name_ + ".json", true);
        auto root = b.object(body_, JsonAt{nullptr, "$.object"});
        if (!root) {
            error = b.error();
            return nullptr;
        }
        std::vector<std::unique_ptr<Object>> roots;
        roots.push_back(std::move(root));
        if (!b.resolve(roots)) {
            error = b.error();
            return nullptr;  // never part of the world, so freeing it is enough
        }
        return std::move(roots.front());
    }

private:
    ContentLibrary& lib_;
    std::string name_;
    std::shared_ptr<const json> doc_;
    const json& body_;
};

ContentLibrary::ContentLibrary(std::string contentDir, const ComponentRegistry& registry)
    : dir_(std::move(contentDir)), registry_(registry) {}

ContentLibrary::~ContentLibrary() = default;

bool ContentLibrary::readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

static bool validName(const std::string& name) {
    // Names come from content and code; keep them inside the content folder.
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

std::shared_ptr<const json> ContentLibrary::document(const std::string& path, Read& outcome) {
    const std::string file = dir_ + "/" + path;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        outcome = Read::Unreadable;
        return nullptr;
    }
    const long long stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    const long long size = static_cast<long long>(st.st_size);
    if (auto it = documents_.find(path); it != documents_.end() && it->second.stamp == stamp && it->second.size == size) {
        outcome = Read::Ok;
        return it->second.json;
    }
    std::string text;
    if (!readFile(file, text)) {
        outcome = Read::Unreadable;
        return nullptr;
    }
    auto doc = std::make_shared<json>(readJson(text));
    if (doc->is_discarded()) {
        outcome = Read::NotJson;
        return nullptr;
    }
    outcome = Read::Ok;
    documents_[path] = Document{doc, stamp, size};
    return doc;
}

bool ContentLibrary::has(const std::string& name) const {
    if (!validName(name)) return false;
    if (sceneTexts_.count(name)) return true;
    std::ifstream in(dir_ + "/scenes/" + name + ".json");
    return static_cast<bool>(in);
}

void ContentLibrary::setSceneText(const std::string& name, std::string text) {
    if (text.empty()) sceneTexts_.erase(name);
    else sceneTexts_[name] = std::move(text);
}

void ContentLibrary::forgetChangedTemplates() {
    for (auto it = templateFiles_.begin(); it != templateFiles_.end();) {
        Read outcome = Read::Unreadable;
        const std::shared_ptr<const json> now = document("templates/" + it->first + ".json", outcome);
        if (now && now.get() == it->second) {
            ++it;
            continue;
        }
        // Copies already in the world keep the old one; the next use builds from the new file.
        templates_.erase(it->first);
        it = templateFiles_.erase(it);
    }
}

bool ContentLibrary::build(World& world, const std::string& name,
                           std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    if (reloadChanged_) forgetChangedTemplates();
    const std::string label = "scenes/" + name + ".json";
    if (auto it = sceneTexts_.find(name); it != sceneTexts_.end() && validName(name))
        return buildFromText(world, label, it->second, roots, error);
    Read outcome = Read::Unreadable;
    std::shared_ptr<const json> doc = validName(name) ? document(label, outcome) : nullptr;
    if (outcome == Read::NotJson) {
        error = label + ": not valid JSON";
        return false;
    }
    if (!doc) {
        error = label + ": cannot be read";
        return false;
    }
    return buildFromDocument(world, label, *doc, roots, error);
}

bool ContentLibrary::buildFromText(World& world, const std::string& fileLabel, const std::string& text,
                                   std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    json doc = readJson(text);
    if (doc.is_discarded()) {
        error = fileLabel + ": not valid JSON";
        return false;
    }
    return buildFromDocument(world, fileLabel, doc, roots, error);
}

bool ContentLibrary::buildFromDocument(World& world, const std::string& fileLabel, const json& doc,
                                       std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    if (std::string why; !checkJsonNesting(doc, why)) {
        error = fileLabel + ": " + why;
        return false;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = fileLabel + ": $: expected {\"objects\": [...]}";
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        if (key == "idea" && !value.is_string()) {
            // A designer's one line on what the scene is about, for the people who read it.
            error = fileLabel + ": $.idea: expected a sentence";
            return false;
        }
        if (key != "objects" && key != "base" && key != "idea") {
            error = fileLabel + ": $." + key + ": unknown key";
            return false;
        }
    }
    std::vector<std::unique_ptr<Object>> made;
    // The base's objects come first; the file's own objects extend or follow them.
    std::unique_ptr<Builder> base;
    if (auto it = doc.find("base"); it != doc.end()) {
        if (!it->is_string() || !validName(it->get<std::string>())) {
            error = fileLabel + ": $.base: expected the name of a file under bases/";
            return false;
        }
        const std::string baseLabel = "bases/" + it->get<std::string>() + ".json";
        Read outcome = Read::Unreadable;
        const std::shared_ptr<const json> baseDocument = document(baseLabel, outcome);
        if (outcome == Read::Unreadable) {
            error = fileLabel + ": $.base: " + baseLabel + " cannot be read";
            return false;
        }
        static const json kNotABase;
        const json& baseDoc = baseDocument ? *baseDocument : kNotABase;
        if (!baseDoc.is_object() || baseDoc.size() != 1 || !baseDoc.contains("objects") || !baseDoc["objects"].is_array()) {
            error = baseLabel + ": $: expected {\"objects\": [...]} (a base names no base of its own)";
            return false;
        }
        base = std::make_unique<Builder>(world, *this, baseLabel, false);
        const json& list = baseDoc["objects"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto o = base->object(list[i], JsonAt{nullptr, "$.objects", i});
            if (!o) {
                error = base->error();
                return false;
            }
            made.push_back(std::move(o));
        }
    }
    const std::size_t baseCount = made.size();
    Builder b(world, *this, fileLabel, false);
    const json& list = doc["objects"];
    bool ok = true;
    for (std::size_t i = 0; i < list.size() && ok; ++i) {
        const json& j = list[i];
        const JsonAt at{nullptr, "$.objects", i};
        Object* extended = nullptr;
        if (j.is_object() && j.contains("name") && j["name"].is_string())
            for (std::size_t k = 0; k < baseCount && !extended; ++k)
                if (made[k]->name() == j["name"].get<std::string>()) extended = made[k].get();
        if (extended) {
            if (j.contains("template")) ok = b.fail(at.member("template"), "\"" + extended->name() +
                                                       "\" is an object of the base, which this file can extend but not replace");
            else ok = b.extend(*extended, j, at);
            continue;
        }
        auto o = b.object(j, at);
        if (!o) ok = false;
        else made.push_back(std::move(o));
    }
    // References of either file may name objects of the other.
    if (ok && base && !base->resolve(made)) {
        error = base->error();
        return false;
    }
    if (ok) ok = b.resolve(made);
    if (!ok) {
        error = b.error();
        return false;  // `made` is freed here; none of it was ever part of the world
    }
    for (auto& m : made) roots.push_back(std::move(m));
    return true;
}

Prefab ContentLibrary::addTemplateFromText(const std::string& name, const std::string& text,
                                           std::string& error) {
    auto doc = std::make_shared<json>(readJson(text));
    if (doc->is_discarded()) {
        error = "templates/" + name + ".json: not valid JSON";
        return nullptr;
    }
    return addTemplate(name, std::move(doc), error);
}

Prefab ContentLibrary::addTemplate(const std::string& name, std::shared_ptr<const json> doc, std::string& error) {
    if (std::string why; !checkJsonNesting(*doc, why)) {
        error = "templates/" + name + ".json: " + why;
        return nullptr;
    }
    if (!doc->is_object() || !doc->contains("object") || doc->size() != 1) {
        error = "templates/" + name + ".json: $: expected {\"object\": {...}}";
        return nullptr;
    }
    const json& body = (*doc)["object"];
    auto t = std::make_shared<JsonTemplate>(*this, name, std::move(doc), body);
    templates_[name] = t;
    return t;
}

Prefab ContentLibrary::templateNamed(const std::string& name, std::string& error) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    if (!validName(name)) {
        error = "bad template name \"" + name + "\"";
        return nullptr;
    }
    for (auto& n : loadingTemplates_)
        if (n == name) {
            error = "template \"" + name + "\" includes itself";
            return nullptr;
        }
    Read outcome = Read::Unreadable;
    std::shared_ptr<const json> doc = document("templates/" + name + ".json", outcome);
    if (outcome == Read::Unreadable) {
        error = "no template named \"" + name + "\"";
        return nullptr;
    }
    if (!doc) {
        error = "templates/" + name + ".json: not valid JSON";
        return nullptr;
    }
    loadingTemplates_.push_back(name);
    const json* file = doc.get();
    Prefab p = addTemplate(name, std::move(doc), error);
    loadingTemplates_.pop_back();
    if (p) templateFiles_[name] = file;
    return p;
}

}  // namespace engine
