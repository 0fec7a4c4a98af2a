// A tour of the panels and popups a player opens, each by the input a person gives (a click on its entry,
// the interact key beside a station), at the window sizes the settings offer. For every one it looks at
// the screen as a player does: the panel lies inside the window with its close control showing, the
// control under the pointer at its middle and at its close control is its own (not something drawn over or
// under it), a modal's dim covers the whole window, the first thing a player would press acts, and Escape
// closes the topmost first (a chooser before the panel that opened it, a popup before the pause menu). In
// English no text it shows is still Chinese. QUELMOR_TOUR_LANGUAGE=en switches the language first;
// QUELMOR_OS_NAME=Android gives the phone's profile. The second test tours what a player sets down on the
// home island from the hot bar (the placement preview, a storage chest, the roulette wheel, the stele) and
// the sky realm the stele leads to; the third the sky realm's gate notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/text_edit.hpp"
#include "engine/ui/widgets.hpp"
#include "english_text.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placeable_catalog.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"
#include "src/scenes/entities/defense_tower/light_defense_tower.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/entities/npc/craftsman_npc.hpp"
#include "src/scenes/entities/npc/enhancer_npc.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/interactable/farm_building/farm_building.hpp"
#include "src/scenes/interactable/fridge/fridge.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/enhance_panel/enhance_panel.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/farm_workshop/farm_livestock_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_plot_card.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/heaven_building_upgrade/building_attributes_panel.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_card.hpp"
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_upgrade_panel.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace {

using Panel = MainMenu::MenuPanel;

bool english_tour() {
    const char* language = std::getenv("QUELMOR_TOUR_LANGUAGE");
    return language != nullptr && std::string(language) == "en";
}

// A screen the tour holds may have been freed since (closed and flushed at the frame's end): asked by its
// pointer first, never read once gone.
bool live(const Control* c) { return is_instance_valid(c) && c->is_visible_in_tree() && !c->is_queued_for_deletion(); }

// A Chinese character or punctuation mark (english_text.hpp).
bool has_chinese(const std::string& t) { return english_text::has_chinese(t); }

Vector2 middle(const Control* c) {
    const Rect2 r = c->get_global_rect();
    return r.position + r.size * 0.5f;
}

bool belongs_to(const Control* hit, const Node* owner) {
    return hit != nullptr && owner != nullptr && (hit == owner || owner->is_ancestor_of(hit));
}

std::string describe(const Control* c) {
    if (c == nullptr) return "nothing";
    std::string path = c->get_name();
    for (const Node* p = c->get_parent(); p != nullptr && path.size() < 160; p = p->get_parent())
        path = p->get_name() + "/" + path;
    return path;
}

// The visible descendants of `root` of type T, in tree order.
template <class T>
std::vector<T*> shown_under(Node* root) {
    std::vector<T*> out;
    if (root == nullptr) return out;
    GameDriver::walk(root, [&](Node* n) {
        if (auto* t = dynamic_cast<T*>(n); t && live(t)) out.push_back(t);
    });
    return out;
}

// What a player sees of a panel: the whole of it, its frame (the box that holds its content), its close
// control and, for a modal, the dim behind it.
struct Seen {
    Control* root = nullptr;
    Control* frame = nullptr;
    Control* close = nullptr;
    Control* dim = nullptr;
};

// The frame is the largest box shown under the root (outside scrolling lists); the close control a button
// named or labelled as one; the dim a full rectangle named "Dim".
Seen look_at(Control* root) {
    Seen s;
    s.root = root;
    if (!live(root)) return s;
    float best = -1.0f;
    for (PanelContainer* p : shown_under<PanelContainer>(root)) {
        bool scrolled = false;
        for (Node* n = p->get_parent(); n != nullptr && n != root; n = n->get_parent())
            scrolled = scrolled || dynamic_cast<ScrollContainer*>(n) != nullptr;
        const Rect2 r = p->get_global_rect();
        if (!scrolled && r.size.x * r.size.y > best) {
            best = r.size.x * r.size.y;
            s.frame = p;
        }
    }
    if (s.frame == nullptr) s.frame = root;
    const std::vector<std::string> close_texts = {"关闭", "取消", "返回", "×", "X", "x", "✕"};
    for (Button* b : shown_under<Button>(root)) {
        const std::string name = b->get_name();
        const std::string text = b->get_text();
        bool closes = name.find("Close") != std::string::npos || name.find("Cancel") != std::string::npos;
        for (const std::string& t : close_texts) closes = closes || text == t || text == LocaleManager::tr(t);
        if (closes) {
            s.close = b;
            break;
        }
    }
    for (ColorRect* c : shown_under<ColorRect>(root))
        if (c->get_name() == "Dim" || c->get_name() == "Backdrop") {
            s.dim = c;
            break;
        }
    return s;
}

std::string window_name() {
    const Vector2i w = Viewport::main().get_window_size();
    return std::to_string(w.x) + "x" + std::to_string(w.y);
}

// Everything a player can tell of a shown panel without pressing it.
void check_seen(const std::string& what, const Seen& s, bool modal, bool closes_by_key_only = false) {
    const std::string where = what + " at " + window_name();
    if (!live(s.root)) {
        ADD_FAILURE() << where << ": nothing showed";
        return;
    }
    const Rect2 screen = Viewport::main().get_visible_rect().grow(1.0f);
    const Rect2 frame = s.frame->get_global_rect();
    EXPECT_TRUE(frame.size.x > 8.0f && frame.size.y > 8.0f)
        << where << ": its box has no size (" << frame.size.x << "x" << frame.size.y << ")";
    EXPECT_TRUE(screen.encloses(frame)) << where << ": its box " << describe(s.frame) << " at " << frame.position.x
                                        << "," << frame.position.y << " size " << frame.size.x << "x" << frame.size.y
                                        << " reaches past the window";
    Control* at_middle = Gui::get().find_control_at(middle(s.frame));
    EXPECT_TRUE(belongs_to(at_middle, s.root))
        << where << ": a press on its middle reaches " << describe(at_middle) << ", not the panel";
    if (s.close == nullptr && modal && s.dim != nullptr) {
        // A popup without a cancel button closes by a press on its dim (checked below).
    } else if (s.close == nullptr && closes_by_key_only) {
        // The backpack's view closes by its key and Escape (checked by the caller).
    } else if (s.close == nullptr) {
        ADD_FAILURE() << where << ": no close control shows";
    } else {
        EXPECT_TRUE(screen.encloses(s.close->get_global_rect())) << where << ": its close control is off the window";
        Control* at_close = Gui::get().find_control_at(middle(s.close));
        EXPECT_TRUE(belongs_to(at_close, s.close))
            << where << ": a press on its close control reaches " << describe(at_close);
    }
    if (modal) {
        if (s.dim == nullptr || !s.dim->get_global_rect().grow(1.0f).encloses(Viewport::main().get_visible_rect()))
            ADD_FAILURE() << where << ": its dim does not cover the window";
        else {
            Control* at_corner = Gui::get().find_control_at({2.0f, 2.0f});
            EXPECT_TRUE(belongs_to(at_corner, s.root))
                << where << ": a press beside it reaches " << describe(at_corner) << ", not its dim";
        }
    }
    if (english_tour()) {
        int named = 0; // the first few of a panel are enough to find the cause
        GameDriver::walk(s.root, [&](Node* n) {
            auto* c = dynamic_cast<Control*>(n);
            if (!live(c) || named >= 4) return;
            std::string text;
            if (auto* l = dynamic_cast<Label*>(c)) text = l->get_text();
            if (auto* b = dynamic_cast<Button*>(c)) text = b->get_text();
            if (auto* r = dynamic_cast<RichTextLabel*>(c)) text = r->get_text(); // a guide's page, a hint
            if (!has_chinese(text)) return;
            ++named;
            ADD_FAILURE() << where << ": Chinese in English: " << describe(c) << " \"" << text << "\"";
        });
    }
}

// Escape closes what `is_open` names and nothing beneath: what `beneath_open` names stays, and no pause
// menu comes.
void check_escape(GameDriver& d, const std::string& what, const std::function<bool()>& is_open,
                  const std::function<bool()>& beneath_open, Key key = Key::ESCAPE) {
    d.tap_key(key);
    d.frames(6);
    const std::string where = what + " at " + window_name();
    EXPECT_FALSE(is_open()) << where << ": Escape left it open";
    if (beneath_open) {
        EXPECT_TRUE(beneath_open()) << where << ": Escape closed what lies beneath it as well";
    }
    for (PauseMenu* pause : d.find_nodes<PauseMenu>())
        EXPECT_FALSE(live(pause)) << where << ": Escape opened the pause menu";
}

constexpr const char* PHONE = "res://resources/items/phone/手机"; // on the hot bar's second key

// A profile with pets to pass experience between and fuse: three of one species at their level cap.
void write_profile() {
    using K = ProfileKeys;
    Json pets = Json::array();
    // Three at their level cap (a fusion) and a young one to pass experience to.
    for (int i = 0; i < 4; ++i)
        pets.push_back(Json{{"instance_id", "tour_pet_" + std::to_string(i)},
                            {"species_id", "bloodfiend_combat"},
                            {"level", i < 3 ? 100 : 10},
                            {"current_xp", i < 3 ? 40 : 0},
                            {"nickname", ""},
                            {"star_level", 0}});
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::INVENTORY_SLOTS,
         Json::array({island_script::stack(PlayerManager::STARTER_LONG_SWORD), island_script::stack(PHONE)})},
        {K::PET_COLLECTION, Json{{"eggs", Json::array()}, {"pets", pets}, {"active_pet_ids", Json::array()}}},
        {"coins", 5000},
        {K::PLAYER_LEVEL, 5}, // the gift codes show from level 3
    };
    island_script::save_profile(profile);
}

