/*
 * Draws one status entry from a stored snapshot: a tint at the bottom, the icon over it and a bar
 * on top. setup() stores the first snapshot and picks the colours; update_from_snapshot() stores
 * later ones. Between them _process() renews only the snapshot's clock and the bar, so the bar
 * moves without a new snapshot from the strip. The tooltip gets a copy of the same snapshot, clock
 * included.
 */
#include "src/scenes/ui/buff_status_ui/buff_status_block.hpp"

#include <algorithm>

#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/theme.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/buff_status_ui/buff_tooltip.hpp"

QM_REGISTER_SCENE(BuffStatusBlock::SCENE_PATH, BuffStatusBlock)

namespace {
constexpr int POISON_VIEW_SIZE = 16;
constexpr float POISON_FRAME_SIZE = 15.0f;
const Vector2 POISON_SPRITE_AT{8.0f, 4.0f};
} // namespace

BuffStatusBlock::BuffStatusBlock() {
    set_name("BuffStatusBlock");
    set_custom_minimum_size({BLOCK_SIZE, BLOCK_SIZE});
    add_theme_stylebox_override("panel", UiStyle::box(UiStyle::PANEL_BG, UiStyle::PANEL_BORDER, 1, 2, 0, 0));
    _margin = make_child<MarginContainer>();
    _margin->set_name("MarginContainer");
    _margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    _margin->set_margin_all(1);
    _margin->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _tint = _margin->make_child<ColorRect>(BUFF_TINT);
    _tint->set_name("BorderTint");
    _tint->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _icon = _margin->make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The draining shade sits over the icon.
    _bar = _margin->make_child<ProgressBar>();
    _bar->set_name("ProgressBar");
    _bar->set_step(0.0);
    _bar->set_show_percentage(false);
    _bar->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _bar->add_theme_stylebox_override("background", UiStyle::box(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0, 0, 0));
    set_process(true);
}

// Built once and kept, since both setup() and _enter_tree() call this and either may come first.
void BuffStatusBlock::_make_fill_styles() {
    if (_buff_fill) return;
    _buff_fill = UiStyle::box(BUFF_FILL, Color(0, 0, 0, 0), 0, 0, 0, 0);
    _debuff_fill = UiStyle::box(DEBUFF_FILL, Color(0, 0, 0, 0), 0, 0, 0, 0);
}

void BuffStatusBlock::_enter_tree() {
    _make_fill_styles();
    set_mouse_filter(MOUSE_FILTER_STOP);
    // One space, so that the pointer resting here asks for the custom tooltip.
    set_tooltip_text(" ");
}

void BuffStatusBlock::_store(const BuffStatusSnapshot& snapshot) {
    _snapshot = snapshot;
    _has_snapshot = true;
    buff_id = snapshot.buff_id;
    show();
    _apply_icon();
    // The floor of 0.001 keeps the bar's range above zero for an entry whose duration is 0.
    _bar->set_max(std::max(0.001, snapshot.duration_sec));
    _bar->set_value(snapshot.remaining_sec());
}

// After construction the tint and fill are chosen only here; update_from_snapshot() renews the
// icon, the bar and the id but keeps these colours.
void BuffStatusBlock::setup(const BuffStatusSnapshot& snapshot) {
    _make_fill_styles();
    _store(snapshot);
    _tint->set_color(snapshot.is_debuff ? DEBUFF_TINT : BUFF_TINT);
    _current_fill = snapshot.is_debuff ? _debuff_fill : _buff_fill;
    _bar->add_theme_stylebox_override("fill", _current_fill);
}

void BuffStatusBlock::update_from_snapshot(const BuffStatusSnapshot& snapshot) { _store(snapshot); }

void BuffStatusBlock::_apply_icon() {
    if (_snapshot.buff_id == PLAYER_POISON_DEBUFF_ID) {
        _icon->set_texture(nullptr);
        _icon->hide();
        // A poison view that already exists is kept, so a renewed snapshot does not restart the
        // animation.
        if (_poison_icon != nullptr) return;
        auto* view = make_child<SubViewport>();
        view->set_name("PoisonView");
        view->set_size({POISON_VIEW_SIZE, POISON_VIEW_SIZE});
        view->set_transparent_background(true);
        view->set_update_mode(SubViewport::UPDATE_ALWAYS);
        if (SceneRegistry::has(POISON_SCENE_PATH)) {
            if (std::unique_ptr<Node> effect = SceneRegistry::instantiate(POISON_SCENE_PATH)) {
                if (auto* sprite = dynamic_cast<Node2D*>(effect.get())) sprite->set_position(POISON_SPRITE_AT);
                view->add_child(std::move(effect));
            }
        }
        _poison_icon = _margin->make_child<TextureRect>();
        _poison_icon->set_name("PoisonIcon");
        _poison_icon->set_custom_minimum_size({POISON_FRAME_SIZE, POISON_FRAME_SIZE});
        _poison_icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
        _poison_icon->set_stretch_mode(TextureRect::STRETCH_SCALE);
        _poison_icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
        _poison_icon->set_texture(view->get_texture());
        // A new child goes last, which would put it over the bar. The children are tint 0, icon 1,
        // bar 2 and this one 3; moved to 1, it leaves the hidden icon at 2 and the bar on top at
        // 3.
        _margin->move_child(_poison_icon, _icon->get_index());
        return;
    }
    if (_poison_icon != nullptr) {
        // No pointer to the view is kept, so it is found by name. The icon pointer is cleared at
        // once, as a later poison snapshot must build a fresh pair.
        if (Node* view = get_node_or_null("PoisonView")) view->queue_free();
        _poison_icon->queue_free();
        _poison_icon = nullptr;
    }
    _icon->show();
    _icon->set_texture(_snapshot.icon.empty() ? nullptr : TextureLoader::load(_snapshot.icon));
}

// Copies the live component's game clock into the snapshot and reads the remaining time from it.
// With no live component the snapshot keeps its last clock value.
void BuffStatusBlock::_process(double) {
    if (!_has_snapshot) return;
    if (PlayerBuffComponent* buffs = BuffStatusUi::live_buff_component())
        _snapshot._game_time_msec = buffs->get_game_time_msec();
    _bar->set_value(_snapshot.remaining_sec());
}

std::unique_ptr<Control> BuffStatusBlock::_make_custom_tooltip(const std::string&) {
    if (!_has_snapshot) return nullptr;
    // The tooltip fills its labels once on entering the tree, so the snapshot goes in before the
    // node is handed out. If the cast fails, made still owns the node and frees it; otherwise
    // release() gives up ownership to the returned pointer.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(TOOLTIP_SCENE_PATH);
    auto* tooltip = dynamic_cast<BuffTooltip*>(made.get());
    if (tooltip == nullptr) return nullptr;
    tooltip->set_snapshot(_snapshot);
    made.release();
    return std::unique_ptr<Control>(tooltip);
}
