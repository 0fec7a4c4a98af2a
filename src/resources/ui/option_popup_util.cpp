/*
 * Styles option buttons, fills them with translated entries and scales pictures to icon size.
 * Configuring a button connects signal hooks that repaint its list at each opening, because there
 * is no list node to style beforehand. Entries go in through add_entry, and finalize_entries has
 * to run after the last of them, since it reaches only the entries already present. fit_icon and
 * fit_icon_region differ in the pixels they choose and share fit_image for the scaling.
 */
#include "src/resources/ui/option_popup_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/ui_style.hpp"

namespace {
// Flag kept on the button itself, so configuring it a second time renews its sizes but does not
// connect the hooks again.
constexpr const char* OPAQUE_HOOK_META = "_option_popup_opaque";

// The list an option button has just opened: the newest visible list on the overlay layers.
OptionPopup* open_popup_of(OptionButton* option) {
    if (!option->is_popup_open() || !option->is_inside_tree()) return nullptr;
    Node* root = option->get_tree()->get_root();
    const std::vector<Node*> layers = root->get_children();
    // Children are kept in the order they were added, so walking backwards meets the newest layer
    // first.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        // A node queued for deletion stays in the tree until the deletion runs; without this test
        // a list that is just closing could be taken for the open one.
        if (!dynamic_cast<CanvasLayer*>(*it) || (*it)->is_queued_for_deletion()) continue;
        for (Node* child : (*it)->get_children())
            if (auto* popup = dynamic_cast<OptionPopup*>(child);
                popup && popup->is_visible() && !popup->is_queued_for_deletion())
                return popup;
    }
    return nullptr;
}

void make_opaque(OptionPopup* popup) {
    if (!popup) return;
    // The override sits on this one list, so each new list needs it again. When both hooks reach
    // the same list, the second call just sets an equal box.
    popup->add_theme_stylebox_override(
        "panel", UiStyle::box(OptionPopupUtil::POPUP_BACKGROUND, UiStyle::PANEL_BORDER, 1, 3, 2, 2));
}
} // namespace

void OptionPopupUtil::configure_option_button(OptionButton* option) {
    if (!option) return;
    option->set_fit_to_longest_item(true);
    option->set_clip_text(true);
    option->set_text_alignment(HorizontalAlignment::LEFT);
    Vector2 min = option->get_custom_minimum_size();
    // This only raises the height: a button that asks for 10 px gets 22, one that asks for 30
    // keeps 30.
    min.y = std::max(min.y, 22.0f);
    option->set_custom_minimum_size(min);
    // The button's icon and the list's icons both read this limit.
    option->add_theme_constant_override("icon_max_width", ICON_MAX_WIDTH);
    if (!option->get_meta(OPAQUE_HOOK_META, Variant(false)).as_bool()) {
        option->set_meta(OPAQUE_HOOK_META, Variant(true));
        // The list is made when it opens (the press runs before this signal).
        option->pressed.connect([option] { make_opaque(open_popup_of(option)); }, option);
        // A list opened another way (show_popup from code, keyboard or pad) gets the same box: a new
        // list joins the tree before the button records it, so it is looked up at the end of that frame.
        if (SceneTree* tree = option->is_inside_tree() ? option->get_tree() : SceneTree::get_singleton()) {
            // The handler and its deferred call can run when the button is already gone, so they
            // reach it through a weak reference.
            WeakRef<OptionButton> weak(option);
            tree->node_added.connect(
                [weak, tree](Node* node) {
                    // Every node the tree adds comes through here: only controls can be lists, the rest
                    // pass without a cast.
                    if (node == nullptr || !node->is_kind(Node::KIND_CONTROL) || !dynamic_cast<OptionPopup*>(node))
                        return;
                    // Each configured button hears of every new list in the tree. The
                    // is_popup_open test in open_popup_of makes the buttons whose list is closed
                    // drop out here.
                    tree->call_deferred([weak] {
                        if (OptionButton* o = weak.get()) make_opaque(open_popup_of(o));
                    });
                },
                option);
        }
    }
}