using menu_script::choose_language;

void switch_language(GameDriver& d, const std::string& locale) {
    MainMenu* menu = d.find_node<MainMenu>();
    d.click(menu->settings_button);
    d.frames(10);
    auto* panel = d.find_node<SettingsPanel>();
    ASSERT_NE(panel, nullptr);
    choose_language(d, panel, locale);
}

// ---- The main menu's panels --------------------------------------------------------------------------

struct MenuCase {
    const char* name;
    Panel panel;
    std::function<Control*(MainMenu*)> entry; // the button a player presses
    // What the panel offers beyond itself (its choosers), checked while it is open; may be empty.
    std::function<void(GameDriver&, MainMenu*, Control*)> inside;
    bool closes_by_key_only = false; // no close button: its key and Escape close it
    int64_t carousel_page = -1;      // the carousel page whose start button opens it (-1: another entry)
};

Button* button_named(Node* root, const std::string& text) {
    for (Button* b : shown_under<Button>(root))
        if (b->get_text() == text || b->get_text() == LocaleManager::tr(text)) return b;
    return nullptr;
}

// A chooser opened from a panel: drawn and hit above it, Escape closes it and leaves the panel.
template <class Popup>
void check_chooser(GameDriver& d, const std::string& what, Control* opener_panel) {
    Popup* popup = nullptr;
    d.run_until(
        [&] {
            for (Popup* p : d.find_nodes<Popup>())
                if (live(p)) popup = p;
            return popup != nullptr;
        },
        1.0);
    if (popup == nullptr) {
        ADD_FAILURE() << what << " at " << window_name() << ": no chooser came";
        return;
    }
    check_seen(what, look_at(popup), true);
    WeakRef<Popup> weak(popup);
    std::function<bool()> beneath;
    if (opener_panel != nullptr) beneath = [&] { return live(opener_panel); };
    check_escape(
        d, what, [&] { return live(weak.get()); }, beneath);
}

void farm_inside(GameDriver& d, MainMenu*, Control* panel) {
    auto* farm = dynamic_cast<FarmWorkshop*>(panel);
    ASSERT_NE(farm, nullptr);
    // The plots' tab: an empty plot, with the starter seeds of every crop at hand, asks which to sow.
    TabContainer* tabs = farm->get_tabs();
    d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(0).get_center()));
    d.frames(3);
    // The first empty plot (each window's round sows one).
    FarmPlotCard* plot = nullptr;
    int empty = 0;
    for (FarmPlotCard* card : farm->get_plot_cards()) {
        if (!autoload<FarmManager>()->get_plot_view(card->plot_index).empty) continue;
        ++empty;
        if (plot == nullptr) plot = card;
    }
    ASSERT_NE(plot, nullptr) << "the farm panel shows no empty plot";
    if (plot->get_action_button() != nullptr && live(plot->get_action_button()))
        d.click(plot->get_action_button());
    else
        d.click(plot);
    d.frames(3);
    check_chooser<FarmSeedSelectPopup>(d, "the farm panel's seed choice", farm);
    // Its first seed sows the pressed plot (while another stays empty for the island's own round).
    if (empty >= 2) {
        if (plot->get_action_button() != nullptr && live(plot->get_action_button()))
            d.click(plot->get_action_button());
        else
            d.click(plot);
        d.frames(3);
        FarmSeedSelectPopup* popup = farm->get_active_seed_popup();
        ASSERT_NE(popup, nullptr) << "the farm panel's plot asks no seed again";
        ASSERT_FALSE(popup->get_option_buttons().empty());
        d.click(popup->get_option_buttons().front());
        d.frames(3);
        EXPECT_FALSE(autoload<FarmManager>()->get_plot_view(plot->plot_index).empty)
            << "the farm panel's seed choice: its first seed did not sow the plot";
        EXPECT_TRUE(live(farm)) << "the farm panel closed with its seed choice";
    }
    // The livestock tab's place button asks which animal.
    d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(2).get_center()));
    d.frames(3);
    for (FarmLivestockCard* card : farm->get_livestock_cards()) {
        if (!live(card) || card->get_action_button() == nullptr || !live(card->get_action_button())) continue;
        d.click(card->get_action_button());
        d.frames(3);
        check_chooser<ActionSelectPopup>(d, "the farm panel's livestock choice", farm);
        break;
    }
}

void pet_inside(GameDriver& d, MainMenu*, Control* panel) {
    auto* pets = dynamic_cast<PetWorkshop*>(panel);
    ASSERT_NE(pets, nullptr);
    // The first pet at its cap, picked from the list.
    for (Node* child : pets->pet_list->get_children()) {
        auto* row = dynamic_cast<Button*>(child);
        if (row == nullptr || !live(row)) continue;
        d.click(row);
        d.frames(3);
        if (pets->get_selected_pet_id() == "tour_pet_0") break;
    }
    ASSERT_EQ(pets->get_selected_pet_id(), "tour_pet_0") << "the workshop lists no pet at its level cap";
    for (Button* action : {pets->inherit_button, pets->star_upgrade_button}) {
        if (!live(action) || action->is_disabled()) {
            ADD_FAILURE() << "the workshop offers no " << (action ? action->get_text() : "button");
            continue;
        }
        d.click(action);
        d.frames(3);
        check_chooser<ItemSelectPopup>(d, std::string("the pet workshop's chooser of ") + action->get_text(), pets);
    }
}

void daily_ad_inside(GameDriver& d, MainMenu* menu, Control* panel) {
    Button* tasks = button_named(panel, "广告任务");
    ASSERT_NE(tasks, nullptr) << "the advert panel offers no task list";
    d.click(tasks);
    d.frames(5);
    Control* task = menu->get_panel(Panel::AD_TASK);
    check_seen("the advert task panel", look_at(task), true);
    check_escape(
        d, "the advert task panel", [&] { return live(task); }, [&] { return live(panel); });
    // A watched advert (the stand-in answers after two seconds): the thank-you card over the panel,
    // Escape closes the card first. Once a day: the first window's round.
    auto* daily = dynamic_cast<DailyAdPanel*>(panel);
    ASSERT_NE(daily, nullptr);
    Button* watch = daily->get_watch_button(DailyAdPanel::Row::FISHING);
    if (watch == nullptr || !live(watch) || watch->is_disabled()) return;
    d.click(watch);
    d.seconds(3.0);
    Control* thanks = menu->get_panel(Panel::AD_THANK_YOU);
    check_seen("the advert thank-you card", look_at(thanks), true);
    check_escape(
        d, "the advert thank-you card", [&] { return live(thanks); }, [&] { return live(panel); });
}

// A code typed and redeemed with no store to take it: the panel says the code is not valid, in the
// player's language.
void gift_inside(GameDriver& d, MainMenu*, Control* panel) {
    auto* gift = dynamic_cast<GiftRedeemPanel*>(panel);
    ASSERT_NE(gift, nullptr);
    d.click(gift->code_input);
    InputEventTextInput typed("TOUR2027");
    Input::get_singleton().parse_input_event(typed);
    d.frames(2);
    EXPECT_EQ(gift->code_input->get_text(), "TOUR2027") << "the code field took no typing";
    d.click(gift->redeem_button);
    d.frames(5);
    // A desktop reaches no store's gift service: every code is answered as not valid (the text the
    // README promises, shown untranslated in every language).
    if (!OS::is_phone()) {
        EXPECT_EQ(gift->status_label->get_text(), TapGiftRewardService::INVALID_GIFT_CODE_MESSAGE)
            << "a code on a desktop was not refused as the store's gift service would refuse it";
    }
    check_seen("the gift codes after a wrong code", look_at(panel), false);
}

