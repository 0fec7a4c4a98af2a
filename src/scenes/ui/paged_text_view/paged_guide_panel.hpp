#pragma once
// PagedGuidePanel: a help panel around a paged text view, with a title and a close button. It opens
// hidden and lets the pointer through while hidden, keeps working while the game is paused, lays itself
// out centred (the guide's own `_layout`) and closes on its button, "ui_cancel" or "escape". The pages
// are read anew on every opening, so they follow the language. The gameplay guide and the blacksmith
// guide are its two kinds.

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class Label;
class PagedTextView;
class PanelContainer;

class PagedGuidePanel : public Control {
    QM_CLASS(PagedGuidePanel, Control)
public:
    void open();
    // Hides a shown panel, runs the guide's own close step and emits `closed`; nothing when hidden.
    void close();
    Signal<> closed;

    PanelContainer* panel = nullptr;          // "Panel"
    Label* title_label = nullptr;             // "TitleLabel"
    PagedTextView* paged_text_view = nullptr; // "PagedTextView"
    Button* close_button = nullptr;           // "CloseButton"

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;
    virtual void _layout() = 0;

protected:
    PagedGuidePanel(const char* node_name, const char* title);
    virtual Json _pages() const = 0;
    virtual void _on_closed() {}

private:
    const char* _title;
};
