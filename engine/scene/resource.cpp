#include "engine/scene/resource.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/resource_loader.hpp"

std::shared_ptr<Resource> Resource::duplicate(bool) const { return std::make_shared<Resource>(); }

std::shared_ptr<Resource> JsonResource::duplicate(bool) const { return std::make_shared<JsonResource>(data); }

namespace {
struct LoaderState {
    std::map<std::string, ResourceLoader::Factory> kinds;
    std::map<std::string, std::shared_ptr<Resource>> cache;
    std::map<std::string, std::shared_ptr<const Json>> json_cache;
    std::vector<std::function<void()>> forgets; // the other keepers of packaged data
};
// Built on the first call, so a static initialiser elsewhere can register a kind or a keeper
// before main() starts.
LoaderState& state() {
    static LoaderState s;
    return s;
}

bool has_extension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}
} // namespace

bool ResourceLoader::is_safe_res_path(const std::string& path, const std::string& prefix) {
    if (!FileAccess::is_res_path(path)) return false;
    if (FileAccess::normalize(path) != path) return false;
    if (path.size() <= 6) return false;
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string ResourceLoader::resolve_file(const std::string& path) {
    return has_extension(path) ? path : path + ".json";
}

bool ResourceLoader::exists(const std::string& path) {
    return is_safe_res_path(path) && FileAccess::exists(resolve_file(path));
}

std::shared_ptr<const Json> ResourceLoader::load_json(const std::string& path, std::string* error) {
    auto& s = state();
    if (auto it = s.json_cache.find(path); it != s.json_cache.end()) return it->second;
    if (!is_safe_res_path(path)) {
        if (error) *error = "ResourceLoader: refused path " + path;
        return nullptr;
    }
    std::string text;
    if (!FileAccess::read_text(resolve_file(path), text, error)) return nullptr;
    Json data;
    std::string why;
    if (!JsonUtil::parse(text, data, &why)) {
        if (error) *error = "ResourceLoader: " + path + ": " + why;
        return nullptr;
    }
    auto shared = std::make_shared<const Json>(std::move(data));
    s.json_cache[path] = shared;
    return shared;
}

std::shared_ptr<Resource> ResourceLoader::load_uncached(const std::string& path, std::string* error) {
    std::string why;
    if (!is_safe_res_path(path)) {
        why = "ResourceLoader: refused path " + path;
        push_warning(why);
        if (error) *error = why;
        return nullptr;
    }
    std::string text;
    if (!FileAccess::read_text(resolve_file(path), text, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    Json data;
    if (!JsonUtil::parse(text, data, &why)) {
        why = "ResourceLoader: " + path + ": " + why;
        push_warning(why);
        if (error) *error = why;
        return nullptr;
    }
    std::shared_ptr<Resource> res;
    std::string kind = JsonUtil::get_string(data, "class");
    auto& kinds = state().kinds;
    // A missing or empty "class" never reaches a factory, even one registered under an empty name.
    if (auto it = kinds.find(kind); !kind.empty() && it != kinds.end()) {
        res = it->second(data, path);
        if (!res) {
            why = "ResourceLoader: " + path + ": the " + kind + " data is not valid";
            push_warning(why);
            if (error) *error = why;
            return nullptr;
        }
    } else {
        res = std::make_shared<JsonResource>(std::move(data));
    }
    res->set_path(path);
    return res;
}

std::shared_ptr<Resource> ResourceLoader::load(const std::string& path, std::string* error) {
    auto& s = state();
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;
    auto res = load_uncached(path, error);
    // Only a success is kept, so a failed path is read again at the next call.
    if (res) s.cache[path] = res;
    return res;
}

void ResourceLoader::register_kind(const std::string& class_name, Factory factory) {
    state().kinds[class_name] = std::move(factory);
}

bool ResourceLoader::has_kind(const std::string& class_name) { return state().kinds.count(class_name) != 0; }

void ResourceLoader::clear_cache() {
    state().cache.clear();
    state().json_cache.clear();
    // By index: a keeper may register another while forgetting.
    for (size_t i = 0; i < state().forgets.size(); ++i) {
        // Runs a copy: a keeper that registers another may make the vector reallocate, which would
        // destroy the function while it runs.
        const std::function<void()> forget = state().forgets[i];
        forget();
    }
}

bool PackagedCache::on_clear(std::function<void()> forget) {
    // An empty function is dropped, as calling it in clear_cache() would throw; the answer is
    // still true.
    if (forget) state().forgets.push_back(std::move(forget));
    return true;
}

void ResourceLoader::store_in_cache(const std::string& path, std::shared_ptr<Resource> res) {
    // Must come before the move below, which leaves `res` null.
    if (res) res->set_path(path);
    state().cache[path] = std::move(res);
}
