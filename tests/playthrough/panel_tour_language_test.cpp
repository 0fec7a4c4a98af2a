// The panel tour's looks at words on the screen: a change of language leaves no open text in the
// language left behind (at the main menu and in a level), and the phone's lucky wheel draws every label
// reading from the rim inwards, on both halves of the wheel. Run in the same three tours (Chinese, English,
// the phone's profile) as the rest of the panel tour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/render/font.hpp"
#include "engine/render/image.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "english_text.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {

using Panel = MainMenu::MenuPanel;

bool live(const Control* c) { return is_instance_valid(c) && c->is_visible_in_tree() && !c->is_queued_for_deletion(); }

// A Chinese character or punctuation mark (english_text.hpp).
bool has_chinese(const std::string& t) { return english_text::has_chinese(t); }

std::string path_of(const Node* n) {
    std::string path = n->get_name();
    for (const Node* p = n->get_parent(); p != nullptr && path.size() < 200; p = p->get_parent())
        path = p->get_name() + "/" + path;
    return path;
}

// Every text a player sees under the root: labels, rich-text labels, buttons (drop-downs included) and the
// placeholder of an empty text field. Answers what still holds a Chinese character, one line each.
std::vector<std::string> chinese_on_screen(GameDriver& d, int* texts_seen = nullptr) {
    std::vector<std::string> found;
    int seen = 0;
    GameDriver::walk(d.root(), [&](Node* n) {
        auto* c = dynamic_cast<Control*>(n);
        if (c == nullptr || !live(c)) return;
        std::string text;
        if (auto* l = dynamic_cast<Label*>(c))
            text = l->get_text();
        else if (auto* r = dynamic_cast<RichTextLabel*>(c))
            text = r->get_text();
        else if (auto* b = dynamic_cast<Button*>(c))
            text = b->get_text();
        else if (auto* e = dynamic_cast<LineEdit*>(c); e != nullptr && e->get_text().empty())
            text = e->get_placeholder();
        // The language list names each language in its own script.
        if (text == "简体中文" || text == "繁體中文") return;
        if (!text.empty()) ++seen;
        if (has_chinese(text)) found.push_back(path_of(c) + " \"" + text + "\"");
    });
    if (texts_seen != nullptr) *texts_seen = seen;
    return found;
}

void expect_no_chinese(GameDriver& d, const std::string& where) {
    // QUELMOR_TOUR_SHOTS=folder keeps a picture of each screen looked at, to look at by eye.
    if (const char* folder = std::getenv("QUELMOR_TOUR_SHOTS")) {
        Image picture;
        std::string name = where;
        for (char& ch : name)
            if (ch == ' ' || ch == '\'' || ch == '/') ch = '_';
        if (d.draw_frame(picture)) picture.save_png(std::string(folder) + "/" + name + ".png");
    }
    int seen = 0;
    for (const std::string& line : chinese_on_screen(d, &seen))
        ADD_FAILURE() << where << ": Chinese in English: " << line;
    EXPECT_GT(seen, 0) << where << ": no text shows";
    if (std::getenv("QUELMOR_TOUR_TEXTS")) std::printf("%s: %d texts\n", where.c_str(), seen);
}

using menu_script::choose_language;

std::string current_locale(GameDriver& d) {
    auto* locale = d.find_node<LocaleManager>();
    return locale ? locale->get_current_locale() : "";
}

void switch_at_menu(GameDriver& d, const std::string& locale) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->settings_button);
    d.frames(10);
    auto* panel = d.find_node<SettingsPanel>();
    ASSERT_TRUE(live(panel)) << "the settings button opened nothing";
    choose_language(d, panel, locale);
    ASSERT_EQ(current_locale(d), locale) << "the settings' language list did not switch the language";
}

void write_profile() {
    using K = ProfileKeys;
    island_script::save_profile(Json{
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::INVENTORY_SLOTS, Json::array({island_script::stack(PlayerManager::STARTER_LONG_SWORD),
                                          island_script::stack("res://resources/items/phone/手机")})},
        {"coins", 5000},
        {K::PLAYER_LEVEL, 5}, // the gift codes show from level 3
    });
}

// The tour's profile written, then the game booted to the main menu (null, the test failed, when it did
// not come).
MainMenu* boot_with_profile(GameDriver& d) {
    write_profile();
    return menu_script::boot_to_main_menu(d);
}

