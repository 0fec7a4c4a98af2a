/*
 * Drives three round HUD buttons by two different routes. The attack and skill buttons look up the
 * player in a deferred call after _ready, connect to its tool-changed signal and redraw on each
 * change, while the interact button is handed its target from outside and resolves its icon again
 * every frame while shown. Players and targets are held only as weak references, so each use tests
 * them again. Placement mode hides the interact button and turns the attack button into a confirm
 * button whose presses are polled.
 */
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

#include "engine/core/deferred.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"
#include "src/scripts/hud_player.hpp"

namespace {

// A live node that is not on its way out.
bool is_live(const Node* node) { return node != nullptr && !node->is_queued_for_deletion(); }

TouchHudPlayer* as_hud_player(Node* node) { return dynamic_cast<TouchHudPlayer*>(node); }
} // namespace

// ---- MobileTouchPanel -----------------------------------------------------------------------------

MobileTouchPanel::MobileTouchPanel(Vector2 size, bool with_icon) {
    set_size(size);
    set_custom_minimum_size(size);
    auto box = UiStyle::box(Color(UiStyle::PANEL_BG.r, UiStyle::PANEL_BG.g, UiStyle::PANEL_BG.b, 0.7f),
                            UiStyle::PANEL_BORDER, 1, int(size.x * 0.5f), 0, 0);
    add_theme_stylebox_override("panel", box);
    // The touch-screen button takes the fingers; the panel itself lets the pointer through.
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* touch = make_child<TouchScreenButton>();
    touch->set_name(TOUCH_BUTTON_NODE);
    if (with_icon) {
        auto* icon = make_child<TextureRect>();
        icon->set_name(ICON_NODE);
        icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
        icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
        icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        // The inset is a fifth of the width, cut to a whole number: 12 for a 60 wide panel, 8 for
        // a 44 wide one (8.8 before the cut).
        icon->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE, int(size.x * 0.2f));
    }
}

TouchScreenButton* MobileTouchPanel::get_touch_button() const {
    return dynamic_cast<TouchScreenButton*>(get_node_or_null(TOUCH_BUTTON_NODE));
}

TextureRect* MobileTouchPanel::get_icon() const { return dynamic_cast<TextureRect*>(get_node_or_null(ICON_NODE)); }

// ---- MobileAttackButton ---------------------------------------------------------------------------

MobileAttackButton::MobileAttackButton() : MobileTouchPanel(BUTTON_AREA, true) { set_name(NODE_NAME); }

// The signal handler captures this, so the connection is dropped before the button's memory goes.
MobileAttackButton::~MobileAttackButton() { _unbind(); }

void MobileAttackButton::_ready() {
    if (TouchScreenButton* touch = get_touch_button()) {
        // The panel and the icon are what the player sees; the circle fills the 60 x 60 control.
        touch->set_scale({1, 1});
        touch->set_texture_normal(nullptr);
        touch->set_shape(std::make_shared<CircleShape2D>(TOUCH_RADIUS));
        // With centring off, the offset alone places the circle: (30, 30) with radius 30 touches
        // all four edges of the area.
        touch->set_shape_centered(false);
        touch->set_shape_offset(BUTTON_AREA * 0.5f);
    }
    // The button may be freed before the deferred call runs; the weak reference then yields null
    // and nothing is bound.
    WeakRef<MobileAttackButton> self(this);
    ::call_deferred([self] {
        if (MobileAttackButton* b = self.get()) b->_try_bind_player();
    });
}

Ref<Texture2D> MobileAttackButton::tool_icon(const std::shared_ptr<ItemData>& tool) {
    if (tool) {
        std::string path = tool->texture;
        // An affixed weapon shows its base weapon's icon when it has none of its own.
        if (path.empty()) {
            if (const auto* affixed = dynamic_cast<const ItemDataAffixedTool*>(tool.get());
                affixed && affixed->base_tool)
                path = affixed->base_tool->texture;
        }
        // A path that names no existing texture counts as no icon and ends at the hand, like an
        // empty one.
        if (!path.empty() && TextureLoader::exists(path))
            return TextureLoader::load(path, {MobileInteractIconUtil::ICON_SIZE, MobileInteractIconUtil::ICON_SIZE});
    }
    return MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON);
}

