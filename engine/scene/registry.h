#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_source.h"

namespace engine {

class World;

/// A template field (`prefab...`): the subtree to copy, or empty.
using Prefab = std::shared_ptr<const Template>;

/// Where a value sits in the JSON being read ("$.objects[3].components[0].mass"): a chain of
/// steps kept on the reader's stack, spelled out only for a message. A step is a member (KEY),
/// an element (INDEX), or both; the first step's key is written as it stands ("$.objects").
struct JsonAt {
    static constexpr std::size_t kNoIndex = std::size_t(-1);
    const JsonAt* up = nullptr;
    std::string_view key;
    std::size_t index = kNoIndex;

    JsonAt member(std::string_view k) const { return JsonAt{this, k, kNoIndex}; }
    JsonAt element(std::size_t i) const { return JsonAt{this, {}, i}; }
    std::string text() const;
};

/// What a field binder needs while one scene or template is being built: where the build is
/// (file and JSON path, for messages), how to resolve references once the tree exists, and the
/// template library.
class BindContext {
public:
    virtual ~BindContext() = default;
    /// Asks for the object at PATH (from the build's roots) to be handed to SET once the whole
    /// tree exists; SET returns false with a reason when the object does not fit.
    virtual void deferReference(const std::string& path, const std::string& jsonPath,
                                std::function<bool(Object*, std::string&)> set) = 0;
    /// The template of that name, or null with the reason.
    virtual Prefab templateNamed(const std::string& name, std::string& error) = 0;
    /// JSON path of the value being read now, for messages.
    std::string jsonPath() const;

    /// The field being read now; set by the builder around each field's read.
    const JsonAt* field = nullptr;
    /// Indices of the list elements being read within the field, outermost first; a failed read
    /// leaves them as they were, so that its message names the element.
    std::vector<std::size_t> elements;
};

/// How one C++ field type is read from JSON. Specialised below for every supported type.
template <class T, class = void>
struct FieldCodec;

#define STROKEFALL_DECLARE_CODEC(T)                                                      \
    template <>                                                                          \
    struct FieldCodec<T> {                                                               \
        static bool read(const nlohmann::json& j, T& out, BindContext& ctx, std::string& err); \
        static const char* typeName();                                                   \
    };
STROKEFALL_DECLARE_CODEC(bool)
STROKEFALL_DECLARE_CODEC(int)
STROKEFALL_DECLARE_CODEC(float)
STROKEFALL_DECLARE_CODEC(std::string)
STROKEFALL_DECLARE_CODEC(glm::vec2)
STROKEFALL_DECLARE_CODEC(glm::vec3)
STROKEFALL_DECLARE_CODEC(glm::vec4)
STROKEFALL_DECLARE_CODEC(glm::quat)
STROKEFALL_DECLARE_CODEC(Prefab)
#undef STROKEFALL_DECLARE_CODEC

namespace detail {
bool numbersWithin(const nlohmann::json& j, double lo, double hi, std::string& err);
bool readReferencePath(const nlohmann::json& j, std::string& path, std::string& err);
bool readArray(const nlohmann::json& j, std::size_t& size, std::string& err);
const nlohmann::json& element(const nlohmann::json& j, std::size_t i);
}  // namespace detail

/// References to objects: `{"ref": "Root/Child"}`, or null.
template <>
struct FieldCodec<Ref<Object>> {
    static bool read(const nlohmann::json& j, Ref<Object>& out, BindContext& ctx, std::string& err) {
        std::string path;
        if (!detail::readReferencePath(j, path, err)) return false;
        if (path.empty()) {
            out = nullptr;
            return true;
        }
        ctx.deferReference(path, ctx.jsonPath(), [&out](Object* o, std::string&) {
            out = o;
            return true;
        });
        return true;
    }
    static const char* typeName() { return "object reference"; }
};

/// References to a component: the first component of that type on the referenced object.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static bool read(const nlohmann::json& j, Ref<C>& out, BindContext& ctx, std::string& err) {
        std::string path;
        if (!detail::readReferencePath(j, path, err)) return false;
        if (path.empty()) {
            out = nullptr;
            return true;
        }
        ctx.deferReference(path, ctx.jsonPath(), [&out](Object* o, std::string& e) {
            C* c = o->getComponent<C>();
            if (!c) {
                e = "object \"" + o->name() + "\" has no component of the referenced type";
                return false;
            }
            out = c;
            return true;
        });
        return true;
    }
    static const char* typeName() { return "component reference"; }
};

