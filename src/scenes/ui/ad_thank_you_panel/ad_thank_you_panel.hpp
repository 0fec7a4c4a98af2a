/*
 * Declares a full-screen control that is created hidden, is shown through show_with_reward() and
 * reports its end through closed.
 */
#pragma once
// AdThankYouPanel: the thank-you card the main menu shows after a reward was granted for a watched advert.

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class AdThankYouContent;
class Button;
class PanelContainer;

class AdThankYouPanel : public Control {
    QM_CLASS(AdThankYouPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/ad_thank_you_panel/ad_thank_you_panel";
    // The size asked of UiKit::fit_modal_panel(), together with the edge margin below.
    static constexpr Vector2 PANEL_PREFERRED_SIZE{360.0f, 260.0f};
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;

    AdThankYouPanel();

    void show_with_reward(const std::string& reward_summary);
    void close_panel();
    AdThankYouContent* get_content() const { return _content; }
    Button* get_close_button() const { return _close_button; }

    // Emitted by close_panel() after hiding; a call on a hidden panel emits nothing.
    Signal<> closed;

    void _unhandled_input(InputEvent& event) override;

private:
    void _apply_layout();

    // Nodes of this panel's own tree, set in the constructor, so the null defaults do not outlast
    // it.
    PanelContainer* _frame = nullptr;
    AdThankYouContent* _content = nullptr;
    Button* _close_button = nullptr;
};
