/*
 * Tests the small shared widgets in a tree with a locale manager, a notification hub and a fake
 * wallet: the confirm dialog, the action list popup, the coin counter with its flying coins, and
 * the cloud loading overlay. Most tests press buttons by emitting their signals or by calling the
 * widget directly, then step the tree, because popups and coins are freed only when a frame ends.
 * The wallet is registered as the player manager for the whole life of the tree, so coins paid
 * while nodes are being freed still reach it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/cloud_save_loading_overlay/cloud_save_loading_overlay.hpp"
#include "src/scenes/ui/coin_ui/coin_fly_ui.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {
// Counts calls in credits as well as summing coins, so a payment made twice can be told from a
// single larger one. Listeners receive the new balance, not the amount added.
struct FakeWallet : PlayerManagerHooks {
    int64_t coins = 100;
    int credits = 0;
    Signal<int64_t> changed;
    void add_coins(int64_t amount) override {
        coins += amount;
        ++credits;
        changed.emit(coins);
    }
    Signal<int64_t>* coins_changed_signal() override { return &changed; }
    int64_t get_coins() const override { return coins; }
    void use_slot_data(const std::shared_ptr<SlotData>&) override {}
};

struct CoreUiTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node* scene = nullptr;
    LocaleManager* locale = nullptr;
    // A plain member, registered by address, so it must be unregistered before the fixture is
    // destroyed.
    FakeWallet wallet;
    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        tree->get_root()->add_child(std::make_unique<GameNotificationHub>());
        scene = tree->get_root()->make_child<Node>();
        // Registered before any test creates a counter, which reads the balance when it starts.
        ItemServices::set_player_manager(&wallet);
        tree->step(1);
    }
    void TearDown() override {
        // The tree goes first: a coin in flight pays out when it is freed, and that payment needs
        // the wallet still registered.
        tree.reset();
        ItemServices::set_player_manager(nullptr);
    }
};

TEST_F(CoreUiTest, ConfirmDialogAnswersHideFirstAndTranslateLateTexts) {
    auto* dialog = scene->make_child<PanelConfirmDialog>();
    tree->step(1);
    locale->set_locale("en");
    dialog->show_dialog("进入地牢", "确定要进入地牢吗？"); // set long after it joined the tree
    EXPECT_EQ(dialog->title_label->get_text(), locale->translate("进入地牢"));
    EXPECT_EQ(dialog->confirm_button->get_text(), locale->translate("确定"));
    EXPECT_NE(dialog->confirm_button->get_text(), "确定");
    EXPECT_EQ(dialog->get_mouse_filter(), Control::MOUSE_FILTER_STOP);

    std::vector<std::string> log;
    dialog->confirmed.connect([&] {
        // Records whether the dialog was still visible when it reported; a plain "confirmed" means
        // it had hidden first. Because of that order the dialog shown again by this handler stays
        // up.
        log.push_back(dialog->is_visible() ? "confirmed-visible" : "confirmed");
        dialog->show_dialog("a", "b"); // a handler may ask again at once
    });
    dialog->cancelled.connect([&] { log.push_back("cancelled"); });
    dialog->confirm_button->pressed.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"confirmed"}));
    EXPECT_TRUE(dialog->is_visible());

    dialog->show_dialog("t", "m", "确定", false);
    // Emitting the signal bypasses the button's own disabled state, so the dialog itself has to
    // ignore the press.
    dialog->confirm_button->pressed.emit(); // disabled: nothing
    EXPECT_TRUE(dialog->is_visible());
    dialog->cancel_button->pressed.emit();
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_EQ(dialog->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    EXPECT_EQ(log.back(), "cancelled");

    dialog->show_dialog("t", "m", "知道了", true, true, "重试");
    EXPECT_FALSE(dialog->cancel_button->is_visible());
    EXPECT_FALSE(dialog->extra_button->is_visible());
    // The extra button stays hidden here, yet its label is set and translated all the same.
    EXPECT_EQ(dialog->extra_button->get_text(), locale->translate("重试"));
}

TEST_F(CoreUiTest, ActionListsShareThePauseAndChooseOrRefuse) {
    int ran = 0;
    ActionSelectPopup::Config config;
    config.operations = {ActionSelectPopup::op("lock", "锁定物品", [&] { ++ran; }), ActionSelectPopup::op("", "无效"),
                         ActionSelectPopup::op("reforge", "重铸")};
    // The index refers to the list before filtering: "reforge" is third here but second in the
    // popup, once the entry with the empty id is gone.
    config.operations[2].disabled = true;
    config.operations[2].disabled_reason = "需要重铸石";
    ActionSelectPopup* first = ActionSelectPopup::open(scene, config);
    ASSERT_EQ(first->get_operations().size(), 2u); // the record without an id is dropped
    EXPECT_TRUE(tree->is_paused());
    // Opened while the first still shows, so two popups hold the pause and closing one must not
    // resume the game.
    ActionSelectPopup* second = ActionSelectPopup::open(scene, config);

    std::string chosen;
    first->action_selected.connect([&](const std::string& id, const ActionSelectPopup::Operation&) { chosen = id; });
    first->press_option("reforge"); // disabled: a toast, nothing else
    tree->step(1);
    EXPECT_TRUE(chosen.empty());
    // The refusal is told through the notification hub, using the entry's disabled_reason as the
    // text.
    auto toasts = autoload<GameNotificationHub>()->get_active_toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(GameNotificationHub::get_toast_text(toasts[0]), "需要重铸石");

    first->press_option("lock");
    // Choosing an entry does two things: it emits action_selected with the id and runs the entry's
    // own callback.
    EXPECT_EQ(chosen, "lock");
    EXPECT_EQ(ran, 1);
    tree->step(1);                  // freed at the end of the frame, its layer with it
    EXPECT_TRUE(tree->is_paused()); // the second still holds the pause
    InputEventAction cancel;
    cancel.action = "ui_cancel";
    cancel.pressed = true;
    second->_input(cancel); // cancels whatever show_cancel and dismiss_on_backdrop say
    EXPECT_TRUE(cancel.is_handled());
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
    // No children left means that each popup took its layer along, not just itself.
    EXPECT_EQ(scene->get_child_count(), 0);

    config.pause_game = false;
    config.close_on_action = false;
    ActionSelectPopup* open_one = ActionSelectPopup::open(scene, config);
    EXPECT_FALSE(tree->is_paused());
    // With close_on_action off the callback runs again, making ran 2, and the popup outlives the
    // frame.
    open_one->press_option("lock");
    tree->step(1);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(is_instance_valid(open_one));
    // Freeing the parent closes the popup; a paused host stays paused.
    tree->set_paused(true);
    config.pause_game = true;
    ActionSelectPopup::open(scene, config);
    // The popup opened last is never closed by hand. Its hold on the pause is released as the
    // parent is freed, so the depth returns to 0, but the tree was paused before it opened and
    // stays so.
    scene->queue_free();
    tree->step(1);
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 0);
    EXPECT_TRUE(tree->is_paused());
}

TEST_F(CoreUiTest, RecordKeysAmongTheExtrasTakeEffectAndTravelAlong) {
    int ran = 0;
    // Mixes keys the operation knows, such as "disabled", with one it does not: "slot" has no
    // field of its own and is read back from extras.
    const VariantMap extras{{"id", Variant(std::string("other"))},
                            {"label", Variant(std::string("查看属性"))},
                            {"disabled", Variant(true)},
                            {"disabled_hint", Variant(std::string("需要重铸石"))},
                            {"danger", Variant(true)},
                            {"description", Variant(std::string("选择要进行的操作"))},
                            {"slot", Variant(int64_t(7))}};
    const ActionSelectPopup::Operation o = ActionSelectPopup::op(
        "reforge", "重铸", [&] { ++ran; }, extras);
    EXPECT_EQ(o.id, "reforge"); // the arguments win over the extras
    EXPECT_EQ(o.label, "重铸");
    EXPECT_TRUE(o.disabled);
    EXPECT_TRUE(o.danger);
    EXPECT_EQ(o.disabled_hint, "需要重铸石");
    EXPECT_EQ(o.description, "选择要进行的操作");
    EXPECT_EQ(o.extras.at("slot").as_int(), 7);
    // Values of the wrong type leave the defaults.
    const ActionSelectPopup::Operation plain = ActionSelectPopup::op(
        "a", "甲", nullptr, {{"disabled", Variant(std::string("yes"))}, {"danger", Variant(int64_t(1))}});
    // The string "yes" and the integer 1 are not booleans, so neither counts as true.
    EXPECT_FALSE(plain.disabled);
    EXPECT_FALSE(plain.danger);

    // In a list the extras' disabled flag refuses the entry and shows its hint.
    ActionSelectPopup::Config config;
    config.operations = {o};
    ActionSelectPopup* popup = ActionSelectPopup::open(scene, config);
    std::string selected;
    popup->action_selected.connect([&](const std::string& id, const ActionSelectPopup::Operation&) { selected = id; });
    popup->press_option("reforge");
    tree->step(1);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(selected.empty());
    auto toasts = autoload<GameNotificationHub>()->get_active_toasts();
    ASSERT_EQ(toasts.size(), 1u);
    // No disabled_reason was set, so the toast falls back to the hint that came with the extras.
    EXPECT_EQ(GameNotificationHub::get_toast_text(toasts[0]), "需要重铸石");
    popup->cancel();
    tree->step(1);
}

TEST_F(CoreUiTest, ALongDescriptionWrapsInsideItsEntryAndTheListShowsTheEntriesWhole) {
    // The anvil's star upgrade has the longest description of its list: in both languages it must stay
    // within its button, the button growing to hold the lines, and the list must not cut the grown entry.
    for (const char* language : {"zh_CN", "en"}) {
        SCOPED_TRACE(language);
        locale->set_locale(language);
        ActionSelectPopup::Config config;
        // Two entries have no description and two have one, so a single list covers both the fixed
        // height and the grown one.
        config.operations = {ActionSelectPopup::op("a", "锁定物品"), ActionSelectPopup::op("b", "解除锁定"),
                             ActionSelectPopup::op("c", "装备融合"), ActionSelectPopup::op("d", "装备升星")};
        // Translated inside the loop, after the locale was set, so each pass measures the text of
        // its own language.
        config.operations[2].description = LocaleManager::tr("6 件同套装装备合成 1 件自选部位");
        config.operations[3].description =
            LocaleManager::tr("3 件同模板、同星级装备合成，词缀从材料中保留，品质 +1 星");
        ActionSelectPopup* popup = ActionSelectPopup::open(scene, config);
        ASSERT_NE(popup, nullptr);
        // Wrapping changes the height of the labels, then of the buttons and the list, so layout
        // gets several frames to settle before anything is measured.
        tree->step(4);
        const std::vector<Button*> buttons = popup->get_option_buttons();
        ASSERT_EQ(buttons.size(), 4u);
        EXPECT_EQ(buttons[0]->get_size().y, ActionSelectPopup::OPTION_HEIGHT); // one line keeps its height
        float rows = 0.0f;
        for (Button* b : buttons) {
            const Rect2 area = b->get_global_rect();
            auto* label = dynamic_cast<Label*>(b->find_child("Label"));
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(area.encloses(label->get_global_rect())) << label->get_text();
            // Adds up the real heights for the check on the list below; it comes before the early
            // continue so that entries without a description count too.
            rows += b->get_size().y;
            auto* desc = dynamic_cast<Label*>(b->find_child("Description"));
            if (desc == nullptr) continue;
            const Rect2 text = desc->get_global_rect();
            EXPECT_TRUE(area.encloses(text)) << desc->get_text();
            EXPECT_GE(text.position.y, label->get_global_rect().end().y); // under the label, not over it
            Ref<Font> font = desc->get_theme_font();
            ASSERT_TRUE(font);
            // The lines as the label lays them out at its width are no wider than the button.
            for (const TextLine& line : font->break_lines(desc->get_text(), desc->get_theme_font_size(), text.size.x,
                                                          desc->get_autowrap_mode()))
                EXPECT_LE(line.width, area.size.x);
            // The label must be tall enough for all its lines, or the last of them would be drawn
            // outside it.
            EXPECT_GE(text.size.y, float(desc->get_line_count()) * desc->get_line_height());
        }
        EXPECT_GT(buttons[3]->get_size().y, ActionSelectPopup::OPTION_HEIGHT); // the star upgrade wraps
        auto* list = dynamic_cast<Control*>(popup->find_child("OptionsScroll"));
        ASSERT_NE(list, nullptr);
        // Four entries have three gaps between them, so the list needs the sum of the heights plus
        // three separations.
        EXPECT_GE(list->get_size().y, rows + 3.0f * float(ActionSelectPopup::OPTION_SEPARATION));
        popup->cancel();
        // Lets this popup go before the next language opens its own.
        tree->step(2);
    }
}

TEST_F(CoreUiTest, TheCoinGainShowsUnderTheCounterWithoutWideningIt) {
    // 10000 + 55 = 10055, still five digits.
    wallet.coins = 10000; // the balance keeps its digit count: only the gain could widen the row
    auto* counter = scene->make_child<CoinUi>();
    counter->set_position({8, 6});
    tree->step(2);
    const Rect2 before = counter->get_global_rect();
    wallet.add_coins(55);
    tree->step(2);
    Label* gain = counter->get_gain_label();
    ASSERT_NE(gain, nullptr);
    const Rect2 after = counter->get_global_rect();
    EXPECT_EQ(after.size, before.size) << "the gain is no item of the counter's row";
    // Under the counter its whole life, inside the room it keeps there, rising towards the counter but never
    // onto the balance it adds to.
    const float bottom = after.end().y;
    const float start_y = gain->get_global_rect().position.y;
    // Y grows downwards, so this ends up as the smallest y, the highest point the gain reaches.
    float lowest_top = start_y;
    // Runs until the label has gone, with a limit of 180 frames so that a label that never fades
    // fails the test instead of hanging it. The label is fetched anew on each pass, because any
    // step may free it.
    for (int frame = 0; frame < 3 * 60 && counter->get_gain_label() != nullptr; ++frame) {
        const Rect2 g = counter->get_gain_label()->get_global_rect();
        EXPECT_GE(g.position.y, bottom + CoinUi::GAIN_GAP - 0.01f) << "frame " << frame << ": over the counter";
        EXPECT_LE(g.end().y, bottom + CoinUi::GAIN_TEXT_ROOM + 0.01f) << "frame " << frame << ": past its room";
        EXPECT_FLOAT_EQ(g.position.x, after.position.x);
        lowest_top = std::min(lowest_top, g.position.y);
        tree->step(1);
    }
    // Compares the whole climb, from the first measured position to the highest, with the declared
    // rise.
    EXPECT_FLOAT_EQ(start_y - lowest_top, CoinUi::GAIN_RISE) << "the gain did not rise its way";
    EXPECT_EQ(counter->get_gain_label(), nullptr) << "gone once it has faded";
    // The balance is never translated: a language change leaves it as it is.
    auto* amount = dynamic_cast<Label*>(counter->find_child("AmountLabel", true));
    ASSERT_NE(amount, nullptr);
    locale->set_locale("en");
    EXPECT_EQ(amount->get_text(), "10055");
}

TEST_F(CoreUiTest, CoinCounterPopsOnceForABurstAndFliesCreditExactlyOnce) {
    auto* counter = scene->make_child<CoinUi>();
    tree->step(1);
    EXPECT_TRUE(counter->is_in_group("coin_ui"));
    EXPECT_EQ(counter->get_pop_count(), 1); // the start shows the balance with a pop
    // Moves past the 100 ms window of the starting pop, so that the next gain can pop again.
    tree->advance(0.2);
    const int pops = counter->get_pop_count();
    wallet.add_coins(5);
    ASSERT_NE(counter->get_gain_label(), nullptr);
    EXPECT_EQ(counter->get_gain_label()->get_text(), "+5");
    wallet.add_coins(3);
    EXPECT_EQ(counter->get_gain_label()->get_text(), "+3"); // only the latest gain
    EXPECT_EQ(counter->get_pop_count(), pops + 1);          // within 100 ms: one pop
    tree->advance(0.2);
    wallet.coins = 200;
    // The wallet was changed without a signal, so the counter hears of the drop only through this
    // call: from 108, which is 100 + 5 + 3, down to 90.
    counter->on_coins_changed(90); // a drop: no text, a pop
    EXPECT_EQ(counter->get_pop_count(), pops + 2);

    // The two gains above also went through add_coins, so the count starts again before the
    // flights.
    wallet.credits = 0;
    auto* fly = scene->make_child<CoinFlyUi>();
    fly->start_fly({0, 0}, {100, 100}, 7);
    // A flight already under way takes no second amount; otherwise credits would reach 2.
    fly->start_fly({0, 0}, {100, 100}, 9); // ignored
    tree->advance(0.6);
    EXPECT_EQ(wallet.credits, 1);
    EXPECT_FALSE(is_instance_valid(fly));

    auto* early = scene->make_child<CoinFlyUi>();
    early->start_fly({0, 0}, {100, 100}, 4);
    // Freed before landing, the coin pays at that moment, so closing a screen loses no money.
    early->queue_free(); // its screen closes before it lands
    tree->step(1);
    EXPECT_EQ(wallet.credits, 2);

    auto* broken = scene->make_child<CoinFlyUi>();
    // Without an icon there is nothing to fly, yet the amount is still credited.
    broken->remove_icon_for_test();
    broken->start_fly({0, 0}, {1, 1}, 2);
    tree->step(3);
    EXPECT_EQ(wallet.credits, 3);
    auto* nothing = scene->make_child<CoinFlyUi>();
    // An amount of 0 brings no credit at all, so the count stays at 3.
    nothing->start_fly({0, 0}, {1, 1}, 0);
    tree->advance(0.6);
    EXPECT_EQ(wallet.credits, 3);
}

TEST_F(CoreUiTest, CloudOverlayTranslatesItsMessageAndCyclesTheDots) {
    auto* overlay = scene->make_child<CloudSaveLoadingOverlay>();
    tree->step(1);
    // Strips surrounding spaces and trailing dots, either three full stops or the single ellipsis
    // character, so that the overlay can add its own ending.
    EXPECT_EQ(CloudSaveLoadingOverlay::base_message("  等待...  "), "等待");
    EXPECT_EQ(CloudSaveLoadingOverlay::base_message("等待…"), "等待");
    locale->set_locale("en");
    overlay->show_loading("正在下载云存档，请稍候");
    const std::string base = locale->translate("正在下载云存档，请稍候");
    // Makes sure a real translation exists; otherwise the checks below would pass on the
    // untranslated key.
    ASSERT_NE(base, "正在下载云存档，请稍候");
    // In English the ellipsis is three full stops.
    EXPECT_EQ(overlay->get_status_text(), base + "...");
    EXPECT_EQ(overlay->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
    // The dots must keep moving while the game is paused.
    tree->set_paused(true);
    // Each wait of 0.45 seconds moves the ending one step on: from the initial three dots to one,
    // two, three, and then three once more.
    const char* endings[] = {".", "..", "...", "..."};
    for (const char* ending : endings) {
        tree->advance(0.45);
        EXPECT_EQ(overlay->get_status_text(), base + ending);
    }
    overlay->hide_loading();
    EXPECT_FALSE(overlay->is_visible());
    EXPECT_EQ(overlay->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    // In Chinese it is the Chinese one.
    locale->set_locale("zh_CN");
    overlay->show_loading("正在下载云存档，请稍候");
    EXPECT_EQ(overlay->get_status_text(), "正在下载云存档，请稍候…");
}
} // namespace