// The forge's shop: the shop's boxes do not lie over the forge's (the forge steps aside), Escape closes
// the shop and brings the forge back.
void forge_shop(GameDriver& d, Control* panel, const std::function<Control*()>& find_shop) {
    auto* forge = dynamic_cast<ForgeWorkshop*>(panel);
    ASSERT_NE(forge, nullptr);
    d.click(forge->shop_button);
    d.frames(5);
    Control* shop = find_shop();
    check_seen("the forge's shop", look_at(shop), false);
    if (live(shop) && live(forge)) {
        const Seen under = look_at(forge);
        for (PanelContainer* box : shown_under<PanelContainer>(shop))
            EXPECT_FALSE(box->get_global_rect().intersects(under.frame->get_global_rect()))
                << "the forge's shop at " << window_name() << ": " << describe(box) << " lies over the forge";
    }
    check_escape(
        d, "the forge's shop", [&] { return live(shop); }, [&] { return live(forge); });
}

// The forge's help button opens the blacksmith's guide over the forge; Escape closes the guide alone.
void forge_guide(GameDriver& d, Control* panel) {
    auto* forge = dynamic_cast<ForgeWorkshop*>(panel);
    ASSERT_NE(forge, nullptr);
    d.click(forge->help_button);
    d.frames(5);
    Control* guide = forge->guide_panel;
    check_seen("the blacksmith's guide", look_at(guide), false);
    check_escape(
        d, "the blacksmith's guide", [&] { return live(guide); }, [&] { return live(forge); });
}

void forge_inside(GameDriver& d, MainMenu* menu, Control* panel) {
    forge_guide(d, panel);
    forge_shop(d, panel, [menu] { return menu->get_panel(Panel::INVENTORY); });
}

// The mouse wheel turned once over `at`, as a mouse sends it (pressed, then let go).
void wheel_down_at(GameDriver& d, Vector2 at) {
    d.move_mouse(at);
    InputEventMouseButton wheel;
    wheel.button_index = MouseButton::WHEEL_DOWN;
    wheel.pressed = true;
    wheel.position = wheel.global_position = at;
    Input::get_singleton().parse_input_event(wheel);
    InputEventMouseButton let_go = wheel;
    let_go.pressed = false;
    Input::get_singleton().parse_input_event(let_go);
    d.frames(3);
}

// A piece's card opened by a click on its cell: while it shows, the wheel over the list is ignored (the
// list stays, the card stays); once Escape has closed it, the wheel scrolls the list.
void compendium_inside(GameDriver& d, MainMenu*, Control* panel) {
    auto* compendium = dynamic_cast<EquipmentCompendium*>(panel);
    ASSERT_NE(compendium, nullptr);
    const Rect2 list = compendium->scroll->get_global_rect();
    const Vector2 over_list = list.position + Vector2(list.size.x - 30.0f, list.size.y * 0.5f);
    d.click(list.position + Vector2(20.0f, 12.0f));
    d.frames(5);
    ASSERT_TRUE(ItemInfoPopup::is_visible()) << "a click on a cell of the compendium opened no card";
    const float before = compendium->scroll->get_v_scroll();
    wheel_down_at(d, over_list);
    EXPECT_EQ(compendium->scroll->get_v_scroll(), before)
        << "the compendium at " << window_name() << ": the wheel beside its card scrolled the list under it";
    EXPECT_TRUE(ItemInfoPopup::is_visible()) << "the wheel closed the compendium's card";
    // Escape closes the card first, the compendium stays.
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_FALSE(ItemInfoPopup::is_visible()) << "Escape left the compendium's card open";
    EXPECT_TRUE(live(panel)) << "Escape closed the compendium under its card as well";
    wheel_down_at(d, over_list);
    EXPECT_GT(compendium->scroll->get_v_scroll(), before)
        << "the compendium at " << window_name() << ": the wheel over its list did not scroll it";
}

const std::vector<MenuCase>& menu_cases() {
    static const std::vector<MenuCase> cases = {
        {"the settings", Panel::SETTINGS, [](MainMenu* m) { return m->settings_button; }, nullptr},
        {"the compendium", Panel::COMPENDIUM, [](MainMenu* m) { return m->compendium_button; }, compendium_inside},
        {"the skill tree", Panel::SKILL_TREE, [](MainMenu* m) { return m->skill_tree_button; }, nullptr},
        {"the gameplay guide", Panel::GUIDE, [](MainMenu* m) { return m->intro_button; }, nullptr},
        {"the gift codes", Panel::GIFT, [](MainMenu* m) { return m->gift_button; }, gift_inside},
        {"the festival exchange", Panel::DUANWU, [](MainMenu* m) { return m->event_button; }, nullptr},
        {"the cooking pot", Panel::COOKING, [](MainMenu* m) { return m->get_cooking_button(); }, nullptr},
        {"the forge", Panel::FORGE, [](MainMenu* m) { return m->blacksmith_button; }, forge_inside},
        {"the pet workshop", Panel::PET, [](MainMenu* m) { return m->get_pet_button(); }, pet_inside},
        {"the farm panel", Panel::FARM, [](MainMenu* m) { return button_named(m, "农场"); }, farm_inside},
        {"the daily adverts", Panel::DAILY_AD, [](MainMenu* m) { return m->daily_ad_button; }, daily_ad_inside},
        {"the warehouse", Panel::INVENTORY, [](MainMenu* m) { return button_named(m, "仓库"); }, nullptr, true},
        {"the planting box", Panel::INVENTORY, [](MainMenu* m) { return button_named(m, "种植箱"); }, nullptr, true},
        {"the dungeon's floor choice", Panel::DUNGEON_SELECT, [](MainMenu* m) { return m->start_button; }, nullptr,
         false, int64_t(MainMenu::CarouselLevelMode::DUNGEON)},
        {"the boss choice", Panel::BOSS_SELECT, [](MainMenu* m) { return m->start_button; }, nullptr, false,
         int64_t(MainMenu::CarouselLevelMode::CHALLENGE_BOSS)},
    };
    return cases;
}

void tour_anvil(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    if (!live(menu->anvil_button)) return;
    d.click(menu->anvil_button);
    d.frames(5);
    check_chooser<ActionSelectPopup>(d, "the anvil's menu", nullptr);
    // Its first operation (locking) asks which piece: the chooser comes over nothing else left open.
    d.click(menu->anvil_button);
    d.frames(5);
    ActionSelectPopup* actions = nullptr;
    for (ActionSelectPopup* p : d.find_nodes<ActionSelectPopup>())
        if (live(p)) actions = p;
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->get_option_buttons().empty());
    d.click(actions->get_option_buttons().front());
    d.frames(5);
    check_chooser<ItemSelectPopup>(d, "the anvil's lock chooser", nullptr);
    for (ActionSelectPopup* p : d.find_nodes<ActionSelectPopup>())
        EXPECT_FALSE(live(p)) << "the anvil's menu stayed open under its lock chooser";
}

