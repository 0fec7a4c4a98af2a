/*
 * Answers whether a point touches water or lava by looking for a tile layer with a cell under one
 * of five sample points. Both queries share tile_at and differ only in the group and layer names
 * they pass.
 */
#include "src/resources/fishing/fishing_util.hpp"

#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {
template <size_t N>
bool named_one_of(const Node* node, const std::array<const char*, N>& names) {
    const std::string& n = node->get_name();
    for (const char* name : names)
        if (n == name) return true;
    return false;
}

// Depth first, a node before its children; no allocation besides the answer.
template <size_t N>
void collect_named(const Node* node, const std::array<const char*, N>& names, std::vector<const TileMapLayer*>& out) {
    if (node == nullptr) return;
    if (const auto* layer = dynamic_cast<const TileMapLayer*>(node); layer && named_one_of(node, names))
        out.push_back(layer);
    const int count = node->get_child_count();
    for (int i = 0; i < count; ++i) collect_named(node->get_child(i), names, out);
}

bool layer_has_tile(const TileMapLayer* layer, Vector2 point) {
    if (!layer->is_inside_tree()) return false;
    for (const Vector2& offset : FishingUtil::WATER_SAMPLE_OFFSETS) {
        // The offset is added in world space, before the conversion, so the 8 px reach does not
        // change with the layer's own scale or rotation.
        const Vector2 local = layer->to_local(point + offset);
        if (layer->has_cell(layer->local_to_map(local))) return true;
    }
    return false;
}

template <size_t N>
bool tile_at(Vector2 point, const Node* context, const char* group, const std::array<const char*, N>& names) {
    if (context == nullptr || !context->is_inside_tree()) return false;
    SceneTree* tree = context->get_tree();
    if (tree == nullptr) return false;
    bool any_grouped = false;
    for (Node* member : tree->get_group_members(group)) {
        const auto* layer = dynamic_cast<const TileMapLayer*>(member);
        if (layer == nullptr) continue;
        any_grouped = true;
        if (layer_has_tile(layer, point)) return true;
    }
    // One tile layer in the group is enough to rule out the search by name: a miss on the grouped
    // layers is final, even if an ungrouped layer with a matching name has a tile there. Group
    // members of other types do not count.
    if (any_grouped) return false;
    std::vector<const TileMapLayer*> found;
    collect_named(tree->get_current_scene(), names, found);
    // The wider search runs only if the current scene is null or holds no layer of these names;
    // layers found there without a tile at the point do not trigger it.
    if (found.empty()) collect_named(tree->get_root(), names, found);
    for (const TileMapLayer* layer : found)
        if (layer_has_tile(layer, point)) return true;
    return false;
}
} // namespace

bool FishingUtil::is_water_at(Vector2 point, const Node* context) {
    return tile_at(point, context, WATER_GROUP, WATER_LAYER_NAMES);
}

bool FishingUtil::is_lava_at(Vector2 point, const Node* context) {
    return tile_at(point, context, LAVA_GROUP, LAVA_LAYER_NAMES);
}
