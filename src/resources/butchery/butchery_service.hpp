#pragma once
// ButcheryService and LivestockButcheryService: what can be butchered (fish with recorded weight and
// length, the farm's adult livestock), how long each takes, what meat it gives, and butchering one at
// once. Stateless; the queue that times the jobs calls them at each job's start and end.
//
// Meat goes to the planting box first, then to the target inventory, never back into a fish barrel. A
// give is all or nothing: when the meat does not all land after the room check said it would, every unit
// placed is taken back and the fish stays (the meat is never doubled).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"
#include "src/resources/farm/farm_manager.hpp"

class InventoryData;
class ItemData;

struct ButcheryFishEntry {
    std::shared_ptr<ItemData> item;
    int64_t quantity = 1;
    std::string key;          // "inst:<inventory>:<slot>": one slot is never listed twice
    std::string identity_key; // "fish:<slot>:<kg>:<cm>", stored with the entry
    std::string item_path;    // the fish template's path (the queue stores it)
    int64_t inv_idx = 0;
    int64_t slot_idx = -1;
    double fish_weight_kg = -1.0;
    double fish_length_cm = -1.0;
};

struct ButcheryFishResult {
    bool ok = false;
    int64_t meat_amount = 0;
    std::string fish_name;
    std::string reason;
    std::string reason_kind; // "", "invalid" or "full"
};

struct ButcherySelectionResult {
    int64_t processed = 0;
    int64_t meat_total = 0;
    std::vector<std::string> fish_names;
    std::vector<std::string> skipped_full;
    std::vector<std::string> skipped_invalid;
};

struct ButcheryRelocation {
    bool ok = false;
    int64_t slot_idx = -1;
    std::shared_ptr<ItemData> item;
    double fish_weight_kg = 0.0;
    double fish_length_cm = 0.0;
    std::string reason;
};

namespace ButcheryService {
inline constexpr const char* FISH_MEAT = "res://resources/items/ingredients/鱼肉";
inline constexpr const char* MSG_INVALID_REQUEST = "无效请求";
inline constexpr const char* MSG_INVALID_SLOT = "无效鱼格";
inline constexpr const char* MSG_FISH_GONE = "鱼已不在来源库存中";
inline constexpr const char* MSG_NO_YIELD = "无法计算产出";
inline constexpr const char* MSG_NO_ROOM = "需 %d，剩余空间 %d";
inline constexpr const char* MSG_GIVE_FAILED = "存入失败";
inline constexpr const char* FISH_FALLBACK_NAME = "鱼类";

std::vector<ButcheryFishEntry> list_fish_entries(const std::shared_ptr<InventoryData>& inventory);
// The name a notice gives the entry's fish: its item's name, "鱼类" (translated) without one.
std::string entry_fish_name(const ButcheryFishEntry& entry);
// Whether the slot still holds the entry's fish (same object or template path, same weight and length).
bool slot_matches(const std::shared_ptr<InventoryData>& source, const ButcheryFishEntry& entry);
ButcheryFishResult butcher_one(const std::shared_ptr<InventoryData>& source, const ButcheryFishEntry& entry,
                               const std::shared_ptr<InventoryData>& meat_target = {});
ButcherySelectionResult butcher_selection(const std::shared_ptr<InventoryData>& backpack,
                                          std::vector<ButcheryFishEntry> entries);
std::string format_result_message(const ButcherySelectionResult& result);
ButcheryRelocation relocate_fish_to_inventory(const std::shared_ptr<InventoryData>& source, int64_t source_slot,
                                              const std::shared_ptr<InventoryData>& target);
} // namespace ButcheryService

struct ButcheryLivestockEntry {
    std::shared_ptr<ItemData> item; // the species' meat
    int64_t quantity = 1;
    std::string key; // "livestock:<slot>"
    std::string identity_key;
    int64_t slot = -1;
    std::string species;
    std::string display_name;
    Ref<Texture2D> species_icon;
};

struct ButcheryLivestockResult : FarmSlaughterResult {
    std::string display_name;
};

namespace LivestockButcheryService {
inline constexpr double BUTCHERY_TIME_MIN_SEC = 4.0;
inline constexpr double BUTCHERY_TIME_MAX_SEC = 14.0;

std::vector<FarmLivestockView> list_livestock_entries();
std::vector<ButcheryLivestockEntry> list_livestock_select_entries();
double compute_butchery_duration_sec(const std::string& species);
std::string format_meat_preview(const std::string& species);
ButcheryLivestockResult slaughter_one(int64_t slot, const std::shared_ptr<InventoryData>& backpack);
std::string format_result_message(const ButcherySelectionResult& result);
} // namespace LivestockButcheryService
