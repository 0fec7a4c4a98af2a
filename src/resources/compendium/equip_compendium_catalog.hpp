#pragma once
// EquipCompendiumCatalog: every piece of gear the compendium shows, built once per run from the packaged
// templates (the forge's recipes, the bosses' unique weapons, the ten boss sets' pieces; at most 102),
// sorted by section, tier and name in natural order, and filtered by section, tier and set.

#include <memory>
#include <string>
#include <vector>

class ItemData;

class EquipCompendiumCatalog {
public:
    EquipCompendiumCatalog() = delete;
    enum Section : int {
        ALL = 0,
        WEAPON,
        TOOL,
        ARMOR,
        HELMET,
        GLOVES,
        PANTS,
        SHOES,
        NECKLACE,
        UNIQUE_WEAPON,
        BOSS_SET,
    };
    static constexpr int TIER_IRON = 0, TIER_SILVER = 1, TIER_GOLD = 2, TIER_ALL = 99;
    // The fourteen unique weapons the bosses drop, in this order (missing files are skipped).
    static const std::vector<std::string>& unique_weapon_paths();

    struct Entry {
        std::string id;
        std::shared_ptr<ItemData> item;
        int section = ALL;
        int tier = TIER_ALL;
        std::string sort_name;
        std::string set_id;
        std::string set_name;
        std::string source_label;
    };
    struct SetOption {
        std::string id;
        std::string name;
    };

    // Built at the first call, the cache afterwards (rebuilt while it is empty).
    static const std::vector<Entry>& build_entries();
    // A fresh build, not cached (benchmarks, tests).
    static std::vector<Entry> build_entries_uncached();
    static std::vector<const Entry*> filter_entries(const std::vector<Entry>& entries, int section, int tier,
                                                    const std::string& boss_set_id = "");
    static std::string get_section_display_name(int section);
    static std::string get_tier_display_name(int tier);
    static std::vector<SetOption> get_boss_set_options();
    // Case-blind order in which runs of digits compare by value.
    static bool natural_less(const std::string& a, const std::string& b);
};
