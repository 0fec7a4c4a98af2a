/*
 * Runs a real ChatBubble in a small scene tree and checks what a player would see: which elements
 * show, what they say, how large the bubble is and what its buttons report. The fixture hangs the
 * bubble under an anchor node beside a LocaleManager; each test calls the bubble's own methods and
 * mostly reads the outcome through shown(), which turns the visible elements into one string.
 * Visibility and text are checked straight after a call, while size is checked only after the tree
 * has stepped, because the bubble fits itself to its text a frame later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {
// The tree owns the locale manager, the anchor and the bubble. The raw pointers only borrow them
// and dangle once TearDown has reset the tree.
struct ChatBubbleTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    LocaleManager* locale = nullptr;
    Node2D* anchor = nullptr;
    ChatBubble* bubble = nullptr;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        // Named before the bubble is created, so a lookup by NODE_NAME can succeed from the
        // bubble's first frame on.
        locale->set_name(LocaleManager::NODE_NAME);
        anchor = tree->get_root()->make_child<Node2D>();
        anchor->set_name("BubbleAnchor");
        // Away from the origin, so local and global coordinates differ: the layout test expects
        // the bubble's bottom at 0 in the anchor's space and at 150 globally.
        anchor->set_position({200, 150});
        bubble = anchor->make_child<ChatBubble>();
        tree->step(1);
    }
    void TearDown() override { tree.reset(); }

    // Which elements show, in a fixed order, as one string for readable failures.
    std::string shown() const {
        // The row order is the word order of every expected string in this file, so moving a row
        // breaks expectations even when the bubble behaves the same.
        const std::pair<const char*, Control*> parts[] = {{"panel", bubble->speech_panel},
                                                          {"name", bubble->name_label},
                                                          {"prompt", bubble->prompt_label},
                                                          {"trade", bubble->trade_button},
                                                          {"forge", bubble->forge_button},
                                                          {"accept", bubble->accept_quest_button},
                                                          {"turn_in", bubble->turn_in_quest_button},
                                                          {"action", bubble->action_button},
                                                          {"secondary", bubble->secondary_action_button}};
        std::string out;
        for (auto [name, c] : parts) {
            if (!c->is_visible()) continue;
            // A name counts only while the panel shows too; a visible flag left over from an
            // earlier line would otherwise add "name" to a bare prompt. Wrapping the literal in
            // std::string compares the characters, where two const char* would compare addresses.
            if (name == std::string("name") && !bubble->speech_panel->is_visible()) continue;
            out += out.empty() ? name : std::string(" ") + name;
        }
        return out;
    }
};

TEST_F(ChatBubbleTest, StartsHiddenAndShowsPromptsLinesAndQuestDialogues) {
    EXPECT_EQ(shown(), "");
    // Flags set while the bubble is hidden are remembered: show_prompt brings up trade and forge,
    // and the action button waits for the first spoken line.
    bubble->set_trade_enabled(true);
    bubble->set_forge_enabled(true);
    bubble->set_action_button(true, "强化武器");
    bubble->show_prompt();
    EXPECT_EQ(shown(), "prompt trade forge") << "no action button while only the prompt shows";
    EXPECT_EQ(bubble->prompt_label->get_text(), ChatBubble::PROMPT_TEXT_DESKTOP);

    bubble->show_text("欢迎光临！今天想打造点什么？", "铁匠");
    EXPECT_EQ(shown(), "panel name trade forge action");
    EXPECT_EQ(bubble->name_label->get_text(), "铁匠");
    EXPECT_EQ(bubble->action_button->get_text(), "强化武器");
    // No frame has run since show_text, so the panel already has its full width scale at the
    // moment the "show" animation becomes current.
    EXPECT_FLOAT_EQ(bubble->speech_panel->get_scale().x, 1.0f);
    EXPECT_EQ(bubble->animation_player->get_current_animation(), "show");

    bubble->show_text("你好", ""); // no speaker: the name element hides
    EXPECT_EQ(shown(), "panel trade forge action");

    // The modes run one after another on the same bubble, so each row also checks that the
    // previous mode's button went away: "accept" is absent from the TURN_IN string. The last row
    // leaves turn_in showing, which the expectations after the loop rely on.
    const std::pair<ChatBubble::QuestDialogMode, const char*> modes[] = {
        {ChatBubble::NONE, "panel name trade forge action"},
        {ChatBubble::ACCEPT, "panel name trade forge accept action"},
        {ChatBubble::TURN_IN, "panel name trade forge turn_in action"},
    };
    for (auto [mode, expected] : modes) {
        bubble->show_quest_dialog("帮我找回丢失的斧头", "铁匠", mode);
        EXPECT_EQ(shown(), expected) << mode;
    }

    bubble->hide_prompt(); // the panel shows: it and its buttons stay
    EXPECT_EQ(shown(), "panel name trade forge turn_in action");
    bubble->set_trade_enabled(true); // hidden until the next prompt, line or dialogue
    EXPECT_EQ(shown(), "panel name forge turn_in action");
    // A prompt replaces the panel, taking the name, quest and action buttons with it, and trade
    // returns because its flag is still on.
    bubble->show_prompt("点击交谈");
    EXPECT_EQ(shown(), "prompt trade forge");
    bubble->hide_prompt(); // nothing else shows: the buttons go too
    EXPECT_EQ(shown(), "");
    bubble->show_text("再见");
    bubble->hide_bubble();
    EXPECT_EQ(shown(), "");
}

TEST_F(ChatBubbleTest, ActionButtonsFollowTheirFlagsAndKeepOldLabelsWhenDisabled) {
    bubble->show_text("要做什么？");
    bubble->set_action_buttons(true, "升级建筑", true, "购买建筑");
    EXPECT_EQ(shown(), "panel action secondary");
    EXPECT_EQ(bubble->secondary_action_button->get_text(), "购买建筑");
    // The label passed with a false flag is dropped: the first button still reads as it did two
    // calls earlier, while the second takes its new text.
    bubble->set_action_buttons(false, "别的", true, "开始入侵");
    EXPECT_EQ(shown(), "panel secondary");
    EXPECT_EQ(bubble->action_button->get_text(), "升级建筑") << "a disabled button keeps its label";
    // The single-button call also switches the secondary button off, although it was enabled just
    // before.
    bubble->set_action_button(true, "屠宰");
    EXPECT_EQ(shown(), "panel action");
    EXPECT_EQ(bubble->action_button->get_text(), "屠宰");
}

TEST_F(ChatBubbleTest, ServiceButtonsHideTheBubbleBeforeTheyReportActionButtonsDoNot) {
    bubble->set_trade_enabled(true);
    bubble->set_forge_enabled(true);
    bubble->set_action_buttons(true, "强化武器", true, "屠宰");
    std::vector<std::string> heard;
    // Builds one listener per signal. The suffix is read when the signal arrives, so
    // "trade:hidden" proves the panel was gone before the report. The name is captured by value
    // because record's parameter no longer exists when a button is pressed.
    auto record = [&](const char* name) {
        return [&heard, this, name] {
            heard.push_back(std::string(name) + (bubble->is_panel_showing() ? ":shown" : ":hidden"));
        };
    };
    bubble->trade_pressed.connect(record("trade"));
    bubble->forge_pressed.connect(record("forge"));
    bubble->quest_accept_pressed.connect(record("accept"));
    bubble->quest_turn_in_pressed.connect(record("turn_in"));
    bubble->action_pressed.connect(record("action"));
    bubble->secondary_action_pressed.connect(record("secondary"));
    const std::pair<Button*, const char*> presses[] = {
        {bubble->trade_button, "trade:hidden"},         {bubble->forge_button, "forge:hidden"},
        {bubble->accept_quest_button, "accept:hidden"}, {bubble->turn_in_quest_button, "turn_in:hidden"},
        {bubble->action_button, "action:shown"},        {bubble->secondary_action_button, "secondary:shown"},
    };
    for (auto [button, expected] : presses) {
        heard.clear();
        // Shown again for each row, since a service button has just hidden the bubble. Emitting
        // pressed directly works on a hidden button too, so this one ACCEPT dialogue also serves
        // the turn-in row.
        bubble->show_quest_dialog("任务", "村长", ChatBubble::ACCEPT);
        const std::string before = shown();
        button->pressed.emit();
        // Comparing the whole list also proves that a press sends one signal and no other.
        EXPECT_EQ(heard, std::vector<std::string>{expected});
        if (std::string(expected).ends_with(":shown"))
            EXPECT_EQ(shown(), before);
        else
            EXPECT_EQ(shown(), "");
    }
    // A handler may show the acknowledgement at once, and it stays.
    bubble->quest_accept_pressed.connect([this] { bubble->show_quest_dialog("谢谢你！", "村长", ChatBubble::NONE); });
    bubble->show_quest_dialog("任务", "村长", ChatBubble::ACCEPT);
    bubble->accept_quest_button->pressed.emit();
    // This holds only because the bubble hides before it emits; hiding afterwards would wipe out
    // the line the handler has just shown.
    EXPECT_TRUE(bubble->is_panel_showing());
    EXPECT_EQ(bubble->text_label->get_text(), "谢谢你！");
    EXPECT_FALSE(bubble->accept_quest_button->is_visible());
}

TEST_F(ChatBubbleTest, EveryShownTextIsTranslatedAndFollowsALanguageChange) {
    locale->set_locale("en");
    bubble->set_action_button(true, "强化武器");
    bubble->show_prompt(ChatBubble::PROMPT_TEXT_MOBILE);
    EXPECT_EQ(bubble->prompt_label->get_text(), locale->translate("点击交谈"));
    // Guards the check above: if the key had no English entry and came back unchanged, comparing
    // with translate() alone would still pass.
    EXPECT_NE(bubble->prompt_label->get_text(), "点击交谈");
    bubble->show_text("欢迎光临！今天想打造点什么？", "铁匠");
    EXPECT_EQ(bubble->text_label->get_text(), locale->translate("欢迎光临！今天想打造点什么？"));
    EXPECT_EQ(bubble->name_label->get_text(), locale->translate("铁匠"));
    EXPECT_EQ(bubble->action_button->get_text(), locale->translate("强化武器"));
    bubble->show_text("Already translated line"); // not a key: shown as it is
    EXPECT_EQ(bubble->text_label->get_text(), "Already translated line");
    tree->step(1);
    bubble->show_text("欢迎光临！今天想打造点什么？", "铁匠");
    tree->step(1);
    // Nothing is shown again after the switch, so the labels must update themselves. The expected
    // texts are looked up afterwards and are therefore in the new language.
    locale->set_locale("zh_TW");
    EXPECT_EQ(bubble->text_label->get_text(), locale->translate("欢迎光临！今天想打造点什么？"));
    EXPECT_EQ(bubble->trade_button->get_text(), locale->translate("交易"));
}

TEST_F(ChatBubbleTest, ItShrinksToTheShortLineOneFrameLaterAndSitsOnTheAnchor) {
    bubble->show_text("你好");
    tree->step(1);
    // The baseline for the shrink check below, taken after the frame in which the bubble fitted
    // itself.
    const Vector2 short_size = bubble->get_size();
    EXPECT_FALSE(bubble->is_fit_pending());
    bubble->show_text("这是一句很长很长的话，长到一行放不下，所以气泡要换行显示，然后再说一句更短的话。", "铁匠");
    tree->step(2);
    const Vector2 long_size = bubble->get_size();
    EXPECT_GT(long_size.y, short_size.y);
    EXPECT_LE(bubble->text_label->get_size().x, ChatBubble::MAX_LINE_WIDTH + 0.5f) << "a long line wraps";
    EXPECT_GT(bubble->text_label->get_line_count(), 1);

    bubble->show_text("你好");
    // The fit is put off to the next frame, so a size read here could still be that of the long
    // line.
    EXPECT_TRUE(bubble->is_fit_pending());
    tree->step(1);
    EXPECT_LE(bubble->get_size().x, short_size.x + 0.5f);
    EXPECT_LE(bubble->get_size().y, short_size.y + 0.5f);
    EXPECT_LT(bubble->get_size().x, long_size.x);
    // Bottom centre on the anchor's origin.
    const Rect2 r = bubble->get_rect();
    // The rectangle is relative to the anchor, so its horizontal centre must be 0: a bubble 80
    // wide would start at -40, and -40 + 80 * 0.5 = 0.
    EXPECT_NEAR(r.position.x + r.size.x * 0.5f, 0.0f, 0.5f);
    EXPECT_NEAR(r.end().y, 0.0f, 0.5f);
    EXPECT_NEAR(bubble->get_global_rect().end().y, 150.0f, 0.5f);
}
} // namespace
