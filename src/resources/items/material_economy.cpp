#include "src/resources/items/material_economy.hpp"

#include "engine/core/rng.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"

namespace {

std::string source_then_template(const ItemData* item) {
	if (item == nullptr) return "";
	return !item->get_source_path().empty() ? item->get_source_path() : item->template_item_path;
}

std::string template_then_source(const ItemData* item) {
	if (item == nullptr) return "";
	return !item->template_item_path.empty() ? item->template_item_path : item->get_source_path();
}

std::string detail_label(const char* type_label, const std::string& rarity) {
	std::string label = ItemServices::gear().translate(type_label);
	return rarity.empty() ? label : label + " · " + rarity;
}

std::string translated_or_empty(const std::string& raw) {
	return raw.empty() ? raw : ItemServices::gear().translate(raw);
}

}  // namespace

// ---- minerals -------------------------------------------------------------------------------

const std::map<std::string, MineralEconomy::Entry>& MineralEconomy::table() {
	static const std::map<std::string, Entry> t = {
		{"res://resources/items/rock", {COMMON, 8}},       {"res://resources/items/coal", {COMMON, 12}},
		{"res://resources/items/iron", {UNCOMMON, 24}},    {"res://resources/items/silver", {RARE, 42}},
		{"res://resources/items/gold", {VERY_RARE, 68}},   {"res://resources/items/diamond", {LEGENDARY, 175}},
	};
	return t;
}

std::string MineralEconomy::raw_rarity_name(int64_t tier) {
	switch (tier) {
		case COMMON: return "普通";
		case UNCOMMON: return "少见";
		case RARE: return "稀有";
		case VERY_RARE: return "极稀有";
		case LEGENDARY: return "传说";
		default: return "";
	}
}

bool MineralEconomy::is_mineral(const ItemData* item) {
	return item != nullptr && table().count(source_then_template(item)) != 0;
}

std::string MineralEconomy::get_type_label(const ItemData*) { return TYPE_LABEL; }

std::string MineralEconomy::get_rarity_display_name(int64_t tier) { return translated_or_empty(raw_rarity_name(tier)); }

std::string MineralEconomy::get_type_detail_label(const ItemData* item) {
	return detail_label(TYPE_LABEL, get_rarity_display_name(tier_for_item(item)));
}

MineralEconomy::Tier MineralEconomy::tier_for_item(const ItemData* item) {
	auto it = table().find(source_then_template(item));
	return it != table().end() ? it->second.tier : COMMON;
}

int64_t MineralEconomy::value_for_tier(int64_t tier) {
	switch (tier) {
		case COMMON: return 10;
		case UNCOMMON: return 24;
		case RARE: return 42;
		case VERY_RARE: return 68;
		case LEGENDARY: return 175;
		default: return 10;
	}
}

int64_t MineralEconomy::value_for_mineral(const ItemData* item) {
	if (item == nullptr) return 0;
	auto it = table().find(source_then_template(item));
	return it != table().end() ? it->second.value : value_for_tier(tier_for_item(item));
}

// ---- rare materials -------------------------------------------------------------------------

const std::map<std::string, RareMaterialEconomy::Entry>& RareMaterialEconomy::table() {
	static const std::map<std::string, Entry> t = {
		{"res://resources/items/rare/紫檀木", {VERY_RARE, 32}},
		{"res://resources/items/rare/金丝楠木", {LEGENDARY, 55}},
		{"res://resources/items/rare/钛铁矿", {RARE, 58}},
		{"res://resources/items/rare/月银晶", {VERY_RARE, 88}},
		{"res://resources/items/rare/自然金", {LEGENDARY, 138}},
		{"res://resources/items/rare/钻核", {LEGENDARY, 320}},
		{"res://resources/items/rare/重铸之石", {LEGENDARY, 500}},
		{"res://resources/items/consumables/重铸之石", {LEGENDARY, 500}},
		{"res://resources/items/rare/窥探之眼", {LEGENDARY, 380}},
		{"res://resources/items/rare/魔核", {VERY_RARE, 168}},
		{"res://resources/items/rare/强化保护卷", {LEGENDARY, 50000}},
	};
	return t;
}

std::string RareMaterialEconomy::raw_rarity_name(int64_t tier) {
	switch (tier) {
		case RARE: return "稀有";
		case VERY_RARE: return "极稀有";
		case LEGENDARY: return "传说";
		default: return "";
	}
}

bool RareMaterialEconomy::is_rare_material(const ItemData* item) {
	return item != nullptr && table().count(source_then_template(item)) != 0;
}

std::string RareMaterialEconomy::get_type_label(const ItemData*) { return TYPE_LABEL; }

std::string RareMaterialEconomy::get_rarity_display_name(int64_t tier) { return translated_or_empty(raw_rarity_name(tier)); }

