/*
 * Turns scene and template JSON into objects in two steps. A Preparer checks a file and decodes it
 * into PreparedObjects, which are cached; an Instancer then makes objects from them and, once all
 * exist, resolves the references between them. Parsed documents are cached by path, and a prepared
 * scene or base counts as current while document() still returns the very pointer it was made
 * from. One recursive mutex guards these caches, because a worker thread may prepare scenes ahead
 * of their build.
 */
#include "engine/scene/content_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/scene/json_limits.h"
#include "engine/scene/json_reader.h"

namespace engine {

using json = nlohmann::json;

namespace {

// A reference field waiting for its target: the object path to look up, the place in the JSON for
// messages, and the setter, which may still refuse the object found.
struct PendingRef {
    std::string path;
    std::string jsonPath;
    std::function<bool(Object*, std::string&)> set;
};

/* Scenes and templates are checked and decoded once into a prepared form, and every build
   instantiates that form: a stage loaded again, or a template copied many times, pays for
   objects and components, not for reading JSON. Fields that hold references (they point into
   each copy) and fields read by custom functions (behind setters) keep their JSON value and are
   read at each build, as before. */
struct PreparedField {
    // After a successful prepare() the apply function has to be filled, since a build that finds
    // it empty reads through VALUE, which is null for such a field.
    const FieldInfo* info = nullptr;
    FieldInfo::Apply apply;       // the decoded value; empty: `value` is read at each build
    const json* value = nullptr;  // inside the document the prepared form keeps
    std::string path;             // where the field sits, for the messages of a read at build
};

// One listed component. Its class information belongs to the registry, which therefore has to
// outlive the prepared forms.
struct PreparedComponent {
    const ClassInfo* info = nullptr;
    std::vector<PreparedField> fields;
    int enabled = -1;  // 0 or 1 when the file sets it
};

// An empty optional or a -1 means the file does not mention the setting, so a copy keeps what its
// template gave it and an extended base object keeps what the base gave it.
struct PreparedObject {
    std::string at;  // the object's JSON path, for messages
    Prefab copyOf;   // the template it is a copy of, or null
    std::string templateFault;  // why the template named could not be had, when that is left to the build
    std::optional<std::string> name;
    int active = -1;  // 0 or 1 when the file sets it
    std::optional<int> layer;
    std::optional<glm::vec3> position;
    std::optional<glm::quat> rotation;
    std::optional<glm::vec3> scale;
    std::vector<PreparedComponent> components;
    std::vector<PreparedObject> children;
};

/// Checks and decodes one file's JSON into its prepared form.
class Preparer : public BindContext {
public:
    Preparer(ContentLibrary& lib, std::string file) : lib_(lib), file_(std::move(file)) {}

    // Fields holding references are not prepared; nothing reaches here.
    void deferReference(const std::string&, const std::string&, std::function<bool(Object*, std::string&)>) override {}
    // Lets the codec of a template field reach the library through the BindContext it is given.
    Prefab templateNamed(const std::string& name, std::string& error) override {
        return lib_.templateNamed(name, error);
    }

    // Returns false so that a check can report and leave in one statement. The path is spelled out
    // just on failure, giving text such as "scenes/a.json: $.objects[2].name: expected a string".
    bool fail(const JsonAt& at, const std::string& why) {
        error_ = file_ + ": " + at.text() + ": " + why;
        return false;
    }
    bool fail(const std::string& at, const std::string& why) {
        error_ = file_ + ": " + at + ": " + why;
        return false;
    }
    const std::string& error() const { return error_; }

    /// AT_TEXT is AT spelled out. With LATE_TEMPLATE_FAULT, a template that cannot be had is
    /// reported by the build (which first sees whether the object extends one of the base's).
    bool object(const json& j, const JsonAt& at, std::string atText, PreparedObject& out,
                bool lateTemplateFault = false);

private:
    bool knownKeys(const json& j, const JsonAt& at);
    bool components(const json& list, const JsonAt& at, PreparedObject& out);
    bool transform(const json& j, const JsonAt& at, PreparedObject& out);

    ContentLibrary& lib_;
    std::string file_;
    std::string error_;
};

/// One build from prepared forms: the objects made so far and the references to resolve.
class Instancer : public BindContext {
public:
    // In template mode reference paths start at the template's root; otherwise their first part
    // names one of the scene's roots.
    Instancer(World& world, ContentLibrary& lib, std::string file, bool templateMode)
        : world_(world), lib_(lib), file_(std::move(file)), templateMode_(templateMode) {}

