#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ItemData;
class RandomNumberGenerator;

// Sell values, rarity tiers and type labels of minerals. Items are found by their source path,
// else their `template_item_path`.
class MineralEconomy {
public:
	enum Tier : int64_t { COMMON = 0, UNCOMMON = 1, RARE = 2, VERY_RARE = 3, LEGENDARY = 4 };
	static constexpr const char* TYPE_LABEL = "矿石";

	struct Entry {
		Tier tier;
		int64_t value;
	};
	static const std::map<std::string, Entry>& table();

	static bool is_mineral(const ItemData* item);
	static std::string get_type_label(const ItemData* item);
	static std::string get_rarity_display_name(int64_t tier);
	static std::string get_type_detail_label(const ItemData* item);
	static Tier tier_for_item(const ItemData* item);
	static int64_t value_for_mineral(const ItemData* item);
	static int64_t value_for_tier(int64_t tier);
	// The untranslated rarity name, empty outside the table.
	static std::string raw_rarity_name(int64_t tier);
};

// Rare woods and ores and a few special items.
class RareMaterialEconomy {
public:
	enum Tier : int64_t { RARE = 0, VERY_RARE = 1, LEGENDARY = 2 };
	static constexpr const char* TYPE_LABEL = "稀有材料";

	struct Entry {
		Tier tier;
		int64_t value;
	};
	static const std::map<std::string, Entry>& table();

	static bool is_rare_material(const ItemData* item);
	static std::string get_type_label(const ItemData* item);
	static std::string get_rarity_display_name(int64_t tier);
	static std::string get_type_detail_label(const ItemData* item);
	static Tier tier_for_item(const ItemData* item);
	static int64_t value_for_item(const ItemData* item);
	static std::string raw_rarity_name(int64_t tier);
};

// Collectibles: treasures found in chests and sold for coins. Found by `template_item_path`
// first, then the source path.
class CollectibleEconomy {
public:
	enum Tier : int64_t { FINE = 0, HEIRLOOM = 1, UNIQUE = 2 };
	static constexpr const char* TYPE_LABEL = "收藏品";

	struct Row {
		std::string path;
		Tier tier;
		int64_t value;
	};
	// In table order, which is also the order of the loot pools.
	static const std::vector<Row>& rows();

	static bool is_collectible(const ItemData* item);
	static std::string get_type_label(const ItemData* item);
	static std::string get_rarity_display_name(int64_t tier);
	static std::string get_type_detail_label(const ItemData* item);
	static Tier tier_for_item(const ItemData* item);
	static int64_t value_for_item(const ItemData* item);
	static std::string raw_rarity_name(int64_t tier);

	static Tier roll_loot_tier(RandomNumberGenerator& rng, int64_t chest_tier = 0);
	static std::string random_path_for_loot_tier(int64_t tier, RandomNumberGenerator& rng);
};
