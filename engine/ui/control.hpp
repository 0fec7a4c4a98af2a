#pragma once
// The base of every interface element: a rectangle placed by anchors and offsets inside its parent
// control (or the view), with a minimum size, size flags for containers, a pivot, scale and rotation,
// clipping, pointer filtering, keyboard focus, tooltips, drag and drop and a theme.
//
// Anchors are fractions of the parent's size (0 = left/top edge, 1 = right/bottom edge); offsets are
// pixels added to the anchored edges. A control never becomes smaller than its combined minimum size
// (the larger of its custom minimum size and what its content needs); it then grows to the right and
// downwards.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/ui/theme.hpp"

class InputEvent;
class Font;

class Control : public CanvasItem {
    QM_CLASS(Control, CanvasItem)
public:
    enum Side { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };
    enum MouseFilter { MOUSE_FILTER_STOP, MOUSE_FILTER_PASS, MOUSE_FILTER_IGNORE };
    enum FocusMode { FOCUS_NONE, FOCUS_CLICK, FOCUS_ALL };
    enum SizeFlags {
        SIZE_SHRINK_BEGIN = 0,
        SIZE_FILL = 1,
        SIZE_EXPAND = 2,
        SIZE_EXPAND_FILL = 3,
        SIZE_SHRINK_CENTER = 4,
        SIZE_SHRINK_END = 8,
    };
    enum LayoutPreset {
        PRESET_TOP_LEFT,
        PRESET_TOP_RIGHT,
        PRESET_BOTTOM_LEFT,
        PRESET_BOTTOM_RIGHT,
        PRESET_CENTER_LEFT,
        PRESET_CENTER_TOP,
        PRESET_CENTER_RIGHT,
        PRESET_CENTER_BOTTOM,
        PRESET_CENTER,
        PRESET_LEFT_WIDE,
        PRESET_TOP_WIDE,
        PRESET_RIGHT_WIDE,
        PRESET_BOTTOM_WIDE,
        PRESET_VCENTER_WIDE,
        PRESET_HCENTER_WIDE,
        PRESET_FULL_RECT,
    };
    // How set_offsets_preset sizes the control: keep its size, shrink to its minimum size.
    enum LayoutPresetMode { PRESET_MODE_MINSIZE, PRESET_MODE_KEEP_SIZE };

    Control();
    ~Control() override;

    // ---- Layout -------------------------------------------------------------------------------
    void set_anchor(Side side, float anchor, bool keep_offset = false);
    float get_anchor(Side side) const { return _anchor[side]; }
    void set_offset(Side side, float offset);
    float get_offset(Side side) const { return _offset[side]; }
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    void set_offsets_preset(LayoutPreset preset, LayoutPresetMode mode = PRESET_MODE_MINSIZE, int margin = 0);
    void set_anchors_and_offsets_preset(LayoutPreset preset, LayoutPresetMode mode = PRESET_MODE_MINSIZE,
                                        int margin = 0);

    // Position in the parent control (or the view); setting it moves the offsets, anchors stay.
    void set_position(Vector2 position);
    Vector2 get_position() const { return _pos; }
    void set_size(Vector2 size);
    Vector2 get_size() const { return _size; }
    void set_rect(const Rect2& rect);
    Rect2 get_rect() const { return {_pos, _size}; }
    // Position and rectangle in view coordinates (scale and rotation of the item ignored for the size).
    Vector2 get_global_position() const;
    void set_global_position(Vector2 position);
    Rect2 get_global_rect() const;
    // The size of the rectangle the anchors refer to.
    Rect2 get_parent_area_rect() const;

    void set_custom_minimum_size(Vector2 size);
    Vector2 get_custom_minimum_size() const { return _custom_min; }
    // What the content needs; subclasses answer it.
    virtual Vector2 get_minimum_size() const { return {}; }
    // The larger of the custom minimum size and get_minimum_size().
    Vector2 get_combined_minimum_size() const;
    // Call when get_minimum_size() changes: the parent container lays out again.
    void update_minimum_size();

