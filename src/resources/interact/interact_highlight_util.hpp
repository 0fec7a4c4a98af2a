#pragma once
// InteractHighlightUtil: the coloured outline round the object the player can interact with. The game
// scene outlines the player's interact target and clears the previous one whenever the target changes.
// The outline is made of copies of the object's own sprites (plain sprites, animated sprites, texture
// rectangles), shifted by one to three pixels in eight directions and drawn behind them in one flat
// colour through the renderer's silhouette option (the flash draw option at full strength). Copies are
// children of their sprite named "_InteractHL_<i>", made once and reused; an animated sprite's copies
// follow its frame and animation changes through its signals, not a per-frame update.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/canvas_effects.hpp"

class CanvasItem;
class Node;

class InteractHighlightUtil {
public:
    static constexpr const char* HIGHLIGHT_LAYER_PREFIX = "_InteractHL_";
    static constexpr float HIGHLIGHT_WIDTH = 2.0f;
    static inline const Color DEFAULT_COLOR{0.2f, 1.0f, 0.75f, 1.0f};
    static constexpr int OUTLINE_MAX_RINGS = 3;
    static constexpr Vector2 OUTLINE_BASE_DIRS[8] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                                     {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

    // Outlines every drawable sprite under `root` (again on the same copies when called twice).
    static void highlight_node(Node* root, Color color = DEFAULT_COLOR, float width = HIGHLIGHT_WIDTH);
    // Removes every outline copy under `root` and stops following its animated sprites.
    static void clear_node(Node* root);

    // The offsets for a width: ceil(width) rings (1..3), eight directions each.
    static std::vector<Vector2> outline_offsets(float width);
    // The sprites under `root` that get an outline, depth first.
    static std::vector<CanvasItem*> collect_sprites(Node* root);
    // The cached silhouette draw options for a colour (one per colour, keyed by its hexadecimal form).
    static const CanvasEffects& silhouette_material(Color color);
    static size_t animated_registry_size();
    static size_t material_cache_size();
    // Drops registry entries whose sprite is gone.
    static void prune();

private:
    static bool _qualifies(CanvasItem* item);
    static void _collect(Node* node, std::vector<CanvasItem*>& out);
    static void _outline_sprite(CanvasItem* sprite, Color color, float width);
    static void _clear_sprite(CanvasItem* sprite);
    static void _copy_state(CanvasItem* sprite, CanvasItem* copy, Vector2 offset, Color color);
    static void _resync(ObjectID sprite_id, float width, Color color);

    struct Follow {
        Connection frame;
        Connection animation;
    };
    static std::unordered_map<std::string, CanvasEffects>& _cache();
    static std::unordered_map<uint64_t, Follow>& _registry();
};
