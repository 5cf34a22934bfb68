/*
 * Answers questions about templates by building each one in a private scratch world and reading
 * the components of that copy. Copies are cached by name until cleared, so both queries share one
 * build.
 */
#include "tools/editor/template_facts.h"

#include "engine/core/object.h"
#include "engine/scene/content_library.h"

namespace editor {

TemplateFacts::TemplateFacts(engine::ContentLibrary& library) : library_(library) {
    scratch_.log().setEchoToStderr(false);
}

TemplateFacts::~TemplateFacts() { copies_.clear(); }

engine::Object* TemplateFacts::copy(const std::string& templateName) {
    if (auto it = copies_.find(templateName); it != copies_.end()) return it->second.get();
    std::string error;
    std::unique_ptr<engine::Object> built;
    if (engine::Prefab p = library_.templateNamed(templateName, error)) built = p->build(scratch_, error);
    engine::Object* raw = built.get();
    // A failed build is stored as null too, so it is not tried again until clear() is called.
    copies_[templateName] = std::move(built);
    return raw;
}

std::vector<std::string> TemplateFacts::classes(const std::string& templateName) {
    std::vector<std::string> out;
    if (engine::Object* o = copy(templateName))
        for (auto& c : o->components()) out.push_back(c->className());
    return out;
}

double TemplateFacts::templateValue(const std::string& templateName, const game::SettableField& f) {
    if (engine::Object* o = copy(templateName))
        for (auto& c : o->components())
            if (c->className() == f.cls) return f.read(*c);
    // Without such a component in the copy, the value comes from a newly made instance of the
    // class.
    if (const engine::ClassInfo* info = library_.registry().find(f.cls)) {
        auto fresh = info->make();
        return f.read(*fresh);
    }
    return 0.0;
}

}  // namespace editor
