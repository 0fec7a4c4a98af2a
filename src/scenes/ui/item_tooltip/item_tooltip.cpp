/*
 * Lays out and paints an item's description as a stack of labels that it places itself. The
 * constructor makes the fixed rows hidden; entering the tree turns the stored item, lock flag and
 * slot record into an ItemTooltipContent, copies its texts and flags into the rows and then
 * measures them. That order matters, since the layout reads each row's text and visibility.
 * Pinning runs the same layout again under a width cap before it picks a screen position. A static
 * initialiser also registers the panel as the tooltip maker of InventorySlot.
 */
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

#include <algorithm>
#include <vector>

#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_sources.hpp"

namespace {
const ItemTooltipSources g_plain_sources;
// Borrowed, not owned: whoever installs an object must keep it alive until another one, or null,
// replaces it. Null brings the plain defaults back.
const ItemTooltipSources* g_sources = nullptr;

// Appends the boxes of the shown controls under `n` that tooltips keep off.
void collect_kept_off(const Node* n, std::vector<Rect2>& out) {
    if (const auto* c = dynamic_cast<const Control*>(n)) {
        // A hidden control ends the walk for its whole subtree, while a node that is no Control is
        // still searched for controls below it.
        if (!c->is_visible()) return;
        if (c->has_meta(Gui::TOOLTIP_KEEPS_OFF_META) && c->is_visible_in_tree()) out.push_back(c->get_global_rect());
    }
    for (const Node* k : n->get_children()) collect_kept_off(k, out);
}

// A control that only holds rows; the tooltip places them itself.
Control* holder(Node* parent, const char* name) {
    auto* c = parent->make_child<Control>();
    c->set_name(name);
    return c;
}

// Rows wrap by words, so their height is known only for a given width; `_layout_column` asks for
// it. They start hidden and appear when they receive text.
Label* row(Node* parent, const char* name, const char* variation) {
    auto* l = parent->make_child<Label>();
    l->set_name(name);
    l->set_theme_type_variation(variation);
    l->set_autowrap_mode(TextWrap::WORD_SMART);
    l->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    // The rows hold texts translated here, numbers included.
    l->set_meta(LocaleManager::SOURCE_META, std::string());
    l->set_visible(false);
    return l;
}

// Every inventory cell's hover tooltip is this panel.
std::unique_ptr<Control> make_slot_tooltip(const std::shared_ptr<ItemData>& item, bool locked,
                                           const std::shared_ptr<SlotData>& record) {
    // An empty cell gets no tooltip at all. For the others the data is stored before the panel can
    // enter a tree, because `_enter_tree` builds nothing without an item.
    if (!item) return nullptr;
    auto tooltip = std::make_unique<ItemTooltip>();
    tooltip->set_tooltip_data(item, locked, record);
    return tooltip;
}
// The comma expression runs the setter while globals are initialised and then yields true for the
// constant, so no start-up code has to call it.
[[maybe_unused]] const bool g_slot_tooltip_installed = (InventorySlot::set_tooltip_maker(&make_slot_tooltip), true);

// An empty text hides the row, and the layout then gives it neither height nor gap.
void show_text(Label* label, const std::string& text) {
    label->set_text(text);
    label->set_visible(!text.empty());
}
} // namespace

const ItemTooltipSources& ItemTooltip::sources() { return g_sources != nullptr ? *g_sources : g_plain_sources; }
void ItemTooltip::set_sources(const ItemTooltipSources* sources) { g_sources = sources; }

