#pragma once
// Looks shared by the world pickups: the icon at world size, the shadow, the drop and float clips and
// the gear marks (star outline and enhance glow) on every sprite of a pickup.

#include <functional>
#include <memory>
#include <vector>

#include "engine/render/texture.hpp"

class Animation;
class ItemData;
class Sprite2D;

namespace PickupVisuals {
Ref<Texture2D> shadow_texture();
// The item's icon; none when it has no packaged icon.
Ref<Texture2D> icon_texture(const ItemData* item);
// The scale that makes the icon's larger side `world_size` px.
float world_scale(const Ref<Texture2D>& icon, float world_size);
// "drop": the sprite fades in; "idle": it floats up and down 1.5 px, calling
// `on_frame` with every key so followers (pile sprites) keep up.
std::shared_ptr<Animation> make_drop_animation(Sprite2D* sprite, double length);
std::shared_ptr<Animation> make_idle_animation(Sprite2D* sprite, std::function<void()> on_frame);
// Star outline and enhance glow of gear on the main sprite and the pile; nothing for other items.
void apply_gear_marks(const ItemData* item, Sprite2D& main, const std::vector<Sprite2D*>& pile);
} // namespace PickupVisuals
