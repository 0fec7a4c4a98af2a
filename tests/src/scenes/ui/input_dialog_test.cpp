/*
 * Runs the text prompt inside a real SceneTree and checks what it shows, what it answers and what
 * it leaves behind. The fixture opens dialogs under one plain scene node and turns their two
 * signals into strings in a single list, so comparing that list proves both the kind of answer and
 * that it came once. Answers are triggered by calling the dialog, by emitting its button signal or
 * by pushing events through the tree. Closing takes effect in two stages: the answer and the pause
 * count change at once, while the dialog itself is freed by the next tree step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"

namespace {
// The tree owns the locale service, the scene node and the dialogs opened below it; the raw
// pointers here dangle once TearDown has run.
struct InputDialogTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    Node* scene = nullptr;
    LocaleManager* locale = nullptr;
    std::vector<std::string> answers; // "confirmed:<text>" or "cancelled"

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        scene = tree->get_root()->make_child<Node>();
        tree->step(1);
    }
    // Members are destroyed in reverse order, so without this reset the answers list would go
    // before the tree, whose dialogs still hold handlers that write to it.
    void TearDown() override { tree.reset(); }
    // The handlers are connected after the dialog has opened, so only answers given from then on
    // are recorded. They capture the fixture, which outlives the dialogs because TearDown frees
    // the tree first.
    InputDialog* open(const InputDialog::Config& config = {}) {
        InputDialog* d = InputDialog::open(scene, config);
        d->confirmed.connect([this](const std::string& t) { answers.push_back("confirmed:" + t); });
        d->cancelled.connect([this] { answers.push_back("cancelled"); });
        tree->step(1); // laid out; the field takes focus at the end of the frame
        return d;
    }
    // Advances the tree by one frame as a side effect, which is what lets a closed dialog be
    // freed. The pointer may dangle after that step, so it is only passed to the validity check.
    bool gone(InputDialog* d) {
        tree->step(1);
        return !is_instance_valid(d);
    }
};

TEST_F(InputDialogTest, OpensOnItsOwnLayerWithTranslatedDefaultsAndItsConfiguration) {
    // In English the title differs from its Chinese key, so the EXPECT_NE on the title can tell a
    // translated text from the bare key.
    locale->set_locale("en");
    InputDialog* plain = open();
    auto* layer = dynamic_cast<CanvasLayer*>(plain->get_parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->get_name(), InputDialog::LAYER_NAME);
    EXPECT_EQ(layer->get_layer(), 95);
    // The dialog pauses the tree by default, so it and its field must go on processing during a
    // pause, or nobody could answer it.
    EXPECT_EQ(plain->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    EXPECT_EQ(plain->get_line_edit()->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    EXPECT_EQ(plain->get_title_label()->get_text(), locale->translate("输入"));
    EXPECT_NE(plain->get_title_label()->get_text(), "输入");
    EXPECT_FALSE(plain->get_hint_label()->is_visible());
    EXPECT_FALSE(plain->get_status_label()->is_visible());
    EXPECT_EQ(plain->get_confirm_button()->get_text(), locale->translate("确定"));
    EXPECT_EQ(plain->get_cancel_button()->get_text(), locale->translate("取消"));
    EXPECT_EQ(plain->get_line_edit()->get_max_length(), InputDialog::DEFAULT_MAX_LENGTH);
    EXPECT_TRUE(plain->get_line_edit()->has_focus());
    EXPECT_TRUE(tree->is_paused());
    // The first dialog must give its pause back before the second opens, otherwise the check that
    // an unpausing configuration leaves the tree running would fail.
    plain->cancel();
    ASSERT_TRUE(gone(plain));
    EXPECT_EQ(scene->get_child_count(), 0); // the layer went with it

    InputDialog::Config config;
    config.title = "武器命名";
    config.hint = "名字最多 12 个字";
    config.placeholder = "请输入名字";
    config.max_length = 12;
    config.confirm_text = "OK!";
    config.cancel_text = "取消"; // shown as passed
    config.current_text = "破晓之刃";
    config.pause_game = false;
    InputDialog* named = open(config);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(named->owns_pause());
    EXPECT_EQ(named->get_title_label()->get_text(), locale->translate("武器命名"));
    EXPECT_TRUE(named->get_hint_label()->is_visible());
    EXPECT_EQ(named->get_hint_label()->get_text(), locale->translate("名字最多 12 个字"));
    EXPECT_EQ(named->get_line_edit()->get_placeholder(), locale->translate("请输入名字"));
    EXPECT_EQ(named->get_line_edit()->get_text(), "破晓之刃");
    // The caret stands at the end and counts characters: the name has 4 characters but 12 bytes in
    // UTF-8.
    EXPECT_EQ(named->get_line_edit()->get_caret_column(), 4);
    EXPECT_EQ(named->get_line_edit()->get_max_length(), 12);
    // The caller's confirm text is compared with the raw string, whereas title, hint and
    // placeholder are compared with their translations.
    EXPECT_EQ(named->get_confirm_button()->get_text(), "OK!");
}

TEST_F(InputDialogTest, TheFieldHoldsAtMostMaxLengthCharacters) {
    // Zero and negative limits fall back to the default. The loop below inserts only 30
    // characters, so these checks hold only while DEFAULT_MAX_LENGTH is at most 30.
    const std::pair<int, int> cases[] = {
        {12, 12}, {1, 1}, {0, InputDialog::DEFAULT_MAX_LENGTH}, {-3, InputDialog::DEFAULT_MAX_LENGTH}};
    for (auto [asked, held] : cases) {
        InputDialog::Config config;
        config.max_length = asked;
        config.current_text = std::string(40, 'a'); // longer than any limit: cut at opening
        config.pause_game = false;
        InputDialog* d = open(config);
        EXPECT_EQ(int(d->get_line_edit()->get_text().size()), held) << asked;
        // The field is full at this point; without emptying it the insertions would have no room.
        d->get_line_edit()->set_text("");
        for (int i = 0; i < 30; ++i) d->get_line_edit()->insert_text_at_caret("剑"); // three bytes, one character
        // For a limit of 12, 30 insertions leave 12 characters, which is 36 bytes. A limit counted
        // in bytes would stop at 4 characters.
        EXPECT_EQ(d->get_line_edit()->get_text().size(), size_t(held) * 3) << asked;
        d->cancel();
        tree->step(1);
    }
}

TEST_F(InputDialogTest, ConfirmStripsTheTextAndRefusesBlankUnlessAllowed) {
    struct Case {
        const char* typed;
        bool allow_empty;
        std::optional<std::string> confirmed; // none: refused, the dialog stays open
    };
    // Only the ends are stripped, so the second row keeps its inner space. An ideographic space
    // takes three bytes in UTF-8, so a trim that knows only ASCII blanks would take that row for
    // real text.
    const Case cases[] = {
        {"  铁剑  ", false, "铁剑"},
        {"\t铁 剑\n", false, "铁 剑"},
        {"", false, std::nullopt},
        {"    ", false, std::nullopt},
        {"\xE3\x80\x80\xE3\x80\x80", false, std::nullopt}, // ideographic spaces only
        {"    ", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        answers.clear();
        InputDialog::Config config;
        config.allow_empty = c.allow_empty;
        InputDialog* d = open(config);
        d->get_line_edit()->set_text(c.typed);
        d->get_confirm_button()->pressed.emit();
        // This asks whether an answer is expected, not whether it is empty: the last two rows hold
        // an empty string and expect exactly "confirmed:".
        if (c.confirmed) {
            EXPECT_EQ(answers, std::vector<std::string>{"confirmed:" + *c.confirmed}) << c.typed;
            EXPECT_FALSE(tree->is_paused()) << "the count goes back at once";
            EXPECT_TRUE(gone(d));
        } else {
            EXPECT_TRUE(answers.empty()) << c.typed;
            EXPECT_TRUE(d->get_status_label()->is_visible());
            EXPECT_EQ(d->get_status_label()->get_text(), locale->translate("内容不能为空"));
            d->get_line_edit()->set_text("x"); // typing does not clear the status line
            EXPECT_TRUE(d->get_status_label()->is_visible());
            EXPECT_TRUE(tree->is_paused());
            ASSERT_FALSE(gone(d));
            // A refused dialog still holds its pause count, which would make the is_paused check
            // of a later accepted row fail.
            d->cancel();
            tree->step(1);
        }
    }
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 0);
}

TEST_F(InputDialogTest, EnterInTheFieldActsAsTheConfirmButton) {
    InputDialog* blank = open();
    LineEdit* field = blank->get_line_edit();
    // The key is pushed through the tree and not handed to the field, so it arrives only if the
    // field has focus.
    ASSERT_TRUE(field->has_focus());
    InputEventKey enter(Key::ENTER, true);
    tree->push_input(enter);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(blank->get_status_label()->is_visible());
    field->set_text(" 晨星 ");
    // A fresh event is used because the first may already be marked as handled.
    InputEventKey again(Key::ENTER, true);
    tree->push_input(again);
    EXPECT_EQ(answers, std::vector<std::string>{"confirmed:晨星"});
    EXPECT_TRUE(gone(blank));
}

TEST_F(InputDialogTest, BackdropPressesAndTheCancelActionCancel) {
    // The event is a factory so that its object is built inside the loop, and the caller keeps it
    // alive after the push to read its handled flag.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<InputEvent>()> event;
        bool dismiss_on_backdrop;
        bool cancels;
    };
    const Vector2 corner(4, 4); // on the backdrop, far from the centred panel
    // The last two rows turn backdrop dismissal off and still cancel, which shows that the setting
    // governs pointer presses alone.
    const Case cases[] = {
        {"left press", [&] { return std::make_unique<InputEventMouseButton>(MouseButton::LEFT, true, corner); }, true,
         true},
        {"touch down", [&] { return std::make_unique<InputEventScreenTouch>(0, true, corner); }, true, true},
        {"right press", [&] { return std::make_unique<InputEventMouseButton>(MouseButton::RIGHT, true, corner); }, true,
         false},
        {"left press, not dismissable",
         [&] { return std::make_unique<InputEventMouseButton>(MouseButton::LEFT, true, corner); }, false, false},
        {"cancel action", [] { return std::make_unique<InputEventAction>("ui_cancel", true); }, false, true},
        {"escape key", [] { return std::make_unique<InputEventKey>(Key::ESCAPE, true); }, false, true},
    };
    for (const Case& c : cases) {
        answers.clear();
        InputDialog::Config config;
        config.dismiss_on_backdrop = c.dismiss_on_backdrop;
        InputDialog* d = open(config);
        std::unique_ptr<InputEvent> e = c.event();
        tree->push_input(*e);
        if (c.cancels) {
            EXPECT_EQ(answers, std::vector<std::string>{"cancelled"}) << c.what;
            EXPECT_TRUE(e->is_handled()) << c.what;
            EXPECT_FALSE(tree->is_paused()) << c.what;
            EXPECT_TRUE(gone(d)) << c.what;
        } else {
            EXPECT_TRUE(answers.empty()) << c.what;
            ASSERT_FALSE(gone(d)) << c.what;
            d->cancel();
            tree->step(1);
        }
    }
    // A press on the panel itself never reaches the backdrop.
    answers.clear();
    InputDialog* d = open();
    // The label's rectangle is usable here because open() has already stepped the tree once and
    // laid the dialog out.
    InputEventMouseButton on_panel(MouseButton::LEFT, true, d->get_title_label()->get_global_rect().get_center());
    tree->push_input(on_panel);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(gone(d));
}

TEST_F(InputDialogTest, ThePauseCountIsSharedAndGivenBackExactlyOnce) {
    // Each dialog adds one to the count: two open give 2, cancelling the first gives 1, and the
    // tree resumes only when the second is answered.
    InputDialog* first = open();
    InputDialog* second = open();
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 2);
    first->cancel();
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 1); // at once, before the dialog leaves the tree
    tree->step(1);
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 1); // and not again when it leaves
    EXPECT_TRUE(tree->is_paused());
    // A default dialog refuses blank text, so without this confirm() would leave it open and the
    // tree paused.
    second->get_line_edit()->set_text("名字");
    second->confirm();
    EXPECT_FALSE(tree->is_paused());

    // A dialog freed with its parent gives its count back; a pause that was there before stays.
    Node* host = scene->make_child<Node>();
    // A pause set directly on the tree is not part of the stack's count, which is why the depth
    // reads 1 below with the dialog open and the tree is still paused once it is back at 0.
    tree->set_paused(true);
    InputDialog::open(host);
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 1);
    host->queue_free();
    tree->step(1);
    EXPECT_EQ(ScreenStack::of(tree.get())->get_pause_depth(), 0);
    EXPECT_TRUE(tree->is_paused());
    // The second dialog was confirmed without a step of its own, so its layer leaves in the same
    // step as the host.
    EXPECT_EQ(scene->get_child_count(), 0);
    EXPECT_EQ(InputDialog::open(nullptr), nullptr);
}
} // namespace