// The marble arcade from the main menu: a portrait screen, drawn centred in a landscape window and scaled
// to its height; its boxes inside the window, its buttons under the pointer where they show, "+" raises
// the bet, Escape and its back button lead back to the main menu.
void tour_marble(GameDriver& d) {
    for (const char* way : {"Escape", "its back button"}) {
        SCOPED_TRACE(way);
        MainMenu* menu = d.find_node<MainMenu>();
        ASSERT_NE(menu, nullptr);
        if (!live(menu->marble_button)) return;
        d.click(menu->marble_button);
        MarbleArcade* arcade = nullptr;
        ASSERT_TRUE(d.run_until(
            [&] {
                arcade = d.find_node<MarbleArcade>();
                return arcade != nullptr && arcade->is_inside_tree();
            },
            10.0))
            << "the marble button opened no arcade";
        d.frames(10);
        const std::string where = std::string("the marble arcade at ") + window_name();
        const Viewport& vp = Viewport::main();
        const Vector2 window(float(vp.get_window_size().x), float(vp.get_window_size().y));
        float left = window.x, right = 0.0f;
        for (const char* name : {"TopPanel", "Controls"}) {
            auto* box = dynamic_cast<Control*>(arcade->find_child(name, true));
            ASSERT_TRUE(live(box)) << where << ": no " << name;
            const Rect2 r = box->get_global_rect();
            const Vector2 a = vp.view_to_window(r.position), b = vp.view_to_window(r.position + r.size);
            EXPECT_TRUE(a.x >= -1.0f && a.y >= -1.0f && b.x <= window.x + 1.0f && b.y <= window.y + 1.0f)
                << where << ": its " << name << " lies at " << a.x << "," << a.y << " to " << b.x << "," << b.y
                << ", past the window";
            left = std::min(left, a.x);
            right = std::max(right, b.x);
        }
        // Centred: as much room left of the board as right of it.
        EXPECT_NEAR(left, window.x - right, 4.0f) << where << ": not centred in the window";
        for (Button* b : {arcade->insert_button, arcade->start_button, arcade->back_button, arcade->launch_button}) {
            ASSERT_TRUE(live(b));
            Control* hit = Gui::get().find_control_at(middle(b));
            EXPECT_TRUE(belongs_to(hit, b))
                << where << ": a press on " << b->get_name() << " reaches " << describe(hit);
        }
        if (english_tour())
            for (Label* l : shown_under<Label>(arcade))
                if (has_chinese(l->get_text()))
                    ADD_FAILURE() << where << ": Chinese in English: " << describe(l) << " \"" << l->get_text() << "\"";
        const int64_t bet = arcade->get_bet();
        d.click(arcade->insert_button);
        d.frames(3);
        EXPECT_GT(arcade->get_bet(), bet) << where << ": \"+\" did not raise the bet";
        if (std::string(way) == "Escape")
            d.tap_key(Key::ESCAPE);
        else
            d.click(arcade->back_button);
        EXPECT_TRUE(d.run_until(
            [&] { return d.find_node<MainMenu>() != nullptr && d.find_node<MarbleArcade>() == nullptr; }, 10.0))
            << where << ": " << way << " did not lead back to the main menu";
        d.frames(10);
    }
}

void tour_menu(GameDriver& d) {
    for (const MenuCase& c : menu_cases()) {
        SCOPED_TRACE(c.name);
        MainMenu* menu = d.find_node<MainMenu>();
        ASSERT_NE(menu, nullptr);
        if (c.carousel_page >= 0 && !menu_script::turn_carousel_to(d, c.carousel_page)) continue;
        Control* entry = c.entry(menu);
        if (!live(entry)) continue; // not offered on this profile (the adverts show on the phone only)
        d.click(entry);
        d.frames(10);
        Control* panel = menu->get_panel(c.panel);
        if (!live(panel)) {
            ADD_FAILURE() << c.name << " at " << window_name() << ": its entry opened nothing";
            continue;
        }
        const Seen seen = look_at(panel);
        check_seen(c.name, seen, false, c.closes_by_key_only);
        // The entry's tooltip stays with the entry: not drawn over the panel that opened.
        d.frames(45);
        if (Control* tip = Gui::get().get_tooltip_control(); tip != nullptr && live(tip))
            ADD_FAILURE() << c.name << " at " << window_name() << ": the entry's tooltip is drawn over the panel";
        if (c.inside) c.inside(d, menu, panel);
        if (!live(panel)) {
            ADD_FAILURE() << c.name << " at " << window_name() << ": closed by what it opened";
            continue;
        }
        check_escape(
            d, c.name, [&] { return live(panel); }, nullptr);
        if (live(panel)) {
            // Left open: its close control, so that the next entry can open.
            if (Seen again = look_at(panel); again.close != nullptr) d.click(again.close);
            d.frames(5);
        }
    }
}

// ---- The home island -------------------------------------------------------------------------------

void tour_home_plot(GameDriver& d) {
    ASSERT_TRUE(island_script::go_home(d));
    MyIslandFarmVisuals* farm = d.find_node<MyIslandScene>()->get_farm_visuals();
    ASSERT_FALSE(farm->get_plot_markers().empty());
    // An empty plot (the farm panel's rounds sowed some).
    FarmPlotMarker* plot = nullptr;
    for (FarmPlotMarker* marker : farm->get_plot_markers())
        if (autoload<FarmManager>()->get_plot_view(marker->plot_index).empty) plot = marker;
    ASSERT_NE(plot, nullptr) << "the home island has no empty plot";
    ASSERT_TRUE(d.walk_to(plot->get_global_position(), 6.0, 15.0));
    std::vector<std::string> ways = {"Escape", "a press beside it"};
    if (OS::is_phone()) ways.push_back("the back key");
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        d.tap_key(Key::E);
        d.frames(5);
        FarmSeedSelectPopup* popup = plot->get_active_popup();
        ASSERT_NE(popup, nullptr) << "several seeds at hand, yet no seed choice came";
        check_seen("the plot's seed choice", look_at(popup), true);
        WeakRef<FarmSeedSelectPopup> weak(popup);
        if (how == "Escape" || how == "the back key") {
            check_escape(
                d, "the plot's seed choice (" + how + ")", [&] { return live(weak.get()); }, nullptr,
                how == "Escape" ? Key::ESCAPE : Key::BACK);
        } else {
            d.click(Vector2{4.0f, 4.0f});
            d.frames(5);
            EXPECT_FALSE(live(weak.get())) << "a press beside the seed choice did not cancel it";
        }
        if (live(weak.get())) {
            // Left open: a choice closes it.
            d.click(weak.get()->get_option_buttons().front());
            d.frames(5);
        }
        for (PauseMenu* pause : d.find_nodes<PauseMenu>())
            if (live(pause)) d.tap_key(Key::ESCAPE);
        d.frames(5);
    }
    EXPECT_TRUE(autoload<FarmManager>()->get_plot_view(plot->plot_index).empty) << "a cancelled choice sowed";
    // A choice sows the plot; in English the marker's message names the crop in English.
    d.tap_key(Key::E);
    d.frames(5);
    ASSERT_NE(plot->get_active_popup(), nullptr);
    d.click(plot->get_active_popup()->get_option_buttons().front());
    d.frames(5);
    EXPECT_FALSE(autoload<FarmManager>()->get_plot_view(plot->plot_index).empty) << "the first choice did not sow";
    if (english_tour()) {
        d.frames(2);
        for (Label* l : shown_under<Label>(d.root()))
            if (has_chinese(l->get_text()))
                ADD_FAILURE() << "Chinese in English: " << describe(l) << " \"" << l->get_text() << "\"";
    }
}

// The home island's stations, each opened by the interact key beside it.
struct StationCase {
    const char* name;
    std::function<Vector2(GameDriver&)> stand_at; // where the player stands to reach it
    std::function<Control*(GameDriver&)> panel;
    const char* bubble_button = nullptr; // a character's: the button of its speech bubble that opens the panel
    bool closes_by_key_only = false;     // a store beside the backpack: its key and Escape close it
    std::function<void(GameDriver&, Control*)> inside = nullptr; // what the panel opens in its turn
};

Control* workshop(GameDriver& d, int which) {
    Game* game = d.find_node<Game>();
    return game != nullptr ? dynamic_cast<Control*>(game->workshop_panel(which)) : nullptr;
}

