/*
 * Turns pointer and ui_accept events into presses, and draws the buttons, check boxes and
 * drop-down lists that use them. Input enters BaseButton::_gui_input, which starts a press in
 * _down and ends it in _up; either may call _fire, depending on the action mode. _fire runs the
 * virtual hooks before the signals, and OptionButton opens its list from such a hook. Drawing code
 * asks get_draw_mode for the current look and takes colours and boxes from the theme. Signal
 * handlers may free the button, so code that goes on after an emit first checks the object's id.
 */
#include "engine/ui/button.hpp"
#include "engine/ui/text_filter.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/gui.hpp"

// ---- BaseButton ---------------------------------------------------------------------------------

BaseButton::BaseButton() {
    set_focus_mode(FOCUS_ALL);
    // The hover look is computed while drawing, so without this redraw the button would keep it
    // after the pointer has left.
    mouse_exited.connect([this] { queue_redraw(); }, this);
}

void BaseButton::set_disabled(bool disabled) {
    if (_disabled == disabled) return;
    _disabled = disabled;
    // Disabling drops a press under way. Its later release finds no press attempt, so neither
    // pressed nor button_up is emitted for it.
    if (disabled) {
        _press_attempt = false;
        _pressing_inside = false;
    }
    queue_redraw();
}

bool BaseButton::is_pressed() const { return _toggle_mode ? _toggled_on : is_pressing(); }

// Outside toggle mode, or when the state is already `on`, this does nothing, so a handler that
// sets the same value again causes no loop.
void BaseButton::set_pressed(bool on) {
    if (!_toggle_mode || _toggled_on == on) return;
    _toggled_on = on;
    queue_redraw();
    // The id is taken before the hook runs, because _toggled may free this button and `toggled` is
    // a member that would go with it.
    ObjectID self = get_instance_id();
    _toggled(on);
    if (ObjectDB::is_valid(self)) toggled.emit(on);
}

void BaseButton::set_pressed_no_signal(bool on) {
    if (!_toggle_mode) return;
    _toggled_on = on;
    queue_redraw();
}

// Unlike _up, this emits no button_up, so code that pairs button_down with button_up gets no
// second half here.
void BaseButton::release_without_firing() {
    _unwatch_visibility();
    _press_attempt = false;
    _pressing_inside = false;
    queue_redraw();
}

void BaseButton::_watch_visibility() {
    // Dropping the old connections first keeps a second _down, say ui_accept while the mouse
    // button is held, from connecting twice.
    _unwatch_visibility();
    for (Node* n = this; n != nullptr; n = n->get_parent()) {
        auto* item = dynamic_cast<CanvasItem*>(n);
        // A parent that is not a CanvasItem is skipped but does not end the walk, so visible
        // ancestors above it are watched too.
        if (item == nullptr) continue;
        _hide_watch.push_back(item->hidden.connect([this] { release_without_firing(); }, this));
    }
}

void BaseButton::_unwatch_visibility() {
    for (Connection& c : _hide_watch) c.disconnect();
    _hide_watch.clear();
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
    if (_disabled || _disabled_look) return DRAW_DISABLED;
    // A held toggle previews the state its release would give: an off toggle looks pressed while
    // held, and an on toggle looks released.
    bool down = _toggle_mode ? (_toggled_on != is_pressing()) : is_pressing();
    if (is_pressing() && !_toggle_mode) down = true;
    if (down) return _is_hovered() ? DRAW_HOVER_PRESSED : DRAW_PRESSED;
    return _is_hovered() ? DRAW_HOVER : DRAW_NORMAL;
}

void BaseButton::_fire() {
    // Runs the flip, _toggled, toggled, _pressed and pressed in that order. Any of them may free
    // the button, so the id is checked before members are used again.
    ObjectID self = get_instance_id();
    if (_toggle_mode) {
        _toggled_on = !_toggled_on;
        queue_redraw();
        _toggled(_toggled_on);
        if (!ObjectDB::is_valid(self)) return;
        toggled.emit(_toggled_on);
        if (!ObjectDB::is_valid(self)) return;
    }
    _pressed();
    if (!ObjectDB::is_valid(self)) return;
    pressed.emit();
}

