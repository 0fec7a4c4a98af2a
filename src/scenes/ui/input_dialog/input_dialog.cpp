/*
 * Builds a modal text prompt and reports its result through two signals. The constructor makes the
 * widgets with blank captions, `open` hands the dialog to the screen stack, and `setup` then
 * applies the configuration, so texts and rules are in place only after `setup`. Enter and the
 * confirm button lead to `confirm`, which strips the text, refuses a blank one unless allowed, and
 * emits before closing. The cancel button, the back action and a permitted backdrop press lead to
 * `cancel`.
 */
#include "src/scenes/ui/input_dialog/input_dialog.hpp"

#include <memory>

#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"

namespace {
// Keeps an empty string out of the translation lookup, so an unset hint or placeholder stays
// empty.
std::string tr_nonempty(const std::string& text) { return text.empty() ? text : LocaleManager::tr(text); }

// A left press or a touch going down; releases, motion and other buttons do not count.
bool is_backdrop_press(const InputEvent& e) {
    if (auto* mb = dynamic_cast<const InputEventMouseButton*>(&e))
        return mb->pressed && mb->button_index == MouseButton::LEFT;
    if (auto* t = dynamic_cast<const InputEventScreenTouch*>(&e)) return t->pressed;
    return false;
}

// Bytes of a blank code point at `text[i]` (ASCII white space and control characters, the no-break
// space and the ideographic space), 0 when the code point there is not blank.
size_t blank_at(const std::string& text, size_t i) {
    // The cast to unsigned matters: where `char` is signed, a lead byte such as 0xE3 would be
    // negative and pass the `<= 0x20` test as a blank.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F) return 1;
    // The size checks come before the later bytes are read, so a sequence cut off at the end of
    // the text counts as not blank.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) return 2;
    if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(text[i + 2]) == 0x80)
        return 3;
    return 0;
}
} // namespace

InputDialog::InputDialog() {
    set_name("InputDialog");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    const UiKit::Modal modal = UiKit::modal(this);
    _dim = modal.backdrop;
    _dim->gui_input.connect(
        [this](InputEvent& e) {
            if (!is_backdrop_press(e)) return;
            // The press is used up even when backdrop dismissal is off, so the dialog stays modal
            // either way.
            e.set_handled(true);
            if (_dismiss_on_backdrop) cancel();
        },
        this);
    _panel = modal.panel;
    _panel->set_custom_minimum_size({200, 0});
    _panel->set_mouse_filter(MOUSE_FILTER_STOP); // nothing beneath the panel takes its presses
    VBoxContainer* column = UiKit::column(_panel);
    _title = UiKit::title(column);
    _hint = UiKit::label(column, "", GameTheme::DIM_LABEL, "HintLabel");
    _hint->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _hint->set_autowrap_mode(TextWrap::WORD_SMART);
    _hint->set_custom_minimum_size({184, 0});
    _field = column->make_child<LineEdit>();
    _field->set_name("LineEdit");
    _field->set_custom_minimum_size({0, 20});
    _field->add_theme_font_size_override("font_size", 9);
    _field->set_max_length(DEFAULT_MAX_LENGTH);
    _field->text_submitted.connect([this](const std::string&) { confirm(); }, this);
    HBoxContainer* row = UiKit::button_row(column);
    _cancel = UiKit::button(row, "CancelButton", "");
    _confirm = UiKit::button(row, "ConfirmButton", "");
    for (Button* b : {_cancel, _confirm}) b->set_h_size_flags(SIZE_EXPAND_FILL);
    _cancel->pressed.connect([this] { cancel(); }, this);
    _confirm->pressed.connect([this] { confirm(); }, this);
    _status = column->make_child<Label>();
    _status->set_name("StatusLabel");
    _status->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _status->add_theme_font_size_override("font_size", 8);
    _status->add_theme_color_override("font_color", Color(1.0f, 0.62f, 0.62f, 1.0f));
    _status->hide();
}

InputDialog::~InputDialog() = default;