void OptionPopupUtil::add_entry(OptionButton* option, const std::string& label, int id, const Ref<Texture2D>& icon) {
    if (!option) return;
    // The translation is looked up once, at the moment the entry is added.
    const std::string text = LocaleManager::tr(label);
    if (icon)
        option->add_icon_item(fit_icon(icon), text, id);
    else
        option->add_item(text, id);
}

void OptionPopupUtil::finalize_entries(OptionButton* option) {
    if (!option) return;
    for (int i = 0; i < option->get_item_count(); ++i) option->set_item_as_checkable(i, false);
}

Image OptionPopupUtil::fit_image(const Image& source, Vector2i max_size) {
    if (source.is_empty() || max_size.x <= 0 || max_size.y <= 0) return Image();
    const double sw = source.get_width();
    const double sh = source.get_height();
    // The smaller ratio keeps both sides inside. A 32 x 20 picture for 16 x 16 takes min(0.5, 0.8)
    // = 0.5, becomes 16 x 10 and is pasted at (0, 3), which leaves three clear rows above and
    // below.
    const double s = std::min(double(max_size.x) / sw, double(max_size.y) / sh);
    // A very thin picture could round to nothing: 100 x 2 for 16 x 16 has a scale of 0.16 and a
    // height of 0.32, which is held at 1.
    const int tw = std::max(1, int(std::round(sw * s)));
    const int th = std::max(1, int(std::round(sh * s)));
    const Image scaled = source.resized_nearest(tw, th);
    Image canvas(max_size.x, max_size.y, Color(0, 0, 0, 0));
    canvas.blit_rect(scaled, Rect2i(0, 0, tw, th), Vector2i((max_size.x - tw) / 2, (max_size.y - th) / 2));
    return canvas;
}

Ref<Texture2D> OptionPopupUtil::fit_icon(const Ref<Texture2D>& icon, Vector2i max_size) {
    if (!icon) return nullptr;
    const Image fitted = fit_image(icon->get_image(), max_size);
    // A max_size without area also ends here, and the caller keeps the unscaled icon.
    if (fitted.is_empty()) return icon;
    return Texture2D::create_from_image(fitted);
}

Ref<Texture2D> OptionPopupUtil::fit_icon_region(const Ref<Texture2D>& atlas, Rect2i region, Vector2i max_size) {
    if (!atlas) return nullptr;
    const Image pixels = atlas->get_image();
    // A region without width or height is caught before the cut, so the caller gets the whole
    // atlas and not an empty texture.
    if (pixels.is_empty() || region.size.x <= 0 || region.size.y <= 0) return atlas;
    const Image fitted = fit_image(pixels.get_region(region), max_size);
    if (fitted.is_empty()) return atlas;
    return Texture2D::create_from_image(fitted);
}

Ref<Texture2D> OptionPopupUtil::get_category_preview_icon(int category, const ForgeRecipePreviewSource* catalog) {
    if (!catalog) return nullptr;
    // The search stops at the first tier with a preview, so the higher tiers are asked only when
    // the lower ones have none.
    for (int tier : {TIER_IRON, TIER_SILVER, TIER_GOLD}) {
        const std::vector<Ref<Texture2D>> previews = catalog->get_recipe_previews(category, tier);
        if (!previews.empty()) return previews.front();
    }
    return nullptr;
}

const char* OptionPopupUtil::tier_template_path(int tier) {
    switch (tier) {
    case TIER_SILVER: return SILVER_TEMPLATE;
    case TIER_GOLD: return GOLD_TEMPLATE;
    default: return IRON_TEMPLATE;
    }
}

Ref<Texture2D> OptionPopupUtil::get_tier_icon(int tier) {
    const std::shared_ptr<ItemData> item = ItemTemplates::load_item(tier_template_path(tier), "OptionPopupUtil");
    // A missing item, an item without a texture path and a path to no file all end as no icon. The
    // texture is returned at its own size; add_entry does the fitting.
    if (!item || item->texture.empty() || !TextureLoader::exists(item->texture)) return nullptr;
    return TextureLoader::load(item->texture);
}
