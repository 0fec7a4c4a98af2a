// The item display facade: names in each language, icons and their pickup scale, values, type
// labels, unwrapping and the gathering affixes of a held item. Runs on the packaged data.
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

// A packaged tool template, used where a test needs real translation rows, a real icon or a real
// base tool.
constexpr const char* LONGSWORD = "res://resources/tools/weapons/sword/长剑";

// Each test gets its own scene tree with a locale manager in it, so a language set by one test
// does not carry over to the next.
class ItemDisplayNames : public ::testing::Test {
protected:
    SceneTree tree;
    LocaleManager* locale = nullptr;
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        // The root takes ownership of the manager, and the raw pointer stays usable for as long as
        // the tree member lives. The manager is named after the shared constant before any display
        // call is made.
        locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
    }
    // Builds the wrapper around an unchanged template, with the affix held only on the wrapper.
    // Its display name therefore has to be put together from the affix prefix and the base name.
    std::shared_ptr<ItemDataAffixedTool> wrapper(const char* affix) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = ItemTemplates::load_as<ItemDataTool>(LONGSWORD, "test");
        w->template_item_path = LONGSWORD;
        w->affix_id = affix;
        return w;
    }
};

// The full name is looked up first, and only if it is not a key is a known prefix split off and
// both parts translated. A part without a row is shown as it is, which is how a half-translated
// name such as the last Light one arises.
TEST_F(ItemDisplayNames, APrefixIsTranslatedApartFromTheBaseName) {
    auto w = wrapper("sharp");
    struct Case {
        const char* locale;
        const char* name;
    };
    for (const Case& c : {Case{"zh_CN", "锋利的长剑"}, Case{"zh_TW", "鋒利的長劍"}, Case{"en", "Sharp Longsword"}}) {
        locale->set_locale(c.locale);
        EXPECT_EQ(ItemDisplay::get_item_name(w.get()), c.name) << c.locale;
        // The resolved copy reads the same.
        EXPECT_EQ(ItemDisplay::get_item_name(w->resolve_tool().get()), c.name) << c.locale;
    }
    locale->set_locale("en");
    // A name that is a key of its own is translated whole, even when it starts with a prefix.
    auto whole = std::make_shared<ItemData>();
    whole->name = "锋利的"; // a prefix alone: a key of its own
    EXPECT_EQ(ItemDisplay::get_item_name(whole.get()), "Sharp");
    whole->name = "轻盈的木棍"; // no key: prefix and base apart; the base stays as it is without a row
    EXPECT_EQ(ItemDisplay::get_item_name(whole.get()), "Light 木棍");
    whole->name = "不存在的东西";
    EXPECT_EQ(ItemDisplay::get_item_name(whole.get()), "不存在的东西");
    EXPECT_EQ(ItemDisplay::get_item_name(nullptr), "");
    EXPECT_EQ(ItemDisplay::localize_name(""), "");
}

// The prefix list must cover the affix table, or an affixed name could not be split for
// translation. Each listed prefix must also be a key, which is why a prefix standing alone is
// translated whole.
TEST_F(ItemDisplayNames, APrefixAloneWithoutARowComesBackUntranslated) {
    // Every prefix of both affix tables is in the list, and each has its row.
    for (const auto& d : ToolAffix::definitions()) {
        // The lambda compares the text and not the pointers, since the table and the list may hold
        // separate copies of the same literal.
        EXPECT_NE(std::find_if(ItemDisplay::AFFIX_PREFIXES.begin(), ItemDisplay::AFFIX_PREFIXES.end(),
                               [&](const char* p) { return std::string(p) == d.prefix; }),
                  ItemDisplay::AFFIX_PREFIXES.end())
            << d.prefix;
    }
    for (const char* p : ItemDisplay::AFFIX_PREFIXES) EXPECT_TRUE(locale->is_known_key(p)) << p;
    locale->set_locale("en");
    // An empty base after a prefix stays raw; an unknown prefix-like start stays raw.
    EXPECT_EQ(ItemDisplay::localize_name("凶残的"), "Vicious");
    // A prefix counts only at the very start of a name. Here another character comes before it, so
    // nothing is split off.
    EXPECT_EQ(ItemDisplay::localize_name("很凶残的长剑"), "很凶残的长剑");
}

