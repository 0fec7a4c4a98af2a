#pragma once
// Scenes are C++ factories registered under their res:// path, so code can make them by path.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Node;

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;
    static void register_scene(const std::string& path, Factory factory);
    static bool has(const std::string& path);
    // A new instance whose scene file path is `path`; nullptr (with `error`) when nothing is registered.
    static std::unique_ptr<Node> instantiate(const std::string& path, std::string* error = nullptr);
    static std::vector<std::string> registered_paths();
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