// A click on the menu's `entry` and the panel `which` as the menu holds it some frames later (null or
// hidden when the click opened nothing).
Control* open_by_entry(GameDriver& d, MainMenu* menu, Control* entry, Panel which) {
    d.click(entry);
    d.frames(10);
    return menu->get_panel(which);
}

} // namespace

// The language switched at the main menu in the settings, as a player does: what the menu shows then,
// and each panel the menu built before the switch (the gift codes' field among them) when it opens, holds
// no Chinese; the same after the switch in a level, from the pause menu's settings.
TEST(PanelTour, LanguageSwitchLeavesNoChineseOnScreen) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    if (current_locale(d) != "zh_CN") switch_at_menu(d, "zh_CN");
    // The panels are built (and some shown once) in Chinese.
    if (Control* gift = open_by_entry(d, menu, menu->gift_button, Panel::GIFT); live(gift)) {
        d.tap_key(Key::ESCAPE);
        d.frames(6);
    }
    switch_at_menu(d, "en");
    expect_no_chinese(d, "the main menu after the switch");
    struct Entry {
        const char* name;
        Panel panel;
        Control* button;
    };
    const std::vector<Entry> entries = {
        {"the gift codes", Panel::GIFT, menu->gift_button},
        {"the settings", Panel::SETTINGS, menu->settings_button},
        {"the compendium", Panel::COMPENDIUM, menu->compendium_button},
        {"the skill tree", Panel::SKILL_TREE, menu->skill_tree_button},
        {"the forge", Panel::FORGE, menu->blacksmith_button},
        {"the cooking pot", Panel::COOKING, menu->get_cooking_button()},
        {"the pet workshop", Panel::PET, menu->get_pet_button()},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        if (!live(e.button)) continue;
        d.click(e.button);
        d.frames(10);
        Control* panel = menu->get_panel(e.panel);
        if (!live(panel)) {
            ADD_FAILURE() << e.name << ": its entry opened nothing";
            continue;
        }
        expect_no_chinese(d, e.name);
        d.tap_key(Key::ESCAPE);
        d.frames(8);
    }

    // In a level: the island, the pause menu's settings.
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    PauseMenu* pause = d.find_node<PauseMenu>();
    ASSERT_TRUE(live(pause)) << "Escape opened no pause menu";
    d.click(pause->settings_button);
    d.frames(10);
    auto* settings = d.find_node<SettingsPanel>();
    ASSERT_TRUE(live(settings)) << "the pause menu's settings button opened nothing";
    choose_language(d, settings, "zh_CN");
    d.frames(5);
    ASSERT_EQ(current_locale(d), "zh_CN");
    if (live(settings)) {
        d.tap_key(Key::ESCAPE);
        d.frames(8);
    }
    pause = d.find_node<PauseMenu>();
    if (!live(pause)) {
        d.tap_key(Key::ESCAPE);
        d.frames(8);
        pause = d.find_node<PauseMenu>();
    }
    ASSERT_TRUE(live(pause));
    d.click(pause->settings_button);
    d.frames(10);
    settings = d.find_node<SettingsPanel>();
    ASSERT_TRUE(live(settings));
    choose_language(d, settings, "en");
    ASSERT_EQ(current_locale(d), "en");
    expect_no_chinese(d, "the island's pause menu after the switch");
    for (int i = 0; i < 3 && d.find_node<PauseMenu>() != nullptr && live(d.find_node<PauseMenu>()); ++i) {
        d.tap_key(Key::ESCAPE);
        d.frames(8);
    }
    d.seconds(1.0);
    expect_no_chinese(d, "the island after the switch");
}