void BaseButton::_down() {
    // The press state and the visibility watch are set up before button_down goes out, so a
    // handler that hides the button already ends this press.
    _press_attempt = true;
    _pressing_inside = true;
    _watch_visibility();
    queue_redraw();
    ObjectID self = get_instance_id();
    button_down.emit();
    if (!ObjectDB::is_valid(self)) return;
    // _press_attempt is tested again because a button_down handler may have ended the press, and
    // then nothing may fire.
    if (_action_mode == ACTION_MODE_BUTTON_PRESS && _press_attempt) _fire();
}

void BaseButton::_up(bool inside) {
    // Decided before the flags are cleared below, since it depends on them.
    bool fire = _press_attempt && inside && _action_mode == ACTION_MODE_BUTTON_RELEASE && is_visible_in_tree();
    bool was = _press_attempt;
    // The watch and the flags are cleared before _fire, so handlers see a button that is no longer
    // held, and one that hides the button does not end the press a second time.
    _unwatch_visibility();
    _press_attempt = false;
    _pressing_inside = false;
    queue_redraw();
    ObjectID self = get_instance_id();
    if (fire) _fire();
    // button_up follows each press that was still under way, fired or not. A release without a
    // press emits nothing.
    if (was && ObjectDB::is_valid(self)) button_up.emit();
}

void BaseButton::_gui_input(InputEvent& event) {
    if (_disabled) {
        // A disabled button still takes the pointer so nothing beneath fires.
        return;
    }
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index != MouseButton::LEFT) return;
        if (mb->pressed) {
            // Only a button that is shown takes a press.
            if (is_visible_in_tree()) _down();
        } else {
            bool inside = has_point(mb->position) || _keep_pressed_outside;
            // A canceled release never fires, not even with _keep_pressed_outside set.
            if (mb->canceled) inside = false;
            // _pressing_inside is false when no press began here, so a stray release reaches _up
            // but fires nothing.
            _up(inside && _pressing_inside);
        }
        accept_event();
        return;
    }
    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        // A press that leaves the button is over: coming back does not revive it.
        if (_press_attempt && !_keep_pressed_outside && !has_point(mm->position)) _up(false);
        return;
    }
    // Echoes are ignored, so holding the key down does not start a new press with each repeat.
    if (has_focus() && !event.is_echo()) {
        if (event.is_action_pressed("ui_accept")) {
            _down();
            accept_event();
        } else if (event.is_action_released("ui_accept") && _press_attempt) {
            // A key release has no position, so it counts as inside.
            _up(true);
            accept_event();
        }
    }
}

void BaseButton::_focus_changed(bool focused) {
    // This covers mouse presses as well as ui_accept. A key release after focus has moved would
    // not get past the has_focus test, and the button would stay held.
    if (!focused && _press_attempt) release_without_firing();
}

// ---- Button ---------------------------------------------------------------------------------------

void Button::set_text(const std::string& given) {
    // The filtered string is what gets compared and stored, so two inputs that filter to the same
    // text cause no new layout.
    const std::string text = TextFilter::apply(this, given);
    if (text == _text) return;
    _text = text;
    update_minimum_size();
    queue_redraw();
}

void Button::set_icon(Ref<Texture2D> icon) {
    _icon = std::move(icon);
    update_minimum_size();
    queue_redraw();
}

namespace {
const char* style_for(BaseButton::DrawMode m) {
    switch (m) {
    case BaseButton::DRAW_PRESSED:
    case BaseButton::DRAW_HOVER_PRESSED: return "pressed";
    case BaseButton::DRAW_HOVER: return "hover";
    case BaseButton::DRAW_DISABLED: return "disabled";
    default: return "normal";
    }
}

// Only the width is limited, and the height follows in proportion: a 64x32 icon with max_width 16
// becomes 16x8. A limit of 0 or less leaves the size alone, and icons are never enlarged.
Vector2 icon_size(const Ref<Texture2D>& icon, int max_width) {
    if (!icon) return {};
    Vector2 s = icon->get_size();
    if (max_width > 0 && s.x > float(max_width)) s = s * (float(max_width) / s.x);
    return s;
}
} // namespace

