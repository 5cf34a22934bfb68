/*
 * Binds the image's fields for scene data, checking the icon name against IconSet while reading so
 * that an unknown one is rejected at load.
 */
#include "engine/ui/image.h"

#include <nlohmann/json.hpp>

#include "engine/render/icon_set.h"

namespace engine {

void Image::describe(FieldSet<Image>& f) {
    f.field("color", &Image::color)
        .field("radius", &Image::radius)
        .custom("icon", "an icon name", [](Image& img, const nlohmann::json& j, BindContext&, std::string& err) {
            if (!j.is_string()) return false;
            std::string name = j.get<std::string>();
            // An empty name skips the lookup and is stored, leaving the image with no icon name.
            // An unknown name fails with the list of known ones, and img.icon keeps its earlier
            // value.
            if (!name.empty() && !IconSet::known(name)) {
                std::string known;
                for (std::string_view n : IconSet::names()) known += (known.empty() ? "" : ", ") + std::string(n);
                err = "unknown icon \"" + name + "\" (" + known + ")";
                return false;
            }
            img.icon = std::move(name);
            return true;
        })
        .field("iconScale", &Image::iconScale)
        .field("backdrop", &Image::backdrop)
        .field("raycastTarget", &Image::raycastTarget)
        .field("shadow", &Image::shadow);
}

}  // namespace engine