namespace {

// Draws characters upright (no turn) on the wheel's surface, where the wheel leaves its corner empty: the
// picture a label's character must match once turned back.
class UprightGlyphs : public Control {
public:
    UprightGlyphs(std::vector<std::string> glyphs, int font_size) : _glyphs(std::move(glyphs)), _size(font_size) {
        set_mouse_filter(MOUSE_FILTER_IGNORE);
    }
    Vector2 place(size_t i) const { return {float(_size) * (1.5f + 2.5f * float(i)), float(_size) * 1.5f}; }
    void _draw() override {
        Ref<Font> font = get_theme_font();
        if (!font) return;
        for (size_t i = 0; i < _glyphs.size(); ++i) {
            // On a light ground, as the wheel's sectors are.
            const Vector2 half{float(_size), float(_size)};
            draw_rect(Rect2(place(i) - half, half * 2.0f), Color(0.95f, 0.78f, 0.2f, 1));
            const float w = font->get_string_width(_glyphs[i], _size);
            draw_string(font, place(i) + Vector2(-w * 0.5f, float(_size) * 0.4f), _glyphs[i], HorizontalAlignment::LEFT,
                        -1.0f, _size, Color(0.05f, 0.05f, 0.08f, 1));
        }
    }

private:
    std::vector<std::string> _glyphs;
    int _size;
};

// Darkness samples over the box of one character drawn at `place` (the surface's own coordinates) turned
// by `turn`, on a grid in the character's own frame; `flipped` reads the box turned half round.
std::vector<float> glyph_samples(const Image& picture, const Control* surface, Vector2 place, float turn, float size,
                                 bool flipped) {
    constexpr int N = 14;
    const Transform2D to_view = surface->get_global_transform_with_canvas();
    const Vector2 centre(0.0f, -0.1f * size); // the character's middle, its baseline 0.4 size below its place
    std::vector<float> out;
    for (int gy = 0; gy < N; ++gy)
        for (int gx = 0; gx < N; ++gx) {
            Vector2 g = centre + Vector2(-0.6f * size + 1.2f * size * (float(gx) + 0.5f) / N,
                                         -0.6f * size + 1.2f * size * (float(gy) + 0.5f) / N);
            if (flipped) g = centre * 2.0f - g;
            const Vector2 local = place + Vector2(g.x * std::cos(turn) - g.y * std::sin(turn),
                                                  g.x * std::sin(turn) + g.y * std::cos(turn));
            const Vector2 px = Viewport::main().view_to_window(to_view.xform(local));
            const int x = std::clamp(int(px.x), 0, picture.get_width() - 1);
            const int y = std::clamp(int(px.y), 0, picture.get_height() - 1);
            const Color c = picture.get_pixel(x, y);
            out.push_back(1.0f - (0.3f * c.r + 0.59f * c.g + 0.11f * c.b));
        }
    return out;
}

float correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    float ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= float(n);
    mb /= float(n);
    float ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0f;
}

} // namespace

// The phone's lucky wheel opened by its app button: every "金" and "万" of the coin and gold labels, on the
// wheel's right half (sectors 0 and 4) and its left half (sectors 8 and 10), turned back by its sector's
// angle looks like the character drawn upright, not like it drawn upside down: each reads from the rim
// inwards, its top to the rim, whatever its sector. Counted over the seven places (three on the right half, four on the
// left).
TEST(PanelTour, LuckyWheelLabelsReadFromTheRim) {
    island_script::write_sword_only_profile();
    GameDriver d;
    ASSERT_EQ(d.boot("res://scenes/dev/minigames"), "");
    PhonePanel* phone = nullptr;
    ASSERT_TRUE(d.run_until([&] { return (phone = PhonePanel::current()) != nullptr; }, 5.0)) << "no phone came";
    d.frames(10);
    auto* wheel = dynamic_cast<AdSimulatorGame*>(island_script::open_phone_app(d, phone, "LuckyWheelButton"));
    ASSERT_NE(wheel, nullptr) << "the lucky wheel's button opened no wheel";
    d.frames(10);
    ASSERT_EQ(wheel->get_rotation_radians(), 0.0) << "the wheel is not at rest at its start";
    Control* surface = wheel->get_wheel_surface();
    ASSERT_TRUE(live(surface));
    const Vector2 size = surface->get_size();
    const float diameter = std::min(size.x, size.y);
    const float r = diameter * 0.5f - 4.0f;
    const int font_size = std::clamp(int(diameter * 0.03f), 6, 10);
    auto* upright = surface->make_child<UprightGlyphs>(std::vector<std::string>{"金", "万"}, font_size);
    upright->set_size(size);
    d.frames(3);
    Image picture;
    ASSERT_TRUE(d.draw_frame(picture)) << "the screen could not be drawn";
    if (const char* keep = std::getenv("QUELMOR_TOUR_WHEEL_PNG")) picture.save_png(keep);

    struct Place {
        int sector;
        int index; // the character's place in its label, from the rim
        int glyph; // 0: 金, 1: 万
    };
    const std::vector<Place> places = {{0, 0, 0}, {4, 2, 0}, {0, 3, 1}, {8, 0, 0}, {10, 0, 0}, {8, 3, 1}, {10, 4, 1}};
    const float step = float(2.0 * M_PI) / float(AdSimulatorGame::SEGMENT_COUNT);
    const Vector2 c = size * 0.5f;
    int reads_from_rim = 0;
    for (const Place& p : places) {
        const std::string label = AdSimulatorGame::segments()[size_t(p.sector)].label;
        // Characters of the label from the rim: "金" takes three bytes, the digits one.
        std::vector<std::string> chars;
        for (size_t at = 0; at < label.size();) {
            const size_t len = static_cast<unsigned char>(label[at]) < 0x80 ? 1 : 3;
            chars.push_back(label.substr(at, len));
            at += len;
        }
        ASSERT_TRUE(size_t(p.index) < chars.size() && chars[size_t(p.index)] == (p.glyph == 0 ? "金" : "万"))
            << "sector " << p.sector << " no longer holds the character the test reads";
        const float middle = step * (float(p.sector) + 0.5f);
        const float radius = 0.85f * r - float(p.index) * float(font_size) * 1.05f;
        const Vector2 at = c + Vector2(std::cos(middle - float(M_PI) / 2), std::sin(middle - float(M_PI) / 2)) * radius;
        const std::vector<float> reference =
            glyph_samples(picture, surface, upright->place(size_t(p.glyph)), 0.0f, float(font_size), false);
        // The best match over small shifts along the sector and across it (a glyph's box is not known to
        // the pixel), the character read as drawn and read turned half round.
        const auto best = [&](bool flipped) {
            float top = -1.0f;
            const Vector2 along(std::cos(middle - float(M_PI) / 2), std::sin(middle - float(M_PI) / 2));
            const Vector2 across(-along.y, along.x);
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j) {
                    const Vector2 shifted = at + (along * float(i) + across * float(j)) * (0.1f * float(font_size));
                    top = std::max(top, correlation(reference, glyph_samples(picture, surface, shifted, middle,
                                                                             float(font_size), flipped)));
                }
            return top;
        };
        const float as_drawn = best(false);
        const float turned = best(true);
        const bool ok = as_drawn > 0.5f && as_drawn > turned + 0.1f;
        if (ok) ++reads_from_rim;
        EXPECT_TRUE(ok) << "sector " << p.sector << " (" << (p.sector < 6 ? "right" : "left") << " half), character "
                        << p.index << ": upright " << as_drawn << ", upside down " << turned;
    }
    EXPECT_EQ(reads_from_rim, int(places.size()));
}