    void set_h_size_flags(int flags);
    int get_h_size_flags() const { return _h_flags; }
    void set_v_size_flags(int flags);
    int get_v_size_flags() const { return _v_flags; }
    void set_stretch_ratio(float ratio);
    float get_stretch_ratio() const { return _stretch_ratio; }

    // Transform around the pivot (in local pixels).
    void set_pivot_offset(Vector2 pivot);
    Vector2 get_pivot_offset() const { return _pivot; }
    void set_scale(Vector2 scale);
    Vector2 get_scale() const { return _scale; }
    void set_rotation(float radians);
    float get_rotation() const { return _rotation; }
    // Local transform in the parent, and the transform from local pixels to the canvas and to the view.
    Transform2D get_transform() const override;
    Transform2D get_global_transform() const override;

protected:
    Transform2D _compute_global_transform() const override;

public:
    // View-coordinate point to local pixels.
    Vector2 to_local(Vector2 view_point) const;

    void set_clip_contents(bool clip);
    bool is_clipping_contents() const { return _clip; }
    bool _get_clip_rect(Rect2& local_rect) const override;

    // ---- Input --------------------------------------------------------------------------------
    void set_mouse_filter(MouseFilter filter) { _mouse_filter = filter; }
    MouseFilter get_mouse_filter() const { return _mouse_filter; }
    // Sets the filter of this control and every control below it.
    void set_mouse_filter_recursive(MouseFilter filter);
    // Is this local point inside the control (the pointer test)?
    virtual bool has_point(Vector2 local_point) const;
    // Events delivered to this control, in its local coordinates. Connected handlers run before the
    // control's own _gui_input and may consume the event (accept_event or set_handled).
    Signal<InputEvent&> gui_input;
    virtual void _gui_input(InputEvent& /*event*/) {}
    // Marks the event being delivered as consumed.
    void accept_event();

    void set_focus_mode(FocusMode mode);
    FocusMode get_focus_mode() const { return _focus_mode; }
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    void set_focus_next(Control* next) { _focus_next = WeakRef<Control>(next); }
    void set_focus_previous(Control* prev) { _focus_prev = WeakRef<Control>(prev); }

    void set_tooltip_text(std::string text) { _tooltip = std::move(text); }
    const std::string& get_tooltip_text() const { return _tooltip; }
    // The tooltip text for a point; by default the tooltip text.
    virtual std::string get_tooltip(Vector2 /*local_point*/) const { return _tooltip; }
    // A control to show as the tooltip instead of the default panel; null for the default.
    virtual std::unique_ptr<Control> _make_custom_tooltip(const std::string& /*text*/) { return nullptr; }

    // ---- Drag and drop ------------------------------------------------------------------------
    // Data to drag from `at` (local); nil means nothing is dragged from here.
    virtual Variant _get_drag_data(Vector2 /*at*/) { return Variant(); }
    virtual bool _can_drop_data(Vector2 /*at*/, const Variant& /*data*/) { return false; }
    virtual void _drop_data(Vector2 /*at*/, const Variant& /*data*/) {}
    // Called on every control when a drag ends; `success` tells whether it was dropped somewhere.
    virtual void _drag_ended(bool /*success*/) {}
    // Inside _get_drag_data: the control drawn under the pointer while dragging.
    void set_drag_preview(std::unique_ptr<Control> preview);
    // Starts a drag now, as if this control had answered `data`.
    void force_drag(const Variant& data, std::unique_ptr<Control> preview = nullptr);

    // ---- Theme --------------------------------------------------------------------------------
    void set_theme(Ref<Theme> theme);
    const Ref<Theme>& get_theme() const { return _theme; }
    // Type names looked up in themes, most specific first ("CheckBox", "Button").
    virtual std::vector<std::string> get_theme_type_chain() const { return {"Control"}; }
    void set_theme_type_variation(std::string type) {
        _type_variation = std::move(type);
        _theme_changed_internal();
    }

