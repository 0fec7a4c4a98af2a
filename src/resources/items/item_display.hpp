#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

class ItemData;
class ItemDataEquip;
class ItemDataTool;
class SlotData;
class Sprite2D;

// What the fishing, cooking and pet code tell the display facade about their item kinds. Those kinds
// are built after the item model, so they install their answers here at start-up; without them the
// facade treats such items as plain items.
class ItemDisplayKinds {
public:
    virtual ~ItemDisplayKinds() = default;
    virtual bool is_ingredient(const ItemData&) const { return false; }
    virtual int64_t value_for_ingredient(const ItemData& item) const;
    // The seed or ingredient label, translated; empty for other items.
    virtual std::string ingredient_type_label(const ItemData&) const { return ""; }
    virtual std::string ingredient_type_detail_label(const ItemData&) const { return ""; }
    virtual bool is_pet_food(const ItemData&) const { return false; }
    // The cooked dish or pet food value; max(0, value) by default.
    virtual int64_t cooking_value_for_item(const ItemData& item) const;
    virtual bool is_fish(const ItemData&) const { return false; }
    virtual int64_t fish_base_value(const ItemData&) const { return 0; }
    // The translated rarity name of a fish, bait or fishing rod; by default a rod's own `rarity`
    // ("普通", "优良", "珍贵", "史诗", "传说", else "未知") and empty for anything else.
    virtual std::string fish_rarity_name(const ItemData& item) const;
    virtual bool is_bait(const ItemData&) const { return false; }
    virtual int64_t compute_catch_value(const ItemData& fish, double weight_kg, double length_cm) const;
};

// The one place that turns any item into what the player sees of it: its display name in the
// current language (an affix prefix translated apart from the base name), its icon and pickup
// scale, its sell value per unit, its type labels, and the unwrapping of affixed gear. No state;
// every operation is recomputed on each call.
class ItemDisplay {
public:
    static constexpr double WORLD_PICKUP_ICON_PX = 16.0;
    // Every prefix of the weapon and tool affixes, then the armour-only prefixes, each once.
    static constexpr std::array<const char*, 42> AFFIX_PREFIXES = {
        "余晖的", "凶残的", "分裂的", "剑气的", "勾魂的", "双钩的", "均衡的",   "坚固的", "多重射击的",
        "延展的", "弹射的", "抓钩的", "散射的", "时运的", "梨花的", "沉重的",   "淬毒的", "灼烧的",
        "穿透的", "突进的", "精准的", "精炼的", "趁手的", "轻盈的", "迅捷的",   "锋利的", "雷击的",
        "顺劈的", "飞剑的", "饮血的", "不灭的", "厚重的", "守护的", "收集者的", "敏捷的", "明亮的",
        "祝福的", "神圣的", "荆棘的", "血魔的", "镇守的", "霸体的"};

    // ---- names ---------------------------------------------------------------------------------------
    static std::string get_item_name(const ItemData* item);
    static std::string get_slot_display_name(const SlotData* slot);
    // The raw (untranslated) name by kind: the wrappers' full name, gear's display name, else `name`.
    static std::string get_raw_item_name(const ItemData* item);
    // A raw name in the current language (whole, else prefix and base apart).
    static std::string localize_name(const std::string& raw);

    // ---- icons ---------------------------------------------------------------------------------------
    // Packaged path of the icon; empty for none.
    static std::string get_texture_path(const ItemData* item);
    static Ref<Texture2D> get_texture(const ItemData* item);
    static Vector2 get_world_pickup_scale(const Texture2D* texture);
    static Vector2 get_world_pickup_scale_for_item(const ItemData* item);
    static void apply_sprite_world_pickup_scale(Sprite2D* sprite, const Texture2D* texture);

    // ---- values --------------------------------------------------------------------------------------
    static int64_t get_value(const ItemData* item);
    static int64_t get_slot_value(const SlotData* slot);

    // ---- type labels ---------------------------------------------------------------------------------
    static std::string get_type_label(const ItemData* item);
    static std::string get_type_detail_label(const ItemData* item);
    static bool is_plain_item(const ItemData* item);

    // ---- kinds and unwrapping ------------------------------------------------------------------------
    static bool is_equip_item(const ItemData* item);
    static bool is_tool_item(const ItemData* item);
    // A new copy for a wrapper, the piece itself for a plain piece, none otherwise.
    static std::shared_ptr<ItemDataEquip> resolve_equip(const std::shared_ptr<ItemData>& item);
    static std::shared_ptr<ItemDataTool> resolve_tool_for_equip(const std::shared_ptr<ItemData>& item);

    // ---- gathering and fishing affixes of a held item --------------------------------------------------
    static double get_fortune_drop_chance(const ItemData* item);
    static double get_cleave_chance(const ItemData* item);
    static double get_double_hook_chance(const ItemData* item);
    static int64_t get_soul_hook_damage(const ItemData* item);

    // The kinds of the fishing, cooking and pet code; never null (the plain answers by default).
    static const ItemDisplayKinds& kinds();
    static void set_kinds(const ItemDisplayKinds* kinds);
};