    // The target may not be built yet, so the setter is kept until resolve().
    void deferReference(const std::string& path, const std::string& at,
                        std::function<bool(Object*, std::string&)> set) override {
        refs_.push_back(PendingRef{path, at, std::move(set)});
    }
    Prefab templateNamed(const std::string& name, std::string& error) override {
        return lib_.templateNamed(name, error);
    }

    bool fail(const std::string& at, const std::string& why) {
        error_ = file_ + ": " + at + ": " + why;
        return false;
    }
    const std::string& error() const { return error_; }

    // Builds P with its children; null, with error() set, when any part fails.
    std::unique_ptr<Object> object(const PreparedObject& p);
    /// Adds P to the already built object O: its children join O's, its components tune O's
    /// components of the same class (or join them), and its pose and flags replace O's.
    bool fill(Object& o, const PreparedObject& p, bool overrideExisting);
    // Call it after all roots are made. The stored setters point into those objects, so they have
    // to be alive still.
    bool resolve(const std::vector<std::unique_ptr<Object>>& roots);

private:
    bool components(Object& o, const PreparedObject& p, bool overrideExisting);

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
    // False with an empty ERR means the wrong shape, and the caller supplies the "expected" text.
    // ERR has to be empty on entry for that distinction to hold.
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    for (int i = 0; i < n; ++i)
        if (!readContentNumber(j[i], out[i], err)) {
            // Puts the index in front, so a fault in the second number starts with "[1]: ".
            if (!err.empty()) err = "[" + std::to_string(i) + "]: " + err;
            return false;
        }
    return true;
}

/// A rotation as Euler degrees [x, y, z] or a quaternion [x, y, z, w] of some length.
bool readRotation(const json& j, glm::quat& out, std::string& err) {
    glm::vec3 e;
    glm::vec4 q;
    // Three numbers are tried first. A failure that set ERR had the right length but a bad number,
    // so the quaternion form is not tried and the message survives.
    if (readVec(j, &e.x, 3, err)) {
        out = quatFromEulerDegrees(e);
        return true;
    }
    if (!err.empty() || !readVec(j, &q.x, 4, err)) return false;
    // Normalizing divides by the length, so a quaternion this short would give useless numbers.
    if (glm::length(q) < 1e-6f) {
        err = "a quaternion of length 0 is no rotation";
        return false;
    }
    // The file puts w last while this constructor takes it first. Any length will do: [0, 0, 0, 2]
    // becomes the identity.
    out = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
    return true;
}

// Values are read into locals and stored after success, so a key that is absent leaves its
// optional empty.
bool Preparer::transform(const json& j, const JsonAt& at, PreparedObject& out) {
    std::string why;
    if (auto it = j.find("position"); it != j.end()) {
        glm::vec3 p;
        if (!readVec(*it, &p.x, 3, why)) return fail(at.member("position"), why.empty() ? "expected [x, y, z]" : why);
        out.position = p;
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        glm::quat q;
        if (!readRotation(*it, q, why))
            return fail(at.member("rotation"),
                        why.empty() ? "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]" : why);
        out.rotation = q;
    }
    if (auto it = j.find("scale"); it != j.end()) {
        glm::vec3 s;
        // A single number scales evenly: 2 becomes (2, 2, 2).
        if (it->is_number()) {
            float u = 0.0f;
            if (!readContentNumber(*it, u, why)) return fail(at.member("scale"), why);
            s = glm::vec3(u);
        } else if (!readVec(*it, &s.x, 3, why)) {
            return fail(at.member("scale"), why.empty() ? "expected a number or [x, y, z]" : why);
        }
        out.scale = s;
    }
    return true;
}

// Refuses keys outside the list, so a misspelt "positon" is reported instead of being silently
// ignored.
bool Preparer::knownKeys(const json& j, const JsonAt& at) {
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

bool Preparer::object(const json& j, const JsonAt& at, std::string atText, PreparedObject& out,
                      bool lateTemplateFault) {
    if (!knownKeys(j, at)) return false;
    out.at = std::move(atText);
    if (auto it = j.find("template"); it != j.end()) {
        if (!it->is_string()) return fail(at.member("template"), "expected a template name");
        std::string why;
        // Fetches the template without preparing its body; faults inside that body appear when the
        // template itself is prepared.
        out.copyOf = lib_.templateNamed(it->get<std::string>(), why);
        if (!out.copyOf && !lateTemplateFault) return fail(at.member("template"), why);
        // The text doubles as the flag for a late fault, so it must not be empty.
        if (!out.copyOf) out.templateFault = why.empty() ? "no template" : why;
    }
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) return fail(at.member("name"), "expected a string");
        // On a template copy this renames the copy; without it the copy keeps the name from its
        // template.
        out.name = it->get<std::string>();
    } else if (!out.copyOf && out.templateFault.empty()) {
        // A late template fault does not ask for a name, because the build will report the
        // template instead.
        return fail(at, "an object needs a \"name\"");
    }
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) return fail(at.member("active"), "expected true or false");
        out.active = it->get<bool>() ? 1 : 0;
    }
    if (auto it = j.find("layer"); it != j.end()) {
        if (it->is_number_integer()) out.layer = it->get<int>();
        else if (it->is_string() && it->get<std::string>() == "IgnoreRaycast") out.layer = kIgnoreRaycastLayer;
        else if (it->is_string() && it->get<std::string>() == "Default") out.layer = kDefaultLayer;
        else return fail(at.member("layer"), "expected a layer number, \"Default\" or \"IgnoreRaycast\"");
    }
    if (!transform(j, at, out)) return false;
    if (auto it = j.find("components"); it != j.end())
        if (!components(*it, at.member("components"), out)) return false;
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) return fail(at.member("children"), "expected an array");
        // Sized before the loop so that the references handed to the recursive calls stay valid.
        out.children.resize(it->size());
        for (std::size_t i = 0; i < it->size(); ++i)
            if (!object((*it)[i], JsonAt{&at, "children", i}, out.at + ".children[" + std::to_string(i) + "]",
                        out.children[i]))
                return false;
    }
    return true;
}