Color Button::_font_color() const {
    switch (get_draw_mode()) {
    case DRAW_DISABLED: return get_theme_color("font_disabled_color");
    case DRAW_PRESSED:
    case DRAW_HOVER_PRESSED: return get_theme_color("font_pressed_color");
    case DRAW_HOVER: return get_theme_color("font_hover_color");
    // The focus colour shows only in the normal state; hover, pressed and disabled win over it.
    default: return has_focus() ? get_theme_color("font_focus_color") : get_theme_color("font_color");
    }
}

Vector2 Button::get_minimum_size() const {
    Ref<Font> font = get_theme_font();
    int size = get_theme_font_size();
    Vector2 text_size;
    if (font && !_text.empty()) {
        text_size = font->get_multiline_string_size(_text, size, -1.0f, TextWrap::OFF);
        // Clipped text asks for no width, so the layout may make the button narrower than its
        // text. _fit_text then shortens it.
        if (_clip_text) text_size.x = 0;
    } else if (font) {
        // An empty text still reserves one line, so the button keeps its height when text is set
        // or cleared.
        text_size.y = font->get_height(size);
    }
    // An expanded icon takes its size from the button's height, so it adds nothing to the minimum.
    Vector2 isz = _expand_icon ? Vector2() : icon_size(_icon, get_theme_constant("icon_max_width"));
    float sep = (_icon && !_text.empty()) ? float(get_theme_constant("h_separation")) : 0.0f;
    Vector2 m(text_size.x + isz.x + sep + _lead_width(), std::max(text_size.y, isz.y));
    // The "normal" box is measured whatever the state, so hovering or pressing does not change the
    // size.
    Ref<StyleBox> sb = get_theme_stylebox("normal");
    if (sb) m += sb->get_minimum_size();
    return m.round();
}

void Button::_draw_content(Rect2 content) {
    Ref<Font> font = get_theme_font();
    int size = get_theme_font_size();
    Color fc = _font_color();
    float lead = _lead_width();
    // Callers pass the whole content area. The lead is cut off here, so a subclass that draws
    // something in front must not shift the rect itself.
    content.position.x += lead;
    content.size.x -= lead;
    Vector2 isz = icon_size(_icon, get_theme_constant("icon_max_width"));
    if (_icon && _expand_icon) {
        float h = content.size.y;
        // Width follows the texture's proportions: a 20x10 texture in a height of 16 is drawn
        // 32x16. The max guards against dividing by a zero height.
        isz = Vector2(h * _icon->get_size().x / std::max(1.0f, _icon->get_size().y), h);
    }
    float sep = (_icon && !_text.empty()) ? float(get_theme_constant("h_separation")) : 0.0f;
    float avail_text = std::max(0.0f, content.size.x - isz.x - sep);
    const std::string text = _fit_text(avail_text);
    float text_w = (font && !text.empty()) ? font->get_string_width(text, size) : 0.0f;
    float shown_text = std::min(text_w, avail_text);
    // Icon, gap and text are aligned as one group. With content 100 wide, icon 16, gap 4 and text
    // 40, the total is 60, so x moves by 20 when centred and by 40 when right-aligned.
    float total = isz.x + sep + shown_text;
    float x = content.position.x;
    if (_align == HorizontalAlignment::CENTER)
        x += std::floor((content.size.x - total) * 0.5f);
    else if (_align == HorizontalAlignment::RIGHT)
        x += content.size.x - total;
    if (_icon) {
        Color ic = get_theme_color(get_draw_mode() == DRAW_DISABLED ? "icon_disabled_color" : "icon_normal_color");
        Rect2 r(Vector2(x, content.position.y + std::floor((content.size.y - isz.y) * 0.5f)), isz);
        draw_texture_rect(_icon, r, false, ic);
        x += isz.x + sep;
    }
    if (font && !text.empty()) {
        TextDrawOptions opt;
        opt.font = font;
        opt.font_size = size;
        opt.color = fc;
        opt.width = avail_text;
        opt.max_lines = 1;
        float h = font->get_height(size);
        draw_text(Vector2(x, content.position.y + std::floor((content.size.y - h) * 0.5f)), text, opt);
    }
}

