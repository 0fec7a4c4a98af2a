// The star rim and enhance glow that the game paints round gear.
#include <gtest/gtest.h>

#include "engine/scene/canvas_item.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

namespace {
Color html(const char* hex) { return Color::from_html(hex); }
void expect_color(Color a, Color b, const char* what) {
    EXPECT_NEAR(a.r, b.r, 0.01f) << what;
    EXPECT_NEAR(a.g, b.g, 0.01f) << what;
    EXPECT_NEAR(a.b, b.b, 0.01f) << what;
}
} // namespace

TEST(GearMarks, StarLevelsAreHeldToZeroToThreeAndColouredByThePalette) {
    struct Case {
        int64_t stored;
        int64_t level;
    };
    const Case cases[] = {{-4, 0}, {0, 0}, {1, 1}, {3, 3}, {9, 3}};
    auto sword = std::make_shared<ItemDataTool>();
    for (const Case& c : cases) {
        sword->star_level = c.stored;
        EXPECT_EQ(EquipStarOutlineUtil::get_star_level(sword.get()), c.level) << c.stored;
    }
    EXPECT_EQ(EquipStarOutlineUtil::get_star_level(nullptr), 0);
    expect_color(EquipStarOutlineUtil::star_color(1), html("#FF73BF"), "star 1");
    expect_color(EquipStarOutlineUtil::star_color(2), html("#FFEB33"), "star 2");
    expect_color(EquipStarOutlineUtil::star_color(3), html("#FF382E"), "star 3");
    EXPECT_TRUE(EquipStarOutlineUtil::is_equip_or_tool_item(sword.get()));
    EXPECT_TRUE(EquipStarOutlineUtil::is_equip_or_tool_item(std::make_shared<ItemDataEquipHelmet>().get()));
    EXPECT_FALSE(EquipStarOutlineUtil::is_equip_or_tool_item(std::make_shared<ItemDataConsumable>().get()));

    CanvasItem icon;
    EquipStarOutlineUtil::sync_canvas_item_outline(&icon, 2);
    EXPECT_GT(icon.get_effects()->outline_width, 0.0f);
    EquipStarOutlineUtil::sync_canvas_item_outline(&icon, 0);
    EXPECT_EQ(icon.get_effects()->outline_width, 0.0f);
}

TEST(GearMarks, GlowTiersBeginAtFourSevenTenAndThirteen) {
    struct Case {
        int64_t stored;
        int tier;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {-3, 0, nullptr, nullptr},     {3, 0, nullptr, nullptr},      {4, 1, "#4599FF", "#1AD9FF"},
        {6, 1, "#4599FF", "#1AD9FF"},  {7, 2, "#B34DFF", "#FF59FF"},  {10, 3, "#FF66A6", "#FF994D"},
        {13, 4, "#FFBF26", "#FFF28C"}, {99, 4, "#FFBF26", "#FFF28C"},
    };
    auto sword = std::make_shared<ItemDataTool>();
    for (const Case& c : cases) {
        sword->enhance_level = c.stored;
        const int64_t level = EnhanceGlowUtil::get_enhance_level(sword.get());
        EXPECT_GE(level, 0);
        EXPECT_LE(level, EnhanceGlowUtil::MAX_ENHANCE);
        EXPECT_EQ(EnhanceGlowUtil::glow_tier(level), c.tier) << c.stored;
        CanvasItem icon;
        EnhanceGlowUtil::apply_glow_to_canvas_item(&icon, level);
        if (c.tier == 0) {
            EXPECT_TRUE(icon.get_effects() == nullptr || icon.get_effects()->glow_amount == 0.0f) << c.stored;
            continue;
        }
        ASSERT_NE(icon.get_effects(), nullptr);
        EXPECT_GT(icon.get_effects()->glow_amount, 0.0f);
        expect_color(icon.get_effects()->glow_color, html(c.from), c.from);
        expect_color(icon.get_effects()->glow_color_2, html(c.to), c.to);
        EnhanceGlowUtil::clear_glow_from_canvas_item(&icon);
        EXPECT_EQ(icon.get_effects()->glow_amount, 0.0f);
    }
}