const std::vector<StationCase>& station_cases() {
    static const std::vector<StationCase> cases = {
        {"the farmhouse",
         [](GameDriver& d) {
             auto* house = d.find_node<FarmBuilding>();
             return house != nullptr ? house->get_global_position() + Vector2(0.0f, 30.0f) : d.player_position();
         },
         [](GameDriver& d) { return workshop(d, Game::FARM); }},
        {"the workbench",
         [](GameDriver&) {
             return Vector2{-232.0f, -20.0f};
         },
         [](GameDriver& d) { return workshop(d, Game::WORKBENCH); }},
        {"the pot",
         [](GameDriver&) {
             return Vector2{-60.0f, -6.0f};
         },
         [](GameDriver& d) { return workshop(d, Game::COOKING); }},
        {"the butchery",
         [](GameDriver& d) {
             auto* station = d.find_node<Butchery>();
             return station != nullptr ? station->get_global_position() + Vector2(0.0f, 24.0f) : d.player_position();
         },
         [](GameDriver& d) -> Control* {
             auto* station = d.find_node<Butchery>();
             return station != nullptr ? station->get_panel() : nullptr;
         }},
        {"the fridge",
         [](GameDriver& d) {
             auto* fridge = d.find_node<Fridge>();
             return fridge != nullptr ? fridge->get_global_position() + Vector2(0.0f, 20.0f) : d.player_position();
         },
         [](GameDriver& d) {
             Game* game = d.find_node<Game>();
             return game != nullptr ? game->inventory_interface() : nullptr;
         },
         nullptr, true},
        {"the enhancer",
         [](GameDriver&) {
             return Vector2{-136.0f, -52.0f};
         },
         [](GameDriver& d) -> Control* {
             for (EnhancePanel* p : d.find_nodes<EnhancePanel>())
                 if (live(p)) return p;
             return nullptr;
         },
         EnhancerNpc::ENHANCE_BUTTON_TEXT},
        {"the blacksmith's forge",
         [](GameDriver& d) {
             auto* smith = d.find_node<BlacksmithNpc>();
             return smith != nullptr ? smith->get_global_position() + Vector2(0.0f, 18.0f) : d.player_position();
         },
         [](GameDriver& d) { return workshop(d, Game::FORGE); }, "锻造", false,
         [](GameDriver& d, Control* panel) {
             forge_shop(d, panel, [&d] {
                 Game* game = d.find_node<Game>();
                 return game != nullptr ? game->inventory_interface() : nullptr;
             });
         }},
    };
    return cases;
}

void tour_home_stations(GameDriver& d) {
    for (const StationCase& c : station_cases()) {
        SCOPED_TRACE(c.name);
        if (!d.walk_around_to(c.stand_at(d), 6.0, 20.0)) {
            ADD_FAILURE() << "the player did not reach " << c.name;
            continue;
        }
        d.tap_key(Key::E);
        d.frames(8);
        if (c.bubble_button != nullptr) {
            Button* open = menu_script::wait_for_button(d, c.bubble_button, 2.0);
            if (open == nullptr) {
                ADD_FAILURE() << c.name << ": no \"" << c.bubble_button << "\" in its bubble";
                continue;
            }
            d.click(open);
            d.frames(8);
        }
        Control* panel = c.panel(d);
        check_seen(c.name, look_at(panel), false, c.closes_by_key_only);
        if (c.inside && live(panel)) c.inside(d, panel);
        check_escape(
            d, c.name, [&] { return live(panel); }, nullptr);
        d.frames(5);
    }
    // The backpack by its key, then the pause menu by Escape.
    d.tap_key(Key::TAB);
    d.frames(8);
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    Control* backpack = game->inventory_interface();
    check_seen("the backpack", look_at(backpack), false, true);
    check_escape(
        d, "the backpack", [&] { return live(backpack); }, nullptr);
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    PauseMenu* pause = d.find_node<PauseMenu>();
    ASSERT_TRUE(live(pause)) << "Escape opened no pause menu";
    check_seen("the pause menu", look_at(pause), false, true);
    // Its settings and its guide: each over the pause menu, Escape back to it.
    for (Button* entry : {pause->settings_button, pause->guide_button}) {
        if (!live(entry)) continue;
        const std::string what = "the pause menu's " + entry->get_text();
        d.click(entry);
        d.frames(10);
        Control* shown = nullptr;
        if (entry == pause->settings_button) {
            shown = d.find_node<SettingsPanel>();
        } else {
            for (Control* c : shown_under<Control>(d.root()))
                if (c->get_name() == "GameplayGuidePanel") shown = c;
        }
        check_seen(what, look_at(shown), false);
        d.tap_key(Key::ESCAPE);
        d.frames(8);
        EXPECT_FALSE(live(shown)) << what << ": Escape left it open";
        EXPECT_TRUE(live(pause)) << what << ": Escape did not lead back to the pause menu";
    }
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    EXPECT_FALSE(live(pause)) << "Escape did not close the pause menu";

    // The phone from the hot bar, and a minigame in it: Escape closes the game first, then the phone.
    d.tap_key(Key::KEY_2);
    d.frames(8);
    PhonePanel* phone = PhonePanel::current();
    ASSERT_NE(phone, nullptr) << "the phone item opened no phone";
    check_seen("the phone", look_at(phone), false, true);
    if (auto* app = dynamic_cast<Button*>(phone->find_child("Game2048Button", true)); app != nullptr && live(app)) {
        d.click(app);
        d.frames(8);
        Control* game = phone->get_open_app();
        ASSERT_TRUE(live(game)) << "the phone's puzzle button opened no game";
        check_seen("the phone's puzzle", look_at(game), false, true);
        d.tap_key(Key::ESCAPE);
        d.frames(8);
        EXPECT_FALSE(live(phone->get_open_app())) << "Escape left the phone's game open";
        EXPECT_EQ(PhonePanel::current(), phone) << "Escape closed the phone under its game as well";
    }
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    EXPECT_EQ(PhonePanel::current(), nullptr) << "Escape did not close the phone";
    for (PauseMenu* p : d.find_nodes<PauseMenu>()) EXPECT_FALSE(live(p)) << "Escape on the phone opened the pause menu";

    // The death menu (the harness ends the player's health): inside the window, its first button acts.
    if (auto* health = d.player() != nullptr ? d.player()->find_child_of_type<HealthComponent>() : nullptr)
        health->take_true_damage(1000000);
    DeathMenu* death = nullptr;
    ASSERT_TRUE(d.run_until(
        [&] {
            death = d.find_node<DeathMenu>();
            return live(death);
        },
        10.0));
    d.frames(60);
    check_seen("the death menu", look_at(death), false, true);
    d.click(death->get_reload_button());
    EXPECT_TRUE(d.run_until([&] { return d.player() != nullptr && d.player()->get_current_health() > 0; }, 30.0))
        << "the death menu's first button did not bring the player back";
}

} // namespace

TEST(PanelTour, EveryPanelAndPopupAtEveryWindowSize) {
    write_profile();
    GameDriver d;
    const Vector2i window_before = Viewport::main().get_window_size();
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    if (english_tour()) switch_language(d, "en");
    const std::vector<Vector2i> windows = OS::is_phone() ? std::vector<Vector2i>{{1280, 720}, {1200, 720}, {720, 1280}}
                                                         : std::vector<Vector2i>{{1280, 720}, {1200, 720}};
    for (const Vector2i& w : windows) {
        Viewport::main().set_window_size(w);
        d.frames(5);
        tour_menu(d);
        tour_anvil(d);
        tour_marble(d);
    }
    tour_home_plot(d);
    tour_home_stations(d);
    if (english_tour() && d.find_node<MainMenu>() != nullptr) switch_language(d, "zh_CN");
    Viewport::main().set_window_size(window_before);
}

// ---- What a player places on the home island, and the sky realm -------------------------------------

namespace {

using island_script::STELE;
constexpr const char* STORAGE_CHEST = "res://resources/items/placeables/storage_chest";
constexpr const char* ROULETTE = "res://resources/items/placeables/roulette_wheel";
constexpr const char* TOWER = "res://resources/items/placeables/light_defense_tower";
using island_script::POTION;
constexpr int64_t POTIONS_HELD = 5;
using island_script::HELL_CAT_SET;

// A profile that has the sky realm's way open (the island lord's quest done, the gate broken) and holds,
// on the hot bar, the stele, a storage chest, the roulette wheel and a defence tower, with coins for the
// craftsman.
void write_sky_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::HEAVEN_GATE_OPENED, true},
        {K::QUEST_STATES, Json{{Game::HEAVEN_GATEWAY_QUEST, QuestManager::STATE_COMPLETED}}},
        {K::INVENTORY_SLOTS,
         Json::array({island_script::stack(PlayerManager::STARTER_LONG_SWORD), island_script::stack(STELE),
                      island_script::stack(STORAGE_CHEST), island_script::stack(ROULETTE), island_script::stack(TOWER),
                      island_script::stack(POTION, POTIONS_HELD)})},
        {"coins", 5000000}, // the tower's next level at the craftsman costs 800000
        // Armour and health enough for a skull's bite: the sky realm's camps roam near the mage.
        {K::EQUIP_SLOTS, island_script::whole_set_worn(HELL_CAT_SET)},
        {K::PERMANENT_MAX_HEALTH_FLAT, 5000},
    };
    island_script::save_profile(profile);
}

const std::vector<Vector2i>& tour_windows() {
    static const std::vector<Vector2i> desktop = {{1280, 720}, {1200, 720}};
    static const std::vector<Vector2i> phone = {{1280, 720}, {1200, 720}, {720, 1280}};
    return OS::is_phone() ? phone : desktop;
}