bool Preparer::components(const json& list, const JsonAt& at, PreparedObject& out) {
    if (!list.is_array()) return fail(at, "expected an array");
    out.components.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& cj = list[i];
        const JsonAt cat = at.element(i);
        PreparedComponent& pc = out.components[i];
        if (!cj.is_object()) return fail(cat, "expected an object");
        auto cls = cj.find("class");
        if (cls == cj.end() || !cls->is_string()) return fail(cat.member("class"), "expected a class name");
        pc.info = lib_.registry().find(cls->get<std::string>());
        if (!pc.info) return fail(cat.member("class"), "unknown class \"" + cls->get<std::string>() + "\"");
        // This json type keeps its keys sorted, so fields are stored, and later set, in
        // alphabetical order and not in the order of the file.
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            const json& value = *it;
            if (key == "class") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) return fail(cat.member("enabled"), "expected true or false");
                pc.enabled = value.get<bool>() ? 1 : 0;
                continue;
            }
            const FieldInfo* f = pc.info->field(key);
            const JsonAt fieldAt = cat.member(key);
            if (!f) return fail(fieldAt, "unknown field of " + pc.info->name);
            PreparedField pf;
            pf.info = f;
            // No prepare function means a reference or a custom reader. The pointer kept here
            // leads into the parsed document, so whoever owns the prepared form has to keep that
            // document alive as well.
            if (!f->prepare) {
                pf.value = &value;
                pf.path = out.at + ".components[" + std::to_string(i) + "]." + key;
                pc.fields.push_back(std::move(pf));
                continue;
            }
            // Tells jsonPath() which field is being read. Indices left in ELEMENTS by the field
            // before would end up in this one's message.
            field = &fieldAt;
            elements.clear();
            std::string why;
            const bool read = f->prepare(value, *this, why, pf.apply);
            // The path has to be taken before FIELD is cleared, and FIELD has to be cleared
            // because it points to a local of this loop.
            const std::string path = read ? std::string() : jsonPath();
            field = nullptr;
            if (!read) return fail(path, why.empty() ? "expected " + f->typeName : why);
            pc.fields.push_back(std::move(pf));
        }
    }
    return true;
}

std::unique_ptr<Object> Instancer::object(const PreparedObject& p) {
    std::unique_ptr<Object> o;
    // Reached when the object turned out not to extend one of the base's, so the fault held back
    // by the Preparer is reported now.
    if (!p.templateFault.empty()) {
        fail(p.at + ".template", p.templateFault);
        return nullptr;
    }
    if (p.copyOf) {
        std::string why;
        // The template's build has resolved its own references by the time it returns, so this
        // build deals just with those its own file adds.
        o = p.copyOf->build(world_, why);
        if (!o) {
            fail(p.at + ".template", why);
            return nullptr;
        }
        if (p.name) o->setName(*p.name);
    } else {
        // The name is present here: the Preparer refuses a nameless object that has neither a
        // template nor a template fault.
        o = world_.makeDetached(*p.name);
    }
    if (!fill(*o, p, p.copyOf != nullptr)) return nullptr;
    return o;
}