/// Enumerations are stored as their integer value, from 0 to the last value the field names
/// (`FieldSet::field` with a LAST): any other number is a bad file, not a value of no meaning.
template <class E>
struct EnumCodec {
    static bool read(const nlohmann::json& j, E& out, E last, BindContext& ctx, std::string& err) {
        int v = 0;
        if (!FieldCodec<int>::read(j, v, ctx, err)) return false;
        if (v < 0 || v > static_cast<int>(last)) {
            err = "expected an integer from 0 to " + std::to_string(static_cast<int>(last)) + ", got " + std::to_string(v);
            return false;
        }
        out = static_cast<E>(v);
        return true;
    }
};

/// Lists of any supported type.
template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const nlohmann::json& j, std::vector<T>& out, BindContext& ctx, std::string& err) {
        std::size_t n = 0;
        if (!detail::readArray(j, n, err)) return false;
        out.clear();
        out.resize(n);
        ctx.elements.push_back(0);
        for (std::size_t i = 0; i < n; ++i) {
            ctx.elements.back() = i;
            if (!FieldCodec<T>::read(detail::element(j, i), out[i], ctx, err)) return false;
        }
        ctx.elements.pop_back();
        return true;
    }
    static const char* typeName() { return "array"; }
};

/// Whether a field type holds references: they point into each built copy, so such a field is
/// read from its JSON at every build.
template <class T>
struct HoldsReference : std::false_type {};
template <class T>
struct HoldsReference<Ref<T>> : std::true_type {};
template <class T>
struct HoldsReference<std::vector<T>> : HoldsReference<T> {};

/// One declared field of a component class.
struct FieldInfo {
    /// Writes a value decoded once into a component of the class.
    using Apply = std::function<void(Component&)>;
    std::string name;
    std::string typeName;
    std::function<bool(Component&, const nlohmann::json&, BindContext&, std::string&)> read;
    /// Decodes a value once, with the checks and messages of `read`, into what writes it at each
    /// build; empty for fields read at every build (references, custom readers).
    std::function<bool(const nlohmann::json&, BindContext&, std::string&, Apply&)> prepare;
};

