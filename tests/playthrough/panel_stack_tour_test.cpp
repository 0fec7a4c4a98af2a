// The panel tour's stacking round, by input events through the real hit test, in the same runs as the
// rest of the tour (Chinese, English, the phone's profile): an open drop-down's list closes with its panel
// and is the first thing Escape closes; Escape on a question a panel asks closes only the question; the
// pause menu and its dim stay behind the guide and the settings it opens; no tooltip, toast or pickup
// feed row lies over a panel opened after it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {

using Panel = MainMenu::MenuPanel;

std::string current_locale() {
    const LocaleManager* locales = autoload<LocaleManager>();
    return locales != nullptr ? locales->get_current_locale() : std::string();
}

bool live(const Control* c) { return is_instance_valid(c) && c->is_visible_in_tree() && !c->is_queued_for_deletion(); }

std::string window_name() {
    const Vector2i w = Viewport::main().get_window_size();
    return std::to_string(w.x) + "x" + std::to_string(w.y);
}

// The drop-down lists a player sees anywhere.
std::vector<OptionPopup*> shown_lists(GameDriver& d) {
    std::vector<OptionPopup*> out;
    for (OptionPopup* p : d.find_nodes<OptionPopup>())
        if (live(p)) out.push_back(p);
    return out;
}

// A profile with what the forge needs for an iron helmet and coins for its strikes.
void write_profile() {
    island_script::write_holding_profile(Json::array({island_script::stack(ForgeInventoryUtil::COAL_PATH, 20),
                                                      island_script::stack(ForgeInventoryUtil::WOOD_PATH, 30),
                                                      island_script::stack(ForgeInventoryUtil::IRON_PATH, 30)}),
                                         5000);
}

struct DropDownCase {
    const char* name;
    Panel panel;
    std::function<Control*(MainMenu*)> entry;
    // Brings the drop-down into view on the open panel (a tab) and answers it.
    std::function<OptionButton*(GameDriver&, Control*)> option;
};

const std::vector<DropDownCase>& drop_down_cases() {
    static const std::vector<DropDownCase> cases = {
        {"the forge's category filter", Panel::FORGE, [](MainMenu* m) { return m->blacksmith_button; },
         [](GameDriver&, Control* p) { return dynamic_cast<ForgeWorkshop*>(p)->category_option; }},
        {"the compendium's category filter", Panel::COMPENDIUM, [](MainMenu* m) { return m->compendium_button; },
         [](GameDriver&, Control* p) { return dynamic_cast<EquipmentCompendium*>(p)->category_option; }},
        {"the settings' language list", Panel::SETTINGS, [](MainMenu* m) { return m->settings_button; },
         [](GameDriver& d, Control* p) {
             auto* settings = dynamic_cast<SettingsPanel*>(p);
             TabContainer* tabs = settings->settings_tabs;
             const int game_tab = tabs->get_tab_count() - 1;
             d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(game_tab).get_center()));
             d.frames(3);
             return settings->language_option;
         }},
    };
    return cases;
}

// Escape on each open drop-down closes the list and leaves its panel; the next Escape closes the panel,
// and no list is left over the main menu, nor does a press where its last entry was choose anything.
void tour_drop_downs(GameDriver& d) {
    for (const DropDownCase& c : drop_down_cases()) {
        SCOPED_TRACE(c.name);
        const std::string where = std::string(c.name) + " at " + window_name();
        MainMenu* menu = d.find_node<MainMenu>();
        ASSERT_NE(menu, nullptr);
        d.click(c.entry(menu));
        d.frames(10);
        Control* panel = menu->get_panel(c.panel);
        ASSERT_TRUE(live(panel)) << where << ": its entry opened nothing";
        OptionButton* option = c.option(d, panel);
        ASSERT_TRUE(live(option)) << where << ": no drop-down shows";
        const std::string locale = current_locale();
        const int selected = option->get_selected();
        d.click(option);
        d.frames(3);
        std::vector<OptionPopup*> lists = shown_lists(d);
        ASSERT_EQ(lists.size(), 1u) << where << ": a click on the drop-down opened no list";
        const Rect2 list_rect = lists.front()->get_global_rect();
        const Vector2 last_entry(list_rect.get_center().x, list_rect.end().y - lists.front()->item_height() * 0.5f);

        d.tap_key(Key::ESCAPE);
        d.frames(6);
        EXPECT_TRUE(shown_lists(d).empty()) << where << ": Escape left the list open";
        EXPECT_TRUE(live(panel)) << where << ": Escape closed the panel under its list as well";
        EXPECT_EQ(option->get_selected(), selected) << where << ": Escape chose an entry";

        // Open again; Escape twice: the list, then the panel; nothing of the list stays or acts.
        d.click(option);
        d.frames(3);
        ASSERT_EQ(shown_lists(d).size(), 1u) << where << ": the drop-down did not open again";
        d.tap_key(Key::ESCAPE);
        d.frames(6);
        d.tap_key(Key::ESCAPE);
        d.frames(10);
        EXPECT_FALSE(live(panel)) << where << ": the second Escape did not close the panel";
        EXPECT_TRUE(shown_lists(d).empty()) << where << ": a list outlived its panel";
        // A press where its last entry was reaches the main menu, not a list.
        Control* there = Gui::get().find_control_at(last_entry);
        EXPECT_EQ(dynamic_cast<OptionPopup*>(there), nullptr) << where << ": an orphaned list still takes presses";
        EXPECT_EQ(current_locale(), locale) << where << ": the language changed";
        EXPECT_EQ(option->get_selected(), selected) << where << ": an entry was chosen";
        if (live(panel)) {
            ADD_FAILURE() << where << ": left open";
            d.tap_key(Key::ESCAPE);
            d.frames(10);
        }
    }
}

