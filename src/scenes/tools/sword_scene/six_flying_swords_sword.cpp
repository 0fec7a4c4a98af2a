/*
 * Turns the skill input into a summon instead of a strike. The skill start checks the item, the
 * wielder and the skill gate, asks for a squadron, then reports the use whatever the summon
 * returned. The summon settles on an owner, looks through the owner's siblings for a live
 * squadron, and if there is none builds, sets up and attaches one; the sword keeps no pointer to
 * it.
 */
#include "src/scenes/tools/sword_scene/six_flying_swords_sword.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/sword_scene/six_flying_swords_controller.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(SixFlyingSwordsSword::SCENE_PATH, SixFlyingSwordsSword)

SixFlyingSwordsSword::SixFlyingSwordsSword() : Sword(TEXTURE) { set_name("SixFlyingSwordsSword"); }

ToolScene::HitWindow SixFlyingSwordsSword::get_hit_window(const std::string& animation) const {
    if (animation == ANIM_SKILL) return {};
    return Sword::get_hit_window(animation);
}

bool SixFlyingSwordsSword::can_use_skill() const {
    if (!current_tool_data) return false;
    return WeaponAiWielderUtil::can_use_weapon_skill(get_wielder(), current_tool_data.get());
}

bool SixFlyingSwordsSword::try_start_skill_burst() {
    Node* wielder = get_wielder();
    if (!current_tool_data || wielder == nullptr || !can_use_skill()) return false;
    summon_squadron();
    WeaponAiWielderUtil::notify_weapon_skill_used(wielder, current_tool_data.get(), skill_cooldown);
    return true;
}

Node* SixFlyingSwordsSword::summon_squadron() {
    Node* wielder = get_wielder();
    if (wielder != nullptr && WeaponAiWielderUtil::is_raid_defender(wielder)) return nullptr;
    auto* owner = dynamic_cast<Node2D*>(wielder);
    if (owner == nullptr) owner = WeaponAiWielderUtil::current_player();
    Node* parent = owner != nullptr ? owner->get_parent() : nullptr;
    if (owner == nullptr || parent == nullptr) return nullptr;
    // A squadron already queued for deletion does not count, so a new one can be summoned while
    // the old one is on its way out.
    for (int i = 0; i < parent->get_child_count(); ++i)
        if (auto* c = dynamic_cast<SixFlyingSwordsController*>(parent->get_child(i));
            c != nullptr && !c->is_queued_for_deletion())
            return nullptr;
    const int64_t damage = current_tool_data ? ToolItemStats::effective_base_damage(*current_tool_data) : 10;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CONTROLLER_SCENE);
    auto* controller = dynamic_cast<SixFlyingSwordsController*>(made.get());
    // `made` still owns the node here, so this return also frees whatever was instantiated.
    if (controller == nullptr) return nullptr;
    // Has to come before add_child: entering the tree is what makes the blades.
    controller->setup(owner, damage, SKILL_BLADE_SPEED, SKILL_TARGET_RANGE);
    return parent->add_child(std::move(made));
}
