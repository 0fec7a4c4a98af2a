// The item tooltip: the rows of each kind of item, the number forms, bad input, the layout and the
// bottom pin on phones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/os.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_sources.hpp"
#include "tests/src/scenes/ui/item_tooltip/popup_test_support.hpp"

namespace {
using Kind = ItemTooltipContent::Kind;
using popup_test::copy_as;
using popup_test::copy_of;

// An empty part is found in any text, so a check for an empty row has to use empty() instead.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fishing, the sky realm and the peek eye as their subsystems will answer.
struct FakeSources : ItemTooltipSources {
    // Fish and bait are told apart by name alone, so plain items with these names are enough to
    // reach the two kinds.
    bool is_fish(const ItemData& item) const override { return item.name == "鲈鱼"; }
    bool is_bait(const ItemData& item) const override { return item.name == "蚯蚓"; }
    int64_t rarity_tier(const ItemData& item) const override { return item.name == "鲈鱼" ? 2 : 4; }
    std::string size_grade(const ItemData&, double, double) const override { return "大型"; }
    std::string bait_rarity_bonus_line(int64_t) const override { return "珍贵鱼概率 ×2"; }
    std::string bait_stat_bonus_line(int64_t) const override { return "体重/体长偏向 +20%"; }
    std::string bait_catch_bonus_line(int64_t) const override { return "收线必中"; }
    int64_t building_level(const std::string& id) const override { return id == "defence_tower" ? 3 : 1; }
    // The stats come in a different order from the one on screen, which shows that the tooltip
    // sorts them itself: health, damage, then the attack interval. Other buildings have none, so
    // the teleport stele shows its level and no more.
    std::vector<std::pair<std::string, double>> building_stats(const std::string& id, int64_t) const override {
        if (id != "defence_tower") return {};
        return {{"attack_cooldown", 1.25}, {"max_health", 900}, {"damage", 40}};
    }
};

// The tooltip keeps a bare pointer to the sources, shared by all tooltips. The destructor takes it
// back before the fake member is destroyed, so the scope must be alive during the builds that rely
// on it.
struct SourcesScope {
    FakeSources fake;
    SourcesScope() { ItemTooltip::set_sources(&fake); }
    ~SourcesScope() { ItemTooltip::set_sources(nullptr); }
};

std::shared_ptr<ItemData> plain(const char* name, int64_t value) {
    auto item = std::make_shared<ItemData>();
    item->name = name;
    item->description = "说明";
    item->value = value;
    return item;
}

// One table covers the kinds from affixed tools to plain materials, with the expected part of the
// rows for each.
TEST(ItemTooltipContent, EachKindFillsItsOwnRows) {
    popup_test::Scene scene;
    SourcesScope sources;
    auto sword_qi = std::make_shared<ItemDataAffixedTool>();
    // An affixed item is a wrapper: the base tool supplies the numbers and the wrapper adds the
    // affix. The helmet below is put together in the same way.
    sword_qi->base_tool = copy_as<ItemDataTool>("res://resources/tools/weapons/sword/长剑");
    sword_qi->template_item_path = "res://resources/tools/weapons/sword/长剑";
    sword_qi->affix_id = "sword_qi";
    auto sturdy = std::make_shared<ItemDataAffixedEquip>();
    sturdy->base_equip = copy_as<ItemDataEquip>("res://resources/equip/helmet/铁盔");
    sturdy->template_item_path = "res://resources/equip/helmet/铁盔";
    sturdy->affix_id = "sturdy";
    auto fish = plain("鲈鱼", 30);
    auto fish_slot = std::make_shared<SlotData>(fish, 1);
    // Weight and length belong to the slot, not to the item. The same fish is therefore listed
    // twice, and without a slot it has no rows at all.
    fish_slot->fish_weight_kg = 1.5;
    // 32.25 is shown as 32.2, so one decimal is printed here without rounding the half up.
    fish_slot->fish_length_cm = 32.25;
    auto tower = std::make_shared<ItemDataPlaceable>();
    tower->name = "防御塔";
    tower->placeable_id = "defence_tower";

    struct Case {
        const char* what;
        std::shared_ptr<ItemData> item;
        std::shared_ptr<SlotData> slot;
        Kind kind;
        // These strings are parts to look for, not full rows. An empty one demands an empty row.
        std::string damage, speed, range, efficiency, defence;
        bool stats;
    };
    const Case cases[] = {
        {"affixed sword", sword_qi, nullptr, Kind::AFFIXED_TOOL, "伤害 : ", "速度 : ", "范围 : ", "剑气", "", true},
        {"axe", copy_of("res://resources/tools/axe"), nullptr, Kind::TOOL, "伤害 : 8", "速度 : 1.0", "范围 : 1.0",
         "采集效率 : 3.0", "", true},
        {"rice dumpling", copy_of("res://resources/items/food/粽子"), nullptr, Kind::FOOD, "恢复 20 生命值", "", "", "",
         "", true},
        {"might potion", copy_of("res://resources/items/consumables/普通力量药水"), nullptr, Kind::BUFF, "伤害 +10%",
         "使用冷却 1 秒", "", "持续 60 秒 · 品级 普通", "", true},
        {"peek eye", copy_of("res://resources/items/rare/窥探之眼"), nullptr, Kind::PEEK_EYE,
         "效果：窥探当前场景怪物属性", "", "", "", "", true},
        {"healing potion", copy_of("res://resources/items/consumables/普通治疗药水"), nullptr, Kind::CONSUMABLE,
         "恢复 40 生命值", "", "", "冷却时间 : 1 秒", "", true},
        {"sturdy helmet", sturdy, nullptr, Kind::AFFIXED_EQUIP, "", "", "", "", "护甲 : ", true},
        {"iron armour", copy_of("res://resources/equip/armor/铁甲"), nullptr, Kind::EQUIP, "", "", "", "",
         "护甲 : ", true},
        {"weighed fish", fish, fish_slot, Kind::FISH, "重量：1.50 kg", "长度：32.2 cm", "", "尺寸：大型", "", true},
        {"unweighed fish", fish, nullptr, Kind::FISH, "", "", "", "", "", false},
        {"bait", plain("蚯蚓", 2), nullptr, Kind::BAIT, "珍贵鱼概率 ×2", "", "", "体重/体长偏向 +20% · 收线必中", "",
         true},
        {"tower", tower, nullptr, Kind::PLACEABLE, "等级：3", "", "", "生命：900\n伤害：40\n攻击间隔：1.25 秒", "",
         true},
        {"stele", copy_of("res://resources/items/placeables/teleport_stele"), nullptr, Kind::PLACEABLE, "等级：1", "",
         "", "", "", true},
        {"wood", copy_of("res://resources/items/wood"), nullptr, Kind::OTHER, "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.what;
        const ItemTooltipContent t = ItemTooltipContent::build(c.item.get(), false, c.slot.get());
        EXPECT_EQ(t.kind, c.kind) << c.what;
        EXPECT_EQ(t.show_stats, c.stats) << c.what;
        // Splits the two meanings of a table string, because a substring search for an empty text
        // would succeed on any row.
        auto expect_row = [&](const std::string& row, const std::string& want, const char* name) {
            if (want.empty()) {
                EXPECT_TRUE(row.empty()) << c.what << " " << name << ": " << row;
            } else {
                EXPECT_TRUE(has(row, want)) << c.what << " " << name << ": " << row;
            }
        };
        expect_row(t.damage, c.damage, "damage");
        // Armour can have a text in its speed row, which the table does not describe, so the row
        // is left out for these two kinds instead of being required to be empty.
        if (c.kind != Kind::AFFIXED_EQUIP && c.kind != Kind::EQUIP) expect_row(t.speed, c.speed, "speed");
        expect_row(t.range, c.range, "range");
        expect_row(t.efficiency, c.efficiency, "efficiency");
        expect_row(t.defence, c.defence, "defence");
        EXPECT_FALSE(t.name.empty()) << c.what;
    }
}

TEST(ItemTooltipContent, NamesCarryTheEnhanceLevelAndTheSlotsCustomName) {
    popup_test::Scene scene;
    auto helmet = copy_of("res://resources/equip/helmet/铁盔");
    struct Case {
        int64_t enhance;
        const char* custom;
        std::string name;
    };
    // The level is held between 0 and 15 for display: 99 reads as +15, and -4 reads as 0, which
    // adds no suffix. A custom name replaces the item's name but keeps the level behind it.
    for (const Case& c : {Case{7, "", "铁盔 +7"}, Case{0, "", "铁盔"}, Case{99, "", "铁盔 +15"}, Case{-4, "", "铁盔"},
                          Case{3, "老伙计", "老伙计 +3"}}) {
        // The slot shares this helmet, so one object is enough and the level is simply overwritten
        // on each turn.
        helmet->enhance_level = c.enhance;
        auto slot = std::make_shared<SlotData>(helmet, 1);
        slot->custom_name = c.custom;
        EXPECT_EQ(ItemTooltipContent::build(helmet.get(), false, slot.get()).name, c.name);
    }
}

TEST(ItemTooltipContent, ToolsShowLegendaryOrGatheringEfficiencyAndQuenchesUnderTheRange) {
    popup_test::Scene scene;
    auto sword = copy_as<ItemDataTool>("res://resources/tools/weapons/sword/长剑");
    ASSERT_NE(sword, nullptr);
    ItemTooltipContent t = ItemTooltipContent::build(sword.get());
    EXPECT_TRUE(t.efficiency.empty()) << t.efficiency; // neither a legendary affix nor an efficiency
    sword->affix_id = "sword_qi";
    // Both sources of the efficiency row are set now, and the affix text must win: the gathering
    // efficiency of 2.0 stays unseen.
    sword->efficiency = 2.0;
    t = ItemTooltipContent::build(sword.get());
    EXPECT_FALSE(has(t.efficiency, "采集效率")) << t.efficiency;
    EXPECT_FALSE(t.efficiency.empty());
    sword->forged_quench_count = 2;
    // The bonuses are added, not multiplied: 0.2 + 0.3 gives +50.00%.
    sword->forged_quench_bonuses = {0.2, 0.3};
    sword->star_level = 2;
    t = ItemTooltipContent::build(sword.get());
    EXPECT_TRUE(has(t.range, "范围 : ")) << t.range;
    EXPECT_TRUE(has(t.range, "\n淬火×2 词条强化 +50.00%")) << t.range;
    // A tool has no armour value, so the defence row is used for its stars, here two with +34%.
    EXPECT_EQ(t.defence, "品质 : ★★（属性 +34%）");

    // Armour without stars takes the quench line alone in its range row.
    auto armour = copy_of("res://resources/equip/armor/铁甲");
    // No bonuses are recorded for this quench, so its strength is taken as 20%.
    armour->forged_quench_count = 1;
    t = ItemTooltipContent::build(armour.get());
    // The comparison is exact, so it also shows that no line break is left in front when there is
    // no range text above the quenches.
    EXPECT_EQ(t.range, "淬火×1 词条强化 +20.00%");
    EXPECT_TRUE(t.defence_first);
    // A plain material that somehow carries quenches shows the block too.
    auto wood = copy_of("res://resources/items/wood");
    // Without quenches wood hides its stats block, so the count alone must be enough to open it.
    wood->forged_quench_count = 1;
    t = ItemTooltipContent::build(wood.get());
    EXPECT_TRUE(t.show_stats);
    EXPECT_EQ(t.range, "淬火×1 词条强化 +20.00%");
}

TEST(ItemTooltipContent, ArmourOfASetCountsThePiecesWornNow) {
    popup_test::Scene scene;
    // The pieces are taken from the catalog, so the test follows the set if its items change.
    const auto paths = BossSetCatalog::piece_paths(*BossSetCatalog::find_set("minotaur"));
    auto helmet = copy_of(paths[0]);
    ASSERT_NE(helmet, nullptr);
    ItemTooltipContent t = ItemTooltipContent::build(helmet.get());
    ASSERT_GE(t.set_rows.size(), 3u);
    // The helmet being looked at is not worn, so it does not count: the tally starts at 0 and
    // reaches 2 after two other pieces are put on.
    EXPECT_TRUE(has(t.set_rows[0].text, "(0/6)")) << t.set_rows[0].text;
    scene.wearer.wear(copy_of(paths[1]));
    scene.wearer.wear(copy_of(paths[2]));
    t = ItemTooltipContent::build(helmet.get());
    EXPECT_TRUE(has(t.set_rows[0].text, "(2/6)")) << t.set_rows[0].text;
    // The copies live until the end of the full statement, long enough for build to read them.
    // Armour outside a set and tools both give no set rows.
    EXPECT_TRUE(ItemTooltipContent::build(copy_of("res://resources/equip/armor/铁甲").get()).set_rows.empty());
    EXPECT_TRUE(ItemTooltipContent::build(copy_of("res://resources/tools/axe").get()).set_rows.empty());
}

TEST(ItemTooltipContent, FoodAndPotionsFallBackToTheirKindNames) {
    popup_test::Scene scene;
    auto food = std::make_shared<ItemDataFood>();
    food->name = "空盘";
    // With no effect to describe, the first row names the kind of food, and a buff_id changes that
    // name even while the numbers are still at their defaults.
    EXPECT_EQ(ItemTooltipContent::build(food.get()).damage, "食物");
    food->buff_id = "might";
    EXPECT_EQ(ItemTooltipContent::build(food.get()).damage, "增益食物");
    food->attack_damage_flat = 5;
    food->move_speed_mult = 1.25;
    ItemTooltipContent t = ItemTooltipContent::build(food.get());
    // Multipliers are shown as the change from 1, so 1.25 reads as +25%, and the flat damage is
    // shown as it is.
    EXPECT_EQ(t.damage, "攻击 +5 · 移速 +25%");
    EXPECT_TRUE(t.speed.empty()) << t.speed;
    food->heal_percent = 0.25;
    food->heal_per_sec = 4;
    food->hot_duration_sec = 2.5;
    food->crit_chance = 0.05;
    t = ItemTooltipContent::build(food.get());
    EXPECT_EQ(t.damage, "恢复 25% 生命值 · 每秒恢复 4 生命值，持续 2.5 秒");
    // Once there is healing it takes the first row, and the bonuses that stood there move down to
    // the speed row. The critical chance is a plain share, so 0.05 reads as 5%.
    EXPECT_EQ(t.speed, "攻击 +5 · 移速 +25% · 暴击 5%");
    auto potion = std::make_shared<ItemDataConsumableBuff>();
    potion->name = "清水";
    // A potion without any effect falls back in the same way, with its own kind name.
    EXPECT_EQ(ItemTooltipContent::build(potion.get()).damage, "增益药水");
}

TEST(ItemTooltipContent, BadNumbersReadAsZeroAndABaselessWrapperShowsNameAndDescription) {
    popup_test::Scene scene;
    auto axe = copy_as<ItemDataTool>("res://resources/tools/axe");
    // NaN, both infinities, a negative damage and a star level of 9 go in together, because a
    // damaged save can hold several bad values at once.
    axe->attack_speed = std::numeric_limits<double>::quiet_NaN();
    axe->range_multiplier = -std::numeric_limits<double>::infinity();
    axe->efficiency = std::numeric_limits<double>::infinity();
    axe->base_damage = -30;
    axe->star_level = 9;
    const ItemTooltipContent t = ItemTooltipContent::build(axe.get());
    for (const std::string& row : {t.damage, t.speed, t.range, t.efficiency, t.defence}) {
        EXPECT_FALSE(has(row, "nan")) << row;
        EXPECT_FALSE(has(row, "inf")) << row;
        // Looking for a minus sign catches the damage of -30 as well as a negative infinity.
        EXPECT_FALSE(has(row, "-")) << row;
    }
    // Nine stars are cut to three, and the bonus is computed from the cut value: +57%.
    EXPECT_EQ(t.defence, "品质 : ★★★（属性 +57%）");

    // A damaged save's quench count or power reads as the forge's most, not as a billion quenches.
    axe->forged_quench_count = 1'000'000'000'000;
    // The space after 15 matters: without it a text such as "×150" would pass as well.
    EXPECT_TRUE(has(ItemTooltipContent::build(axe.get()).range, "淬火×15 "))
        << ItemTooltipContent::build(axe.get()).range;
    // The count goes back to 0 so that the power multiplier is tested alone. A huge one such as
    // 1e300 is read as quenches too, up to the same most of 15.
    axe->forged_quench_count = 0;
    axe->affix_power_mult = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(has(ItemTooltipContent::build(axe.get()).range, "inf"));
    axe->affix_power_mult = 1e300;
    EXPECT_TRUE(has(ItemTooltipContent::build(axe.get()).range, "淬火×15 "));

    // The wrapper has an affix but no base_equip, so there are no numbers to show. It falls back
    // to its own name and description and leaves the value, type and defence rows empty.
    auto wrapper = std::make_shared<ItemDataAffixedEquip>();
    wrapper->name = "残缺的盔";
    wrapper->description = "只剩下铭文。";
    wrapper->affix_id = "sturdy";
    const ItemTooltipContent w = ItemTooltipContent::build(wrapper.get());
    EXPECT_EQ(w.name, "残缺的盔");
    EXPECT_EQ(w.description, "只剩下铭文。");
    EXPECT_FALSE(w.show_stats);
    EXPECT_FALSE(w.show_separator);
    EXPECT_TRUE(w.value.empty() && w.type.empty() && w.defence.empty());

    // A null item is allowed and gives the kind NONE.
    EXPECT_EQ(ItemTooltipContent::build(nullptr).kind, Kind::NONE);
    // Tiny errors vanish and whole numbers lose their decimals, so 2.0000001 reads "2".
    EXPECT_EQ(ItemTooltipContent::seconds(2.0000001), "2");
    EXPECT_EQ(ItemTooltipContent::seconds(2.46), "2.5");
    // At least one decimal is kept, so 1.0 stays "1.0", while 1.149 is rounded to two places.
    EXPECT_EQ(ItemTooltipContent::to_hundredths(1.0), "1.0");
    EXPECT_EQ(ItemTooltipContent::to_hundredths(1.149), "1.15");
    // 12.5 is rounded up to 13.
    EXPECT_EQ(ItemTooltipContent::percent(0.125), "13");
}

TEST(ItemTooltipContent, LockValueAndSeparatorRules) {
    popup_test::Scene scene;
    auto wood = copy_of("res://resources/items/wood");
    ItemTooltipContent t = ItemTooltipContent::build(wood.get(), true);
    // The lock note follows the description after a blank line. When the description is empty, as
    // for the bare item below, the note stands alone with no line breaks before it.
    EXPECT_TRUE(has(t.description, "\n\n【已锁定】无法出售或丢弃。")) << t.description;
    EXPECT_EQ(t.value, "价值 : 3");
    // The value row is enough to bring the separator, even with the stats block hidden. With a
    // value of 0 the row and the separator both go.
    EXPECT_TRUE(t.show_separator);
    EXPECT_FALSE(t.show_stats);
    wood->value = 0;
    t = ItemTooltipContent::build(wood.get());
    EXPECT_FALSE(t.show_separator);
    EXPECT_TRUE(t.value.empty());
    auto bare = std::make_shared<ItemData>();
    bare->name = "无名";
    EXPECT_EQ(ItemTooltipContent::build(bare.get(), true).description, "【已锁定】无法出售或丢弃。");
}

// ---- the panel -----------------------------------------------------------------------------------

ItemTooltip* add_tooltip(popup_test::Scene& s, std::shared_ptr<ItemData> item, bool pin = false) {
    auto made = std::make_unique<ItemTooltip>();
    // The item and the pin are set before add_child because the panel is built while it enters the
    // tree. The host then owns the tooltip, and the returned pointer is a plain view of it.
    made->set_tooltip_data(std::move(item));
    if (pin) made->request_mobile_bottom_pin();
    return s.host->add_child(std::move(made));
}

TEST(ItemTooltip, BuildsOnceOnEntryAtTheFixedWidthAndIgnoresThePointer) {
    popup_test::Scene s;
    ItemTooltip* t = add_tooltip(s, copy_of("res://resources/equip/armor/铁甲"));
    ASSERT_TRUE(t->is_built());
    EXPECT_FLOAT_EQ(t->get_size().x, ItemTooltip::PANEL_WIDTH);
    EXPECT_GT(t->get_size().y, 20.0f);
    // For armour the defence row is moved to the front of its block, so it must be the first child
    // of its parent.
    EXPECT_EQ(t->get_row("DefenceLabel")->get_parent()->get_children().front(), t->get_row("DefenceLabel"));
    EXPECT_TRUE(t->get_row("DamageLabel")->get_text().empty());
    EXPECT_FALSE(t->get_row("DamageLabel")->is_visible());
    // Walks all nodes below the panel with a stack of its own. One child that caught the pointer
    // would be enough to disturb the hover over the slot underneath.
    std::vector<Node*> stack{t};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* c = dynamic_cast<Control*>(n)) {
            EXPECT_EQ(c->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE) << n->get_name();
        }
        for (Node* child : n->get_children()) stack.push_back(child);
    }
    // No item: nothing is built.
    ItemTooltip* empty = add_tooltip(s, nullptr);
    EXPECT_FALSE(empty->is_built());
}