// Repeats the width arithmetic of _draw_content so that get_drawn_text can work without drawing; a
// change to one belongs in the other. `content` still includes the lead here.
float Button::_text_room(Rect2 content) const {
    Vector2 isz = icon_size(_icon, get_theme_constant("icon_max_width"));
    if (_icon && _expand_icon)
        isz = Vector2(content.size.y * _icon->get_size().x / std::max(1.0f, _icon->get_size().y), content.size.y);
    const float sep = (_icon && !_text.empty()) ? float(get_theme_constant("h_separation")) : 0.0f;
    return std::max(0.0f, content.size.x - _lead_width() - isz.x - sep);
}

std::string Button::_fit_text(float room) const {
    Ref<Font> font = get_theme_font();
    const int size = get_theme_font_size();
    // Only a clipped text can be wider than its room (otherwise the button is at least as wide as it).
    if (!_clip_text || !font || _text.empty() || font->get_string_width(_text, size) <= room + 0.5f) return _text;
    static const std::string ELLIPSIS = "…";
    std::string kept = _text;
    while (!kept.empty()) {
        // Drop the last whole character (a UTF-8 lead byte and its continuation bytes).
        size_t cut = kept.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        // `cut` now stands on the lead byte, so the whole character goes. For "é", bytes C3 A9, it
        // steps back from A9 to C3 and both are erased, never leaving half a character.
        kept.erase(cut);
        if (font->get_string_width(kept + ELLIPSIS, size) <= room + 0.5f) return kept + ELLIPSIS;
    }
    // When there is no room even for the ellipsis, nothing is drawn.
    return font->get_string_width(ELLIPSIS, size) <= room + 0.5f ? ELLIPSIS : std::string();
}

std::string Button::get_drawn_text() const {
    const Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> normal = get_theme_stylebox("normal");
    return _fit_text(_text_room(normal ? normal->content_rect(rect) : rect));
}

void Button::_draw() {
    Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> sb = get_theme_stylebox(style_for(get_draw_mode()));
    // A flat button loses its state box but still shows the focus box below.
    if (sb && !_flat) sb->draw(*this, rect);
    if (has_focus()) {
        if (Ref<StyleBox> f = get_theme_stylebox("focus")) f->draw(*this, rect);
    }
    // Content is placed by the "normal" box in every state, so text and icon do not jump when the
    // look changes.
    Ref<StyleBox> normal = get_theme_stylebox("normal");
    _draw_content(normal ? normal->content_rect(rect) : rect);
}

// ---- CheckBox -------------------------------------------------------------------------------------

CheckBox::CheckBox() {
    set_toggle_mode(true);
    set_text_alignment(HorizontalAlignment::LEFT);
}

// Delegating first puts toggle mode and left alignment in place before the text is set.
CheckBox::CheckBox(std::string text) : CheckBox() { set_text(text); }

float CheckBox::_lead_width() const {
    // Room for the box and the gap after it. The minimum size and the text position both use it,
    // so they stay in step with the box drawn in _draw.
    return float(get_theme_constant("check_size") + get_theme_constant("h_separation"));
}

void CheckBox::_draw() {
    Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> sb = get_theme_stylebox(style_for(get_draw_mode()));
    if (sb) sb->draw(*this, rect);
    Ref<StyleBox> normal = get_theme_stylebox("normal");
    Rect2 content = normal ? normal->content_rect(rect) : rect;
    float cs = float(get_theme_constant("check_size"));
    // Centred vertically on whole pixels: a 12 pixel box in a content height of 20 starts 4 below
    // the top.
    Rect2 boxr(content.position.x, content.position.y + std::floor((content.size.y - cs) * 0.5f), cs, cs);
    bool dis = get_draw_mode() == DRAW_DISABLED;
    draw_rect(boxr, get_theme_color("box_color"));
    draw_rect(boxr,
              has_focus() || is_hovered() ? get_theme_color("font_hover_color") : get_theme_color("box_border_color"),
              false, 1.0f);
    // Uses the stored toggle state, not the draw mode, so the mark does not change while the box
    // is merely held down.
    if (is_pressed()) {
        Color c = get_theme_color("check_color");
        if (dis) c.a *= 0.5f;
        Rect2 in = boxr.grow(-2.0f);
        draw_rect(in, c);
    }
    _draw_content(content);
}

