#include "src/resources/ui/popup_pause_guard.hpp"

#include "engine/scene/canvas_layer.hpp"

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
int g_depth = 0;
// Set at the first push: true when the tree was running then, so the last pop may lift the pause.
bool g_paused_by_guard = false;
} // namespace

void PopupPauseGuard::push_pause(Node* node) {
    if (!node || !node->is_inside_tree()) return;
    SceneTree* tree = node->get_tree();
    if (g_depth == 0) {
        g_paused_by_guard = !tree->is_paused();
        tree->set_paused(true);
    }
    ++g_depth;
}

void PopupPauseGuard::pop_pause(Node* node) {
    if (g_depth <= 0) return;
    --g_depth;
    if (g_depth != 0) return;
    const bool lift = g_paused_by_guard;
    g_paused_by_guard = false;
    if (!lift) return; // the pause was there before the first popup: it is not ours to end
    SceneTree* tree = node && node->is_inside_tree() ? node->get_tree() : SceneTree::get_singleton();
    if (tree) tree->set_paused(false);
}

Node* PopupPauseGuard::open_on_own_layer(Node* parent, std::unique_ptr<Node> popup, const char* layer_name,
                                         int layer_order) {
    if (!parent || !popup) return nullptr;
    auto layer = std::make_unique<CanvasLayer>();
    layer->set_name(layer_name);
    layer->set_layer(layer_order);
    layer->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    CanvasLayer* added = parent->add_child(std::move(layer));
    Node* shown = added->add_child(std::move(popup));
    apply_process_always(shown);
    // The layer lives exactly as long as the popup.
    WeakRef<CanvasLayer> weak_layer(added);
    shown->tree_exiting.connect([weak_layer] {
        if (CanvasLayer* l = weak_layer.get(); l && !l->is_queued_for_deletion()) l->queue_free();
    }, added);
    return shown;
}

void PopupPauseGuard::apply_process_always(Node* root) {
    if (!root) return;
    root->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    for (Node* child : root->get_children()) apply_process_always(child);
}

int PopupPauseGuard::get_depth() { return g_depth; }

bool PopupPauseGuard::owns_tree_pause() { return g_depth > 0 && g_paused_by_guard; }

void PopupPauseGuard::reset() {
    g_depth = 0;
    g_paused_by_guard = false;
}
