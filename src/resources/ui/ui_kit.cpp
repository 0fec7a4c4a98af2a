/*
 * Assembles the interface's recurring widgets as children of a node the caller supplies, and sizes
 * or positions controls that no container places. The larger builders rest on the small ones: a
 * workshop frame's header comes from the title and button factories, and a title is a centred
 * label. Nothing is kept between calls; the returned pointers are the caller's handles for wiring
 * signals and texts. The two placement helpers stay active after they return, through handlers
 * connected to size signals.
 */
#include "src/resources/ui/ui_kit.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"

// A null `parent` gives a Modal with both pointers null, so callers check before using them.
UiKit::Modal UiKit::modal(Control* parent, const char* panel_name) {
    Modal m;
    if (!parent) return m;
    m.backdrop = parent->make_child<ColorRect>(UiStyle::BACKDROP);
    m.backdrop->set_name("Dim");
    m.backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    auto* center = parent->make_child<CenterContainer>();
    center->set_name("Center");
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    // This container covers the whole backdrop, so it must ignore the mouse for presses beside the
    // panel to reach the dim.
    center->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    m.panel = center->make_child<PanelContainer>();
    m.panel->set_name(panel_name);
    m.panel->set_theme_type_variation(GameTheme::PANEL);
    return m;
}

// `owner` must not be null. No handler is connected to the close button here; the caller does
// that, and also positions the frame.
UiKit::WorkshopFrame UiKit::workshop_frame(Control* owner, const std::string& title_text) {
    WorkshopFrame f;
    owner->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    owner->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    f.dim = owner->make_child<ColorRect>();
    f.dim->set_name("Dim");
    f.dim->set_color({0.0f, 0.0f, 0.0f, 0.45f});
    f.dim->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    f.dim->set_mouse_filter(Control::MOUSE_FILTER_STOP);
    f.frame = owner->make_child<PanelContainer>();
    f.frame->set_name("Frame");
    f.frame->set_theme_type_variation(GameTheme::PANEL);
    f.column = f.frame->make_child<VBoxContainer>();
    f.column->set_name("Column");
    f.column->set_separation(4);
    auto* header = f.column->make_child<HBoxContainer>();
    header->set_name("Header");
    Label* heading = title(header, title_text);
    // The heading takes the header's spare width, which pushes the close button to the far end.
    heading->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    f.close_button = button(header, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);
    return f;
}

VBoxContainer* UiKit::column(Node* parent, int separation, const char* name) {
    auto* c = parent->make_child<VBoxContainer>();
    c->set_name(name);
    c->set_separation(separation);
    return c;
}

HBoxContainer* UiKit::button_row(Node* parent, int separation, const char* name) {
    auto* r = parent->make_child<HBoxContainer>();
    r->set_name(name);
    r->set_separation(separation);
    r->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    return r;
}

Label* UiKit::title(Node* parent, const std::string& text, const char* name) {
    Label* l = label(parent, text, GameTheme::TITLE_LABEL, name);
    l->set_horizontal_alignment(HorizontalAlignment::CENTER);
    return l;
}

// A null `name` leaves the node's name as it was created; a null or empty `variation` leaves the
// default style.
Label* UiKit::label(Node* parent, const std::string& text, const char* variation, const char* name) {
    auto* l = parent->make_child<Label>(text);
    if (name) l->set_name(name);
    if (variation && *variation) l->set_theme_type_variation(variation);
    return l;
}

Button* UiKit::button(Node* parent, const char* name, const std::string& text, const char* variation) {
    auto* b = parent->make_child<Button>(text);
    b->set_name(name);
    if (variation && *variation) b->set_theme_type_variation(variation);
    b->set_custom_minimum_size({0, BUTTON_HEIGHT});
    return b;
}

Button* UiKit::menu_button(Node* parent, const char* name, const std::string& text) {
    Button* b = button(parent, name, text);
    // Replaces the minimum set by button(), whose width of 0 lets the content decide, so it must
    // come after that call.
    b->set_custom_minimum_size({MENU_BUTTON_WIDTH, BUTTON_HEIGHT});
    return b;
}

// `edge_margin` is the total per axis, not per side: room 320 x 180, preferred 300 x 200 and
// margin 16 give 300 x 164. `screen` must not be null.
Vector2 UiKit::fit_modal_panel(const Control* screen, Control* panel, Vector2 preferred, float edge_margin) {
    const Vector2 room = screen->get_size();
    if (room.x <= 0 || room.y <= 0 || panel == nullptr) return {};
    const Vector2 size{std::min(preferred.x, room.x - edge_margin), std::min(preferred.y, room.y - edge_margin)};
    panel->set_custom_minimum_size(size);
    return size;
}

namespace {
// Takes the larger value so a minimum that has outgrown the current size already counts: size 40
// with minimum 55 gives 55.
float shown_width(const Control* c) { return std::max(c->get_size().x, c->get_combined_minimum_size().x); }
} // namespace

// With LEFT_OF, edge 200 and width 60 give x = 140; growing to 80 moves it to 120.
void UiKit::keep_beside(Control* c, float edge_x, Side side) {
    if (c == nullptr) return;
    auto place = [c, edge_x, side] {
        const float x = side == Side::LEFT_OF ? edge_x - shown_width(c) : edge_x;
        // Writes only a changed x, and keeps the current y.
        if (c->get_position().x != x) c->set_position({x, c->get_position().y});
    };
    place();
    c->resized.connect(place, c);
    c->minimum_size_changed.connect(place, c);
}

// RIGHT_OF with `other` at 10, width 50 and gap 4 gives x = 64. Moving `other` without resizing it
// does not trigger a new placement.
void UiKit::keep_beside(Control* c, Control* other, Side side, float gap) {
    if (c == nullptr || other == nullptr) return;
    auto place = [c, other, side, gap] {
        const float x = side == Side::RIGHT_OF ? other->get_position().x + shown_width(other) + gap
                                               : other->get_position().x - gap - shown_width(c);
        if (c->get_position().x != x) c->set_position({x, c->get_position().y});
    };
    place();
    for (Control* watched : {c, other}) {
        watched->resized.connect(place, c);
        watched->minimum_size_changed.connect(place, c);
    }
}
