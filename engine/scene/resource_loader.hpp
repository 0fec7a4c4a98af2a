#pragma once
// Loads packaged resources by res:// path, with a cache. A path names a file without its extension
// ("res://resources/items/coal" reads data/resources/items/coal.json); an extension may also be given.
// JSON files pick their kind by their "class" field through registered factories.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/scene/resource.hpp"

class ResourceLoader {
public:
    using Factory = std::function<std::shared_ptr<Resource>(const Json& data, const std::string& path)>;

    // Cached load. Only normalised res:// paths load; anything else answers nullptr with a warning.
    static std::shared_ptr<Resource> load(const std::string& path, std::string* error = nullptr);
    template <class T>
    static std::shared_ptr<T> load_as(const std::string& path, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(load(path, error));
    }
    // A fresh load that neither reads nor fills the cache.
    static std::shared_ptr<Resource> load_uncached(const std::string& path, std::string* error = nullptr);
    // The parsed JSON of a packaged file (cached); nullptr when missing or not JSON.
    static std::shared_ptr<const Json> load_json(const std::string& path, std::string* error = nullptr);
    static bool exists(const std::string& path);
    // The file a path names: the path itself when it has an extension, else with ".json".
    static std::string resolve_file(const std::string& path);
    // True for a normalised "res://..." path that stays inside res:// and, when `prefix` is given,
    // starts with it (e.g. "res://resources/items/").
    static bool is_safe_res_path(const std::string& path, const std::string& prefix = "res://");

    static void register_kind(const std::string& class_name, Factory factory);
    static bool has_kind(const std::string& class_name);
    static void clear_cache();
    static void store_in_cache(const std::string& path, std::shared_ptr<Resource> res);
};
