// The packaged drop weapons (the elite shooter's fireball gun, the elite jumper's hook blade, the chests'
// piercing cloud bow, the caster's AK12): each template opens a tool scene of its kind with its own in-hand
// sheet, counts as that kind for the skill tree, and fights like its kind (a bullet, a piercing cloud
// arrow, a slash that lands); the elites' armour pieces load as the slot they are worn in.
#include <gtest/gtest.h>

#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/tools/bow_scene/bow.hpp"
#include "src/scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;
using Kind = SkillDefinition::WeaponKind;

// Registers the item kinds before it loads. The result is null when the load fails and also when
// the item is not a tool, so one null check in the caller covers both.
std::shared_ptr<ItemDataTool> packaged_tool(const std::string& path) {
    ItemTemplates::ensure_kinds_registered();
    return std::dynamic_pointer_cast<ItemDataTool>(ItemTemplates::load_item(path, "test"));
}

TEST(DropWeapons, EachOpensItsKindWithItsOwnSheetAndFightsAsThatKind) {
    struct Case {
        const char* path;
        const char* scene;
        const char* sheet;
        Kind kind;
    };
    const Case cases[] = {
        {"res://resources/tools/unique/火球枪", Gun::FIREBALL_GUN_SCENE_PATH, Gun::FIREBALL_GUN_TEXTURE, Kind::GUN},
        {"res://resources/tools/weapons/gun/AK12", Gun::AK12_SCENE_PATH, Gun::AK12_TEXTURE, Kind::GUN},
        {"res://resources/tools/unique/穿云弓", Bow::PIERCING_CLOUD_BOW_SCENE_PATH, Bow::PIERCING_CLOUD_BOW_TEXTURE,
         Kind::BOW},
        {"res://resources/tools/unique/突袭者的钩刃", Sword::RAIDER_HOOK_BLADE_SCENE_PATH,
         Sword::RAIDER_HOOK_BLADE_TEXTURE, Kind::SWORD},
    };
    // Each row ties a template to the scene, sheet and kind it must lead to, and the kind also
    // picks the way the weapon is tried out at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto item = packaged_tool(c.path);
        ASSERT_NE(item, nullptr);
        // This path is what the range opens a few lines down, so a wrong one shows here first and
        // not as an odd failure in the fight.
        EXPECT_EQ(item->tool_scene_path, c.scene);
        EXPECT_GT(item->base_damage, 0);
        EXPECT_FALSE(item->is_gatling());
        // A new range for each weapon keeps the shots and fighters of one row out of the counts of
        // the next.
        RangedRange r;
        ToolScene* tool = r.hold(item->tool_scene_path, item);
        ASSERT_NE(tool, nullptr);
        // The kind is read from the opened tool and not from the item, so it covers the scene that
        // the path really led to.
        EXPECT_EQ(SkillTreeManager::weapon_kind_from_tool(tool), c.kind);
        // Sprite and texture are asserted one after the other, since the path check below goes
        // through both pointers.
        ASSERT_NE(tool->get_sprite(), nullptr);
        ASSERT_NE(tool->get_sprite()->get_texture(), nullptr);
        EXPECT_EQ(tool->get_sprite()->get_texture()->get_path(), c.sheet);
        switch (c.kind) {
        case Kind::GUN:
            r.attack();
            // One attack gives exactly one bullet, while the bow below needs at least one arrow,
            // whatever the size of its volley.
            EXPECT_EQ(r.shots<GunProjectile>().size(), 1u);
            break;
        case Kind::BOW:
            r.point_at({120.0f, 0.0f});
            r.attack();
            EXPECT_FALSE(r.shots<CloudPierceArrow>().empty()) << "the bow shoots piercing cloud arrows";
            break;
        default: {
            // Dash speed and aim are zeroed to take movement and turning out of the swing, as the
            // target is placed at a fixed spot taken from the hit window.
            tool->slash3_dash_speed = 0;
            r.wielder->aim = Vector2();
            const ToolScene::HitWindow w = tool->get_hit_window(SlashToolScene::ANIM_SLASH);
            // An empty window has no usable start, and the target is placed by that start.
            ASSERT_FALSE(w.empty());
            // The target goes where the blade is when the window opens, and it gets one step in
            // the world before the swing begins.
            FakeFighter* target = r.add_target_at_window(SlashToolScene::ANIM_SLASH, w.start);
            r.tree.step(1);
            tool->get_animation_player()->play(SlashToolScene::ANIM_SLASH);
            r.run_out();
            // The swing may overlap the target for several steps but must damage it once.
            EXPECT_EQ(target->damage_taken.size(), 1u);
            break;
        }
        }
    }
}

TEST(DropWeapons, TheElitesArmourLoadsAsItsSlot) {
    ItemTemplates::ensure_kinds_registered();
    auto plate = ItemTemplates::load_item("res://resources/equip/unique/冲锋者的战铠", "test");
    auto boots = ItemTemplates::load_item("res://resources/equip/unique/突袭者之靴", "test");
    // A cast of a null pointer is null as well, so these two asserts catch a failed load and a
    // wrong slot alike. They also make the static casts below valid.
    ASSERT_NE(dynamic_cast<ItemDataEquipArmor*>(plate.get()), nullptr);
    ASSERT_NE(dynamic_cast<ItemDataEquipShoes*>(boots.get()), nullptr);
    EXPECT_GT(static_cast<ItemDataEquip*>(plate.get())->defence, 0);
    EXPECT_GT(static_cast<ItemDataEquip*>(boots.get())->defence, 0);
}

} // namespace