    void add_theme_color_override(const std::string& name, Color c);
    void add_theme_constant_override(const std::string& name, int v);
    void add_theme_font_size_override(const std::string& name, int size);
    void add_theme_font_override(const std::string& name, Ref<Font> font);
    void add_theme_stylebox_override(const std::string& name, Ref<StyleBox> box);
    void remove_theme_color_override(const std::string& name);
    void remove_theme_constant_override(const std::string& name);
    void remove_theme_font_size_override(const std::string& name);
    void remove_theme_stylebox_override(const std::string& name);
    bool has_theme_color_override(const std::string& name) const { return _colors.count(name) != 0; }
    bool has_theme_stylebox_override(const std::string& name) const { return _styles.count(name) != 0; }

    // Override, then this control's and its ancestors' themes, then the default theme.
    Color get_theme_color(const std::string& name, const std::string& type = "") const;
    int get_theme_constant(const std::string& name, const std::string& type = "") const;
    int get_theme_font_size(const std::string& name = "font_size", const std::string& type = "") const;
    Ref<Font> get_theme_font(const std::string& name = "font", const std::string& type = "") const;
    Ref<StyleBox> get_theme_stylebox(const std::string& name, const std::string& type = "") const;

    // ---- Signals ------------------------------------------------------------------------------
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> size_flags_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // ---- Engine hooks (the interface manager and containers call these) ------------------------
    void _on_tree_entered();
    void _on_tree_exiting();
    // A container places its child: rectangle in the container, rotation and scale reset.
    void _fit_in_rect(const Rect2& rect);
    // The parent's rectangle changed: lay out again from anchors and offsets.
    void _size_changed();
    bool _is_hovered() const { return _hovered; }
    void _set_hovered(bool h);
    // Hover and pressed looks read these.
    virtual void _focus_changed(bool /*focused*/) {}
    virtual void _theme_changed() {}
    // A child control's minimum size, visibility or flags changed.
    virtual void _child_layout_changed(Control* /*child*/) {}
    void _notify_theme_changed_recursive();
    // True for items that catch the pointer outside their rectangle (open popups).
    virtual bool _is_popup() const { return false; }

protected:
    void _set_size_internal(Vector2 size);
    // Child changes a container cares about.
    void _connect_child(Control* child);

private:
    void _compute_offsets(const Rect2& rect, float out[4]) const;
    void _compute_edges(const float offsets[4], float out_pos[4]) const;
    void _theme_changed_internal();
    // The type chain for theme lookups: kept once the control is in the tree, else made into `scratch`.
    const std::vector<std::string>& _lookup_type_chain(std::vector<std::string>& scratch) const;
    void _notify_parent_layout();
    void _on_child_entered(Node* child);
    void _on_child_exiting(Node* child);

    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    Vector2 _pos;
    Vector2 _size;
    Vector2 _custom_min;
    mutable Vector2 _min_cache;
    mutable bool _min_valid = false;
    int _h_flags = SIZE_FILL;
    int _v_flags = SIZE_FILL;
    float _stretch_ratio = 1.0f;
    Vector2 _pivot;
    Vector2 _scale{1, 1};
    float _rotation = 0.0f;
    // get_transform's basis for the turn and scale whose bits are kept beside it.
    mutable Vector2 _basis_x{1, 0}, _basis_y{0, 1};
    mutable uint32_t _basis_rotation = 0, _basis_scale_x = 0, _basis_scale_y = 0;
    mutable bool _basis_valid = false;
    bool _clip = false;
    MouseFilter _mouse_filter = MOUSE_FILTER_STOP;
    FocusMode _focus_mode = FOCUS_NONE;
    WeakRef<Control> _focus_next, _focus_prev;
    std::string _tooltip;
    bool _hovered = false;
    bool _in_size_changed = false;

    Ref<Theme> _theme;
    std::string _type_variation;
    mutable std::vector<std::string> _type_chain_cache;
    mutable bool _type_chain_cached = false;
    std::map<std::string, Color> _colors;
    std::map<std::string, int> _constants;
    std::map<std::string, int> _font_sizes;
    std::map<std::string, Ref<Font>> _fonts;
    std::map<std::string, Ref<StyleBox>> _styles;
};

// The nearest Control at or above `node`'s parent, or null when the parent is not a control.
Control* parent_control(const Node* node);
