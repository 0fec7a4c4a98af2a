/*
 * Checks how OptionPopupUtil prepares icons, texts and the list look of option buttons. The icon
 * tests draw small images in plain colours, send them through fit_icon or fit_icon_region and
 * measure the result pixel by pixel. The forge tests look up category and tier icons, the category
 * ones against a fake catalog that records which tiers were asked. The list tests build a real
 * scene tree with a locale manager and a button; there configure_option_button comes before
 * add_entry, and finalize_entries runs once the entries exist.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/option_popup_util.hpp"

namespace {
const Color RED(1, 0, 0, 1), BLUE(0, 0, 1, 1), GREEN(0, 1, 0, 1);

// The smallest rectangle holding every pixel that is not fully transparent.
Rect2i opaque_bounds(const Image& img) {
    // The bounds start inside out, so the first visible pixel sets all four. If none is found, x1
    // stays -1 and the result is an empty rectangle.
    int x0 = img.get_width(), y0 = img.get_height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).a > 0.0f) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // x1 and y1 are the last visible pixels themselves, hence the + 1: columns 1 to 13 give a
    // width of 13.
    return x1 < 0 ? Rect2i() : Rect2i(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Left half red, right half blue: nearest-neighbour scaling keeps a hard edge between them.
Ref<Texture2D> two_tone(int w, int h) {
    Image img(w, h, RED);
    // The blue half takes the odd column: a width of 3 gives one red and two blue columns, and a
    // width of 1 is blue throughout.
    img.fill_rect(Rect2i(w / 2, 0, w - w / 2, h), BLUE);
    return Texture2D::create_from_image(img);
}

TEST(OptionPopupUtilFit, IconsScaleIntoTheSquareKeepingAspectAndStaySharp) {
    struct Case {
        Vector2i source;
        Rect2i placed; // in the 16 x 16 square
    };
    // The longer side fills the square, and the shorter one is rounded and centred. 32 x 16 is
    // halved to 16 x 8, leaving 8 rows, so it starts at y = 4. 10 x 12 becomes 13.33 x 16, so 13
    // columns starting at (16 - 13) / 2 = 1. For 1 x 100 the width would be 0.16, which is raised
    // to 1 and starts at 15 / 2 = 7.
    const Case cases[] = {
        {{32, 16}, Rect2i(0, 4, 16, 8)},  {{10, 12}, Rect2i(1, 0, 13, 16)}, // scaled up by 4/3
        {{1, 100}, Rect2i(7, 0, 1, 16)},                                    // never narrower than one pixel
        {{16, 16}, Rect2i(0, 0, 16, 16)}, {{3, 3}, Rect2i(0, 0, 16, 16)},
    };
    for (const Case& c : cases) {
        Ref<Texture2D> source = two_tone(c.source.x, c.source.y);
        Ref<Texture2D> fitted = OptionPopupUtil::fit_icon(source);
        ASSERT_NE(fitted, nullptr);
        // This holds for the 16 x 16 source too, which already has the right size.
        ASSERT_NE(fitted, source) << "always a new texture";
        const Image img = fitted->get_image();
        ASSERT_EQ(img.get_size(), Vector2i(16, 16)) << c.source.x << "x" << c.source.y;
        // The square around the icon stays transparent, so the visible bounds are the place where
        // the icon was put.
        const Rect2i b = opaque_bounds(img);
        EXPECT_EQ(b.position, c.placed.position) << c.source.x << "x" << c.source.y;
        EXPECT_EQ(b.size, c.placed.size) << c.source.x << "x" << c.source.y;
        // Every placed pixel is exactly one of the two source colours.
        for (int y = b.position.y; y < b.end().y; ++y)
            for (int x = b.position.x; x < b.end().x; ++x) {
                // The packed value has red in its highest byte and alpha in its lowest. Smooth
                // scaling would mix red and blue at the edge between the halves, and such a pixel
                // matches neither constant.
                const uint32_t p = img.get_pixel_rgba8(x, y);
                EXPECT_TRUE(p == 0xFF0000FFu || p == 0x0000FFFFu) << x << "," << y;
            }
    }
    // A different square size.
    const Image wide = OptionPopupUtil::fit_icon(two_tone(32, 16), {24, 24})->get_image();
    EXPECT_EQ(wide.get_size(), Vector2i(24, 24));
    EXPECT_EQ(opaque_bounds(wide).size, Vector2i(24, 12));
    EXPECT_EQ(wide.get_pixel_rgba8(0, 6), 0xFF0000FFu);
    EXPECT_EQ(wide.get_pixel_rgba8(23, 17), 0x0000FFFFu);
}

TEST(OptionPopupUtilFit, MissingAndUnreadableIconsAndAtlasRegions) {
    EXPECT_EQ(OptionPopupUtil::fit_icon(nullptr), nullptr);
    // A texture object that exists but whose image holds no pixels, which is a different case from
    // a null icon.
    auto empty = std::make_shared<Texture2D>(Image());
    EXPECT_EQ(OptionPopupUtil::fit_icon(empty), empty) << "no pixels: the icon unchanged";

    // A 32 x 32 atlas, red but for a green 16 x 8 region at (16, 8).
    Image atlas_img(32, 32, RED);
    atlas_img.fill_rect(Rect2i(16, 8, 16, 8), GREEN);
    Ref<Texture2D> atlas = Texture2D::create_from_image(atlas_img);
    // The region already is 16 wide, so it keeps its size and lands on rows 4 to 11. Row 6 lies
    // inside it and must be green from edge to edge; red there would come from the atlas around
    // the region.
    const Image cut = OptionPopupUtil::fit_icon_region(atlas, Rect2i(16, 8, 16, 8))->get_image();
    EXPECT_EQ(opaque_bounds(cut), Rect2i(0, 4, 16, 8));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(cut.get_pixel_rgba8(x, 6), 0x00FF00FFu) << x;
    EXPECT_EQ(OptionPopupUtil::fit_icon_region(empty, Rect2i(0, 0, 8, 8)), empty) << "an atlas without pixels";
    // The atlas is 32 x 32, so nothing of a region at (64, 64) overlaps it. The same atlas pointer
    // comes back, not a copy.
    EXPECT_EQ(OptionPopupUtil::fit_icon_region(atlas, Rect2i(64, 64, 8, 8)), atlas) << "a region outside the atlas";
    EXPECT_EQ(OptionPopupUtil::fit_icon_region(nullptr, Rect2i(0, 0, 8, 8)), nullptr);
}

// Stands in for the recipe catalog. Recipes are keyed by category and tier, and a pair without an
// entry answers with an empty list, which the lookup takes as a tier to pass over.
struct FakeForgeCatalog : ForgeRecipePreviewSource {
    std::map<std::pair<int, int>, std::vector<Ref<Texture2D>>> recipes;
    // Mutable because the const query method writes to it. It gathers over several lookups, so a
    // test clears it before the lookup whose order it checks.
    mutable std::vector<int> asked_tiers;
    std::vector<Ref<Texture2D>> get_recipe_previews(int category, int tier) const override {
        asked_tiers.push_back(tier);
        auto it = recipes.find({category, tier});
        return it == recipes.end() ? std::vector<Ref<Texture2D>>{} : it->second;
    }
};

TEST(OptionPopupUtilForge, CategoryIconsComeFromTheFirstTierWithARecipe) {
    constexpr int WEAPON = 0, ARMOR = 1, NECKLACE = 6;
    Ref<Texture2D> iron_sword = two_tone(4, 4), silver_armor = two_tone(6, 6), silver_armor2 = two_tone(8, 8),
                   gold_armor = two_tone(2, 2), gold_necklace = two_tone(5, 5);
    FakeForgeCatalog catalog;
    catalog.recipes[{WEAPON, OptionPopupUtil::TIER_IRON}] = {iron_sword};
    // Armor has recipes in two tiers, and two in the lower one. The expected icon is the first
    // recipe of silver, which shows both that the lower tier wins and that the list order counts.
    catalog.recipes[{ARMOR, OptionPopupUtil::TIER_SILVER}] = {silver_armor, silver_armor2};
    catalog.recipes[{ARMOR, OptionPopupUtil::TIER_GOLD}] = {gold_armor};
    catalog.recipes[{NECKLACE, OptionPopupUtil::TIER_GOLD}] = {gold_necklace};
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(WEAPON, &catalog), iron_sword);
    catalog.asked_tiers.clear();
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(ARMOR, &catalog), silver_armor);
    EXPECT_EQ(catalog.asked_tiers, (std::vector<int>{0, 1})) << "stops at the first tier with a recipe";
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(NECKLACE, &catalog), gold_necklace);
    catalog.asked_tiers.clear();
    // Category 3 has no recipe at all, so the lookup asks all three tiers before it gives up with
    // null.
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(3, &catalog), nullptr);
    EXPECT_EQ(catalog.asked_tiers, (std::vector<int>{0, 1, 2}));
    // A first recipe without an icon stands for its category as it is.
    catalog.recipes[{WEAPON, OptionPopupUtil::TIER_IRON}] = {nullptr, gold_armor};
    // A list that is not empty ends the search, whatever its first icon is: gold_armor in second
    // place is not used instead.
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(WEAPON, &catalog), nullptr);
    EXPECT_EQ(OptionPopupUtil::get_category_preview_icon(WEAPON, nullptr), nullptr);
}

TEST(OptionPopupUtilForge, TierIconsAreTheMaterialTemplatesIcons) {
    ItemTemplates::ensure_kinds_registered();
    // The last two rows are tiers outside the known range, above and below; both fall back to the
    // iron template.
    const std::pair<int, const char*> tiers[] = {{OptionPopupUtil::TIER_IRON, OptionPopupUtil::IRON_TEMPLATE},
                                                 {OptionPopupUtil::TIER_SILVER, OptionPopupUtil::SILVER_TEMPLATE},
                                                 {OptionPopupUtil::TIER_GOLD, OptionPopupUtil::GOLD_TEMPLATE},
                                                 {7, OptionPopupUtil::IRON_TEMPLATE},
                                                 {-1, OptionPopupUtil::IRON_TEMPLATE}};
    for (auto [tier, path] : tiers) {
        // STREQ compares the characters of the two paths, where a plain EXPECT_EQ would compare
        // the pointers.
        EXPECT_STREQ(OptionPopupUtil::tier_template_path(tier), path) << tier;
        auto item = ItemTemplates::load_item(path, "test");
        ASSERT_NE(item, nullptr) << path;
        Ref<Texture2D> icon = OptionPopupUtil::get_tier_icon(tier);
        ASSERT_NE(icon, nullptr) << tier;
        EXPECT_FALSE(icon->is_placeholder()) << tier;
        // Compares pointers, so the tier icon has to be the very texture the loader hands out for
        // the item, not a fitted or copied one.
        EXPECT_EQ(icon, TextureLoader::load(item->texture)) << tier;
    }
}

// The tree owns the locale manager and the button; the two raw pointers are valid only until
// TearDown resets it.
struct OptionListTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    LocaleManager* locale = nullptr;
    OptionButton* option = nullptr;
    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        // add_entry is given no locale manager as an argument. This one is in the tree under its
        // node name before any entry is added.
        locale->set_name(LocaleManager::NODE_NAME);
        option = tree->get_root()->make_child<OptionButton>();
        option->set_position({20, 20});
        tree->step(1);
    }
    void TearDown() override { tree.reset(); }
};

TEST_F(OptionListTest, EntriesAreTranslatedFittedAndUnmarkedAndTheListIsOpaque) {
    // The language is set before the entries are added, and it has to be one whose text differs
    // from the key, or the EXPECT_NE below could not tell a translated entry from an untranslated
    // one.
    locale->set_locale("en");
    OptionPopupUtil::configure_option_button(option);
    OptionPopupUtil::configure_option_button(option); // twice: still one hook
    EXPECT_GE(option->get_combined_minimum_size().y, 22.0f);
    EXPECT_EQ(option->get_theme_constant("icon_max_width"), OptionPopupUtil::ICON_MAX_WIDTH);
    OptionPopupUtil::add_entry(option, "武器", 7, two_tone(32, 16));
    OptionPopupUtil::add_entry(option, "Not a key", 9);
    OptionPopupUtil::add_entry(nullptr, "武器", 1); // nothing
    ASSERT_EQ(option->get_item_count(), 2);
    EXPECT_EQ(option->get_item_text(0), locale->translate("武器"));
    EXPECT_NE(option->get_item_text(0), "武器");
    EXPECT_EQ(option->get_item_id(0), 7);
    ASSERT_NE(option->get_item_icon(0), nullptr);
    EXPECT_EQ(option->get_item_icon(0)->get_image().get_size(), Vector2i(16, 16));
    // A text without a translation is shown as it was passed in.
    EXPECT_EQ(option->get_item_text(1), "Not a key");
    EXPECT_EQ(option->get_item_icon(1), nullptr);
    // Checked before finalize_entries so that the later EXPECT_FALSE shows a change made by that
    // call.
    EXPECT_TRUE(option->is_item_checkable(0)); // the toolkit's default
    OptionPopupUtil::finalize_entries(option);
    OptionPopupUtil::finalize_entries(nullptr);
    for (int i = 0; i < option->get_item_count(); ++i) EXPECT_FALSE(option->is_item_checkable(i)) << i;

    // A real click opens the list, drawn on a fully opaque box.
    option->select(0);
    // Press and release carry the same point, the middle of the button on the screen, so both land
    // on it and make one click.
    const Vector2 at = option->get_global_rect().get_center();
    InputEventMouseButton down(MouseButton::LEFT, true, at), up(MouseButton::LEFT, false, at);
    tree->push_input(down);
    tree->push_input(up);
    ASSERT_TRUE(option->is_popup_open());
    OptionPopup* popup = nullptr;
    // The list is a grandchild of the root: it hangs in a layer of its own, not under the button.
    for (Node* layer : tree->get_root()->get_children())
        for (Node* n : layer->get_children())
            if (auto* p = dynamic_cast<OptionPopup*>(n)) popup = p;
    ASSERT_NE(popup, nullptr);
    // The cast gives null for any other kind of style box, and only the flat one has the bg_color
    // that is read below.
    auto box = std::dynamic_pointer_cast<StyleBoxFlat>(popup->get_theme_stylebox("panel"));
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->bg_color.a, 1.0f);
}

TEST_F(OptionListTest, AListOpenedFromCodeIsOpaqueToo) {
    OptionPopupUtil::configure_option_button(option);
    OptionPopupUtil::add_entry(option, "武器", 1);
    OptionPopupUtil::add_entry(option, "Not a key", 2);
    // Returns the panel box of the list that is showing, or null if none is. The visibility check
    // matters once several buttons have a list: a closed one must not be taken for the open one.
    auto list_box = [&]() -> std::shared_ptr<StyleBoxFlat> {
        for (Node* layer : tree->get_root()->get_children())
            for (Node* n : layer->get_children())
                if (auto* p = dynamic_cast<OptionPopup*>(n); p && p->is_visible())
                    return std::dynamic_pointer_cast<StyleBoxFlat>(p->get_theme_stylebox("panel"));
        return nullptr;
    };
    for (int round = 0; round < 2; ++round) { // opened, closed and opened again
        option->show_popup();
        tree->step(1);
        ASSERT_TRUE(option->is_popup_open());
        auto box = list_box();
        ASSERT_NE(box, nullptr) << round;
        EXPECT_FLOAT_EQ(box->bg_color.a, 1.0f) << round;
        option->hide_popup();
        tree->step(1);
    }
    // An option button that is not configured keeps the toolkit's own list look.
    auto* plain = tree->get_root()->make_child<OptionButton>();
    plain->add_item("a");
    tree->step(1);
    plain->show_popup();
    tree->step(1);
    auto box = list_box();
    ASSERT_NE(box, nullptr);
    EXPECT_LT(box->bg_color.a, 1.0f);
}
} // namespace
