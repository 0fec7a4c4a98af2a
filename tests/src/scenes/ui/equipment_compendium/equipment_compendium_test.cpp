// The compendium: its catalog's order and filters, the lists that filter only while shown, the cells'
// shortened names, and the main menu entry.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/compendium/equip_compendium_catalog.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"

namespace {

using C = EquipCompendiumCatalog;

TEST(EquipCompendium, EntriesAreSortedBySectionThenTierThenNaturalName) {
    const auto& entries = C::build_entries();
    ASSERT_GT(entries.size(), 60u);
    EXPECT_LE(entries.size(), 102u);
    // Comparing neighbours is enough to prove the whole order. Within a section the tier may
    // repeat but not fall, and names count only where section and tier agree. The check is that
    // the later name is not less than the earlier one, so equal names pass.
    for (size_t i = 1; i < entries.size(); ++i) {
        const auto& a = entries[i - 1];
        const auto& b = entries[i];
        ASSERT_TRUE(a.section < b.section || (a.section == b.section && a.tier <= b.tier)) << a.id << " / " << b.id;
        if (a.section == b.section && a.tier == b.tier) {
            EXPECT_FALSE(C::natural_less(b.sort_name, a.sort_name));
        }
    }
    EXPECT_EQ(&C::build_entries(), &entries) << "built once";
    // Digits are compared as a number and case is ignored: 9 comes before 10, although character
    // by character '9' sorts after '1' and 'i' after 'I'.
    EXPECT_TRUE(C::natural_less("item 9", "Item 10"));
    EXPECT_FALSE(C::natural_less("b", "A"));
}

TEST(EquipCompendium, FiltersBySectionTierAndSet) {
    const auto& entries = C::build_entries();
    const struct {
        int section, tier;
        const char* set;
        bool empty;
    } cases[] = {
        {C::WEAPON, C::TIER_SILVER, "", true}, // every weapon recipe is iron
        {C::WEAPON, C::TIER_IRON, "", false},          {C::TOOL, C::TIER_ALL, "", false},
        {C::BOSS_SET, C::TIER_ALL, "minotaur", false}, {C::BOSS_SET, C::TIER_IRON, "", true},
    };
    // A row expected to be empty gives the inner loop nothing to look at, so the emptiness check
    // alone carries it.
    for (const auto& c : cases) {
        const auto found = C::filter_entries(entries, c.section, c.tier, c.set);
        EXPECT_EQ(found.empty(), c.empty) << c.section << "/" << c.tier;
        for (const auto* e : found) {
            EXPECT_EQ(e->section, c.section);
            if (*c.set) {
                EXPECT_EQ(e->set_id, c.set);
            }
        }
    }
    // Exact counts catch a filter that returns only right entries but loses some of them, which
    // the rows above would let through.
    EXPECT_EQ(C::filter_entries(entries, C::BOSS_SET, C::TIER_ALL, "minotaur").size(), 6u);
    EXPECT_EQ(C::filter_entries(entries, C::ALL, C::TIER_ALL).size(), entries.size());
}

// Every unique weapon of the list is packaged and shown once, under its file's name, with its drop label;
// a path that did not load would drop out of the section silently.
TEST(EquipCompendium, TheUniqueSectionListsEveryUniqueWeapon) {
    const auto found = C::filter_entries(C::build_entries(), C::UNIQUE_WEAPON, C::TIER_ALL);
    std::set<std::string> ids;
    for (const auto* e : found) {
        ids.insert(e->id);
        ASSERT_NE(e->item, nullptr);
        EXPECT_EQ(e->tier, C::TIER_ALL);
        EXPECT_FALSE(e->sort_name.empty()) << e->id;
    }
    // Equal counts, together with an id found for each path below, leave no room for an extra or
    // doubled entry as long as the file names differ.
    EXPECT_EQ(found.size(), C::unique_weapon_paths().size());
    for (const std::string& path : C::unique_weapon_paths()) {
        // The id uses the text after the last slash: a path ending in /abc is looked up as
        // unique_weapon:abc.
        const std::string base = path.substr(path.rfind('/') + 1);
        EXPECT_TRUE(ids.count("unique_weapon:" + base)) << path;
    }
}

// The limit counts full-width characters and includes the ellipsis. "Iron Sword" is ten half-width
// characters, exactly five, and stays whole; "Cleaver..." is seven letters and three dots, again
// five. "AK12步枪之王" measures 2 + 4 = 6, so it is cut to 2 + 2 and a one-wide "…".
TEST(EquipCompendium, CellsShortenNamesPastFiveCharacters) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {{"一二三四五", "一二三四五"},
                 {"一二三四五六", "一二三四…"},
                 {"ab", "ab"},
                 {"", ""},
                 // Latin letters take half the room: an English name keeps twice as many, and ends the
                 // English way.
                 {"Iron Sword", "Iron Sword"},
                 {"Cleaver of Storms", "Cleaver..."},
                 {"AK12步枪", "AK12步枪"},
                 {"AK12步枪之王", "AK12步枪…"}};
    for (const auto& c : cases) EXPECT_EQ(EquipmentCompendiumCell::shorten(c.name, 5), c.shown) << c.name;
    // At least one character is kept, even though it and the ellipsis together take two places
    // where the limit is one.
    EXPECT_EQ(EquipmentCompendiumCell::shorten("一二三", 1), "一…");
}

TEST(EquipCompendium, HiddenListsDoNotFilterAndAShownListKeepsItsChoice) {
    ScopedUserDir user;
    SceneTree tree;
    auto* panel = tree.get_root()->make_child<EquipmentCompendium>();
    int closes = 0;
    panel->closed.connect([&] { ++closes; });
    panel->open();
    EXPECT_EQ(panel->cell_count(), int64_t(C::build_entries().size()));
    EXPECT_FALSE(panel->tier_option->is_visible());
    // Lists are chosen by item index, not by id, so the section constant is first turned into its
    // index. The filter handler is then called by hand after each selection.
    panel->category_option->select(panel->category_option->get_item_index(C::WEAPON));
    panel->_on_filter_changed();
    EXPECT_TRUE(panel->tier_option->is_visible());
    // The silver tier is picked because no weapon recipe has it: the empty grid shows that the
    // visible tier list really filters.
    panel->tier_option->select(panel->tier_option->get_item_index(C::TIER_SILVER));
    panel->_on_filter_changed();
    EXPECT_EQ(panel->cell_count(), 0);
    EXPECT_NE(panel->count_label->get_text().find("0"), std::string::npos);
    // Silver is still selected in the tier list here, but the list is hidden for this section, so
    // current_tier() has to report TIER_ALL instead of the stored choice.
    panel->category_option->select(panel->category_option->get_item_index(C::UNIQUE_WEAPON));
    panel->_on_filter_changed();
    EXPECT_EQ(panel->current_tier(), C::TIER_ALL) << "a hidden list does not filter";
    EXPECT_GT(panel->cell_count(), 0);
    panel->category_option->select(panel->category_option->get_item_index(C::ARMOR));
    panel->_on_filter_changed();
    EXPECT_EQ(panel->current_tier(), C::TIER_SILVER) << "the tier list kept its choice";
    // The button already closes the panel, so the direct close() after it is a second close and
    // must not emit closed again.
    panel->close_button->pressed.emit();
    panel->close();
    EXPECT_EQ(closes, 1);
}

} // namespace