namespace {

// Boot screen -> login -> the main menu, and nothing more: the test acts in the menu's first frames.
MainMenu* main_menu_just_shown(GameDriver& d) {
    if (!d.boot().empty()) return nullptr;
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) return nullptr;
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    MainMenu* menu = nullptr;
    d.run_until([&] { return (menu = d.find_node<MainMenu>()) != nullptr && live(menu->next_button); }, 5.0);
    return menu;
}

// A press as the profile's player gives it: a tap of a finger on the phone, a click elsewhere.
void press(GameDriver& d, Control* c) {
    if (OS::is_phone())
        d.tap(c);
    else
        d.click(c);
}

} // namespace

// The carousel takes the first clicks on its arrows right after the main menu shows: each press turns one
// page, from the very first; for a returning player at once, for a new one as soon as the greeting guide
// over it is closed.
TEST(PanelTour, CarouselTakesTheFirstClicks) {
    for (const bool returning : {true, false}) {
        SCOPED_TRACE(returning ? "a returning player" : "a new player, the guide closed");
        write_profile();
        if (returning)
            FileAccess::write_text(GameplayGuideContent::FLAG_PATH, "{\"dismissed\": true}");
        else
            FileAccess::remove(GameplayGuideContent::FLAG_PATH);
        GameDriver d;
        MainMenu* menu = main_menu_just_shown(d);
        ASSERT_NE(menu, nullptr) << "the main menu did not come";
        ASSERT_GT(menu->get_carousel_count(), 2);
        if (!returning) {
            GameplayGuidePanel* guide = nullptr;
            ASSERT_TRUE(d.run_until([&] { return (guide = menu->get_guide_panel()) != nullptr && live(guide); }, 2.0))
                << "the guide did not greet a new player";
            press(d, guide->close_button);
            d.frames(1);
        }
        for (int i = 0; i < 3; ++i) {
            const int64_t before = menu->get_carousel_index();
            const Rect2 r = menu->next_button->get_global_rect();
            Control* hit = Gui::get().find_control_at(r.position + r.size * 0.5f);
            SCOPED_TRACE("a press there reaches " + (hit ? path_of(hit) : std::string("nothing")));
            press(d, menu->next_button);
            d.frames(2);
            EXPECT_EQ(menu->get_carousel_index(), (before + 1) % menu->get_carousel_count())
                << "click " << i + 1 << " on the carousel's next arrow did not turn the page";
        }
        const int64_t before = menu->get_carousel_index();
        press(d, menu->prev_button);
        d.frames(2);
        EXPECT_EQ(menu->get_carousel_index(), (before + menu->get_carousel_count() - 1) % menu->get_carousel_count())
            << "the previous arrow did not turn the page back";
    }
}

