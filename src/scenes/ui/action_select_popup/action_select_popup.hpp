#pragma once
// ActionSelectPopup: a list of operations for an item, a building or a character ("锁定物品",
// "查看属性" ...). It opens itself on its own overlay layer (the screen stack's action list layer), pauses
// the game through the screen stack unless told not to, and closes by being freed: after a chosen operation, on cancel,
// on the interface cancel action or a press on the dimmed backdrop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"
#include "src/scenes/ui/screen_popup/screen_popup.hpp"

class Label;
class Button;
class VBoxContainer;
class HBoxContainer;
class PanelContainer;
class ColorRect;
class TouchDragScrollContainer;

class ActionSelectPopup : public ScreenPopup {
    QM_CLASS(ActionSelectPopup, ScreenPopup)
public:
    static constexpr const char* LAYER_NAME = "ActionSelectLayer";
    static constexpr const char* PAUSE_REASON = "action_select";
    static inline const Color COLOR_DANGER{1.0f, 0.62f, 0.62f, 1.0f};
    static inline const Color COLOR_DISABLED{0.55f, 0.58f, 0.62f, 1.0f};
    static inline const Color COLOR_DESCRIPTION{0.72f, 0.76f, 0.82f, 1.0f};
    // An entry's height with one line of text, the side margin of its text, and the room kept above and below
    // a wrapped description.
    static constexpr float OPTION_HEIGHT = 26.0f;
    static constexpr int OPTION_TEXT_MARGIN = 6;
    static constexpr float OPTION_TEXT_PAD = 2.0f;
    static constexpr int OPTION_SEPARATION = 3;
    static constexpr int VISIBLE_ROWS = 5;

    // One entry. Extra values travel along unchanged in `extras` and come back with action_selected.
    struct Operation {
        std::string id;
        std::string label; // the id when empty
        std::function<void()> callback;
        bool disabled = false;
        std::string disabled_hint;
        std::string disabled_reason;
        bool danger = false;
        Ref<Texture2D> icon;
        std::string description;
        VariantMap extras;
    };
    struct Config {
        std::optional<std::string> title; // "选择操作"
        std::string hint;
        std::vector<Operation> operations;
        bool pause_game = true;
        bool show_cancel = true;
        std::optional<std::string> cancel_text; // "取消", translated
        bool close_on_action = true;
        bool dismiss_on_backdrop = true;
    };

    ActionSelectPopup();
    ~ActionSelectPopup() override;

    static ActionSelectPopup* open(Node* parent, const Config& config);
    static Operation op(const std::string& action_id, const std::string& label,
                        std::function<void()> callback = nullptr, const VariantMap& extras = {});

    void setup(const Config& config);
    const std::vector<Operation>& get_operations() const { return _operations; }
    // The entry buttons, in list order.
    std::vector<Button*> get_option_buttons() const;
    Button* get_cancel_button() const;
    void press_option(const std::string& action_id) { _on_option_pressed(action_id); }
    void cancel() { _on_cancel_pressed(); }

    Signal<const std::string&, const Operation&> action_selected;
    Signal<> cancelled;

    void _ready() override;

private:
    void _populate_options();
    // The list shows up to five entries whole, however tall their descriptions made them.
    void _fit_scroll_height();
    Button* _create_option_button(const Operation& op);
    void _build_cancel_button();
    void _on_option_pressed(const std::string& id);
    void _on_cancel_pressed();
    void _on_cancel_action() override { _on_cancel_pressed(); }

    Config _config;
    std::vector<Operation> _operations;

    ColorRect* _dim = nullptr;
    PanelContainer* _panel = nullptr;
    Label* _title = nullptr;
    Label* _hint = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    VBoxContainer* _options = nullptr;
    VBoxContainer* _cancel_row = nullptr;
};