// ---- TextureButton --------------------------------------------------------------------------------

Vector2 TextureButton::get_minimum_size() const {
    // With no normal texture, or with the size ignored, the button asks for no space and the
    // layout decides.
    if (_ignore_size || !_normal) return {};
    return _normal->get_size();
}

void TextureButton::_draw() {
    // The normal texture stands in for any state that has none of its own.
    Ref<Texture2D> t = _normal;
    switch (get_draw_mode()) {
    case DRAW_PRESSED:
    case DRAW_HOVER_PRESSED:
        if (_pressed_tex) t = _pressed_tex;
        break;
    case DRAW_HOVER:
        if (_hover) t = _hover;
        break;
    case DRAW_DISABLED:
        if (_disabled_tex) t = _disabled_tex;
        break;
    default: break;
    }
    Color mod(1, 1, 1, 1);
    if (get_draw_mode() == DRAW_DISABLED && !_disabled_tex) mod = Color(1, 1, 1, 0.5f);
    if (t) draw_texture_rect(t, Rect2({0, 0}, get_size()), false, mod);
    if (has_focus() && _focused) draw_texture_rect(_focused, Rect2({0, 0}, get_size()));
}

// ---- OptionButton ---------------------------------------------------------------------------------

namespace {
// The open list's own layer, added as the root's last child: its _input comes before every screen's, so
// Escape closes the list first, and only the list.
class OptionPopupLayer : public CanvasLayer {
    QM_CLASS(OptionPopupLayer, CanvasLayer)
public:
    void _input(InputEvent& event) override {
        // The event is marked handled only if the popup used it; otherwise it goes on to the other
        // nodes.
        if (Gui::get().popup_input(event)) event.set_handled(true);
    }
};
} // namespace

OptionButton::OptionButton() { set_text_alignment(HorizontalAlignment::LEFT); }

OptionButton::~OptionButton() {
    // The open list hangs under the tree's root, not under this button, so it would not be freed
    // along with it.
    if (OptionPopup* p = _popup.get()) p->queue_free();
}

void OptionButton::add_item(const std::string& text, int id) { add_icon_item(nullptr, text, id); }

void OptionButton::add_icon_item(Ref<Texture2D> icon, const std::string& text, int id) {
    Item it;
    it.text = text;
    it.icon = std::move(icon);
    // A negative id becomes the index at the time of adding, so the third item gets 2. Later
    // removals do not renumber ids.
    it.id = id < 0 ? int(_items.size()) : id;
    _items.push_back(std::move(it));
    // Whenever nothing is selected, adding an item selects the first one, without emitting
    // item_selected.
    if (_selected < 0) select(0);
    update_minimum_size();
}

void OptionButton::remove_item(int index) {
    if (index < 0 || index >= get_item_count()) return;
    _items.erase(_items.begin() + index);
    // Keeps the selection on the same entry where it can: with 2 selected, removing 0 gives 1.
    // Removing the selected entry moves the selection to the one after it, or to the new last one,
    // and an emptied list ends at -1.
    if (_selected >= get_item_count())
        _selected = get_item_count() - 1;
    else if (_selected > index)
        --_selected;
    _refresh_shown();
    update_minimum_size();
}

void OptionButton::clear() {
    _items.clear();
    _selected = -1;
    _refresh_shown();
    update_minimum_size();
}

std::string OptionButton::get_item_text(int i) const {
    return i >= 0 && i < get_item_count() ? _items[size_t(i)].text : std::string();
}

void OptionButton::set_item_text(int i, const std::string& text) {
    if (i < 0 || i >= get_item_count()) return;
    _items[size_t(i)].text = text;
    if (i == _selected) _refresh_shown();
    // Needed for unselected entries too, since any of them may be the widest.
    update_minimum_size();
}