// The chest beside the warehouse's entry is the warehouse's picture: a press on it opens the warehouse
// (the menu's inventory view with the warehouse beside the backpack), Escape closes it again.
TEST(PanelTour, MenuChestOpensTheWarehouse) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    Node2D* chest = nullptr;
    GameDriver::walk(menu, [&](Node* n) {
        if (chest == nullptr && n->get_name() == "Chest" && n->get_parent() &&
            n->get_parent()->get_name() == "InventoryUi")
            chest = dynamic_cast<Node2D*>(n);
    });
    ASSERT_NE(chest, nullptr) << "the menu shows no warehouse chest";
    // The middle of the chest's picture (16 x 16, standing on its position).
    const Vector2 at = chest->get_global_transform_with_canvas().xform(Vector2(0.0f, -8.0f));
    Control* hit = Gui::get().find_control_at(at);
    ASSERT_NE(hit, nullptr) << "nothing takes a press on the chest";
    d.click(at);
    d.frames(10);
    Control* warehouse = menu->get_panel(Panel::INVENTORY);
    EXPECT_TRUE(live(warehouse)) << "a press on the chest opened nothing (it reached " << path_of(hit) << ")";
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    EXPECT_FALSE(live(warehouse)) << "Escape left the warehouse open";
}

// The farm panel's seed chooser, opened from an empty plot: each row shows the crop's icon and its label
// on one line (their middles level) and the two together centred in the row's button.
TEST(PanelTour, SeedChooserRowsLieOnOneCentredLine) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    auto* entry = dynamic_cast<Button*>(menu->find_child("FarmButton", true));
    ASSERT_TRUE(live(entry)) << "the menu shows no farm entry";
    d.click(entry);
    d.frames(10);
    auto* farm = dynamic_cast<FarmWorkshop*>(menu->get_panel(Panel::FARM));
    ASSERT_TRUE(live(farm)) << "the farm entry opened nothing";
    TabContainer* tabs = farm->get_tabs();
    d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(0).get_center()));
    d.frames(3);
    FarmPlotCard* plot = nullptr;
    for (FarmPlotCard* card : farm->get_plot_cards())
        if (plot == nullptr && autoload<FarmManager>()->get_plot_view(card->plot_index).empty) plot = card;
    ASSERT_NE(plot, nullptr) << "the farm panel shows no empty plot";
    if (plot->get_action_button() != nullptr && live(plot->get_action_button()))
        d.click(plot->get_action_button());
    else
        d.click(plot);
    d.frames(5);
    FarmSeedSelectPopup* popup = farm->get_active_seed_popup();
    ASSERT_NE(popup, nullptr) << "an empty plot asked no seed";
    const std::vector<Button*> rows = popup->get_option_buttons();
    ASSERT_FALSE(rows.empty());
    for (Button* row : rows) {
        auto* icon = dynamic_cast<Control*>(row->find_child("Icon", true));
        auto* label = dynamic_cast<Label*>(row->find_child("Label", true));
        ASSERT_TRUE(live(icon) && live(label)) << row->get_name() << " shows no icon and label";
        const Rect2 b = row->get_global_rect(), i = icon->get_global_rect();
        // The label's text, not its box: its lines' height round the box's middle.
        const Rect2 l = label->get_global_rect();
        const float text_h = label->get_line_height() * float(std::max(1, label->get_line_count()));
        const float label_mid = l.position.y + l.size.y * 0.5f;
        EXPECT_NEAR(i.position.y + i.size.y * 0.5f, label_mid, 1.5f)
            << row->get_name() << ": the icon's middle and the label's are not level";
        EXPECT_NEAR(label_mid, b.position.y + b.size.y * 0.5f, 1.5f)
            << row->get_name() << ": the line is not on the row's middle";
        EXPECT_LE(text_h, l.size.y + 0.5f) << row->get_name() << ": the label's text is cut";
        const float left = i.position.x - b.position.x;
        const float right = b.position.x + b.size.x - (l.position.x + label->get_minimum_size().x);
        EXPECT_NEAR(left, right, 3.0f) << row->get_name() << ": icon and label are not centred in the row";
    }
    d.tap_key(Key::ESCAPE);
    d.frames(5);
}