// The order of creation is the order on screen, since `_layout_column` walks the children from
// first to last. Inserting a row here moves the ones after it down.
ItemTooltip::ItemTooltip() {
    set_name("ItemTooltip");
    GameTheme::apply(this);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _margin = holder(this, "MarginContainer");
    _column = holder(_margin, "VBoxContainer");
    _name = row(_column, "NameLabel", GameTheme::TOOLTIP_NAME);
    _type = row(_column, "TypeLabel", GameTheme::TOOLTIP_TEXT);
    _desc = row(_column, "DescLabel", GameTheme::TOOLTIP_DESC);
    auto* sep = _column->make_child<ColorRect>(Color(0.42f, 0.44f, 0.52f, 0.7f));
    sep->set_name("HSeparator2");
    sep->set_visible(false);
    // Kept by pointer because the layout recognises the line by comparing against it and gives it
    // SEPARATOR_HEIGHT instead of measuring it.
    _separator = sep;
    _stats = holder(_column, "StatsContainer");
    _stats->set_visible(false);
    _damage = row(_stats, "DamageLabel", GameTheme::TOOLTIP_TEXT);
    _speed = row(_stats, "SpeedLabel", GameTheme::TOOLTIP_TEXT);
    _range = row(_stats, "RangeLabel", GameTheme::TOOLTIP_TEXT);
    _set_block = holder(_stats, "SetBonusBlock");
    _set_block->set_visible(false);
    _efficiency = row(_stats, "EfficiencyLabel", GameTheme::TOOLTIP_TEXT);
    _defence = row(_stats, "DefenceLabel", GameTheme::TOOLTIP_TEXT);
    _value = row(_column, "ValueLabel", GameTheme::TOOLTIP_TEXT);
    _value->add_theme_color_override("font_color", Color(1.0f, 0.85f, 0.35f, 1.0f));
}

ItemTooltip::~ItemTooltip() = default;

void ItemTooltip::set_tooltip_data(std::shared_ptr<ItemData> item, bool is_locked, std::shared_ptr<SlotData> slot) {
    _item = std::move(item);
    _locked = is_locked;
    _slot = std::move(slot);
}

Label* ItemTooltip::get_row(const std::string& name) const {
    // Covers the fixed rows only; the set bonus labels are made per item and share one name, so
    // they are reached through their block.
    for (Label* l : {_name, _type, _desc, _damage, _speed, _range, _efficiency, _defence, _value})
        if (l->get_name() == name) return l;
    return nullptr;
}

void ItemTooltip::_enter_tree() {
    // `_built` keeps a tooltip that leaves the tree and comes back from building twice. Without an
    // item it stays unbuilt, so a later entry can still build it.
    if (_built || !_item) return;
    _build();
}

void ItemTooltip::_build() {
    _built = true;
    _content = ItemTooltipContent::build(_item.get(), _locked, _slot.get());
    _apply_content();
    refresh_layout();
    if (_pin_requested) {
        pin_to_mobile_bottom();
        // Once more when the rows have their final sizes.
        WeakRef<ItemTooltip> self(this);
        // The queued call holds a weak reference, so it does nothing if the tooltip is destroyed
        // before it runs.
        if (SceneTree* tree = get_tree())
            tree->call_deferred([self] {
                if (ItemTooltip* t = self.get()) t->pin_to_mobile_bottom();
            });
    }
    // The tooltip never takes a click, a touch or a hover from what lies beneath it.
    set_mouse_filter_recursive(MOUSE_FILTER_IGNORE);
}

void ItemTooltip::_apply_content() {
    const ItemTooltipContent& c = _content;
    show_text(_name, c.name);
    show_text(_desc, c.description);
    show_text(_type, c.type);
    _type->add_theme_color_override("font_color", c.type_color);
    _separator->set_visible(c.show_separator);
    // Hiding the block hides its rows together, whatever their own flags say.
    _stats->set_visible(c.show_stats);
    show_text(_damage, c.damage);
    show_text(_speed, c.speed);
    show_text(_range, c.range);
    show_text(_efficiency, c.efficiency);
    show_text(_defence, c.defence);
    show_text(_value, c.value);
    // Armour leads its stats with the defence line.
    if (c.defence_first) _stats->move_child(_defence, 0);
    for (Node* old : _set_block->get_children()) _set_block->remove_child(old);
    for (const ItemTooltipContent::SetRow& r : c.set_rows) {
        Label* l = row(_set_block, "SetBonusRow", GameTheme::TOOLTIP_DESC);
        l->set_text(r.text);
        l->add_theme_color_override("font_color", r.color);
        l->set_visible(true);
    }
    _set_block->set_visible(!c.set_rows.empty());
}