Ref<Texture2D> OptionButton::get_item_icon(int i) const {
    return i >= 0 && i < get_item_count() ? _items[size_t(i)].icon : nullptr;
}

void OptionButton::set_item_icon(int i, Ref<Texture2D> icon) {
    if (i < 0 || i >= get_item_count()) return;
    _items[size_t(i)].icon = std::move(icon);
    if (i == _selected) _refresh_shown();
    update_minimum_size();
}

int OptionButton::get_item_id(int i) const { return i >= 0 && i < get_item_count() ? _items[size_t(i)].id : -1; }

// If several items share an id, the first one wins.
int OptionButton::get_item_index(int id) const {
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].id == id) return int(i);
    return -1;
}

void OptionButton::set_item_disabled(int i, bool d) {
    if (i >= 0 && i < get_item_count()) _items[size_t(i)].disabled = d;
}

bool OptionButton::is_item_disabled(int i) const {
    return i >= 0 && i < get_item_count() && _items[size_t(i)].disabled;
}

void OptionButton::set_item_as_checkable(int i, bool c) {
    if (i >= 0 && i < get_item_count()) _items[size_t(i)].checkable = c;
}

bool OptionButton::is_item_checkable(int i) const {
    return i >= 0 && i < get_item_count() && _items[size_t(i)].checkable;
}

void OptionButton::select(int index) {
    if (index < -1 || index >= get_item_count()) return;
    _selected = index;
    _refresh_shown();
}

// Copies the selected entry into the button's own text and icon. Code that changes _selected or
// the selected item must call this, or the button shows stale content.
void OptionButton::_refresh_shown() {
    if (_selected >= 0) {
        Button::set_text(_items[size_t(_selected)].text);
        Button::set_icon(_items[size_t(_selected)].icon);
    } else {
        Button::set_text("");
        Button::set_icon(nullptr);
    }
}

void OptionButton::_choose(int index) {
    // The list closes before item_selected goes out, so a handler may open another. It also closes
    // when the index is then rejected.
    hide_popup();
    if (index < 0 || index >= get_item_count() || is_item_disabled(index)) return;
    select(index);
    item_selected.emit(index);
}

Vector2 OptionButton::get_minimum_size() const {
    Vector2 m = Button::get_minimum_size();
    Ref<Font> font = get_theme_font();
    int size = get_theme_font_size();
    float arrow = float(get_theme_constant("arrow_margin")) + 6.0f;
    if (_fit_longest && font) {
        int max_icon = get_theme_constant("icon_max_width");
        float widest = 0;
        for (const auto& it : _items) {
            float w = font->get_string_width(it.text, size);
            if (it.icon)
                w += std::min(it.icon->get_size().x, float(max_icon > 0 ? max_icon : 1 << 20)) +
                     float(get_theme_constant("h_separation"));
            widest = std::max(widest, w);
        }
        Ref<StyleBox> sb = get_theme_stylebox("normal");
        float pad = sb ? sb->get_minimum_size().x : 0.0f;
        m.x = std::max(m.x, std::ceil(widest + pad));
    }
    // The arrow strip comes on top of the widest entry: 80 of text, 8 of padding and a margin of 4
    // give 88 + 10 = 98. _draw takes the same strip off the content.
    m.x += arrow;
    return m;
}

void OptionButton::_draw() {
    Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> sb = get_theme_stylebox(style_for(get_draw_mode()));
    if (sb) sb->draw(*this, rect);
    if (has_focus())
        if (Ref<StyleBox> f = get_theme_stylebox("focus")) f->draw(*this, rect);
    Ref<StyleBox> normal = get_theme_stylebox("normal");
    Rect2 content = normal ? normal->content_rect(rect) : rect;
    float arrow = float(get_theme_constant("arrow_margin")) + 6.0f;
    content.size.x -= arrow;
    _draw_content(content);
    // A small down arrow at the right.
    Vector2 c(content.end().x + arrow * 0.5f, rect.size.y * 0.5f);
    draw_colored_polygon({c + Vector2(-3.0f, -1.5f), c + Vector2(3.0f, -1.5f), c + Vector2(0.0f, 2.0f)}, _font_color());
}