void MobileAttackButton::_refresh_icon(const std::shared_ptr<ItemData>& tool) {
    TextureRect* icon = get_icon();
    if (icon == nullptr) return;
    // Placement mode is tested before the tool, so a tool change signalled during placement cannot
    // replace the tinted hand.
    if (_placement_mode) {
        icon->set_texture(MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON));
        icon->set_modulate(PLACEMENT_TINT);
        return;
    }
    // Takes off the tint that placement mode may have left on the icon.
    icon->set_modulate(Color(1, 1, 1, 1));
    icon->set_texture(tool_icon(tool));
}

// A player that has been freed yields null here and needs no disconnect. The connection and the
// reference are reset in either case, so a repeated call changes nothing.
void MobileAttackButton::_unbind() {
    if (Node* old = _bound_player.get()) {
        if (TouchHudPlayer* p = as_hud_player(old)) p->wielded_tool_changed_signal().disconnect(_tool_connection);
    }
    _tool_connection = Connection();
    _bound_player = WeakRef<Node>();
}

void MobileAttackButton::_try_bind_player() {
    Node* candidate = HudPlayer::resolve(this);
    // For the player already bound only the icon is refreshed; connecting again would run the
    // handler twice per tool change. The null test matters because an empty binding also yields
    // null and would otherwise compare equal to a missing player.
    if (candidate != nullptr && candidate == _bound_player.get()) {
        if (TouchHudPlayer* p = as_hud_player(candidate)) _refresh_icon(p->get_equipped_tool_data());
        return;
    }
    _unbind();
    if (candidate == nullptr) return; // the icon stays as it was
    // Stored before the cast, so get_bound_player() reports the node even when it does not
    // implement TouchHudPlayer; the icon is then left alone.
    _bound_player = WeakRef<Node>(candidate);
    TouchHudPlayer* p = as_hud_player(candidate);
    if (p == nullptr) return;
    _tool_connection =
        p->wielded_tool_changed_signal().connect([this](std::shared_ptr<ItemData> tool) { _refresh_icon(tool); }, this);
    // The signal reports only later changes, so the tool already in hand is read once here.
    _refresh_icon(p->get_equipped_tool_data());
}

void MobileAttackButton::set_placement_mode(bool enabled) {
    _placement_mode = enabled;
    TouchScreenButton* touch = get_touch_button();
    // A press held across the switch does not confirm until it is released and pressed again.
    _attack_button_was_pressed = touch != nullptr && touch->is_pressed();
    Node* player = _bound_player.get();
    // A player queued for deletion is not asked for its tool; null leads to the closed hand. With
    // placement mode on, the tool has no influence on the icon.
    TouchHudPlayer* p = is_live(player) ? as_hud_player(player) : nullptr;
    _refresh_icon(p ? p->get_equipped_tool_data() : nullptr);
}

// Finds the moment of pressing by comparing the touch state with the one seen at the previous
// call. Successive states up, down, down, up, down give false, true, false, false, true. A press
// that starts and ends between two calls goes unseen, so the caller has to poll steadily while
// placing.
bool MobileAttackButton::consume_placement_confirm() {
    if (!_placement_mode) return false;
    TouchScreenButton* touch = get_touch_button();
    if (touch == nullptr) return false;
    const bool now = touch->is_pressed();
    const bool confirm = now && !_attack_button_was_pressed;
    _attack_button_was_pressed = now;
    return confirm;
}

// ---- MobileInteractButton -------------------------------------------------------------------------

MobileInteractButton::MobileInteractButton() : MobileTouchPanel({44, 44}, true) { set_name(NODE_NAME); }

void MobileInteractButton::_ready() {
    if (TouchScreenButton* touch = get_touch_button()) {
        touch->set_texture_normal(nullptr);
        touch->set_shape(std::make_shared<CircleShape2D>(TOUCH_RADIUS));
        touch->set_shape_centered(false);
        // At the constructed size of 44 x 44 the centre is (22, 22); radius 20 leaves a rim of 2
        // units that does not react.
        touch->set_shape_offset(get_size() * 0.5f);
        // A press goes out as this input action; the class has no press handler of its own.
        touch->set_action("interact");
    }
    // Hidden and idle until a target arrives. Targets should be set after this has run, since it
    // hides the button whatever was set before.
    hide();
    set_process(false);
}