// 铁匠铺 → 开始锻造 → 放弃锻造: Escape answers the question as its cancel does and leaves the forge and its
// work as they were; the next Escape closes the forge, which opens again without the question.
void tour_forge_question(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->blacksmith_button);
    d.frames(10);
    ForgeWorkshop* forge = menu->get_forge_workshop();
    ASSERT_TRUE(live(forge)) << "the blacksmith entry opened no forge";
    if (forge->state().phase() == ForgeWorkshopState::Phase::SETUP) {
        menu_script::choose(d, forge->category_option, ForgeRecipe::HELMET);
        ASSERT_FALSE(forge->start_button->is_disabled()) << "the profile does not pay for a helmet";
        d.click(forge->start_button);
        d.frames(5);
    }
    ASSERT_TRUE(live(forge->abandon_button)) << "no 放弃锻造 while forging";
    const auto phase = forge->state().phase();
    d.click(forge->abandon_button);
    d.frames(5);
    PanelConfirmDialog* question = forge->confirm_dialog;
    ASSERT_TRUE(live(question)) << "放弃锻造 asked nothing";
    // The question is what a press on its middle and on its cancel button reaches.
    Control* at_cancel = Gui::get().find_control_at(question->cancel_button->get_global_rect().get_center());
    EXPECT_TRUE(at_cancel == question->cancel_button || question->cancel_button->is_ancestor_of(at_cancel))
        << "the question's cancel button is covered";
    // No tooltip or toast lies over it.
    if (Control* tip = Gui::get().get_tooltip_control(); live(tip)) {
        EXPECT_FALSE(tip->get_global_rect().intersects(question->get_global_rect()))
            << "a tooltip lies over the forge's question";
    }

    d.tap_key(Key::ESCAPE);
    d.frames(8);
    EXPECT_FALSE(live(question)) << "Escape left the question open";
    EXPECT_TRUE(live(forge)) << "Escape closed the forge with its question";
    EXPECT_EQ(forge->state().phase(), phase) << "Escape on the question abandoned the work";

    d.tap_key(Key::ESCAPE);
    d.frames(10);
    EXPECT_FALSE(live(forge)) << "the Escape after the question did not close the forge";
    d.click(menu->blacksmith_button);
    d.frames(10);
    EXPECT_TRUE(live(forge)) << "the forge did not open again";
    EXPECT_FALSE(live(forge->confirm_dialog)) << "the forge opened again with the question showing";
    d.tap_key(Key::ESCAPE);
    d.frames(10);
}

// The fishing row's watch button: the pointer rests on it (its "观看广告" tooltip shows) while the advert
// plays; the thank-you card that comes has no tooltip or toast over it.
void tour_advert_card(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    if (!live(menu->daily_ad_button)) return; // the adverts show on the phone only
    d.click(menu->daily_ad_button);
    d.frames(10);
    auto* daily = dynamic_cast<DailyAdPanel*>(menu->get_panel(Panel::DAILY_AD));
    ASSERT_TRUE(live(daily));
    Button* watch = daily->get_watch_button(DailyAdPanel::Row::FISHING);
    if (watch != nullptr && live(watch) && !watch->is_disabled()) {
        d.move_mouse(watch->get_global_rect().get_center());
        d.seconds(1.0);
        d.click(watch->get_global_rect().get_center());
        Control* thanks = menu->get_panel(Panel::AD_THANK_YOU);
        d.run_until([&] { return live(thanks); }, 5.0);
        ASSERT_TRUE(live(thanks)) << "the watched advert brought no thank-you card";
        for (int i = 0; i < 4; ++i) {
            d.seconds(0.4);
            if (Control* tip = Gui::get().get_tooltip_control(); live(tip))
                ADD_FAILURE() << "a tooltip is drawn over the thank-you card: " << tip->get_name();
        }
        if (auto* hub = d.find_node<GameNotificationHub>()) {
            const std::vector<Rect2> boxes = KeepClear::top_boxes(thanks);
            for (PanelContainer* toast : hub->get_active_toasts())
                for (const Rect2& box : boxes)
                    EXPECT_FALSE(live(toast) && parent_control(toast)->get_modulate().a > 0.01f &&
                                 toast->get_global_rect().intersects(box))
                        << "the toast \"" << GameNotificationHub::get_toast_text(toast) << "\" at "
                        << toast->get_global_rect().position.y << "+" << toast->get_global_rect().size.y
                        << " covers the card at " << box.position.y << "+" << box.size.y << " view "
                        << Viewport::main().get_size().y;
        }
        d.tap_key(Key::ESCAPE);
        d.frames(8);
        EXPECT_FALSE(live(thanks)) << "Escape left the thank-you card";
        EXPECT_TRUE(live(daily)) << "Escape closed the advert panel under its card";
    }
    d.tap_key(Key::ESCAPE);
    d.frames(8);
}