void OptionButton::_pressed() {
    if (is_popup_open())
        hide_popup();
    else
        show_popup();
}

bool OptionButton::is_popup_open() const {
    OptionPopup* p = _popup.get();
    return p && p->is_visible();
}

void OptionButton::show_popup() {
    if (_items.empty() || !is_inside_tree()) return;
    // Closes a list that is still open, so this button has at most one.
    hide_popup();
    SceneTree* tree = get_tree();
    // The list goes on its own layer above everything, running while paused.
    Node* layer_parent = tree->get_root();
    auto layer = std::make_unique<OptionPopupLayer>();
    layer->set_name("OptionPopupLayer");
    layer->set_layer(127);
    layer->set_process_mode(PROCESS_MODE_ALWAYS);
    Node* l = layer_parent->add_child(std::move(layer));
    auto* popup = l->add_child(std::make_unique<OptionPopup>(this));
    Rect2 g = get_global_rect();
    Vector2 size = popup->get_combined_minimum_size();
    size.x = std::max(size.x, g.size.x);
    Vector2 view = Viewport::main().get_size();
    Vector2 pos(g.position.x, g.end().y);
    // Opens below the button, or above it when the bottom would overflow. For a button from y 200
    // to 220, a 60 tall list and a view of 240, 280 is too far down, so the list goes to 140. It
    // never starts above 0.
    if (pos.y + size.y > view.y) pos.y = std::max(0.0f, g.position.y - size.y);
    if (pos.x + size.x > view.x) pos.x = std::max(0.0f, view.x - size.x);
    popup->set_rect(Rect2(pos, size));
    // Held weakly because the list belongs to its layer, which is freed once the list is hidden.
    _popup = WeakRef<OptionPopup>(popup);
    Gui::get()._push_popup(popup, this);
}

void OptionButton::hide_popup() {
    if (OptionPopup* p = _popup.get()) {
        // Taken off the Gui before hiding, because hide() sets off the handler that queues the
        // list's layer for freeing.
        Gui::get()._remove_popup(p);
        p->hide();
    }
    _popup.reset();
}

// The owner is a weak reference, as the button may be freed while its list is open. Methods here
// test it before use.
OptionPopup::OptionPopup(OptionButton* owner) : _owner(owner) {
    set_name("OptionPopup");
    set_focus_mode(FOCUS_ALL);
    // Closing the list (a choice or a press outside) frees its layer.
    hidden.connect(
        [this] {
            if (Node* layer = get_parent()) layer->queue_free();
        },
        this);
}

// One height for all rows, which drawing, sizing and hit testing share. With a font height of 12
// and a 24 tall icon, the icon counts as 16 and the row is 20.
float OptionPopup::item_height() const {
    Ref<Font> font = get_theme_font();
    float h = font ? font->get_height(get_theme_font_size()) : 10.0f;
    if (OptionButton* o = _owner.get()) {
        for (const auto& it : o->_get_items())
            if (it.icon) h = std::max(h, std::min(it.icon->get_size().y, 16.0f));
    }
    return std::ceil(h + 4.0f);
}

Vector2 OptionPopup::get_minimum_size() const {
    OptionButton* o = _owner.get();
    Ref<StyleBox> sb = get_theme_stylebox("panel");
    Vector2 pad = sb ? sb->get_minimum_size() : Vector2();
    if (!o) return pad;
    Ref<Font> font = get_theme_font();
    int size = get_theme_font_size();
    // Icons take the width they are drawn at: their own, at most the owner's icon_max_width.
    int max_icon = o->get_theme_constant("icon_max_width");
    float lim = float(max_icon > 0 ? max_icon : 16);
    float ih = item_height();
    float w = 0;
    for (const auto& it : o->_get_items()) {
        float tw = font ? font->get_string_width(it.text, size) : 0.0f;
        if (it.icon) {
            Vector2 is = it.icon->get_size();
            // Width is limited first, then height, as in _draw: with a limit of 16 and rows 14
            // high, a 32x32 icon shrinks to 16x16 and then to 14x14.
            if (is.x > lim) is = is * (lim / is.x);
            if (is.y > ih) is = is * (ih / is.y);
            tw += is.x + 4.0f;
        }
        w = std::max(w, tw);
    }
    // Of the 20 extra pixels, _draw uses 2 as left inset and 9 for the radio mark.
    return Vector2(std::ceil(w + 20.0f), item_height() * float(o->get_item_count())) + pad;
}