/// A component class as content sees it: its name, a factory and its declared fields.
struct ClassInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    const FieldInfo* field(const std::string& n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

/// Handed to a class's `describe` so that it declares each field once, by its name in content.
template <class C>
class FieldSet {
public:
    explicit FieldSet(ClassInfo& info) : info_(info) {}
    template <class T>
    FieldSet& field(const char* name, T C::*member) {
        return add(name, FieldCodec<T>::typeName(), member, &FieldCodec<T>::read);
    }
    /// An enumeration field: a content file gives one of its values from 0 to LAST as a number.
    template <class E>
        requires std::is_enum_v<E>
    FieldSet& field(const char* name, E C::*member, E last) {
        return add(name, "integer", member, [last](const nlohmann::json& j, E& out, BindContext& ctx, std::string& err) {
            return EnumCodec<E>::read(j, out, last, ctx, err);
        });
    }
    /// A field that C inherits from its base class B.
    template <class T, class B>
        requires(std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
    FieldSet& field(const char* name, T B::*member) {
        return field(name, static_cast<T C::*>(member));
    }
    template <class E, class B>
        requires(std::is_enum_v<E> && std::is_base_of_v<B, C> && !std::is_same_v<B, C>)
    FieldSet& field(const char* name, E B::*member, E last) {
        return field(name, static_cast<E C::*>(member), last);
    }
    /// A field read by a custom function (for values stored behind setters).
    FieldSet& custom(const char* name, const char* typeName,
                     std::function<bool(C&, const nlohmann::json&, BindContext&, std::string&)> read) {
        info_.fields.push_back(FieldInfo{
            name, typeName,
            [read](Component& c, const nlohmann::json& j, BindContext& ctx, std::string& err) {
                return read(static_cast<C&>(c), j, ctx, err);
            },
            {}});
        return *this;
    }

    /// A custom field decoded once, when the scene or template that holds it is prepared:
    /// DECODE checks the JSON (ERR names the fault) and hands back what sets the decoded value,
    /// which each build of a copy then only runs.
    using Setter = std::function<void(C&)>;
    FieldSet& prepared(const char* name, const char* typeName,
                       std::function<bool(const nlohmann::json&, BindContext&, std::string&, Setter&)> decode) {
        FieldInfo info{name, typeName,
                       [decode](Component& c, const nlohmann::json& j, BindContext& ctx, std::string& err) {
                           Setter set;
                           if (!decode(j, ctx, err, set)) return false;
                           set(static_cast<C&>(c));
                           return true;
                       },
                       [decode](const nlohmann::json& j, BindContext& ctx, std::string& err, FieldInfo::Apply& apply) {
                           Setter set;
                           if (!decode(j, ctx, err, set)) return false;
                           apply = [set = std::move(set)](Component& c) { set(static_cast<C&>(c)); };
                           return true;
                       }};
        info_.fields.push_back(std::move(info));
        return *this;
    }

    /// Narrows the field declared last: every number of its value must lie from LO to HI
    /// (within the bounds every number of content keeps anyway).
    FieldSet& range(double lo, double hi) {
        FieldInfo& f = info_.fields.back();
        auto read = std::move(f.read);
        f.read = [read = std::move(read), lo, hi](Component& c, const nlohmann::json& j, BindContext& ctx,
                                                  std::string& err) {
            return detail::numbersWithin(j, lo, hi, err) && read(c, j, ctx, err);
        };
        if (f.prepare)
            f.prepare = [prepare = std::move(f.prepare), lo, hi](const nlohmann::json& j, BindContext& ctx, std::string& err,
                                                                 FieldInfo::Apply& apply) {
                return detail::numbersWithin(j, lo, hi, err) && prepare(j, ctx, err, apply);
            };
        return *this;
    }

private:
    /// Declares the field MEMBER read by DECODE(json, value, context, error); a field without
    /// references is decoded once and copied into each build.
    template <class T, class Decode>
    FieldSet& add(const char* name, const char* typeName, T C::*member, Decode decode) {
        FieldInfo info{name, typeName,
                       [member, decode](Component& c, const nlohmann::json& j, BindContext& ctx, std::string& err) {
                           return decode(j, static_cast<C&>(c).*member, ctx, err);
                       },
                       {}};
        if constexpr (!HoldsReference<T>::value)
            info.prepare = [member, decode](const nlohmann::json& j, BindContext& ctx, std::string& err,
                                            FieldInfo::Apply& apply) {
                T value{};
                if (!decode(j, value, ctx, err)) return false;
                apply = [member, value = std::move(value)](Component& c) { static_cast<C&>(c).*member = value; };
                return true;
            };
        info_.fields.push_back(std::move(info));
        return *this;
    }

    ClassInfo& info_;
};

/// Every component class that content may name. A class C is added with `add<C>("Name")` and
/// declares its fields in `static void describe(FieldSet<C>&)`.
class ComponentRegistry {
public:
    template <class C>
    void add(const std::string& name) {
        ClassInfo info;
        info.name = name;
        info.make = [] { return std::make_unique<C>(); };
        FieldSet<C> fields(info);
        if constexpr (requires { C::describe(fields); }) C::describe(fields);
        classes_[name] = std::move(info);
    }
    const ClassInfo* find(const std::string& name) const {
        auto it = classes_.find(name);
        return it == classes_.end() ? nullptr : &it->second;
    }
    const std::map<std::string, ClassInfo>& classes() const { return classes_; }

private:
    std::map<std::string, ClassInfo> classes_;
};

/// Adds the engine's own components (physics, rendering, animation, overlay) to REGISTRY.
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace engine