TEST(ItemTooltip, LayoutCountsAVisibleEmptyRowAsOneGapAndHiddenRowsAsNothing) {
    popup_test::Scene s;
    ItemTooltip* t = add_tooltip(s, copy_of("res://resources/items/wood"));
    const float before = t->get_size().y;
    Label* damage = t->get_row("DamageLabel");
    // The label's own flag is not enough, as its parent block stays hidden.
    damage->set_visible(true); // inside the hidden stats block: still nothing
    t->refresh_layout();
    EXPECT_FLOAT_EQ(t->get_size().y, before);
    Label* type = t->get_row("TypeLabel");
    ASSERT_TRUE(type->is_visible());
    // The height is measured at the width left inside the margins, since wrapping there decides
    // how many lines the text takes.
    const float type_height = type->get_content_height_at(ItemTooltip::PANEL_WIDTH - ItemTooltip::MARGIN_HORIZONTAL);
    ASSERT_GT(type_height, 0.0f);
    type->set_text("");
    t->refresh_layout();
    // An emptied row that is still visible loses its text height but keeps its gap to the next
    // row. Hiding it removes that gap as well, which is the second difference checked below.
    EXPECT_FLOAT_EQ(t->get_size().y, before - type_height);
    type->set_visible(false);
    t->refresh_layout();
    const int gap = t->get_theme_constant("separation", GameTheme::TOOLTIP_PANEL);
    EXPECT_FLOAT_EQ(t->get_size().y, before - type_height - float(gap));
}

