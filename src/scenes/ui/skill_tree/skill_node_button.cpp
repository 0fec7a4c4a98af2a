/*
 * Turns a skill's definition, rank and unlock state into the colours and two text lines of a
 * button, then paints them. refresh_state reads rank and unlock state, set_link_highlight stores
 * how the node relates to the selection, and both end in _apply_look, which keeps the finished
 * look for _draw. Setup and entering the tree may come in either order, since each ends in
 * refresh_state. While the definition or a live manager is missing, refresh_state treats the skill
 * as locked at rank 0.
 */
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"

#include "engine/render/font.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/theme.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_colors.hpp"

QM_REGISTER_SCENE(SkillNodeButton::SCENE_PATH, SkillNodeButton)

namespace {
using SkillTreeColors::blended;
using SkillTreeColors::darkened;
using SkillTreeColors::lightened;
using Mode = SkillNodeButton::HighlightMode;
using State = SkillNodeButton::LearnState;

// Base colour when there is no definition or no matching case, and the border of dimmed nodes.
constexpr Color GREY{0.5f, 0.5f, 0.5f};
constexpr Color GOLD{0.98f, 0.86f, 0.38f};
constexpr Color WHITE{1.0f, 1.0f, 1.0f};

// There is no default case: a value outside the list leaves the switch and gets the grey after it.
Color type_color(SkillDefinition::SkillType type) {
    switch (type) {
    case SkillDefinition::VITALITY: return {0.35f, 0.72f, 0.42f};
    case SkillDefinition::STRENGTH: return {0.85f, 0.38f, 0.32f};
    case SkillDefinition::FURY: return {0.92f, 0.55f, 0.2f};
    case SkillDefinition::RESILIENCE: return {0.45f, 0.58f, 0.88f};
    case SkillDefinition::SWIFTNESS: return {0.42f, 0.78f, 0.86f};
    case SkillDefinition::TACTICS: return {0.72f, 0.48f, 0.9f};
    case SkillDefinition::PLANTING: return {0.42f, 0.72f, 0.34f};
    case SkillDefinition::RANCHING: return {0.58f, 0.62f, 0.28f};
    case SkillDefinition::FOUNDATION: return {0.78f, 0.68f, 0.32f};
    }
    return GREY;
}

// GENERAL would get the default grey, but base_color_of sorts it out before calling this.
Color weapon_color(SkillDefinition::WeaponKind kind) {
    switch (kind) {
    case SkillDefinition::SWORD: return {0.78f, 0.42f, 0.38f};
    case SkillDefinition::SPEAR: return {0.82f, 0.62f, 0.28f};
    case SkillDefinition::BOW: return {0.38f, 0.68f, 0.45f};
    case SkillDefinition::GUN: return {0.55f, 0.55f, 0.72f};
    case SkillDefinition::AXE: return {0.62f, 0.48f, 0.32f};
    case SkillDefinition::PICKAXE: return {0.48f, 0.52f, 0.62f};
    case SkillDefinition::STAFF: return {0.52f, 0.42f, 0.82f};
    default: return GREY;
    }
}

// Survival and combat repeat the vitality and strength colours exactly; change both places to keep
// them matched.
Color branch_color(SkillDefinition::SkillBranch branch) {
    switch (branch) {
    case SkillDefinition::SURVIVAL: return {0.35f, 0.72f, 0.42f};
    case SkillDefinition::COMBAT: return {0.85f, 0.38f, 0.32f};
    case SkillDefinition::AGRICULTURE: return {0.48f, 0.72f, 0.32f};
    }
    return GREY;
}
} // namespace

// With no definition yet, the closing _apply_look fills the frame from the grey base and the
// default state, so the button has a complete look before setup runs.
SkillNodeButton::SkillNodeButton() : _frame(std::make_shared<StyleBoxFlat>()) {
    set_name("SkillNodeButton");
    set_custom_minimum_size(NODE_SIZE);
    set_size(NODE_SIZE);
    set_focus_mode(FOCUS_NONE);
    // The text is made in the player's language here: the translator leaves it alone.
    set_meta(LocaleManager::SOURCE_META, std::string());
    _frame->set_corner_radius_all(int(CORNER_RADIUS));
    _frame->set_content_margin(0, MARGIN_X);
    _frame->set_content_margin(2, MARGIN_X);
    _frame->set_content_margin(1, MARGIN_Y);
    _frame->set_content_margin(3, MARGIN_Y);
    _apply_look();
}

SkillNodeButton::~SkillNodeButton() = default;

