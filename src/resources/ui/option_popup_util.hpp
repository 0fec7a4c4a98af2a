#pragma once
// OptionPopupUtil: the one look and filling of the game's drop-down lists (the settings panel's lists,
// the forge's filters): translated entries, icons fitted to a 16 px square, no check or radio marks,
// and the icons that stand for the forge's categories and material tiers.

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"

class OptionButton;

// What the option lists need of the forge catalog: the recipes of one category in one material tier,
// in catalog order, each given by its preview texture (none when the recipe's item has no icon). The
// forge's catalog answers it; `category` and `tier` are its Category and MaterialTier values.
class ForgeRecipePreviewSource {
public:
    virtual ~ForgeRecipePreviewSource() = default;
    virtual std::vector<Ref<Texture2D>> get_recipe_previews(int category, int tier) const = 0;
};

class OptionPopupUtil {
public:
    static constexpr int ICON_MAX_WIDTH = 16;
    static constexpr int ICON_MAX_HEIGHT = 16;
    // The forge's material tiers, in rising order.
    static constexpr int TIER_IRON = 0;
    static constexpr int TIER_SILVER = 1;
    static constexpr int TIER_GOLD = 2;
    static constexpr const char* IRON_TEMPLATE = "res://resources/items/iron";
    static constexpr const char* SILVER_TEMPLATE = "res://resources/items/silver";
    static constexpr const char* GOLD_TEMPLATE = "res://resources/items/gold";
    // The list of entries is drawn on this fully opaque box.
    static inline const Color POPUP_BACKGROUND = Color(0.1f, 0.11f, 0.13f, 1.0f);

    // Width follows the longest entry, long texts are clipped, at least 22 px high, text on the left,
    // icons at most 16 px wide on the button and in its list, and the list is never see-through.
    static void configure_option_button(OptionButton* option);
    // Appends the translated `label` with `id` (and the icon fitted to 16 x 16 when given).
    static void add_entry(OptionButton* option, const std::string& label, int id, const Ref<Texture2D>& icon = nullptr);
    // No entry shows a check or radio mark.
    static void finalize_entries(OptionButton* option);

    // A new texture of exactly `max_size` with the icon scaled into it (nearest neighbour, up or down,
    // aspect kept, centred on a transparent canvas); none for a missing icon; the icon itself when its
    // pixels cannot be read or it has no area.
    static Ref<Texture2D> fit_icon(const Ref<Texture2D>& icon, Vector2i max_size = {ICON_MAX_WIDTH, ICON_MAX_HEIGHT});
    // The same for an icon that is the `region` of a larger atlas picture: the region is cut from the
    // atlas first. When the atlas has no pixels there, the atlas is returned unchanged.
    static Ref<Texture2D> fit_icon_region(const Ref<Texture2D>& atlas, Rect2i region,
                                          Vector2i max_size = {ICON_MAX_WIDTH, ICON_MAX_HEIGHT});
    // The pure scaling step of fit_icon on pixels: an empty picture when `source` has no area.
    static Image fit_image(const Image& source, Vector2i max_size);

    // The preview of the first recipe of `category` in the first tier (iron, then silver, then gold) that
    // has one; none when no tier has a recipe of it or the catalog is missing.
    static Ref<Texture2D> get_category_preview_icon(int category, const ForgeRecipePreviewSource* catalog);
    // The icon of a tier's material (iron for any value that is not silver or gold); none when the
    // template does not load as an item.
    static Ref<Texture2D> get_tier_icon(int tier);
    static const char* tier_template_path(int tier);
};
