/*
 * Turns weapon hits and skill starts into lightning centred on the wielder. Both paths ask
 * zap_wielder who may zap and _get_purple_per_tick_base how hard, then call PurpleLightningField.
 * The depth counter, raised and lowered through begin_field_zap and end_field_zap, stops hits
 * dealt by a zap from starting another.
 */
#include "src/scenes/tools/sword_scene/purple_lightning_sword.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/effects/lightning/purple_lightning_field.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(PurpleLightningSword::SCENE_PATH, PurpleLightningSword)

PurpleLightningSword::PurpleLightningSword() : Sword(TEXTURE) { set_name("PurpleLightningSword"); }

ToolScene::HitWindow PurpleLightningSword::get_hit_window(const std::string& animation) const {
    // An empty window keeps the blade closed during the skill, whose damage comes from the
    // lightning.
    if (animation == ANIM_SKILL) return {};
    return Sword::get_hit_window(animation);
}

int64_t PurpleLightningSword::_get_purple_per_tick_base() const {
    const ItemDataTool* item = current_tool_data.get();
    // A player's equipped tool takes precedence over the item stored on the sword.
    if (auto* player = dynamic_cast<Player*>(get_wielder()); player != nullptr && player->get_equipped_tool())
        item = player->get_equipped_tool().get();
    const int64_t damage = item != nullptr ? ToolItemStats::effective_base_damage(*item) : 1;
    const int64_t stars = item != nullptr ? EquipStarUtil::clamp_star(item->star_level) : 0;
    // Dividing as double keeps the partial steps: damage 100 at 2 stars gives 100 x 0.5 x 1.667 =
    // 83.3, rounded to 83.
    const double base = double(damage) * PURPLE_LIGHTNING_DAMAGE_RATIO * (1.0 + double(stars) / 3.0);
    // Converting a double beyond the int64 range is undefined, so the cut comes before the cast, a
    // little below the limit of about 9.22e18.
    if (!std::isfinite(base) || base >= 9.0e18) return INT64_MAX;
    return std::max<int64_t>(1, int64_t(std::round(base)));
}

Node2D* PurpleLightningSword::zap_wielder() const {
    Node* wielder = get_wielder();
    if (wielder == nullptr || WeaponAiWielderUtil::is_raid_defender(wielder)) return nullptr;
    return dynamic_cast<Node2D*>(wielder);
}

bool PurpleLightningSword::zap_once() {
    Node2D* wielder = zap_wielder();
    if (wielder == nullptr) return false;
    PurpleLightningField::zap(wielder, _get_purple_per_tick_base());
    return true;
}

void PurpleLightningSword::on_weapon_hit(Node* enemy, int64_t damage) {
    (void)enemy;
    (void)damage;
    // Without this check a zap's own hits would come back here and zap again, without end.
    if (_field_zap_depth > 0) return;
    zap_once();
}

bool PurpleLightningSword::try_start_skill_burst() {
    // When the sword refuses the skill, no lightning is made.
    if (!Sword::try_start_skill_burst()) return false;
    if (Node2D* wielder = zap_wielder()) {
        // Worked out once so that the zap and the field share the same base.
        const int64_t base = _get_purple_per_tick_base();
        PurpleLightningField::zap(wielder, base);
        PurpleLightningField::spawn(wielder, base);
    }
    return true;
}