std::string RareMaterialEconomy::get_type_detail_label(const ItemData* item) {
	return detail_label(TYPE_LABEL, get_rarity_display_name(tier_for_item(item)));
}

RareMaterialEconomy::Tier RareMaterialEconomy::tier_for_item(const ItemData* item) {
	auto it = table().find(source_then_template(item));
	return it != table().end() ? it->second.tier : RARE;
}

int64_t RareMaterialEconomy::value_for_item(const ItemData* item) {
	if (item == nullptr) return 0;
	auto it = table().find(source_then_template(item));
	return it != table().end() ? it->second.value : item->value;
}

// ---- collectibles ---------------------------------------------------------------------------

const std::vector<CollectibleEconomy::Row>& CollectibleEconomy::rows() {
	static const std::vector<Row> r = [] {
		const std::pair<const char*, std::pair<Tier, int64_t>> raw[] = {
			{"古代金币袋", {FINE, 10500}},     {"祖母绿戒指", {FINE, 18700}},     {"秘银胸针", {FINE, 26300}},
			{"龙鳞护符", {FINE, 32400}},       {"星象浑天仪", {FINE, 41600}},     {"精灵骨笛", {FINE, 55800}},
			{"帝国勋章", {FINE, 61200}},       {"褪色古地图", {FINE, 28900}},     {"月影瓷瓶", {FINE, 69800}},
			{"琥珀兽核", {FINE, 43500}},       {"王者权杖碎片", {FINE, 77200}},   {"黄金酒爵", {FINE, 84600}},
			{"远古石像眼球", {HEIRLOOM, 156300}}, {"凤凰尾羽", {HEIRLOOM, 198750}}, {"炼金术士手册", {HEIRLOOM, 234600}},
			{"贤者之杯", {HEIRLOOM, 267800}},  {"深渊之眼", {HEIRLOOM, 312400}},  {"永恒时钟零件", {HEIRLOOM, 346900}},
			{"诸神信物", {UNIQUE, 428500}},    {"迷雾之心", {UNIQUE, 500000}},
		};
		std::vector<Row> out;
		for (const auto& [name, tv] : raw) {
			out.push_back(Row{std::string("res://resources/items/collectibles/") + name, tv.first, tv.second});
		}
		return out;
	}();
	return r;
}

namespace {
const CollectibleEconomy::Row* find_collectible(const ItemData* item) {
	std::string path = template_then_source(item);
	if (path.empty()) return nullptr;
	for (const auto& row : CollectibleEconomy::rows()) {
		if (row.path == path) return &row;
	}
	return nullptr;
}
}  // namespace

std::string CollectibleEconomy::raw_rarity_name(int64_t tier) {
	switch (tier) {
		case FINE: return "较低";
		case HEIRLOOM: return "高价值";
		case UNIQUE: return "顶级";
		default: return "";
	}
}

bool CollectibleEconomy::is_collectible(const ItemData* item) { return find_collectible(item) != nullptr; }

std::string CollectibleEconomy::get_type_label(const ItemData*) { return TYPE_LABEL; }

std::string CollectibleEconomy::get_rarity_display_name(int64_t tier) { return translated_or_empty(raw_rarity_name(tier)); }

std::string CollectibleEconomy::get_type_detail_label(const ItemData* item) {
	return detail_label(TYPE_LABEL, get_rarity_display_name(tier_for_item(item)));
}

CollectibleEconomy::Tier CollectibleEconomy::tier_for_item(const ItemData* item) {
	const Row* row = find_collectible(item);
	return row != nullptr ? row->tier : FINE;
}

int64_t CollectibleEconomy::value_for_item(const ItemData* item) {
	if (item == nullptr) return 0;
	const Row* row = find_collectible(item);
	return row != nullptr ? row->value : item->value;
}

CollectibleEconomy::Tier CollectibleEconomy::roll_loot_tier(RandomNumberGenerator& rng, int64_t chest_tier) {
	double fine = 0.65, heirloom = 0.30;
	if (chest_tier >= 12) {
		fine = 0.45;
		heirloom = 0.42;
	} else if (chest_tier >= 6) {
		fine = 0.52;
		heirloom = 0.38;
	}
	double r = rng.randf();
	if (r < fine) return FINE;
	if (r < fine + heirloom) return HEIRLOOM;
	return UNIQUE;
}

std::string CollectibleEconomy::random_path_for_loot_tier(int64_t tier, RandomNumberGenerator& rng) {
	static const std::map<int64_t, std::vector<std::string>> pools = [] {
		std::map<int64_t, std::vector<std::string>> p;
		for (const auto& row : rows()) p[row.tier].push_back(row.path);
		return p;
	}();
	auto it = pools.find(tier);
	if (it == pools.end() || it->second.empty()) return "";
	int64_t index = rng.randi_range(0, static_cast<int64_t>(it->second.size()) - 1);
	return it->second[static_cast<size_t>(index)];
}