// In a level: the pause menu's guide and settings open over the menu, whose dim stays over the paused
// level; Escape closes only them and shows the menu whole; the next Escape resumes.
void tour_pause_menu(GameDriver& d) {
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    PauseMenu* pause = d.find_node<PauseMenu>();
    ASSERT_TRUE(live(pause)) << "Escape opened no pause menu";
    auto* dim = dynamic_cast<Control*>(pause->find_child("Dim", true));
    ASSERT_NE(dim, nullptr);
    for (Button* entry : {pause->guide_button, pause->settings_button}) {
        if (!live(entry)) continue;
        const std::string what = "the pause menu's " + entry->get_text() + " at " + window_name();
        d.click(entry);
        d.frames(10);
        Control* shown = nullptr;
        if (entry == pause->settings_button)
            shown = d.find_node<SettingsPanel>();
        else
            for (Control* c : d.find_nodes<Control>())
                if (c->get_name() == "GameplayGuidePanel" && live(c)) shown = c;
        ASSERT_TRUE(live(shown)) << what << ": nothing opened";
        EXPECT_TRUE(live(dim)) << what << ": the pause menu's dim went, the paused level shows undimmed";
        EXPECT_FALSE(live(pause->resume_button)) << what << ": the pause menu's buttons show through";
        EXPECT_TRUE(d.tree().is_paused()) << what << ": the level runs under it";
        d.tap_key(Key::ESCAPE);
        d.frames(8);
        EXPECT_FALSE(live(shown)) << what << ": Escape left it open";
        EXPECT_TRUE(live(pause->resume_button)) << what << ": Escape did not bring the pause menu back whole";
        EXPECT_TRUE(d.tree().is_paused()) << what << ": Escape resumed the level as well";
    }
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    EXPECT_FALSE(live(pause)) << "Escape did not close the pause menu";
}

// The backpack over the level with a pickup noted: the feed's rows do not lie over the backpack.
void tour_backpack_feed(GameDriver& d) {
    d.tap_key(Key::TAB);
    d.frames(10);
    PickupFeedUi* feed = d.find_node<PickupFeedUi>();
    ASSERT_NE(feed, nullptr);
    // A notice the game gives while the backpack shows (a full bag reports the same way).
    PickupFeedUi::notify_text("背包已满");
    d.frames(3);
    ScreenStack* stack = ScreenStack::of(feed);
    const std::vector<Rect2> boxes = stack->get_open_boxes();
    EXPECT_FALSE(boxes.empty()) << "the open backpack is no screen";
    const bool drawn = feed->is_visible_in_tree() && feed->get_modulate().a > 0.01f;
    for (Node* row : feed->find_child("EntryList", true)->get_children()) {
        auto* c = dynamic_cast<Control*>(row);
        if (c == nullptr || !drawn) continue;
        for (const Rect2& box : boxes)
            EXPECT_FALSE(c->get_global_rect().intersects(box)) << "a pickup feed row lies over the backpack";
    }
    d.tap_key(Key::TAB);
    d.frames(10);
    EXPECT_GT(feed->get_modulate().a, 0.99f) << "the feed stayed hidden once the backpack closed";
}

} // namespace

TEST(PanelTour, StackedListsQuestionsAndTooltips) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    const Vector2i window_before = Viewport::main().get_window_size();
    for (const Vector2i& w : std::vector<Vector2i>{{1280, 720}, {1200, 720}}) {
        Viewport::main().set_window_size(w);
        d.frames(5);
        tour_drop_downs(d);
    }
    Viewport::main().set_window_size(window_before);
    d.frames(5);
    tour_forge_question(d);
    tour_advert_card(d);
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    tour_pause_menu(d);
    tour_backpack_feed(d);
}