bool Instancer::fill(Object& o, const PreparedObject& p, bool overrideExisting) {
    // Settings the file leaves out are not touched, so the values of the template or the base
    // survive.
    if (p.active >= 0) o.setActive(p.active == 1);
    if (p.layer) o.setLayer(*p.layer);
    Transform& t = o.transform();
    if (p.position) t.setLocalPosition(*p.position);
    if (p.rotation) t.setLocalRotation(*p.rotation);
    if (p.scale) t.setLocalScale(*p.scale);
    if (!components(o, p, overrideExisting)) return false;
    for (const PreparedObject& c : p.children) {
        auto child = object(c);
        // O stays half filled on failure; the caller drops it along with the rest of the build.
        if (!child) return false;
        o.appendChild(std::move(child));
    }
    return true;
}

/* On a template copy, a listed component whose class the copy's root already has sets fields of
   that component instead of adding a second one: a scene tunes its copies (a character's skin,
   a goal's move order) without a template per variant. */
bool Instancer::components(Object& o, const PreparedObject& p, bool overrideExisting) {
    for (const PreparedComponent& pc : p.components) {
        const ClassInfo* info = pc.info;
        Component* existing = nullptr;
        // Takes the first component of the class. Components attached by this loop count too, so
        // on a copy a class listed twice tunes one component, while on a plain object it makes
        // two.
        if (overrideExisting)
            for (auto& have : o.components())
                if (have->className() == info->name) {
                    existing = have.get();
                    break;
                }
        // Null when an existing component is tuned; RAW is then the one to write to, and nothing
        // is attached below.
        std::unique_ptr<Component> c = existing ? nullptr : info->make();
        Component* raw = existing ? existing : c.get();
        for (const PreparedField& pf : pc.fields) {
            if (pf.apply) {
                pf.apply(*raw);
                continue;
            }
            // The stored path is already complete, so it serves as a single key with nothing above
            // it.
            const JsonAt fieldAt{nullptr, pf.path};
            field = &fieldAt;
            elements.clear();
            std::string why;
            const bool read = pf.info->read(*raw, *pf.value, *this, why);
            const std::string path = read ? std::string() : jsonPath();
            field = nullptr;
            if (!read) return fail(path, why.empty() ? "expected " + pf.info->typeName : why);
        }
        // Attached after its fields are set, so the object receives a configured component. RAW
        // stays valid because just the ownership moves.
        if (c) o.attach(std::move(c), info->name);
        if (pc.enabled >= 0) raw->setEnabled(pc.enabled == 1);
    }
    return true;
}