int OptionPopup::_index_at(Vector2 local) const {
    OptionButton* o = _owner.get();
    if (!o || !has_point(local)) return -1;
    Ref<StyleBox> sb = get_theme_stylebox("panel");
    float top = sb ? sb->get_margin(1) : 0.0f;
    // With a top margin of 4 and rows of 20, y 50 gives 2.3, so row 2. floor matters above the
    // first row: y 2 gives -0.1, which becomes -1, while a plain cast would make it row 0.
    int i = int(std::floor((local.y - top) / item_height()));
    return i >= 0 && i < o->get_item_count() ? i : -1;
}

void OptionPopup::_gui_input(InputEvent& event) {
    OptionButton* o = _owner.get();
    if (!o) return;
    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        int i = _index_at(mm->position);
        // item_focused goes out only when the pointer reaches another row, not on each motion.
        // Disabled rows are reported too.
        if (i != _hover) {
            _hover = i;
            queue_redraw();
            if (i >= 0) o->item_focused.emit(i);
        }
    } else if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        // The choice is made on release. Releasing on a disabled row or on the border leaves the
        // list open.
        if (mb->button_index == MouseButton::LEFT && !mb->pressed) {
            int i = _index_at(mb->position);
            if (i >= 0 && !o->is_item_disabled(i)) o->_choose(i);
        }
    }
    accept_event();
}

void OptionPopup::_draw() {
    OptionButton* o = _owner.get();
    Rect2 rect({0, 0}, get_size());
    Ref<StyleBox> sb = get_theme_stylebox("panel");
    if (sb) sb->draw(*this, rect);
    // Without its owner there are no items to read, so only the panel is drawn.
    if (!o) return;
    Rect2 content = sb ? sb->content_rect(rect) : rect;
    Ref<Font> font = get_theme_font();
    int size = get_theme_font_size();
    float ih = item_height();
    int max_icon = o->get_theme_constant("icon_max_width");
    const auto& items = o->_get_items();
    for (size_t i = 0; i < items.size(); ++i) {
        Rect2 row(content.position.x, content.position.y + ih * float(i), content.size.x, ih);
        if (int(i) == _hover && !items[i].disabled)
            if (Ref<StyleBox> hs = get_theme_stylebox("item_hover")) hs->draw(*this, row);
        float x = row.position.x + 2.0f;
        if (items[i].checkable) {
            // Radio mark of the selected entry.
            Vector2 c(x + 3.0f, row.position.y + ih * 0.5f);
            if (int(i) == o->get_selected()) draw_circle(c, 2.5f, get_theme_color("check_color"));
            // The space is taken whether or not this row is the selected one, so the texts of
            // checkable rows line up.
            x += 9.0f;
        }
        if (items[i].icon) {
            Vector2 is = items[i].icon->get_size();
            float lim = float(max_icon > 0 ? max_icon : 16);
            if (is.x > lim) is = is * (lim / is.x);
            if (is.y > ih) is = is * (ih / is.y);
            draw_texture_rect(items[i].icon, Rect2(Vector2(x, row.position.y + (ih - is.y) * 0.5f), is));
            x += is.x + 4.0f;
        }
        if (font) {
            TextDrawOptions opt;
            opt.font = font;
            opt.font_size = size;
            opt.color = get_theme_color(items[i].disabled ? "font_disabled_color" : "font_color");
            // Only what is left of the row after the mark and icon, so long text stays inside the
            // panel.
            opt.width = row.end().x - x;
            opt.max_lines = 1;
            draw_text(Vector2(x, row.position.y + std::floor((ih - font->get_height(size)) * 0.5f)), items[i].text,
                      opt);
        }
    }
}
