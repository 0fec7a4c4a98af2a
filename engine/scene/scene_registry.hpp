#pragma once
// Scenes are C++ factories registered under their res:// path, so code can make them by path.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"

class Node;
class Texture2D;

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;
    static void register_scene(const std::string& path, Factory factory);
    static bool has(const std::string& path);
    // A new instance whose scene file path is `path`; nullptr (with `error`) when nothing is registered.
    static std::unique_ptr<Node> instantiate(const std::string& path, std::string* error = nullptr);
    static std::vector<std::string> registered_paths();

    // Makes the scene at `path` once and lets it go, so the art its nodes load as they are made is
    // rasterised now (when a level loads, ahead of play) and every later instance shares it from the
    // texture cache instead of rasterising it inside a frame. `inspect` sees the made scene before it
    // goes (to warm what it makes later, a corpse say). A path is made once until the texture cache
    // is emptied or its oversampling changes. Answers how many pictures were rasterised; -1 (with
    // `error`) when nothing is registered at `path`.
    static int warm(const std::string& path, const std::function<void(Node&)>& inspect = {},
                    std::string* error = nullptr);
    // As warm(), and every texture the scene loaded as it was made (and what `inspect` made along with
    // it) is added to `keep`: the caller holds that art until it hands it back to
    // TextureLoader::release(). The scene is made even when it was warmed before, to learn what it uses
    // (from the cache then, rasterising nothing).
    static int warm_and_keep(const std::string& path, std::vector<Ref<Texture2D>>& keep,
                             const std::function<void(Node&)>& inspect = {}, std::string* error = nullptr);
};

// Registers `Class` (default-constructible) under `path` at start-up.
#define QM_REGISTER_SCENE(path, Class)                                                                                 \
    namespace {                                                                                                        \
    const bool QM_CONCAT(qm_scene_registered_, __LINE__) = [] {                                                        \
        SceneRegistry::register_scene(path, [] { return std::unique_ptr<Node>(std::make_unique<Class>()); });          \
        return true;                                                                                                   \
    }();                                                                                                               \
    }
#define QM_CONCAT_INNER(a, b) a##b
#define QM_CONCAT(a, b) QM_CONCAT_INNER(a, b)