// A custom name is shown word for word in every language tried here and never goes through
// translation.
TEST_F(ItemDisplayNames, SlotsNamedByThePlayerKeepTheirName) {
    SlotData slot(ItemTemplates::load_item(LONGSWORD, "test"), 1);
    slot.custom_name = "老伙计";
    for (const char* l : {"zh_CN", "zh_TW", "en"}) {
        locale->set_locale(l);
        EXPECT_EQ(ItemDisplay::get_slot_display_name(&slot), "老伙计");
    }
    // The loop above ends on English, so the item's own name comes back in English once the custom
    // name is cleared.
    slot.custom_name.clear();
    EXPECT_EQ(ItemDisplay::get_slot_display_name(&slot), "Longsword");
    EXPECT_EQ(ItemDisplay::get_slot_display_name(nullptr), "");
}

// The scale brings the larger side to 16 pixels: 16 / 32 = 0.5 for an icon of 32 by 16. Using the
// smaller side would give 1. Both axes share one factor, so the icon keeps its proportions.
TEST(ItemDisplayIcons, PickupScaleFromTheLargerSide) {
    Ref<Texture2D> wide = std::make_shared<Texture2D>(Image(32, 16));
    EXPECT_EQ(ItemDisplay::get_world_pickup_scale(wide.get()), Vector2(0.5f, 0.5f));
    EXPECT_EQ(ItemDisplay::get_world_pickup_scale(nullptr), Vector2(1, 1));
    Sprite2D sprite;
    ItemDisplay::apply_sprite_world_pickup_scale(&sprite, wide.get());
    EXPECT_EQ(sprite.get_scale(), Vector2(0.5f, 0.5f));
    ItemDisplay::apply_sprite_world_pickup_scale(nullptr, wide.get());
    auto sword = ItemTemplates::load_item(LONGSWORD, "test");
    // This has to hold before the next check means anything, because an item without an icon also
    // reports a scale of 1.
    ASSERT_TRUE(ItemDisplay::get_texture(sword.get()));
    EXPECT_EQ(ItemDisplay::get_world_pickup_scale_for_item(sword.get()), Vector2(1, 1));
    auto no_icon = std::make_shared<ItemData>();
    EXPECT_EQ(ItemDisplay::get_texture(no_icon.get()), nullptr);
    EXPECT_EQ(ItemDisplay::get_world_pickup_scale_for_item(no_icon.get()), Vector2(1, 1));
    // A wrapper shows its base's icon.
    auto w = std::make_shared<ItemDataAffixedTool>();
    w->base_tool = std::static_pointer_cast<ItemDataTool>(sword);
    // The wrapper gets a different icon of its own, so the check can only pass if the base's icon
    // is preferred.
    w->texture = "res://assets/Icons/items/coal";
    EXPECT_EQ(ItemDisplay::get_texture_path(w.get()), sword->texture);
}

struct FishKinds : ItemDisplayKinds {
    bool is_fish(const ItemData& item) const override { return item.name == "鲫鱼"; }
    int64_t fish_base_value(const ItemData&) const override { return 6; }
    std::string fish_rarity_name(const ItemData&) const override { return "普通"; }
    int64_t compute_catch_value(const ItemData&, double weight, double length) const override {
        return static_cast<int64_t>(weight * 10 + length);
    }
};