TEST(ItemTooltip, ThePinTakesEightyPercentOfANarrowScreenAndSitsAtTheBottomCentre) {
    popup_test::Scene s;
    // The main viewport is shared with other tests, so its size is put back at the end. The checks
    // in between are EXPECT, which do not leave the function early and so can't skip that.
    const Vector2i saved = Viewport::main().get_size_i();
    struct Case {
        Vector2i screen;
        float width;
    };
    // On 160 units the width is 0.8 * 160 = 128 with 16 free on either side. On 480 the 80% would
    // be 384, so the normal 150 holds, which puts the left edge at 165.
    for (const Case& c : {Case{{160, 270}, 128.0f}, Case{{480, 270}, 150.0f}}) {
        Viewport::main().set_size(c.screen);
        ItemTooltip* t = add_tooltip(s, copy_of("res://resources/items/wood"), true);
        EXPECT_FLOAT_EQ(t->get_size().x, c.width);
        const Rect2 r = t->get_global_rect();
        EXPECT_FLOAT_EQ(r.position.x, (float(c.screen.x) - c.width) / 2.0f);
        EXPECT_FLOAT_EQ(r.position.y, float(c.screen.y) - r.size.y - ItemTooltip::MOBILE_SCREEN_MARGIN);
        // The tooltip is freed and a frame stepped before the next screen size, so two pinned
        // panels never stand side by side.
        t->queue_free();
        s.tree->step(1);
    }
    // Taller than the screen less twice the margin: 12 from the top.
    Viewport::main().set_size({160, 40});
    ItemTooltip* tall = add_tooltip(s, copy_of("res://resources/equip/armor/铁甲"), true);
    // Sitting at the bottom would push the top edge off this low screen, so the position is held
    // at the margin and the panel runs over the lower edge instead.
    EXPECT_FLOAT_EQ(tall->get_global_rect().position.y, ItemTooltip::MOBILE_SCREEN_MARGIN);
    Viewport::main().set_size(saved);
}

} // namespace
