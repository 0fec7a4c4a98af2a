#pragma once

#include <memory>
#include <string>

#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/item_data.hpp"

// Loads packaged item templates by path. Paths that come from saves or downloaded profiles are
// outside input: only normalised packaged paths under the item template folders are loaded, and
// only as the expected kind.
class ItemTemplates {
public:
    // Registers every item kind of the item model with the resource loader (idempotent; also done
    // at start-up).
    static void ensure_kinds_registered();
    // Registers one more item kind under its template "class" name. Kinds defined elsewhere (fish,
    // bait, pets, special items) register themselves this way at start-up.
    template <class T>
    static void register_item_kind(const char* class_name) {
        ResourceLoader::register_kind(class_name,
                                      [](const Json& data, const std::string&) -> std::shared_ptr<Resource> {
                                          auto item = std::make_shared<T>();
                                          item->read_template(data);
                                          return item;
                                      });
    }

    // A normalised packaged path: "res://" then non-empty segments without "." or "..", no
    // backslashes, control characters or repeated slashes.
    static bool is_normalised_res_path(const std::string& path);
    // A normalised packaged path under resources/items/, resources/tools/ or resources/equip/.
    static bool is_item_template_path(const std::string& path);
    // A normalised packaged path under `prefix` (for icons, sounds and scenes).
    static bool is_res_path_under(const std::string& path, const std::string& prefix);

    // The path a template has now: a template that moved (its old path still stands in older saves) maps
    // to its new place; any other path comes back as it is.
    static const std::string& current_template_path(const std::string& path);

    // True when `path` is an item template path and a resource exists there.
    static bool template_exists(const std::string& path);

    // The shared template at `path`, or none. A path that is not an item template path is refused
    // with a warning that begins with `who`; a missing file or a resource of another kind gives
    // none without a message.
    static std::shared_ptr<ItemData> load_item(const std::string& path, const char* who);

    template <class T>
    static std::shared_ptr<T> load_as(const std::string& path, const char* who) {
        return std::dynamic_pointer_cast<T>(load_item(path, who));
    }
};