// Visibility is decided first because the icon is resolved only for a shown button. Frames in
// between update the icon but not the visibility, so the caller must pass null when the target
// goes away.
void MobileInteractButton::set_interact_target(Node* target) {
    _interact_target = WeakRef<Node>(target);
    _has_target = target != nullptr;
    _update_visibility();
    if (is_visible()) _refresh_icon();
}

void MobileInteractButton::set_placement_mode(bool enabled) {
    _placement_mode = enabled;
    _update_visibility();
    if (is_visible()) _refresh_icon();
}

void MobileInteractButton::_update_visibility() {
    // Placement mode wins over any target. The target stays stored, so leaving the mode can show
    // the button again without a new report.
    if (_placement_mode) {
        hide();
        set_process(false);
        return;
    }
    const bool show_it = _has_target && is_live(_interact_target.get());
    set_visible(show_it);
    // Frame processing follows visibility, so a hidden button does not resolve an icon each frame.
    set_process(show_it);
}

void MobileInteractButton::_refresh_icon() {
    if (TextureRect* icon = get_icon()) icon->set_texture(MobileInteractIconUtil::resolve(_interact_target.get()));
}

void MobileInteractButton::_process(double /*delta*/) {
    // Icons that follow the target's state (a crop that ripens) change at once.
    if (is_visible()) _refresh_icon();
}

// ---- MobileSkillButton ----------------------------------------------------------------------------

MobileSkillButton::MobileSkillButton() : MobileTouchPanel({44, 44}, true) { set_name(NODE_NAME); }

MobileSkillButton::~MobileSkillButton() { _unbind(); }

void MobileSkillButton::_ready() {
    if (TouchScreenButton* touch = get_touch_button()) {
        // A shape that is already set is kept along with its placement; otherwise the circle spans
        // the width, radius 22 at 44.
        if (touch->get_shape() == nullptr) {
            touch->set_shape(std::make_shared<CircleShape2D>(get_size().x * 0.5f));
            touch->set_shape_centered(false);
            touch->set_shape_offset(get_size() * 0.5f);
        }
        touch->set_action(SKILL_ACTION);
    }
    if (TextureRect* icon = get_icon()) icon->set_texture(TextureLoader::load(ICON_PATH, {24, 24}));
    // Stays hidden until the deferred binding has found a player and looked at its tool.
    hide();
    WeakRef<MobileSkillButton> self(this);
    ::call_deferred([self] {
        if (MobileSkillButton* b = self.get()) b->_try_bind_player();
    });
}

// Each link of the chain from player to tool may be missing, and a missing one hides the button.
// The casts accept null, so a single test at the end is enough.
void MobileSkillButton::_refresh_visibility() {
    Node* player = _bound_player.get();
    TouchHudPlayer* p = is_live(player) ? as_hud_player(player) : nullptr;
    Node* tool = p ? p->get_current_tool_node() : nullptr;
    // Shown exactly for a tool with a weapon skill (swords and spears among the melee tools).
    auto* wielded = dynamic_cast<ToolScene*>(tool);
    // A tool queued for deletion counts as none, which covers an old tool node that still exists
    // during a swap.
    set_visible(is_live(tool) && wielded != nullptr && wielded->has_weapon_skill());
}

void MobileSkillButton::_unbind() {
    if (Node* old = _bound_player.get()) {
        if (TouchHudPlayer* p = as_hud_player(old)) p->wielded_tool_changed_signal().disconnect(_tool_connection);
    }
    _tool_connection = Connection();
    _bound_player = WeakRef<Node>();
}

void MobileSkillButton::_try_bind_player() {
    Node* candidate = HudPlayer::resolve(this);
    // The same player keeps its connection, but its tool may have changed, so visibility is worked
    // out again.
    if (candidate != nullptr && candidate == _bound_player.get()) {
        _refresh_visibility();
        return;
    }
    _unbind();
    // Without a player there is no skill to offer, so the button hides, whereas the attack button
    // keeps its last icon.
    if (candidate == nullptr) {
        hide();
        return;
    }
    _bound_player = WeakRef<Node>(candidate);
    if (TouchHudPlayer* p = as_hud_player(candidate)) {
        // The tool node decides, not the signal's data.
        _tool_connection = p->wielded_tool_changed_signal().connect(
            [this](std::shared_ptr<ItemData>) { _refresh_visibility(); }, this);
    }
    // Runs even when the node lacks the player interface, which then hides the button.
    _refresh_visibility();
}
