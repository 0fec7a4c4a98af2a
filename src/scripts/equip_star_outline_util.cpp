#include "src/scripts/equip_star_outline_util.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "engine/core/deferred.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scripts/gear_mark_copies.hpp"

namespace {

GearMarkCopies::Registry& registry() {
    static GearMarkCopies::Registry r(EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX);
    return r;
}

// Roots waiting for their next-frame pass, trees with a pass queued, roots waiting to be ready or to
// enter the tree before their pass can be queued.
struct Pending {
    WeakRef<Node> root;
    int64_t star = 0;
    float width = 1.0f;
};
std::unordered_map<ObjectID, Pending, ObjectIDHash>& pending_roots() {
    static std::unordered_map<ObjectID, Pending, ObjectIDHash> m;
    return m;
}
// A tree's queued pass is its connection to the next frame's processing; a tree that is gone takes the
// connection with it, so a later tree at the same address starts afresh.
std::unordered_map<const SceneTree*, Connection>& queued_trees() {
    static std::unordered_map<const SceneTree*, Connection> m;
    return m;
}
std::unordered_map<ObjectID, bool, ObjectIDHash>& waiting_roots() {
    static std::unordered_map<ObjectID, bool, ObjectIDHash> m;
    return m;
}

void drop_dead() {
    registry().drop_dead();
    std::erase_if(pending_roots(), [](const auto& e) { return !ObjectDB::is_valid(e.first); });
    std::erase_if(waiting_roots(), [](const auto& e) { return !ObjectDB::is_valid(e.first); });
    std::erase_if(queued_trees(), [](const auto& e) { return !e.second.is_connected(); });
}

bool contains_shadow(std::string_view name) {
    static constexpr std::string_view word = "shadow";
    if (name.size() < word.size()) return false;
    for (size_t i = 0; i + word.size() <= name.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && std::tolower(static_cast<unsigned char>(name[i + k])) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// The outline's walk leaves these out with everything below them: its own copies and older forms.
bool skipped(const Node* n) {
    const std::string& name = n->get_name();
    return name.starts_with(EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX) || name.starts_with("_StarOutlineLayers") ||
           name == "_StarOutline" || GearMarkCopies::is_highlight_copy(name);
}

// Drawables left without a rim (their children are still walked): shadows, effects, the glows' copies.
bool left_unmarked(const Node* n) {
    const std::string& name = n->get_name();
    return contains_shadow(name) || name.starts_with("VFX") || name.starts_with("_EnhanceGlow") ||
           name.starts_with("_PoiseGlow");
}

void remove_older_forms(Node* drawable) {
    if (Node* old = drawable->get_node_or_null("_StarOutline")) {
        std::shared_ptr<Node> gone(drawable->remove_child(old));
        call_deferred([gone]() {});
    }
    Node* parent = drawable->get_parent();
    if (parent == nullptr) return;
    for (int i = parent->get_child_count() - 1; i >= 0; --i) {
        Node* c = parent->get_child(i);
        if (c == drawable || !c->get_name().starts_with("_StarOutlineLayers")) continue;
        std::shared_ptr<Node> gone(parent->remove_child(c));
        call_deferred([gone]() {});
    }
}

void outline_one(CanvasItem* item, int64_t star_level, float width) {
    remove_older_forms(item);
    if (star_level <= 0 || GearMarkCopies::kind_of(item) == GearMarkCopies::Kind::NONE) {
        GearMarkCopies::sync_off(registry(), item);
        return;
    }
    if (auto* control = dynamic_cast<Control*>(item)) {
        // The rim lies outside the control's rectangle: it must not be clipped away.
        if (control->is_clipping_contents()) control->set_clip_contents(false);
        if (auto* image = dynamic_cast<TextureRect*>(control)) image->set_texture_filter(TextureFilter::NEAREST);
    }
    const Color colour = EquipStarOutlineUtil::get_outline_color(star_level);
    char key[8];
    std::snprintf(key, sizeof key, "%02x%02x%02x", int(std::lround(colour.r * 255.0f)),
                  int(std::lround(colour.g * 255.0f)), int(std::lround(colour.b * 255.0f)));
    const CanvasEffects& material =
        registry().template_for(key, GearMarkCopies::silhouette_material(colour, colour, 0.0f));
    GearMarkCopies::sync_on(registry(), item, GearMarkCopies::copy_count(width), material);
}

void run_pass() {
    std::unordered_map<ObjectID, Pending, ObjectIDHash> due;
    due.swap(pending_roots());
    for (auto& [id, p] : due)
        if (Node* root = p.root.get()) EquipStarOutlineUtil::sync_node_outline(root, p.star, p.width);
}

void queue_tree_pass(Node* root) {
    SceneTree* tree = root->get_tree();
    if (tree == nullptr) return;
    Connection& queued = queued_trees()[tree];
    if (queued.is_connected()) return;
    // The pass runs while the next frame is processed: inside a frame that is the frame after this one.
    const uint64_t due = tree->get_process_frames() + (tree->is_in_frame() ? 1 : 0);
    queued = tree->process_frame.connect([tree, due]() {
        if (tree->get_process_frames() < due) return;
        auto it = queued_trees().find(tree);
        if (it != queued_trees().end()) {
            it->second.disconnect();
            queued_trees().erase(it);
        }
        run_pass();
    });
}

} // namespace

bool EquipStarOutlineUtil::is_equip_or_tool_item(const ItemData* item) {
    return dynamic_cast<const ItemDataEquip*>(item) != nullptr || dynamic_cast<const ItemDataTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

int64_t EquipStarOutlineUtil::get_star_level(const ItemData* item) {
    if (item == nullptr) return 0;
    return std::clamp<int64_t>(item->star_level, 0, MAX_STAR);
}

Color EquipStarOutlineUtil::get_outline_color(int64_t star_level) {
    return STAR_OUTLINE_COLORS[size_t(std::clamp<int64_t>(star_level, 1, MAX_STAR) - 1)];
}

void EquipStarOutlineUtil::sync_canvas_item_outline(CanvasItem* item, int64_t star_level, float outline_width) {
    drop_dead();
    if (item == nullptr) return;
    outline_one(item, star_level, outline_width);
}

void EquipStarOutlineUtil::sync_node_outline(Node* root, int64_t star_level, float outline_width) {
    drop_dead();
    if (root == nullptr) return;
    GearMarkCopies::walk(root, skipped, true, [&](Node* n) {
        if (left_unmarked(n)) return;
        outline_one(static_cast<CanvasItem*>(n), star_level, outline_width);
    });
}

void EquipStarOutlineUtil::schedule_node_outline_sync(Node* root, int64_t star_level, float outline_width) {
    sync_node_outline(root, star_level, outline_width);
    if (root == nullptr) return;
    const ObjectID id = root->get_instance_id();
    if (star_level <= 0) {
        pending_roots().erase(id);
        return;
    }
    pending_roots()[id] = Pending{WeakRef<Node>(root), star_level, outline_width};
    if (root->is_inside_tree() && root->is_node_ready()) {
        queue_tree_pass(root);
        return;
    }
    // Not ready yet, or ready but outside the tree: the pass is queued once it is; one wait per root.
    bool& waiting = waiting_roots()[id];
    if (waiting) return;
    waiting = true;
    WeakRef<Node> weak(root);
    auto then = [weak, id]() {
        waiting_roots().erase(id);
        if (Node* r = weak.get(); r != nullptr && pending_roots().count(id)) queue_tree_pass(r);
    };
    if (!root->is_node_ready())
        root->ready.connect(then, root, CONNECT_ONE_SHOT);
    else
        root->tree_entered.connect(then, root, CONNECT_ONE_SHOT);
}

size_t EquipStarOutlineUtil::pending_pass_count() { return pending_roots().size(); }
