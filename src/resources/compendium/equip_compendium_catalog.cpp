/*
 * Gathers gear from the forge recipes, the fixed list of unique weapons and the boss set pieces
 * into one sorted list of entries, and serves it for browsing. build_entries_uncached does the
 * work: it loads each template through load, skips what can't be loaded, and sorts by section,
 * tier and natural_less. build_entries keeps that result in the vector returned by cache() and
 * rebuilds it until the entry count matches listed_count. Clearing the packaged cache empties the
 * vector and drops the mark that it is complete. filter_entries then picks from a built list
 * without copying entries.
 */
#include "src/resources/compendium/equip_compendium_catalog.hpp"

#include <algorithm>
#include <cctype>

#include "engine/scene/packaged_cache.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

constexpr const char* WHO = "EquipCompendiumCatalog";

// Null for an empty path or one that names no template, checked before load_item is asked for it;
// the build loops skip a null and go on.
std::shared_ptr<ItemData> load(const std::string& path) {
    if (path.empty() || !ItemTemplates::template_exists(path)) return nullptr;
    return ItemTemplates::load_item(path, WHO);
}

// The dot is searched only after the last slash is cut off, so a dot in a folder name does no
// harm: "a.b/c.tres" gives "c".
std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

int section_for(const ForgeRecipe& recipe) {
    using C = EquipCompendiumCatalog;
    switch (recipe.category) {
    // Axe and pickaxe are weapon recipes to the forge but tools here, told apart by recipe id; a
    // further tool recipe has to be named in this test too.
    case ForgeRecipe::WEAPON: return recipe.id == "w_axe" || recipe.id == "w_pickaxe" ? C::TOOL : C::WEAPON;
    case ForgeRecipe::ARMOR: return C::ARMOR;
    case ForgeRecipe::HELMET: return C::HELMET;
    case ForgeRecipe::GLOVES: return C::GLOVES;
    case ForgeRecipe::PANTS: return C::PANTS;
    case ForgeRecipe::SHOES: return C::SHOES;
    case ForgeRecipe::NECKLACE: return C::NECKLACE;
    }
    // Reached by a category without a case above. Such an entry sorts first, since ALL is 0, and
    // shows only when no section is chosen.
    return C::ALL;
}

// Function-local, so the vector exists whenever it is first asked for, whatever order the
// program's globals are set up in.
std::vector<EquipCompendiumCatalog::Entry>& cache() {
    static std::vector<EquipCompendiumCatalog::Entry> entries;
    return entries;
}
// The constant exists so that the clear hook is registered while the program starts; build_entries
// registers a second one for its own flag.
const bool g_forgets = PackagedCache::on_clear([] { cache().clear(); });

} // namespace

// The file name at the end of each path becomes part of the entry's id in build_entries_uncached,
// so renaming a file changes that id.
const std::vector<std::string>& EquipCompendiumCatalog::unique_weapon_paths() {
    static const std::vector<std::string> names = {
        "res://resources/tools/unique/牛头人的巨斧", "res://resources/tools/unique/火球枪",
        "res://resources/tools/unique/水晶骑士之弓", "res://resources/tools/unique/穿云弓",
        "res://resources/tools/unique/嗜血法杖",     "res://resources/tools/unique/石像鬼巨剑",
        "res://resources/tools/unique/突袭者的钩刃", "res://resources/tools/unique/龙胆亮银枪",
        "res://resources/tools/unique/元素法杖",     "res://resources/tools/unique/诅咒法杖",
        "res://resources/tools/unique/电动矿镐",     "res://resources/tools/unique/暗黑武士刀",
        "res://resources/tools/unique/激光枪",       "res://resources/tools/unique/紫电剑",
    };
    return names;
}

bool EquipCompendiumCatalog::natural_less(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        // Where both strings stand at a digit, the whole runs are compared at once. For "Item 9"
        // and "item 10" the runs have lengths 1 and 2, so the 9 comes first, though '1' is less
        // than '9' as a character.
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            // Compare the runs by value: without leading zeros, the longer run is larger.
            size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            // With leading zeros gone, runs of equal length can be compared as text, with no
            // number to overflow. "007" and "7" both shrink to "7" and count as equal; "000" keeps
            // its last zero.
            if (ie - is != je - js) return ie - is < je - js;
            const int cmp = a.compare(is, ie - is, b, js, je - js);
            if (cmp != 0) return cmp < 0;
            i = ie;
            j = je;
            continue;
        }
        // The cast matters: tolower is undefined for negative values, and the bytes of UTF-8
        // Chinese names can be negative as plain char.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // At least one string is used up here, so this is true only when a ended first: "axe" comes
    // before "axe 2", and equal strings give false, as a sort needs.
    return a.size() - i < b.size() - j;
}

