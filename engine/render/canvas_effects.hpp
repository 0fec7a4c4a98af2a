#pragma once
// Per-item draw options that stand in for material effects: hit flash, flat-colour outline, glow,
// dissolve and the blend mode. Every field can be tweened through a setter lambda; the renderer reads
// them each frame, so changing one needs no redraw.

#include "engine/core/math.hpp"
#include "engine/render/canvas_commands.hpp"

struct CanvasEffects {
    // Hit flash: the item's silhouette in `flash_color` laid over it at `flash_amount` (0..1).
    float flash_amount = 0.0f;
    Color flash_color{1, 1, 1, 1};

    // Outline: eight copies of the silhouette in `outline_color`, `outline_width` px around, behind the item.
    float outline_width = 0.0f;
    Color outline_color = Color::from_rgba8(0x1C, 0x1A, 0x26);

    // Glow: added light round the silhouette, `glow_width` px wide at `glow_amount` strength. With
    // `glow_speed` > 0 the colour swings between `glow_color` and `glow_color_2` that many times a second.
    float glow_amount = 0.0f;
    float glow_width = 2.0f;
    Color glow_color{1, 1, 1, 1};
    Color glow_color_2{1, 1, 1, 1};
    float glow_speed = 0.0f;

    // Dissolve: 0 = whole, 1 = gone; the cut follows noise of `dissolve_noise_scale` (larger = finer).
    float dissolve_amount = 0.0f;
    float dissolve_noise_scale = 1.0f;
    Color dissolve_edge_color{1.0f, 0.6f, 0.2f, 1.0f};
    float dissolve_edge_width = 0.06f;

    // Silhouette: the item is drawn only as its flat silhouette, in place of itself, in `silhouette_color`
    // (its alpha included); with `silhouette_flow_speed` > 0 the colour flows between `silhouette_color`
    // and `silhouette_color_2`, that many swings a second, in a wave that runs across the picture. Gear
    // marks paint their shifted copies this way.
    bool silhouette = false;
    Color silhouette_color{1, 1, 1, 1};
    Color silhouette_color_2{1, 1, 1, 1};
    float silhouette_flow_speed = 0.0f;

    BlendMode blend = BlendMode::MIX;
    // Drawn at full brightness after the light map of its canvas (ignores the night tint and lights).
    bool unshaded = false;

    bool operator==(const CanvasEffects&) const = default;

    bool has_silhouette_passes() const { return flash_amount > 0.0f || outline_width > 0.0f || glow_amount > 0.0f; }
};