// `look` at every window size, the first one again after.
void at_each_window(GameDriver& d, const std::function<void()>& look) {
    for (const Vector2i& w : tour_windows()) {
        Viewport::main().set_window_size(w);
        d.frames(5);
        SCOPED_TRACE(window_name());
        look();
    }
    Viewport::main().set_window_size(tour_windows().front());
    d.frames(5);
}

bool no_pause_menu(GameDriver& d) {
    for (PauseMenu* pause : d.find_nodes<PauseMenu>())
        if (live(pause)) return false;
    return true;
}

int64_t held(const std::string& item_path) { return island_script::count_in_backpack(item_path); }

// Sets down what hot-bar cell `key` holds, as the player does: on the desktop aimed by the pointer at each
// of `offsets` from the player and clicked; on the phone where the player faces, by the attack button, a
// step aside between tries. Back to the sword after. Answers whether one went down.
bool place_from_hot_bar(GameDriver& d, Key key, const std::string& item, const std::vector<Vector2>& offsets) {
    Game* game = d.find_node<Game>();
    const int64_t before = held(item);
    d.tap_key(key);
    if (game == nullptr || !d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) return false;
    for (const Vector2& offset : offsets) {
        if (OS::is_phone()) {
            auto* attack = dynamic_cast<Control*>(game->find_child(MobileAttackButton::NODE_NAME, true));
            if (!live(attack)) return false;
            d.seconds(0.6);
            d.tap(attack);
            d.frames(10);
            if (held(item) < before) break;
            d.walk_to(d.player_position() + offset * 0.5f, 4.0, 1.0);
            continue;
        }
        const Vector2 at = d.world_to_view(d.player_position() + offset);
        d.move_mouse(at);
        d.seconds(0.6);
        d.click(at);
        d.frames(10);
        if (held(item) < before) break;
    }
    if (game->is_placement_mode_active()) d.tap_key(Key::KEY_1);
    d.frames(5);
    return held(item) < before;
}

// The interact input as the profile gives it: the interact key, on the phone the touch interact button.
void interact(GameDriver& d) {
    Game* game = d.find_node<Game>();
    auto* button = OS::is_phone() && game != nullptr
                       ? dynamic_cast<Control*>(game->find_child(MobileInteractButton::NODE_NAME, true))
                       : nullptr;
    if (live(button))
        d.tap(button);
    else
        d.tap_key(Key::E);
}

// The phone's back key as the device gives it: the key, and with it the system's go-back request.
void tap_back_key(GameDriver& d) {
    d.key_down(Key::BACK);
    if (OS::is_phone()) Input::get_singleton().notify_go_back_requested();
    d.frames(2);
    d.key_up(Key::BACK);
}

// The cancel key as the profile's player presses it: Escape, and on the phone in its portrait window the
// back key; either closes what `is_open` names and opens no pause menu.
void check_cancel_key(GameDriver& d, const std::string& what, const std::function<bool()>& is_open) {
    const Vector2i w = Viewport::main().get_window_size();
    if (!OS::is_phone() || w.y <= w.x) return check_escape(d, what, is_open, nullptr);
    tap_back_key(d);
    d.frames(6);
    EXPECT_FALSE(is_open()) << what << " at " << window_name() << ": the back key left it open";
    EXPECT_TRUE(no_pause_menu(d)) << what << " at " << window_name() << ": the back key opened the pause menu";
}

// The placement preview: Escape (and on the phone its back key) ends the placement and opens no pause menu;
// the item stays in the backpack.
void check_placement_escape(GameDriver& d, Key key, const std::string& item, const std::string& what) {
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    std::vector<Key> cancels = {Key::ESCAPE};
    if (OS::is_phone()) cancels.push_back(Key::BACK);
    for (Key cancel : cancels) {
        const std::string how = cancel == Key::ESCAPE ? "Escape" : "the back key";
        const int64_t before = held(item);
        d.tap_key(key);
        ASSERT_TRUE(d.run_until([&] { return game->is_placement_mode_active(); }, 1.0))
            << what << " on the hot bar started no placement";
        d.move_mouse(d.world_to_view(d.player_position() + Vector2(0.0f, 30.0f)));
        d.seconds(0.3);
        if (cancel == Key::BACK)
            tap_back_key(d);
        else
            d.tap_key(cancel);
        d.frames(6);
        EXPECT_FALSE(game->is_placement_mode_active()) << what << "'s placement: " << how << " did not end it";
        EXPECT_TRUE(no_pause_menu(d)) << what << "'s placement: " << how
                                      << " opened the pause menu instead of ending it";
        EXPECT_EQ(held(item), before) << what << "'s placement: " << how << " set it down";
        if (!no_pause_menu(d)) d.tap_key(Key::ESCAPE);
        if (game->is_placement_mode_active()) d.tap_key(Key::KEY_1);
        d.frames(5);
    }
}

InventoryInterface* shown_inventory_screen(GameDriver& d) {
    for (InventoryInterface* ui : d.find_nodes<InventoryInterface>())
        if (live(ui)) return ui;
    return nullptr;
}

// A press as the profile gives it: a tap on the phone, a click elsewhere.
void press(GameDriver& d, Vector2 at) {
    if (OS::is_phone())
        d.tap(at, 2);
    else
        d.click(at);
}

// The placed chest, opened by the interact key beside it: its panel and the backpack's beside it, the
// potions moved into the chest and back by presses on the cells, Escape closes it and opens no pause menu.
void tour_placed_chest(GameDriver& d) {
    ASSERT_TRUE(d.walk_around_to({-60.0f, 80.0f}, 6.0, 15.0));
    check_placement_escape(d, Key::KEY_3, STORAGE_CHEST, "the storage chest");
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_3, STORAGE_CHEST, {{0, 40}, {40, 40}, {-40, 40}, {0, -40}}))
        << "the storage chest could not be placed";
    auto* chest = d.find_node<PlacedChest>();
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(d.walk_to(chest->get_global_position() + Vector2(0, -18), 4.0, 10.0));
    bool moved = false;
    at_each_window(d, [&] {
        interact(d);
        d.frames(10);
        InventoryInterface* ui = shown_inventory_screen(d);
        ASSERT_NE(ui, nullptr) << "the interact key beside the chest opened nothing";
        ASSERT_TRUE(ui->get_external_panel() != nullptr && live(ui->get_external_panel()->panel_control()))
            << "the chest's screen shows no chest";
        check_seen("the placed chest", look_at(ui), false, true);
        if (!moved) {
            moved = true;
            auto* bag = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
            auto* box = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
            ASSERT_TRUE(bag != nullptr && box != nullptr);
            const int64_t cell = island_script::first_slot_of(POTION);
            ASSERT_GE(cell, 0);
            ASSERT_NE(bag->get_cell(cell), nullptr);
            ASSERT_NE(box->get_cell(0), nullptr);
            // The stack moved into the chest's first cell: on the desktop picked up and put down, on the phone
            // by a double tap (the quick transfer).
            auto move = [&](InventoryGridPanel* from, int64_t from_cell, InventoryGridPanel* to, int64_t to_cell) {
                const Vector2 at = island_script::centre_of(from->get_cell(from_cell));
                if (OS::is_phone()) {
                    d.tap(at, 2);
                    d.tap(at, 2);
                } else {
                    d.click(at);
                    d.frames(2);
                    d.click(island_script::centre_of(to->get_cell(to_cell)));
                }
                d.frames(4);
            };
            move(bag, cell, box, 0);
            EXPECT_EQ(held(POTION), 0) << "the potions did not leave the backpack for the chest";
            SlotRef in_chest = chest->inventory_data ? chest->inventory_data->get_slot(0) : nullptr;
            EXPECT_TRUE(in_chest && in_chest->get_quantity() == POTIONS_HELD)
                << "the chest's first cell holds no potions";
            // And back into the cell they came from.
            move(box, 0, bag, cell);
            EXPECT_EQ(held(POTION), POTIONS_HELD) << "the potions did not come back from the chest";
        }
        WeakRef<InventoryInterface> weak(ui);
        check_cancel_key(d, "the placed chest", [&] { return live(weak.get()); });
        d.frames(5);
    });
}