// Stacks the visible children of `column` from its top and returns the height used. With a gap of
// 2 and children of 12, hidden and 10, the first sits at 0, the last at 14, and the answer is 24.
float ItemTooltip::_layout_column(Control* column, float width) {
    const float gap = float(std::max(0, get_theme_constant("separation", GameTheme::TOOLTIP_PANEL)));
    float y = 0.0f;
    bool first = true;
    for (Node* n : column->get_children()) {
        auto* child = dynamic_cast<Control*>(n);
        // A node waiting for deletion may still be among the children, so it is passed over and
        // takes no room.
        if (child == nullptr || n->is_queued_for_deletion()) continue;
        if (!child->is_visible()) {
            child->set_custom_minimum_size({});
            continue;
        }
        float h = 0.0f;
        if (auto* label = dynamic_cast<Label*>(child)) {
            if (!label->get_text().empty()) {
                h = label->get_content_height_at(width);
                // A text that measures as nothing still gets one line, so its row does not
                // collapse.
                if (h <= 0.0f) h = label->get_line_height();
            }
        } else if (child == _separator) {
            h = SEPARATOR_HEIGHT;
        } else if (child == _stats || child == _set_block) {
            // The nested block is laid out first, at the same width, and its total becomes its
            // height here. Its own rows start again at 0, because positions count from the parent.
            h = _layout_column(child, width);
        } else {
            h = child->get_combined_minimum_size().y;
        }
        if (!first) y += gap;
        first = false;
        child->set_position({0.0f, y});
        child->set_size({width, h});
        y += h;
    }
    column->set_size({width, y});
    return y;
}

// With no cap, the panel is 150 wide and the rows get 142, starting at 4, 5. Rows 40 high in total
// make a panel of 150 by 50.
void ItemTooltip::refresh_layout() {
    float w = PANEL_WIDTH;
    // The cap can only narrow the panel; its initial -1 means there is none.
    if (_width_cap > 0.0f && _width_cap < w) w = _width_cap;
    const float c = w - MARGIN_HORIZONTAL;
    const float h = _layout_column(_column, c);
    _margin->set_position({MARGIN_HORIZONTAL / 2.0f, (MARGIN_VERTICAL + BORDER_VERTICAL) / 2.0f});
    _margin->set_size({c, h});
    _column->set_position({});
    _column->set_size({c, h});
    const Vector2 size{w, h + MARGIN_VERTICAL + BORDER_VERTICAL};
    set_custom_minimum_size(size);
    set_size(size);
    queue_redraw();
}

void ItemTooltip::pin_to_mobile_bottom(float margin) {
    if (!is_inside_tree()) return;
    set_top_level(true);
    const Vector2 screen = Viewport::main().get_size();
    // The cap stays in force for later `refresh_layout` calls. A screen 160 wide gives 128, while
    // one 360 wide gives 288, which leaves the panel at 150.
    _width_cap = screen.x * MOBILE_WIDTH_SHARE;
    refresh_layout();
    Vector2 size = get_size();
    if (size.x <= 0.0f || size.y <= 0.0f) size = get_combined_minimum_size();
    const float x = (screen.x - size.x) / 2.0f;
    float y = screen.y - size.y - margin;
    // A card too tall to fit between both margins starts at the top margin, so its name stays on
    // screen and the overflow goes to the bottom.
    if (size.y >= screen.y - 2.0f * margin)
        y = margin;
    else
        y = std::max(margin, y);
    // The buttons its host answers with (a chooser's confirm and cancel) stay free: the card moves right
    // above or below them where it would lie over one.
    std::vector<Rect2> kept_off;
    // The search covers the direct parent and what lies below it; marked controls elsewhere in the
    // scene are not considered.
    if (const Node* host = get_parent()) collect_kept_off(host, kept_off);
    if (!kept_off.empty()) y = KeepClear::clear_top(x, size.x, size.y, y, kept_off, screen.y);
    set_global_position({x, y});
}

void ItemTooltip::_draw() {
    // Without a panel style nothing is painted and the rows stand without a background.
    if (Ref<StyleBox> box = get_theme_stylebox("panel", GameTheme::TOOLTIP_PANEL))
        box->draw(*this, Rect2({}, get_size()));
}