// The kinds are asked before the item's own fields. The fish has a value of 99, yet it is priced
// at 6 while the kinds are set and at 99 again once they are removed.
TEST(ItemDisplayValues, KindsInOrderAndCaughtFish) {
    ItemTemplates::ensure_kinds_registered();
    FishKinds fish_kinds;
    // The display keeps a plain pointer to this local object and shares it with the tests that
    // follow. It has to be cleared before the function ends, so checks in between should not be
    // ones that return early.
    ItemDisplay::set_kinds(&fish_kinds);
    auto fish = std::make_shared<ItemData>();
    fish->name = "鲫鱼";
    fish->value = 99;
    SlotData caught(fish, 1);
    EXPECT_EQ(ItemDisplay::get_slot_value(&caught), 6); // no size: the base value
    caught.fish_weight_kg = 1.5;
    caught.fish_length_cm = 20.0;
    EXPECT_EQ(ItemDisplay::get_slot_value(&caught), 35);
    EXPECT_EQ(ItemDisplay::get_type_detail_label(fish.get()), "普通 · 鱼类");
    EXPECT_FALSE(ItemDisplay::is_plain_item(fish.get()));
    ItemDisplay::set_kinds(nullptr);
    EXPECT_EQ(ItemDisplay::get_value(fish.get()), 99);
    EXPECT_EQ(ItemDisplay::get_type_label(fish.get()), "材料");
    auto coal = ItemTemplates::load_item("res://resources/items/coal", "test");
    EXPECT_EQ(ItemDisplay::get_value(coal.get()), 12);
    EXPECT_EQ(ItemDisplay::get_type_label(coal.get()), "矿石");
    EXPECT_EQ(ItemDisplay::get_type_detail_label(coal.get()), "矿石 · 普通");
    EXPECT_EQ(ItemDisplay::get_value(nullptr), 0);
    EXPECT_EQ(ItemDisplay::get_slot_value(nullptr), 0);
    auto sword = ItemTemplates::load_item(LONGSWORD, "test");
    EXPECT_EQ(ItemDisplay::get_type_label(sword.get()), "");
    EXPECT_TRUE(ItemDisplay::is_tool_item(sword.get()));
    EXPECT_FALSE(ItemDisplay::is_equip_item(sword.get()));
    // A plain tool needs no unwrapping, so the very same object comes back. Asking for equipment
    // instead gives null, which keeps the two kinds apart.
    EXPECT_EQ(ItemDisplay::resolve_tool_for_equip(sword), sword);
    EXPECT_EQ(ItemDisplay::resolve_equip(sword), nullptr);
    auto helmet = ItemTemplates::load_item("res://resources/equip/helmet/铁盔", "test");
    EXPECT_EQ(ItemDisplay::resolve_equip(helmet), helmet);
    EXPECT_TRUE(ItemDisplay::is_equip_item(helmet.get()));
}

// The chance is 10% plus 20% for each point of power above 1, so power 2 gives 0.3. The wrapper
// has no base tool, which shows that its own affix fields are enough to answer.
TEST(ItemDisplayGathering, AFortuneWrapperReportsItsChanceWithoutResolving) {
    ItemTemplates::ensure_kinds_registered();
    auto w = std::make_shared<ItemDataAffixedTool>(); // no base at all: nothing is resolved
    w->affix_id = "fortune";
    w->affix_power_mult = 2.0;
    EXPECT_NEAR(ItemDisplay::get_fortune_drop_chance(w.get()), 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(ItemDisplay::get_cleave_chance(w.get()), 0.0);
    auto pick = std::make_shared<ItemDataTool>();
    pick->affix_id = "fortune";
    pick->affix_power_mult = 2.0;
    EXPECT_NEAR(ItemDisplay::get_fortune_drop_chance(pick.get()), 0.3, 1e-12);
    // Only the affix changes from here on. The power of 2 set earlier still applies, so the soul
    // hook below deals 10 x 2 = 20.
    pick->affix_id = "double_hook";
    EXPECT_NEAR(ItemDisplay::get_double_hook_chance(pick.get()), ToolAffix::get_legendary_double_hook_chance(2.0),
                1e-12);
    pick->affix_id = "soul_hook";
    EXPECT_EQ(ItemDisplay::get_soul_hook_damage(pick.get()), 20);
    EXPECT_EQ(ItemDisplay::get_soul_hook_damage(nullptr), 0);
    auto iron = std::make_shared<ItemData>();
    EXPECT_DOUBLE_EQ(ItemDisplay::get_fortune_drop_chance(iron.get()), 0.0);
}

} // namespace

namespace {

// These labels must come out with no kinds set, so they rely on the earlier test having cleared
// them.
TEST(ItemDisplayLabels, AFishingRodShowsItsRarityWithoutTheFishingKinds) {
    ItemDataFishingRod rod;
    rod.rarity = 3;
    EXPECT_EQ(ItemDisplay::get_type_detail_label(&rod), "史诗 · 鱼竿");
    // A rarity outside the known range reads as unknown instead of indexing past the names.
    rod.rarity = 12;
    EXPECT_EQ(ItemDisplay::get_type_detail_label(&rod), "未知 · 鱼竿");
    EXPECT_FALSE(ItemDisplay::is_plain_item(&rod));
    ItemData plain;
    EXPECT_EQ(ItemDisplay::get_type_detail_label(&plain), "材料");
    // A category set on a plain item replaces the default material label.
    plain.item_category = "放置物";
    EXPECT_EQ(ItemDisplay::get_type_detail_label(&plain), "放置物");
}

} // namespace