// The roulette wheel set down from the hot bar and opened by the interact key: its game over the island, its
// deposit's inventory screen above the game, Escape closes both and opens no pause menu.
void tour_roulette(GameDriver& d) {
    ASSERT_TRUE(d.walk_around_to({60.0f, 90.0f}, 6.0, 15.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_4, ROULETTE, {{0, 40}, {40, 40}, {-40, 40}, {0, -40}}))
        << "the roulette wheel could not be placed";
    auto* wheel = d.find_node<RouletteWheel>();
    ASSERT_NE(wheel, nullptr);
    ASSERT_TRUE(d.walk_to(wheel->get_global_position() + Vector2(0, -24), 5.0, 10.0));
    at_each_window(d, [&] {
        interact(d);
        d.frames(8);
        RouletteGame* game = RouletteGame::current();
        ASSERT_NE(game, nullptr) << "the interact key beside the roulette wheel opened no roulette";
        check_seen("the roulette", look_at(game), false);
        auto* deposit = dynamic_cast<Button*>(game->find_child("DepositButton", true));
        ASSERT_TRUE(live(deposit));
        press(d, middle(deposit));
        d.frames(8);
        InventoryInterface* ui = shown_inventory_screen(d);
        ASSERT_NE(ui, nullptr) << "the roulette's deposit opened no inventory screen";
        check_seen("the roulette's deposit", look_at(ui), false, true);
        check_cancel_key(d, "the roulette's deposit", [&] { return live(shown_inventory_screen(d)); });
        EXPECT_EQ(RouletteGame::current(), nullptr) << "the cancel key on the deposit left the roulette open";
        if (RouletteGame* left = RouletteGame::current()) left->close();
        d.frames(5);
    });
    // Escape on the roulette alone closes it.
    interact(d);
    d.frames(8);
    ASSERT_NE(RouletteGame::current(), nullptr);
    check_escape(
        d, "the roulette", [&] { return RouletteGame::current() != nullptr; }, nullptr);
}

// The blacksmith's bubble and the shop its trade button opens: over the island, Escape closes it.
void tour_blacksmith_shop(GameDriver& d) {
    auto* smith = d.find_node<BlacksmithNpc>();
    ASSERT_NE(smith, nullptr);
    ASSERT_TRUE(d.walk_around_to(smith->get_global_position() + Vector2(0.0f, 18.0f), 6.0, 20.0));
    at_each_window(d, [&] {
        interact(d);
        d.frames(8);
        ChatBubble* bubble = smith->get_chat_bubble();
        ASSERT_TRUE(bubble != nullptr && live(bubble->trade_button)) << "the blacksmith's bubble offers no trade";
        check_seen("the blacksmith's bubble", look_at(bubble), false, true);
        press(d, middle(bubble->trade_button));
        d.frames(8);
        InventoryInterface* shop = shown_inventory_screen(d);
        ASSERT_NE(shop, nullptr) << "the blacksmith's trade button opened no shop";
        check_seen("the blacksmith's shop", look_at(shop), false, true);
        check_cancel_key(d, "the blacksmith's shop", [&] { return live(shown_inventory_screen(d)); });
        d.frames(5);
    });
}

// Walks to the stele, opens it by the interact key and picks the sky realm.
HeavenLevel* travel_to_sky(GameDriver& d) {
    auto* stele = d.find_node<PlacedTeleportStele>();
    if (stele == nullptr || !d.walk_to(stele->get_global_position() + Vector2(0, -20), 4.0, 10.0)) {
        ADD_FAILURE() << "the player did not reach the stele";
        return nullptr;
    }
    interact(d);
    d.frames(5);
    ActionSelectPopup* popup = nullptr;
    for (ActionSelectPopup* p : d.find_nodes<ActionSelectPopup>())
        if (live(p)) popup = p;
    if (popup == nullptr) {
        ADD_FAILURE() << "the stele offered no destinations";
        return nullptr;
    }
    check_seen("the stele's destinations", look_at(popup), true);
    Button* option = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_heaven" && live(b) && !b->is_disabled()) option = b;
    if (option == nullptr) {
        ADD_FAILURE() << "the stele offers no open way to the sky realm";
        return nullptr;
    }
    press(d, middle(option));
    Game* game = d.find_node<Game>();
    if (!d.run_until(
            [&] {
                return d.find_node<HeavenLevel>() != nullptr && d.player() != nullptr && !game->is_level_transitioning;
            },
            20.0)) {
        ADD_FAILURE() << "the stele did not take the player to the sky realm";
        return nullptr;
    }
    d.seconds(1.0);
    return d.find_node<HeavenLevel>();
}

template <class T>
T* shown(GameDriver& d) {
    T* out = nullptr;
    for (T* t : d.find_nodes<T>())
        if (live(t)) out = t;
    return out;
}

// A modal popup of the sky realm: seen, then closed by Escape, by a press beside it and on the phone by the
// back key, each opening no pause menu and leaving the game running.
template <class Popup>
void check_sky_popup(GameDriver& d, const std::string& what, const std::function<void()>& open, bool press_beside) {
    std::vector<std::string> ways = {"Escape"};
    if (press_beside) ways.push_back("a press beside it");
    if (OS::is_phone()) ways.push_back("the back key");
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        open();
        d.frames(8);
        Popup* popup = shown<Popup>(d);
        ASSERT_NE(popup, nullptr) << what << " did not open";
        check_seen(what, look_at(popup), true);
        WeakRef<Popup> weak(popup);
        if (how == "Escape") {
            check_escape(
                d, what, [&] { return live(weak.get()); }, nullptr);
        } else {
            if (how == "the back key")
                tap_back_key(d);
            else
                press(d, Vector2{4.0f, 4.0f});
            d.frames(6);
            EXPECT_FALSE(live(weak.get())) << what << " at " << window_name() << ": " << how << " did not close it";
        }
        EXPECT_TRUE(no_pause_menu(d)) << what << " at " << window_name() << ": " << how << " opened the pause menu";
        EXPECT_FALSE(d.tree().is_paused()) << what << " at " << window_name() << ": the game stayed paused after it";
        if (Popup* left = weak.get(); left != nullptr && live(left)) left->close();
        for (PauseMenu* pause : d.find_nodes<PauseMenu>())
            if (live(pause)) d.tap_key(Key::ESCAPE);
        d.frames(5);
    }
}

// A character's bubble by the interact key beside it: inside the window, its buttons under the pointer.
ChatBubble* open_bubble(GameDriver& d, Npc* npc, const std::string& what) {
    interact(d);
    d.frames(8);
    ChatBubble* bubble = npc->get_chat_bubble();
    if (bubble == nullptr || !bubble->is_panel_showing()) {
        ADD_FAILURE() << what << " at " << window_name() << ": the interact key showed no speech";
        return nullptr;
    }
    check_seen(what, look_at(bubble), false, true);
    for (Button* b : shown_under<Button>(bubble)) {
        Control* hit = Gui::get().find_control_at(middle(b));
        EXPECT_TRUE(belongs_to(hit, b)) << what << " at " << window_name() << ": a press on \"" << b->get_text()
                                        << "\" reaches " << describe(hit);
    }
    return bubble;
}