// The skill tree's detail pane (the hint before a skill is picked, the skill's card after) is opaque:
// neither the tree's nodes nor the menu behind show through it.
TEST(PanelTour, SkillTreeDetailPaneIsOpaque) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    Control* tree = open_by_entry(d, menu, menu->skill_tree_button, Panel::SKILL_TREE);
    ASSERT_TRUE(live(tree)) << "the skill tree's entry opened nothing";
    int panes = 0;
    for (const char* name : {"DetailPlaceholder", "SkillDetailPanel"}) {
        auto* pane = dynamic_cast<Control*>(tree->find_child(name, true));
        if (!live(pane)) continue;
        ++panes;
        auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(pane->get_theme_stylebox("panel"));
        ASSERT_NE(flat, nullptr) << name << " draws no box";
        EXPECT_GE(flat->bg_color.a, 0.99f) << name << " is see-through";
    }
    EXPECT_EQ(panes, 1) << "the skill tree shows no detail pane";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
}

// The compendium's cells show each piece's name beside its icon: a name in letters whole (wrapped onto
// more lines where one does not hold it), never cut short, and every line of it inside its cell.
TEST(PanelTour, CompendiumNamesAreWholeInTheirCells) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    if (current_locale(d) != "en") switch_at_menu(d, "en");
    auto* compendium =
        dynamic_cast<EquipmentCompendium*>(open_by_entry(d, menu, menu->compendium_button, Panel::COMPENDIUM));
    ASSERT_TRUE(live(compendium)) << "the compendium's entry opened nothing";
    int cells = 0;
    for (Node* n : compendium->grid->get_children()) {
        auto* cell = dynamic_cast<EquipmentCompendiumCell*>(n);
        if (cell == nullptr || !live(cell) || !cell->get_item()) continue;
        ++cells;
        Label* name = cell->get_name_label();
        ASSERT_TRUE(live(name));
        const std::string whole = ItemDisplay::get_item_name(cell->get_item().get());
        EXPECT_EQ(name->get_text(), whole) << "a cell cuts the name \"" << whole << "\"";
        EXPECT_LE(name->get_content_height_at(name->get_size().x), name->get_size().y + 0.5f)
            << "\"" << whole << "\" does not fit its cell";
        EXPECT_LE(name->get_line_count(), EquipmentCompendiumCell::LETTERS_MAX_LINES)
            << "\"" << whole << "\" takes more lines than the cell shows";
        const Rect2 c = cell->get_global_rect(), l = name->get_global_rect();
        EXPECT_TRUE(c.encloses(l)) << "\"" << whole << "\" lies outside its cell";
    }
    EXPECT_GT(cells, 20);
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    switch_at_menu(d, "zh_CN");
}

// The main menu's centre buttons line up in either language: the start button and the two rows beneath
// it share their left and right edges.
TEST(PanelTour, MainButtonsLineUpInEitherLanguage) {
    GameDriver d;
    MainMenu* menu = boot_with_profile(d);
    ASSERT_NE(menu, nullptr);
    for (const char* locale : {"zh_CN", "en"}) {
        SCOPED_TRACE(locale);
        if (current_locale(d) != locale) switch_at_menu(d, locale);
        d.frames(3);
        const Rect2 start = menu->start_button->get_global_rect();
        for (const std::pair<Button*, Button*>& row : {std::pair{menu->my_island_button, menu->marble_button},
                                                       std::pair{menu->settings_button, menu->quit_button}}) {
            if (!live(row.first) || !live(row.second)) continue;
            const Rect2 a = row.first->get_global_rect(), b = row.second->get_global_rect();
            EXPECT_NEAR(a.position.x, start.position.x, 1.0f)
                << row.first->get_name() << " does not start where the start button does";
            EXPECT_NEAR(b.position.x + b.size.x, start.position.x + start.size.x, 1.0f)
                << row.second->get_name() << " does not end where the start button does";
            EXPECT_EQ(row.first->get_drawn_text(), row.first->get_text()) << row.first->get_name() << " is cut";
            EXPECT_EQ(row.second->get_drawn_text(), row.second->get_text()) << row.second->get_name() << " is cut";
        }
    }
    switch_at_menu(d, "zh_CN");
}
