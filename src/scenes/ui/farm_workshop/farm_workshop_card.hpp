#pragma once
// FarmWorkshopCard: the frame the three farm cards share (the plot, the hen and the livestock card): a
// small box with its parts "Title", "Icon", "Status" (two lines), "Progress" (0..1) and "ActionButton"
// (acts when pressed down). A card is active while its panel shows; its per-frame work runs only while
// it is active and its slot moves (`_wants_frames`).

#include <string>

#include "engine/render/texture.hpp"
#include "engine/ui/container.hpp"

class Button;
class Label;
class ProgressBar;
class TextureRect;

class FarmWorkshopCard : public PanelContainer {
    QM_CLASS(FarmWorkshopCard, PanelContainer)
public:
    static constexpr float CARD_WIDTH = 84.0f;
    static constexpr float CARD_HEIGHT = 96.0f;
    static constexpr float ICON_SIZE = 22.0f;
    static constexpr float ACTION_HEIGHT = 20.0f;
    static constexpr int TEXT_FONT_SIZE = 8;

    void _ready() override;

    void set_ui_active(bool active);
    bool is_ui_active() const { return _ui_active; }

    Label* get_title() const { return _title; }
    TextureRect* get_icon() const { return _icon; }
    Label* get_status() const { return _status; }
    ProgressBar* get_progress() const { return _progress; }
    Button* get_action_button() const { return _action; }
    std::string get_status_text() const;
    std::string get_action_text() const;
    bool is_action_disabled() const;

protected:
    FarmWorkshopCard();
    // Whether the slot shown is in a state that moves.
    virtual bool _wants_frames() const { return false; }
    virtual void _on_action_pressed() {}
    // Switches the per-frame work on or off for the active flag and the state.
    void _update_processing();
    void _set_status(const std::string& text, Color color);
    void _set_action(const std::string& text, bool enabled);
    void _set_icon(const Ref<Texture2D>& texture);

    bool _ui_active = false;
    Color _status_color;
    bool _status_color_set = false;
    Label* _title = nullptr;
    TextureRect* _icon = nullptr;
    Label* _status = nullptr;
    ProgressBar* _progress = nullptr;
    Button* _action = nullptr;
};