void tour_sky_realm(GameDriver& d) {
    HeavenLevel* sky = travel_to_sky(d);
    ASSERT_NE(sky, nullptr);
    auto* craftsman = d.find_node<CraftsmanNpc>();
    ASSERT_NE(craftsman, nullptr);
    ASSERT_TRUE(d.walk_around_to(craftsman->get_global_position() + Vector2(0, 14), 6.0, 20.0))
        << "the player did not reach the craftsman";
    auto* buildings = autoload<HeavenBuildingManager>();
    ASSERT_NE(buildings, nullptr);
    bool upgraded = false;
    at_each_window(d, [&] {
        // The upgrade panel from the craftsman's bubble; its tower card's button buys a level once.
        check_sky_popup<HeavenBuildingUpgradePanel>(
            d, "the craftsman's upgrade panel",
            [&] {
                ChatBubble* bubble = open_bubble(d, craftsman, "the craftsman's bubble");
                if (bubble != nullptr && live(bubble->action_button)) press(d, middle(bubble->action_button));
                d.frames(8);
                HeavenBuildingUpgradePanel* panel = shown<HeavenBuildingUpgradePanel>(d);
                if (panel == nullptr || upgraded) return;
                upgraded = true;
                HeavenBuildingCard* card = panel->get_card("light_defense_tower");
                ASSERT_TRUE(card != nullptr && live(card->get_upgrade_button()));
                const int64_t level = buildings->get_level("light_defense_tower");
                press(d, middle(card->get_upgrade_button()));
                d.frames(4);
                EXPECT_EQ(buildings->get_level("light_defense_tower"), level + 1)
                    << "the tower card's upgrade button bought no level";
            },
            true);
        // The buy list from its second button.
        ChatBubble* bubble = open_bubble(d, craftsman, "the craftsman's bubble");
        ASSERT_TRUE(bubble != nullptr && live(bubble->secondary_action_button)) << "the craftsman sells nothing";
        press(d, middle(bubble->secondary_action_button));
        d.frames(5);
        check_chooser<ActionSelectPopup>(d, "the craftsman's buy list", nullptr);
        EXPECT_TRUE(no_pause_menu(d));
    });
    // The mage's bubble, with the defence's quest offered.
    auto* mage = d.find_node<MageNpc>();
    ASSERT_NE(mage, nullptr);
    ASSERT_TRUE(d.walk_around_to(mage->get_global_position() + Vector2(0, 14), 6.0, 20.0))
        << "the player did not reach the mage";
    at_each_window(d, [&] {
        ChatBubble* bubble = open_bubble(d, mage, "the mage's bubble");
        ASSERT_NE(bubble, nullptr);
        EXPECT_TRUE(live(bubble->accept_quest_button)) << "the mage offers no quest";
        // Escape closes the speech first (the bubble goes back to its prompt, no pause menu comes); the bubble
        // is part of the world, not a popup: the next Escape brings the pause menu over it, and closes it.
        d.tap_key(Key::ESCAPE);
        d.frames(6);
        EXPECT_FALSE(bubble->is_panel_showing()) << "Escape left the mage's speech open";
        EXPECT_TRUE(bubble->is_prompt_showing()) << "the mage's bubble did not go back to its prompt";
        EXPECT_TRUE(no_pause_menu(d)) << "Escape opened the pause menu over the mage's speech";
        d.tap_key(Key::ESCAPE);
        d.frames(6);
        PauseMenu* pause = shown<PauseMenu>(d);
        ASSERT_NE(pause, nullptr) << "Escape beside the mage opened no pause menu";
        check_seen("the pause menu over the mage's bubble", look_at(pause), false, true);
        d.tap_key(Key::ESCAPE);
        d.frames(6);
        EXPECT_TRUE(no_pause_menu(d)) << "Escape did not close the pause menu over the mage's bubble";
    });
    // The tower: its preview ended by Escape, then set down on the cloud south of the mage; the interact key
    // beside it asks what to do, and its attributes open from there.
    ASSERT_TRUE(d.walk_around_to(mage->get_global_position() + Vector2(0, 60), 6.0, 20.0));
    check_placement_escape(d, Key::KEY_5, TOWER, "the defence tower");
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_5, TOWER, {{0, 24}, {24, 24}, {-24, 24}, {24, 0}, {-24, 0}}))
        << "the tower could not be placed in the sky realm";
    auto* tower = d.find_node<LightDefenseTower>();
    ASSERT_NE(tower, nullptr);
    ASSERT_TRUE(d.walk_to(tower->get_global_position() + Vector2(0, 16), 4.0, 10.0));
    at_each_window(d, [&] {
        interact(d);
        d.frames(5);
        check_chooser<ActionSelectPopup>(d, "the tower's actions", nullptr);
        check_sky_popup<BuildingAttributesPanel>(
            d, "the tower's attributes",
            [&] {
                interact(d);
                d.frames(5);
                ActionSelectPopup* actions = shown<ActionSelectPopup>(d);
                ASSERT_NE(actions, nullptr) << "the interact key beside the tower asked nothing";
                // The press closes the list and frees its buttons: none is read after it.
                for (Button* b : actions->get_option_buttons())
                    if (b->get_name() == "Option_view" && live(b)) {
                        press(d, middle(b));
                        break;
                    }
            },
            true);
    });
}

} // namespace

TEST(PanelTour, SkyRealmAndPlacedThings) {
    write_sky_profile();
    GameDriver d;
    const Vector2i window_before = Viewport::main().get_window_size();
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    if (english_tour()) switch_language(d, "en");
    Viewport::main().set_window_size(tour_windows().front());
    d.frames(5);
    ASSERT_TRUE(island_script::go_home(d));
    tour_placed_chest(d);
    tour_roulette(d);
    tour_blacksmith_shop(d);
    ASSERT_TRUE(d.walk_around_to({0.0f, 60.0f}, 6.0, 15.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_2, STELE, {{0, 40}, {40, 40}, {-40, 40}, {0, -40}}))
        << "the stele could not be placed";
    tour_sky_realm(d);
    Viewport::main().set_window_size(window_before);
}

namespace {

// The language chosen in the pause menu's settings (the game tab's drop-down), as a player in a level does.
void switch_language_in_game(GameDriver& d, const std::string& locale) {
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    PauseMenu* pause = shown<PauseMenu>(d);
    ASSERT_NE(pause, nullptr) << "Escape opened no pause menu";
    d.click(pause->settings_button);
    d.frames(10);
    SettingsPanel* panel = shown<SettingsPanel>(d);
    ASSERT_NE(panel, nullptr) << "the pause menu's settings button opened nothing";
    choose_language(d, panel, locale);
    d.tap_key(Key::ESCAPE);
    d.frames(8);
    EXPECT_TRUE(no_pause_menu(d)) << "Escape did not close the pause menu after the settings";
}

} // namespace

// The sky realm's one confirm dialog, the notice that the gate is broken: a player who reaches it takes the
// gate's three million health away faster than it heals, which no tour's sword does, so the sky realm's
// test page brings it (its F2 goes up, F3 breaks the gate). The notice lies over the realm, Escape closes it
// before the pause menu, lets the game run again and sets the player past the gate.
TEST(PanelTour, SkyGateNotice) {
    island_script::write_sword_only_profile();
    GameDriver d;
    const Vector2i window_before = Viewport::main().get_window_size();
    ASSERT_EQ(d.boot("res://scenes/dev/heaven_defence"), "");
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 20.0));
    d.seconds(1.0);
    if (english_tour()) switch_language_in_game(d, "en");
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    d.tap_key(Key::F2);
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<HeavenLevel>() != nullptr && d.player() != nullptr && !game->is_level_transitioning; },
        20.0))
        << "the test page did not take the player up to the sky realm";
    d.seconds(1.0);
    HeavenLevel* sky = d.find_node<HeavenLevel>();
    ASSERT_NE(sky->get_gate(), nullptr) << "no gate stands on a first visit";
    const Vector2 at_gate = d.player_position();
    d.tap_key(Key::F3);
    d.frames(8);
    PanelConfirmDialog* notice = shown<PanelConfirmDialog>(d);
    ASSERT_NE(notice, nullptr) << "breaking the gate showed no notice";
    EXPECT_TRUE(d.tree().is_paused()) << "the gate's notice does not pause the game";
    // It comes once: seen at every window size while it shows, then closed by Escape. A notice with one
    // button ("continue"), no dim and no closing by a press beside it: such a press leaves it up.
    for (const Vector2i& w : tour_windows()) {
        Viewport::main().set_window_size(w);
        d.frames(5);
        check_seen("the gate's notice", look_at(notice), false, true);
        Button* go_on = notice->confirm_button;
        ASSERT_TRUE(live(go_on)) << "the gate's notice shows no button";
        EXPECT_TRUE(Viewport::main().get_visible_rect().grow(1.0f).encloses(go_on->get_global_rect()))
            << "the gate's notice at " << window_name() << ": its button is off the window";
        Control* hit = Gui::get().find_control_at(middle(go_on));
        EXPECT_TRUE(belongs_to(hit, go_on))
            << "the gate's notice at " << window_name() << ": a press on its button reaches " << describe(hit);
        press(d, Vector2{4.0f, 4.0f});
        d.frames(4);
        EXPECT_TRUE(live(notice)) << "the gate's notice at " << window_name() << ": a press beside it closed it";
    }
    Viewport::main().set_window_size(tour_windows().front());
    d.frames(5);
    WeakRef<PanelConfirmDialog> weak(notice);
    check_escape(
        d, "the gate's notice", [&] { return live(weak.get()); }, nullptr);
    d.frames(5);
    EXPECT_FALSE(d.tree().is_paused()) << "the game stayed paused after the gate's notice";
    EXPECT_EQ(sky->get_gate(), nullptr) << "the gate stood after its notice closed";
    EXPECT_GT((d.player_position() - at_gate).length(), 32.0f) << "the player was not set past the gate";
    if (english_tour()) switch_language_in_game(d, "zh_CN");
    Viewport::main().set_window_size(window_before);
}
