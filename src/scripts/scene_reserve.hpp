#pragma once
// SceneReserve: ready-made instances of a registered scene for scenes that come in bursts. Thirty enemies
// dying in one frame leave some seventy coin piles and thirty damage numbers; building every node of
// them in that frame is most of its cost. A reserve keeps a number of instances built ahead, a few at the
// end of each frame, and hands one out where the scene would have been built.
//
// A reserve belongs to one tree and one scene path. `warm` starts it (an enemy entering the world warms
// the pickup and damage number scenes); it lives as long as its tree and is freed with it. What it hands
// out is what SceneRegistry::instantiate builds, only built earlier: a fresh instance that has never been
// in a tree. Without a reserve, or with it empty, `instantiate` builds one on the spot.

#include <memory>

class Node;
class SceneTree;

class SceneReserve {
public:
    // Instances a reserve builds at the end of one frame while it holds fewer than it keeps.
    static constexpr int BUILT_PER_FRAME = 4;

    SceneReserve() = delete;

    // Keeps at least `count` instances of `scene_path` ready in `tree` from the next frames on. A scene
    // that is not registered keeps none.
    static void warm(SceneTree* tree, const char* scene_path, int count);
    // A new instance of `scene_path`: a ready one from the tree's reserve, else built now (null when the
    // scene is not registered).
    static std::unique_ptr<Node> instantiate(SceneTree* tree, const char* scene_path);
    // Instances ready in the tree's reserve of `scene_path`.
    static int ready_count(const SceneTree* tree, const char* scene_path);
};