// The manager is looked up only while the weak reference is empty, so entering again keeps a live
// one and replaces one that is gone. The refresh picks up ranks that changed while the button was
// outside the tree.
void SkillNodeButton::_enter_tree() {
    Button::_enter_tree();
    if (!_manager.get()) _manager = WeakRef<SkillTreeManager>(autoload<SkillTreeManager>());
    refresh_state();
}

// A null definition clears the id, name and tooltip but leaves the button where it was.
void SkillNodeButton::setup(const SkillDefinitionRef& definition) {
    _definition = definition;
    skill_id = definition ? definition->id : std::string();
    _name_line = definition ? definition->get_display_name() : std::string();
    // The grid position is the centre and the button's position its top left corner: a skill at
    // (200, 100) puts the button at (152, 78).
    if (definition) set_position(definition->grid_position - NODE_SIZE * 0.5f);
    set_size(NODE_SIZE);
    set_tooltip_text(_name_line);
    refresh_state();
}

void SkillNodeButton::_pressed() { node_pressed.emit(skill_id); }

// The order of the tests decides the edge cases: a locked skill is LOCKED whatever its rank, and
// the maximum is tested before zero, so 0 of 0 is MAXED. Unlocked, 0 of 3 is UNLEARNED, 1 of 3
// PARTIAL and 3 of 3 MAXED.
SkillNodeButton::LearnState SkillNodeButton::learn_state_of(bool unlocked, int64_t rank, int64_t max_rank) {
    if (!unlocked) return State::LOCKED;
    if (rank >= max_rank) return State::MAXED;
    return rank <= 0 ? State::UNLEARNED : State::PARTIAL;
}

// The weapon kind wins over the skill type, so a foundation skill tied to a weapon takes the
// weapon's colour; other foundation skills take their branch's.
Color SkillNodeButton::base_color_of(const SkillDefinition& d) {
    if (d.weapon_kind != SkillDefinition::GENERAL) return weapon_color(d.weapon_kind);
    if (d.skill_type == SkillDefinition::FOUNDATION) return branch_color(d.branch);
    return type_color(d.skill_type);
}

// Works in layers: the learn state sets all colours, then a highlight changes some of them.
// Dimming applies only without a highlight.
SkillNodeButton::Look SkillNodeButton::look_of(LearnState state, Color base, HighlightMode mode, bool dimmed) {
    Look look;
    switch (state) {
    case State::LOCKED:
        // Locked nodes ignore the base colour, so they look alike in all branches.
        look.background = {0.2f, 0.21f, 0.24f, 0.88f};
        look.border = {0.36f, 0.38f, 0.42f, 0.9f};
        look.text = {0.58f, 0.59f, 0.62f, 0.85f};
        break;
    case State::UNLEARNED:
        // The base moves 52 percent toward slate and is then darkened: a red of 0.85 becomes
        // 0.522, then 0.428.
        look.background = darkened(blended(base, 0.52f, {0.22f, 0.25f, 0.3f}), 0.18f);
        look.border = darkened(blended(base, 0.45f, {0.55f, 0.6f, 0.68f}), 0.05f);
        look.text = {0.72f, 0.76f, 0.82f};
        break;
    case State::PARTIAL:
        look.background = darkened(base, 0.15f);
        look.border = lightened(base, 0.15f);
        look.text = WHITE;
        break;
    case State::MAXED:
        look.background = darkened(base, 0.08f);
        look.border = GOLD;
        look.text = WHITE;
        break;
    }
    look.border_width = 2;
    if (mode != Mode::NONE) {
        look.border = mode == Mode::SELECTED ? GOLD
                      : mode == Mode::PREREQ ? Color(0.5f, 0.74f, 0.9f)
                                             : Color(0.54f, 0.76f, 0.58f);
        // A maxed node has a gold border too; the extra width is what sets the selected one apart.
        if (mode == Mode::SELECTED) look.border_width = 3;
        // A locked node takes only the highlight's border. Its grey background and text stay, so
        // it still reads as locked.
        if (state != State::LOCKED) {
            if (mode == Mode::SELECTED)
                look.background = darkened(look.background, 0.06f);
            else if (mode == Mode::PREREQ)
                look.background = darkened(blended(look.background, 0.24f, {0.42f, 0.58f, 0.68f}), 0.04f);
            else
                look.background = darkened(blended(look.background, 0.2f, {0.3f, 0.3f, 0.3f}), 0.04f);
            // Unlearned text is shifted from its own muted colour, which keeps it duller than the
            // fixed near-white tints used for learned skills.
            if (state == State::UNLEARNED) {
                look.text = mode == Mode::SELECTED ? lightened(look.text, 0.1f)
                            : mode == Mode::PREREQ ? blended(look.text, 0.3f, {0.78f, 0.9f, 0.98f})
                                                   : blended(look.text, 0.25f, {0.78f, 0.96f, 0.82f});
            } else {
                look.text = mode == Mode::SELECTED ? Color(0.92f, 0.98f, 1.0f)
                            : mode == Mode::PREREQ ? Color(0.88f, 0.96f, 1.0f)
                                                   : Color(0.9f, 1.0f, 0.94f);
            }
        }
    } else if (dimmed) {
        // Keeps 45 percent of the state's own background before darkening, so dimmed nodes still
        // differ by state; the gold border of a maxed one is lost.
        look.background = darkened(blended(look.background, 0.55f, {0.14f, 0.15f, 0.18f}), 0.1f);
        look.border = GREY;
        look.text = {0.5f, 0.51f, 0.54f, 0.82f};
        look.border_width = 1;
    }
    return look;
}

