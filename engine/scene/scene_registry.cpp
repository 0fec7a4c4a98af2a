#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_registry_snapshot.hpp"

#include <iterator>
#include <map>
#include <unordered_set>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

namespace {
std::map<std::string, SceneRegistry::Factory>& factories() {
    static std::map<std::string, SceneRegistry::Factory> f;
    return f;
}

// The paths warmed under the current texture cache.
struct Warmed {
    uint64_t generation = 0;
    std::unordered_set<std::string> paths;
};
Warmed& warmed() {
    static Warmed w;
    return w;
}
} // namespace

void SceneRegistry::register_scene(const std::string& path, Factory factory) { factories()[path] = std::move(factory); }

SceneRegistrySnapshot::Factories SceneRegistrySnapshot::take() { return factories(); }

void SceneRegistrySnapshot::restore(const Factories& saved) {
    for (const auto& [path, factory] : saved) factories()[path] = factory;
}

bool SceneRegistry::has(const std::string& path) { return factories().count(path) != 0; }

std::unique_ptr<Node> SceneRegistry::instantiate(const std::string& path, std::string* error) {
    auto it = factories().find(path);
    if (it == factories().end()) {
        std::string why = "SceneRegistry: no scene registered at " + path;
        if (error) *error = why;
        push_warning(why);
        return nullptr;
    }
    std::unique_ptr<Node> node = it->second();
    if (node) node->set_scene_file_path(path);
    return node;
}

std::vector<std::string> SceneRegistry::registered_paths() {
    std::vector<std::string> out;
    for (const auto& [path, f] : factories()) out.push_back(path);
    return out;
}

namespace {
// Makes the scene at `path`, shows it to `inspect`, rasterises what was loaded and lets it go; false
// when nothing is registered there.
bool make_and_let_go(const std::string& path, const std::function<void(Node&)>& inspect, std::string* error) {
    // Warming changes nothing the game sees: what the scene draws from the shared generator as it is
    // made is given back, so a seeded world or round runs as it would have without it.
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    const uint64_t rng_state = rng.get_state();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path, error);
    const bool found = made != nullptr;
    if (made && inspect) inspect(*made);
    TextureLoader::rasterise_pending();
    made.reset();
    rng.set_state(rng_state);
    return found;
}

Warmed& current_warmed() {
    Warmed& w = warmed();
    if (w.generation != TextureLoader::cache_generation()) {
        w.generation = TextureLoader::cache_generation();
        w.paths.clear();
    }
    return w;
}
} // namespace

int SceneRegistry::warm(const std::string& path, const std::function<void(Node&)>& inspect, std::string* error) {
    Warmed& w = current_warmed();
    if (w.paths.count(path) != 0) return 0;
    const uint64_t before = TextureLoader::rasterised_count();
    if (!make_and_let_go(path, inspect, error)) return -1;
    // A scene that empties the cache while it is made is warmed again next time.
    if (w.generation == TextureLoader::cache_generation()) w.paths.insert(path);
    return int(TextureLoader::rasterised_count() - before);
}

int SceneRegistry::warm_and_keep(const std::string& path, std::vector<Ref<Texture2D>>& keep,
                                 const std::function<void(Node&)>& inspect, std::string* error) {
    Warmed& w = current_warmed();
    const uint64_t before = TextureLoader::rasterised_count();
    TextureLoader::Recorder recorder;
    const bool found = make_and_let_go(path, inspect, error);
    std::vector<Ref<Texture2D>> used = recorder.take();
    keep.insert(keep.end(), std::make_move_iterator(used.begin()), std::make_move_iterator(used.end()));
    if (!found) return -1;
    if (w.generation == TextureLoader::cache_generation()) w.paths.insert(path);
    return int(TextureLoader::rasterised_count() - before);
}