// Looks up each stored path among the finished objects and passes the target to its setter,
// stopping at the first one that is not found or is refused.
bool Instancer::resolve(const std::vector<std::unique_ptr<Object>>& roots) {
    for (auto& r : refs_) {
        Object* target = nullptr;
        if (templateMode_) {
            // A "." or an empty path means the template's root itself; other paths are searched
            // below it, without the root's own name in front.
            target = (r.path == "." || r.path.empty()) ? roots.front().get() : roots.front()->findChild(r.path);
        } else {
            auto slash = r.path.find('/');
            // For "Goal/Net/Left" this is "Goal", and findChild() gets "Net/Left". Without a slash
            // the whole path is the root's name.
            std::string first = r.path.substr(0, slash);
            for (auto& root : roots)
                if (root->name() == first) {
                    target = slash == std::string::npos ? root.get() : root->findChild(r.path.substr(slash + 1));
                    // Roots may share a name; when the child is not under this one, the next of
                    // that name is searched.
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
    // Walks up to the outermost part first, so the text reads from the root down. A part with an
    // index but no key adds no dot.
    std::string out = up ? up->text() : std::string();
    if (up && !key.empty()) out += '.';
    out += key;
    if (index != kNoIndex) out += "[" + std::to_string(index) + "]";
    return out;
}

// Adds the array indices the codec was inside when it stopped: a field at
// "$.object.components[0].path" with elements 3 and 1 gives "$.object.components[0].path[3][1]".
std::string BindContext::jsonPath() const {
    std::string out = field ? field->text() : std::string();
    for (std::size_t i : elements) out += "[" + std::to_string(i) + "]";
    return out;
}

namespace detail {

bool readReferencePath(const json& j, std::string& path, std::string& err) {
    if (j.is_null()) {
        // An empty path stands for null. The empty string is refused below so that the two cannot
        // be confused.
        path.clear();
        return true;
    }
    auto it = j.is_object() ? j.find("ref") : j.end();
    // The size test refuses extra keys beside "ref". The object test comes first because the
    // iterator may be looked at only in an object.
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
    // The namespace has to be spelled out: a plain call would find this function itself and
    // recurse without end.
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

// Defines both functions of a field codec. A body that returns false with ERR empty gets the
// message "expected" plus NAME from the caller. A body must not hold a comma outside parentheses,
// because the preprocessor would split it into further arguments.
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
        // The value is read as 64 bits first, so 3000000000 ends here instead of wrapping into the
        // int.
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
        // Null is a valid value meaning no template, so it succeeds, while a null from
        // templateNamed() below is a failure.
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
    JsonTemplate(ContentLibrary& lib, const std::string& name, std::shared_ptr<const json> doc, const json& body)
        : lib_(lib), name_(name), file_("templates/" + name + ".json"), doc_(std::move(doc)), body_(body) {}
    const std::string& name() const override { return name_; }
    /// The prepared form, made at the first use, so that a bad template is refused where it is
    /// used; null with the reason when it is bad. Call with the library's lock held.
    std::shared_ptr<const PreparedObject> prepare(std::string& error) const {
        // A failure leaves the form empty, so the next use checks again and reports the fault
        // again.
        if (!prepared_) {
            Preparer p(lib_, file_);
            auto prepared = std::make_shared<PreparedObject>();
            if (!p.object(body_, JsonAt{nullptr, "$.object"}, "$.object", *prepared)) {
                error = p.error();
                return nullptr;
            }
            prepared_ = std::move(prepared);
        }
        return prepared_;
    }
    std::unique_ptr<Object> build(World& world, std::string& error) const override {
        // Recursive, because a copy inside this template calls build() on another template of the
        // library while the lock is already held.
        const std::lock_guard<std::recursive_mutex> lock(lib_.mutex_);
        // This handle of its own keeps the form alive for the whole build, even if
        // forgetPrepared() drops the member.
        const std::shared_ptr<const PreparedObject> prepared = prepare(error);
        if (!prepared) return nullptr;
        Instancer b(world, lib_, file_, true);
        auto root = b.object(*prepared);
        if (!root) {
            error = b.error();
            return nullptr;
        }
        std::vector<std::unique_ptr<Object>> roots;
        roots.push_back(std::move(root));
        // References in a template are resolved against its own root alone, so they cannot reach
        // into the scene that copies it.
        if (!b.resolve(roots)) {
            error = b.error();
            return nullptr;  // never part of the world, so freeing it is enough
        }
        return std::move(roots.front());
    }
    /// Drops the prepared form: the templates it names may have changed.
    void forgetPrepared() { prepared_.reset(); }

private:
    // Builds go through this reference, so the library has to outlive the use of its templates.
    ContentLibrary& lib_;
    std::string name_;
    std::string file_;
    std::shared_ptr<const json> doc_;
    // A reference into the document above; prepared fields that are read at each build point into
    // it too.
    const json& body_;
    // Mutable because building is const yet fills this on first use. The library's lock guards it.
    mutable std::shared_ptr<const PreparedObject> prepared_;
};

/// A base's objects, prepared once for every scene built on it.
struct ContentLibrary::PreparedBase {
    // Held for two reasons: prepared fields point into it, and its address tells whether the file
    // has changed since.
    std::shared_ptr<const json> doc;
    std::vector<PreparedObject> objects;
};

/// A scene file, prepared: its base (if any) and its own objects.
struct ContentLibrary::PreparedScene {
    std::string file;
    std::shared_ptr<const json> doc;  // null for a scene built from text
    // The path under the content folder, used both to fetch the document and as the file name in
    // messages.
    std::string baseFile;
    std::shared_ptr<const PreparedBase> base;
    std::vector<PreparedObject> objects;
    bool keep = true;  // false when the next load must prepare it again
};

ContentLibrary::ContentLibrary(std::string contentDir, const ComponentRegistry& registry)
    : dir_(std::move(contentDir)), registry_(registry) {}

ContentLibrary::~ContentLibrary() = default;

// Reads the whole file as raw bytes; false when it cannot be opened.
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
    // The cast is needed where char is signed, since isalnum is undefined for negative values.
    // Dots and slashes fail the test, so "../a" is refused.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Returns the parsed file, reading it again when its time or size has changed. Unchanged files
// give the same pointer, and a file read again gives a new one even if its text is equal; callers
// rely on that to notice changes. Call with the lock held.
std::shared_ptr<const json> ContentLibrary::document(const std::string& path, Read& outcome) {
    const std::string file = dir_ + "/" + path;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        outcome = Read::Unreadable;
        return nullptr;
    }
    // Time in nanoseconds: 5 s and 20 ns give 5000000020. It is taken before the file is read, so
    // a write during the reading shows as a newer stamp at the next call.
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

// Tells whether a scene text or file exists under the name, not whether it is valid. A text set
// for the scene counts without any file.
bool ContentLibrary::has(const std::string& name) const {
    if (!validName(name)) return false;
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (sceneTexts_.count(name)) return true;
    std::ifstream in(dir_ + "/scenes/" + name + ".json");
    return static_cast<bool>(in);
}

// The text takes the place of the scene's file in later builds; an empty one brings the file back.
void ContentLibrary::setSceneText(const std::string& name, std::string text) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (text.empty()) sceneTexts_.erase(name);
    else sceneTexts_[name] = std::move(text);
}

// Prepared objects hold pointers to the templates they copy, so forms made earlier would go on
// building from a replaced one. The templates stay; just their forms are made anew at the next
// use. Call with the lock held.
void ContentLibrary::forgetPreparedForms() {
    for (auto& entry : templates_) entry.second->forgetPrepared();
    scenes_.clear();
    bases_.clear();
}

// Compares each template loaded from a file with what document() returns now. A file that has gone
// or no longer parses gives null and counts as changed too.
void ContentLibrary::forgetChangedTemplates() {
    bool changed = false;
    for (auto it = templateFiles_.begin(); it != templateFiles_.end();) {
        Read outcome = Read::Unreadable;
        const std::shared_ptr<const json> now = document("templates/" + it->first + ".json", outcome);
        if (now && now.get() == it->second) {
            ++it;
            continue;
        }
        // Copies already in the world keep the old one; the next use builds from the new file.
        templates_.erase(it->first);
        // Erased second, because the line above still needs the name stored in this entry.
        it = templateFiles_.erase(it);
        changed = true;
    }
    // Prepared forms hold the templates they name.
    if (changed) forgetPreparedForms();
}

bool ContentLibrary::build(World& world, const std::string& name,
                           std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Comes before the scene lookup, so that a scene prepared with an outdated template is dropped
    // before it can be found.
    if (reloadChanged_) forgetChangedTemplates();
    // A text set for the scene wins over its file. It is parsed and prepared anew at each build.
    if (auto it = sceneTexts_.find(name); it != sceneTexts_.end() && validName(name))
        return buildFromText(world, "scenes/" + name + ".json", it->second, roots, error);
    const std::shared_ptr<const PreparedScene> scene = preparedScene(name, error);
    return scene && instantiate(world, *scene, roots, error);
}

std::shared_ptr<const ContentLibrary::PreparedScene> ContentLibrary::preparedScene(const std::string& name,
                                                                                   std::string& error) {
    const std::string label = "scenes/" + name + ".json";
    Read outcome = Read::Unreadable;
    // A refused name leaves the outcome at Unreadable, so it is reported as a file that cannot be
    // read.
    std::shared_ptr<const json> doc = validName(name) ? document(label, outcome) : nullptr;
    if (outcome == Read::NotJson) {
        error = label + ": not valid JSON";
        return nullptr;
    }
    if (!doc) {
        error = label + ": cannot be read";
        return nullptr;
    }
    // Both the scene's document and its base's have to be the ones the form was made from; a
    // change in either prepares the scene again.
    if (auto it = scenes_.find(label); it != scenes_.end() && it->second->doc == doc && baseCurrent(*it->second))
        return it->second;
    auto scene = std::make_shared<PreparedScene>();
    scene->doc = doc;
    if (!prepareScene(label, *doc, *scene, error)) return nullptr;
    // A form with a late template fault still serves this build but is not cached, so the next
    // load looks for the template again.
    if (scene->keep) scenes_.insert_or_assign(label, scene);
    return scene;
}

void ContentLibrary::prepareAhead(const std::string& name) {
    if (!prepareAhead_ || !validName(name)) return;
    // No thread to be had: scenes are prepared at their loads, as without preparing ahead.
    if (!worker_.post([this, name] { prepareScenePart(name); })) prepareAhead_ = false;
}

void ContentLibrary::finishPreparingAhead() { worker_.finish(); }

// Runs on the worker and does early what the first build would do. It holds the lock throughout,
// so a build started meanwhile waits and then finds the forms ready.
void ContentLibrary::prepareScenePart(const std::string& name) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Scenes given as text are not cached, so preparing one here would be wasted.
    if (sceneTexts_.count(name)) return;
    std::string error;
    const std::shared_ptr<const PreparedScene> scene = preparedScene(name, error);
    if (!scene) return;  // the build reports it where it is used
    // The templates the scene copies, and those they copy in turn, each once.
    std::vector<const PreparedObject*> pending;
    for (const PreparedObject& o : scene->objects) pending.push_back(&o);
    if (scene->base)
        for (const PreparedObject& o : scene->base->objects) pending.push_back(&o);
    std::vector<const Template*> seen;
    std::vector<std::shared_ptr<const PreparedObject>> keep;  // alive while their children wait
    // Walks with a stack instead of recursion. The pointers on it lead into the scene, its base or
    // the forms in KEEP, which all stay alive until the end.
    while (!pending.empty()) {
        const PreparedObject* o = pending.back();
        pending.pop_back();
        for (const PreparedObject& c : o->children) pending.push_back(&c);
        // Null when the object copies nothing or when the template is of another kind, which has
        // no prepared form.
        const auto* t = dynamic_cast<const JsonTemplate*>(o->copyOf.get());
        // Skipping templates already seen saves work and also ends the walk when templates name
        // each other.
        if (!t || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.push_back(t);
        // The template's own root goes on the stack, so its children and what it copies are
        // followed too. A failure is passed over here, since the build meets it again.
        if (auto prepared = t->prepare(error)) {
            pending.push_back(prepared.get());
            keep.push_back(std::move(prepared));
        }
    }
}

bool ContentLibrary::baseCurrent(const PreparedScene& scene) {
    if (!scene.base) return true;
    Read outcome = Read::Unreadable;
    // A base that can no longer be read gives null, which differs from the stored document;
    // preparing again then reports it.
    return document(scene.baseFile, outcome) == scene.base->doc;
}

bool ContentLibrary::buildFromText(World& world, const std::string& fileLabel, const std::string& text,
                                   std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    json doc = readJson(text);
    if (doc.is_discarded()) {
        error = fileLabel + ": not valid JSON";
        return false;
    }
    // Points into the local document, so both live just for this call and the scene is not cached.
    // Its base and templates are cached as usual.
    PreparedScene scene;
    return prepareScene(fileLabel, doc, scene, error) && instantiate(world, scene, roots, error);
}

bool ContentLibrary::prepareScene(const std::string& fileLabel, const json& doc, PreparedScene& scene,
                                  std::string& error) {
    scene.file = fileLabel;
    // Depth is checked first because preparing the objects recurses through their children.
    if (std::string why; !checkJsonNesting(doc, why)) {
        error = fileLabel + ": " + why;
        return false;
    }
    // The order matters: on a const json, operator[] may be used only for a key that is present.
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
    // The base's objects come first; the file's own objects extend or follow them.
    if (auto it = doc.find("base"); it != doc.end()) {
        if (!it->is_string() || !validName(it->get<std::string>())) {
            error = fileLabel + ": $.base: expected the name of a file under bases/";
            return false;
        }
        scene.baseFile = "bases/" + it->get<std::string>() + ".json";
        const std::string& baseLabel = scene.baseFile;
        Read outcome = Read::Unreadable;
        const std::shared_ptr<const json> baseDocument = document(baseLabel, outcome);
        if (outcome == Read::Unreadable) {
            error = fileLabel + ": $.base: " + baseLabel + " cannot be read";
            return false;
        }
        // Stands in for a base that is not valid JSON. It is null, so it fails the object test
        // below and gets the same message as a base of the wrong shape.
        static const json kNotABase;
        const json& baseDoc = baseDocument ? *baseDocument : kNotABase;
        if (!baseDoc.is_object() || baseDoc.size() != 1 || !baseDoc.contains("objects") || !baseDoc["objects"].is_array()) {
            error = baseLabel + ": $: expected {\"objects\": [...]} (a base names no base of its own)";
            return false;
        }
        // Scenes on the same base share one prepared form as long as the document is still the
        // same.
        if (auto known = bases_.find(baseLabel); known != bases_.end() && known->second->doc == baseDocument) {
            scene.base = known->second;
        } else {
            auto base = std::make_shared<PreparedBase>();
            base->doc = baseDocument;
            Preparer p(*this, baseLabel);
            const json& list = baseDoc["objects"];
            base->objects.resize(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
                if (!p.object(list[i], JsonAt{nullptr, "$.objects", i}, "$.objects[" + std::to_string(i) + "]",
                              base->objects[i])) {
                    error = p.error();
                    return false;
                }
            // Stored after all of its objects have passed, so a faulty base is not kept.
            bases_[baseLabel] = base;
            scene.base = std::move(base);
        }
    }
    Preparer p(*this, fileLabel);
    const json& list = doc["objects"];
    scene.objects.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An object naming the base's can only be told from its copy at the build.
        if (!p.object(list[i], JsonAt{nullptr, "$.objects", i}, "$.objects[" + std::to_string(i) + "]", scene.objects[i],
                      scene.base != nullptr)) {
            error = p.error();
            return false;
        }
        // A template missing now may be there at the next load.
        if (!scene.objects[i].templateFault.empty()) scene.keep = false;
    }
    return true;
}

// Builds into a list of its own and hands the objects to ROOTS at the very end, so a failure
// leaves ROOTS as it was.
bool ContentLibrary::instantiate(World& world, const PreparedScene& scene,
                                 std::vector<std::unique_ptr<Object>>& roots, std::string& error) {
    std::vector<std::unique_ptr<Object>> made;
    // The base has its own Instancer so that its messages name the base file. It stays alive until
    // the scene's objects are made, as its references wait for them.
    std::unique_ptr<Instancer> base;
    if (scene.base) {
        base = std::make_unique<Instancer>(world, *this, scene.baseFile, false);
        for (const PreparedObject& po : scene.base->objects) {
            auto o = base->object(po);
            if (!o) {
                error = base->error();
                return false;
            }
            made.push_back(std::move(o));
        }
    }
    // Just the objects before this mark can be extended; two of the scene's own objects with one
    // name stay separate.
    const std::size_t baseCount = made.size();
    Instancer b(world, *this, scene.file, false);
    bool ok = true;
    for (std::size_t i = 0; i < scene.objects.size() && ok; ++i) {
        const PreparedObject& po = scene.objects[i];
        Object* extended = nullptr;
        // If the base has "Ball", a scene object named "Ball" with position [0, 2, 0] moves that
        // ball and adds no second one. With several of that name the first is taken.
        if (po.name)
            for (std::size_t k = 0; k < baseCount && !extended; ++k)
                if (made[k]->name() == *po.name) extended = made[k].get();
        if (extended) {
            // Both cases name a template, whether it could be had or not, so a late template fault
            // gives way to this message.
            if (po.copyOf || !po.templateFault.empty()) ok = b.fail(po.at + ".template", "\"" + extended->name() +
                                           "\" is an object of the base, which this file can extend but not replace");
            else ok = b.fill(*extended, po, true);
            continue;
        }
        auto o = b.object(po);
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
    // Held across parsing and adding; the template is then found by templateNamed() ahead of a
    // file of the same name.
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto doc = std::make_shared<json>(readJson(text));
    if (doc->is_discarded()) {
        error = "templates/" + name + ".json: not valid JSON";
        return nullptr;
    }
    return addTemplate(name, std::move(doc), error);
}

// Checks the outer shape and registers the template; the body is checked at its first use. Call
// with the lock held.
Prefab ContentLibrary::addTemplate(const std::string& name, std::shared_ptr<const json> doc, std::string& error) {
    if (std::string why; !checkJsonNesting(*doc, why)) {
        error = "templates/" + name + ".json: " + why;
        return nullptr;
    }
    if (!doc->is_object() || !doc->contains("object") || doc->size() != 1) {
        error = "templates/" + name + ".json: $: expected {\"object\": {...}}";
        return nullptr;
    }
    // A template replaced under its name: what was prepared with the old one prepares again.
    if (templates_.count(name)) forgetPreparedForms();
    // Refers to the json value and not to the pointer, so it stays valid when DOC is moved into
    // the template on the next line.
    const json& body = (*doc)["object"];
    auto t = std::make_shared<JsonTemplate>(*this, name, std::move(doc), body);
    templates_[name] = t;
    return t;
}

Prefab ContentLibrary::templateNamed(const std::string& name, std::string& error) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Looked up before the name is checked, so a template added from text is found whatever its
    // name looks like.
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
    // The address is taken before DOC is moved away. forgetChangedTemplates() compares it with the
    // current document to notice a changed file.
    const json* file = doc.get();
    Prefab p = addTemplate(name, std::move(doc), error);
    loadingTemplates_.pop_back();
    // Noted just for templates that came from a file and were accepted.
    if (p) templateFiles_[name] = file;
    return p;
}

}  // namespace engine