Control* InputDialog::get_backdrop() const { return _dim; }

InputDialog* InputDialog::open(Node* parent) { return open(parent, Config()); }

// The stack takes ownership in the popup call, so `dialog` is used afterwards only if that call
// succeeded; otherwise the result is null.
InputDialog* InputDialog::open(Node* parent, const Config& config) {
    if (!parent) return nullptr;
    auto made = std::make_unique<InputDialog>();
    InputDialog* dialog = made.get();
    if (!ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::TEXT_INPUT, LAYER_NAME))
        return nullptr;
    dialog->setup(config);
    return dialog;
}

void InputDialog::_ready() {
    // The dialog may pause the game itself, so it has to go on processing while the tree is
    // paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
}

void InputDialog::setup(const Config& config) {
    // Registers the dialog only if the stack does not hold it yet, so calling `setup` again does
    // not push it twice.
    if (ScreenStack* stack = ScreenStack::of(this); stack && !stack->has_screen(this)) {
        ScreenStack::ScreenOptions options;
        if (config.pause_game) options.pause_reason = PAUSE_REASON;
        options.on_back = [this] { cancel(); };
        stack->push_screen(this, std::move(options));
    }
    _title->set_text(LocaleManager::tr(config.title.value_or("输入")));
    _hint->set_text(tr_nonempty(config.hint));
    _hint->set_visible(!config.hint.empty());
    _field->set_placeholder(tr_nonempty(config.placeholder));
    _field->set_max_length(config.max_length > 0 ? config.max_length : DEFAULT_MAX_LENGTH);
    _confirm->set_text(config.confirm_text ? *config.confirm_text : LocaleManager::tr("确定"));
    _cancel->set_text(config.cancel_text ? *config.cancel_text : LocaleManager::tr("取消"));
    _allow_empty = config.allow_empty;
    _dismiss_on_backdrop = config.dismiss_on_backdrop;
    if (!config.current_text.empty()) {
        _field->set_text(config.current_text);
        // The byte count is never below the character count, so the clamped caret lands at the end
        // and typing continues after the old text. Two Chinese characters take six bytes, for
        // example.
        _field->set_caret_column(int(_field->get_text().size())); // clamped to the text's length
    }
    ScreenStack::apply_process_always(this);
    if (SceneTree* tree = is_inside_tree() ? get_tree() : nullptr) {
        // Focus is requested in a deferred call, and the dialog may be gone by then; the weak
        // reference and the tree check cover that case.
        WeakRef<LineEdit> field(_field);
        tree->call_deferred([field] {
            if (LineEdit* f = field.get(); f && f->is_inside_tree()) f->grab_focus();
        });
    }
}

// Works on bytes but moves by whole code points. For a space, an ideographic space, "ab" and a
// space (7 bytes), `begin` stops at 4 and `end` at 6, which leaves "ab". In an all-blank text the
// first loop reaches the end, the second never runs, and the result is empty.
std::string InputDialog::strip_blank(const std::string& text) {
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t n = blank_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back over one code point: continuation bytes are 10xxxxxx.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const size_t n = blank_at(text, start);
        // The length test stops at malformed text: with a space followed by a stray continuation
        // byte, the step back covers two bytes but the blank only one, so nothing more is cut.
        if (n == 0 || start + n != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

void InputDialog::confirm() {
    // A second Enter or click while the dialog is closing must not emit the text again.
    if (_closing) return;
    const std::string text = strip_blank(_field->get_text());
    if (text.empty() && !_allow_empty) {
        // Stays until the dialog closes, also while the player types.
        _status->set_text(LocaleManager::tr("内容不能为空"));
        _status->show();
        return;
    }
    // A handler of `confirmed` may free the dialog, so it is closed through a weak reference and
    // not through `this`.
    WeakRef<InputDialog> self(this);
    confirmed.emit(text);
    if (InputDialog* s = self.get()) s->_close();
}

void InputDialog::cancel() { _emit_then_close(cancelled); }