void SkillNodeButton::refresh_state() {
    int64_t rank = 0;
    bool unlocked = false;
    const SkillTreeManager* manager = _manager.get();
    if (_definition && manager != nullptr) {
        rank = manager->get_rank(skill_id);
        unlocked = manager->is_unlocked(skill_id);
    }
    const int64_t max_rank = _definition ? _definition->max_rank : 0;
    // The name follows the language (it may have changed while the tree was hidden).
    if (_definition) {
        _name_line = _definition->get_display_name();
        set_tooltip_text(_name_line);
    }
    _state = learn_state_of(unlocked, rank, max_rank);
    _rank_line = std::to_string(rank) + "/" + std::to_string(max_rank);
    // Going from 1/5 to 2/5 stays PARTIAL, so _apply_look finds the same look and returns early;
    // the new text goes through set_text.
    set_text(TextFormat::fill("%s\n%d/%d", {_name_line, std::to_string(rank), std::to_string(max_rank)}));
    _apply_look();
}

// Both values are stored, so a later refresh_state keeps the highlight.
void SkillNodeButton::set_link_highlight(HighlightMode mode, bool dimmed) {
    _mode = mode;
    _dimmed = dimmed;
    _apply_look();
}

void SkillNodeButton::_apply_look() {
    const Color base = _definition ? base_color_of(*_definition) : GREY;
    const Look look = look_of(_state, base, _mode, _dimmed);
    // An unchanged look draws nothing again (a refresh of all nodes mostly changes one or two).
    if (_look_drawn && look.background == _look.background && look.border == _look.border && look.text == _look.text &&
        look.border_width == _look.border_width)
        return;
    // The frame and _look must change together: _draw takes the box from the frame and the text
    // colour from _look.
    _look = look;
    _look_drawn = true;
    _frame->bg_color = _look.background;
    _frame->border_color = _look.border;
    _frame->set_border_width_all(_look.border_width);
    queue_redraw();
}

// Works from the finished look, so highlight and dimming carry over. White text turns to 0.92 when
// pressed and 0.82 when disabled, but stays white on hover, as there is nothing left to lighten.
Color SkillNodeButton::text_color_for(DrawMode mode) const {
    switch (mode) {
    case DRAW_HOVER: return lightened(_look.text, 0.08f);
    case DRAW_PRESSED:
    case DRAW_HOVER_PRESSED: return darkened(_look.text, 0.08f);
    case DRAW_DISABLED: return darkened(_look.text, 0.18f);
    default: return _look.text;
    }
}

void SkillNodeButton::_draw() {
    const Rect2 rect({0, 0}, get_size());
    _frame->draw(*this, rect);
    Ref<Font> font = get_theme_font();
    if (!font) return;
    const Color color = text_color_for(get_draw_mode());
    const Rect2 content = _frame->content_rect(rect);
    const float line = font->get_height(FONT_SIZE);
    const float ascent = font->get_ascent(FONT_SIZE);
    // Centres the two lines as one block: with 40 units of height and lines of 18, the block
    // starts 2 units down.
    const float top = content.position.y + (content.size.y - line * 2.0f) * 0.5f;
    // A long name (in some languages) steps down in size until it fits the box.
    int name_size = FONT_SIZE;
    while (name_size > MIN_NAME_FONT_SIZE && font->get_string_width(_name_line, name_size) > content.size.x)
        --name_size;
    // The baseline uses the full-size ascent even for a shrunken name, so names of all sizes sit
    // on the same line.
    draw_string(font, {content.position.x, top + ascent}, _name_line, HorizontalAlignment::CENTER, content.size.x,
                name_size, color);
    draw_string(font, {content.position.x, top + line + ascent}, _rank_line, HorizontalAlignment::CENTER,
                content.size.x, FONT_SIZE, color);
}