std::vector<EquipCompendiumCatalog::Entry> EquipCompendiumCatalog::build_entries_uncached() {
    std::vector<Entry> out;
    for (const ForgeRecipeRef& recipe : ForgeCatalog::build_recipes()) {
        std::shared_ptr<ItemData> item = load(recipe->base_item_path);
        if (!item) continue;
        Entry e;
        // The prefixes "forge:", "unique_weapon:" and "boss_set:" keep ids from the three sources
        // apart even where the names after them match.
        e.id = "forge:" + recipe->id;
        e.item = item;
        e.section = section_for(*recipe);
        // Only forge entries get a tier. The other two sources keep the default TIER_ALL (99), so
        // choosing iron, silver or gold leaves them out.
        e.tier = int(recipe->tier);
        e.sort_name = recipe->display_name.empty() ? ItemDisplay::get_item_name(item.get())
                                                   : recipe->get_localized_display_name();
        e.source_label = LocaleManager::tr("锻造");
        out.push_back(std::move(e));
    }
    for (const std::string& path : unique_weapon_paths()) {
        std::shared_ptr<ItemData> item = load(path);
        if (!item) continue;
        Entry e;
        e.id = "unique_weapon:" + base_name(path);
        e.item = item;
        e.section = UNIQUE_WEAPON;
        e.sort_name = ItemDisplay::get_item_name(item.get());
        e.source_label = LocaleManager::tr("Boss 掉落");
        out.push_back(std::move(e));
    }
    for (const BossSetCatalog::SetDef& set : BossSetCatalog::sets()) {
        for (const std::string& path : BossSetCatalog::piece_paths(set)) {
            std::shared_ptr<ItemData> item = load(path);
            if (!item) continue;
            Entry e;
            // The set id is part of the id, so pieces of two sets with the same file name stay
            // distinct.
            e.id = std::string("boss_set:") + set.id + ":" + base_name(path);
            e.item = item;
            e.section = BOSS_SET;
            e.set_id = set.id;
            e.set_name = set.name;
            // Starting with the set's name keeps a set's pieces together, as all of them share one
            // section and tier and are ordered by this name alone.
            e.sort_name = std::string(set.name) + " · " + ItemDisplay::get_item_name(item.get());
            e.source_label =
                TextFormat::fill(LocaleManager::tr("%s 套装"), {BossSetCatalog::get_set_display_name(set.id)});
            out.push_back(std::move(e));
        }
    }
    // Stable, so entries that tie on all three keys, such as names differing only in case, keep
    // the order they were built in.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.section != b.section) return a.section < b.section;
        if (a.tier != b.tier) return a.tier < b.tier;
        return natural_less(a.sort_name, b.sort_name);
    });
    return out;
}

namespace {
// How many entries a whole compendium holds: one per forge recipe, unique weapon and set piece.
size_t listed_count() {
    // Has to count the same three sources that build_entries_uncached walks. If a source is added
    // to only one of them, the totals differ and build_entries rebuilds on each call.
    size_t n = ForgeCatalog::build_recipes().size() + EquipCompendiumCatalog::unique_weapon_paths().size();
    for (const BossSetCatalog::SetDef& set : BossSetCatalog::sets()) n += BossSetCatalog::piece_paths(set).size();
    return n;
}
} // namespace

const std::vector<EquipCompendiumCatalog::Entry>& EquipCompendiumCatalog::build_entries() {
    // Kept once every listed piece loaded; entries built while one could not be read serve this ask and
    // are built again on the next.
    static bool whole = false;
    // Registered once, at the first call. Without it the flag would stay true after the cache is
    // cleared, and the emptied vector would be returned as complete.
    static const bool forgets = PackagedCache::on_clear([] { whole = false; });
    (void)forgets;
    std::vector<Entry>& entries = cache();
    if (!whole) {
        const size_t listed = listed_count();
        // Replaces the contents of the shared vector, so Entry pointers taken from an earlier
        // build no longer hold.
        entries = build_entries_uncached();
        // With 102 pieces listed and 101 loaded the flag stays false, and the next call tries them
        // all again.
        whole = listed > 0 && entries.size() == listed;
    }
    return entries;
}

std::vector<const EquipCompendiumCatalog::Entry*>
EquipCompendiumCatalog::filter_entries(const std::vector<Entry>& entries, int section, int tier,
                                       const std::string& boss_set_id) {
    std::vector<const Entry*> out;
    for (const Entry& e : entries) {
        if (section != ALL && e.section != section) continue;
        if (tier != TIER_ALL && e.tier != tier) continue;
        // The set id counts only while the boss set section is chosen; with any other section it
        // is ignored.
        if (section == BOSS_SET && !boss_set_id.empty() && e.set_id != boss_set_id) continue;
        // Points into the caller's vector, which has to outlive the result and stay unchanged
        // while it is used; a temporary must not be passed.
        out.push_back(&e);
    }
    return out;
}

std::string EquipCompendiumCatalog::get_section_display_name(int section) {
    switch (section) {
    case WEAPON: return LocaleManager::tr("武器");
    case TOOL: return LocaleManager::tr("工具");
    case ARMOR: return LocaleManager::tr("护甲");
    case HELMET: return LocaleManager::tr("头盔");
    case GLOVES: return LocaleManager::tr("手套");
    case PANTS: return LocaleManager::tr("护腿");
    case SHOES: return LocaleManager::tr("鞋子");
    case NECKLACE: return LocaleManager::tr("项链");
    case UNIQUE_WEAPON: return LocaleManager::tr("传奇武器");
    case BOSS_SET: return LocaleManager::tr("Boss 套装");
    // Covers ALL and any number outside the enum.
    default: return LocaleManager::tr("全部");
    }
}

std::string EquipCompendiumCatalog::get_tier_display_name(int tier) {
    switch (tier) {
    case TIER_IRON: return LocaleManager::tr("铁质");
    case TIER_SILVER: return LocaleManager::tr("银质");
    case TIER_GOLD: return LocaleManager::tr("金质");
    // TIER_ALL ends here, as does any unknown tier.
    default: return LocaleManager::tr("全部品质");
    }
}

std::vector<EquipCompendiumCatalog::SetOption> EquipCompendiumCatalog::get_boss_set_options() {
    // The choice for all sets comes first, then the sets in catalog order. Their ids are the ones
    // stored in Entry::set_id, so a chosen id can go straight to filter_entries.
    std::vector<SetOption> out{{"", LocaleManager::tr("全部套装")}};
    for (const BossSetCatalog::SetDef& set : BossSetCatalog::sets()) out.push_back({set.id, set.name});
    return out;
}
