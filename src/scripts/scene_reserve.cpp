/*
 * Keeps stocks of prebuilt scene instances and hands them out in place of a fresh build. warm
 * creates a Reserve and ties it to the tree's frame-end hook, which tops the stock up; instantiate
 * takes from the stock and falls back to the registry. The hook's lambda holds the lasting
 * shared_ptr while the file-wide list holds weak ones, so a lookup never keeps a reserve alive.
 */
#include "src/scripts/scene_reserve.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

struct Reserve {
    const SceneTree* tree = nullptr;
    std::string path;
    int keep = 0;
    std::vector<std::unique_ptr<Node>> ready;

    void top_up() {
        // Spreads the building over frames: from empty with keep at 10, three calls add 4, 4 and
        // 2.
        for (int i = 0; i < SceneReserve::BUILT_PER_FRAME && int(ready.size()) < keep; ++i) {
            std::unique_ptr<Node> made = SceneRegistry::instantiate(path);
            if (made == nullptr) {
                keep = 0; // not registered: nothing to keep
                return;
            }
            ready.push_back(std::move(made));
        }
    }
};

// Every live reserve; each is owned by its tree's frame-end hook, so it goes with the tree.
std::vector<std::weak_ptr<Reserve>>& reserves() {
    static std::vector<std::weak_ptr<Reserve>> list;
    return list;
}

// Expired entries are erased in the same pass as the search, so the list does not grow with trees
// that are gone.
std::shared_ptr<Reserve> find_reserve(const SceneTree* tree, std::string_view path) {
    std::vector<std::weak_ptr<Reserve>>& list = reserves();
    std::shared_ptr<Reserve> found;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<Reserve>& weak) {
                                  std::shared_ptr<Reserve> r = weak.lock();
                                  if (r == nullptr) return true;
                                  if (found == nullptr && r->tree == tree && r->path == path) found = std::move(r);
                                  return false;
                              }),
               list.end());
    return found;
}

} // namespace

void SceneReserve::warm(SceneTree* tree, const char* scene_path, int count) {
    if (tree == nullptr || scene_path == nullptr || count <= 0) return;
    if (std::shared_ptr<Reserve> r = find_reserve(tree, scene_path)) {
        // A repeated warm only raises the target: 5 and then 3 keeps 5.
        r->keep = std::max(r->keep, count);
        return;
    }
    auto r = std::make_shared<Reserve>();
    r->tree = tree;
    r->path = scene_path;
    r->keep = count;
    reserves().push_back(r);
    tree->add_frame_end_hook([r] { r->top_up(); });
}

std::unique_ptr<Node> SceneReserve::instantiate(SceneTree* tree, const char* scene_path) {
    if (tree != nullptr)
        if (std::shared_ptr<Reserve> r = find_reserve(tree, scene_path); r != nullptr && !r->ready.empty()) {
            // The stock is not refilled here; that waits for the tree's next frame end.
            std::unique_ptr<Node> node = std::move(r->ready.back());
            r->ready.pop_back();
            return node;
        }
    return SceneRegistry::instantiate(scene_path);
}

int SceneReserve::ready_count(const SceneTree* tree, const char* scene_path) {
    std::shared_ptr<Reserve> r = find_reserve(tree, scene_path);
    return r != nullptr ? int(r->ready.size()) : 0;
}
