/*
 * Shows one combat number that pops up, drifts and frees itself. create_scene builds the node tree
 * and both animations; set_damage, set_heal and set_poison_damage then store a kind and an amount
 * through _configure. That defers _apply_setup, which writes the text, applies the look, measures,
 * centres the label on its start point, picks a velocity and starts the animation. _process moves
 * the label from then on, and the last key of the animation frees it. Themes are built once and
 * shared between labels.
 */
#include "src/scenes/ui/damage_label/damage_label.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/theme.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
// The lambda runs when the globals are initialised, and its stored result exists only to make the
// registration happen. The factory hands the built label over as a plain Node.
const bool registered = [] {
    SceneRegistry::register_scene(DamageLabelUi::SCENE_PATH,
                                  [] { return std::unique_ptr<Node>(DamageLabelUi::create_scene().release()); });
    return true;
}();

// Draws above the world and is never tinted by lights or the night.
void draw_on_top(CanvasItem* item) {
    item->effects().unshaded = true;
    item->set_light_mask(0);
}

// The looks shared by every label, one theme per kind of number and one for the crit tag: a label takes
// its look in one theme change, so its text is measured once instead of once per item of the look.
Ref<Theme> make_number_theme(DamageLabelUi::Kind kind) {
    // Shadow offsets become whole pixels. The outline is halved as an integer and kept at 1 or
    // more: the critical look's 4 gives 2, the others' 2 gives 1.
    const DamageLabelUi::Style st = DamageLabelUi::style_for(kind);
    const bool crit = kind == DamageLabelUi::Kind::CRITICAL;
    auto theme = std::make_shared<Theme>();
    const std::string type = "Label";
    theme->set_font_size("font_size", type, crit ? DamageLabelUi::_CRIT_FONT_SIZE : DamageLabelUi::_NORMAL_FONT_SIZE);
    theme->set_color("font_color", type, st.number);
    theme->set_color("font_shadow_color", type, st.shadow);
    theme->set_constant("shadow_offset_x", type, int(st.shadow_offset.x));
    theme->set_constant("shadow_offset_y", type, int(st.shadow_offset.y));
    // The shadow's thickness: a rim in the shadow colour round the glyphs, half as wide as the table's
    // shadow outline so the digits stay readable at 14 px.
    theme->set_constant("outline_size", type, std::max(1, st.shadow_outline / 2));
    theme->set_color("font_outline_color", type, st.shadow);
    return theme;
}

// Indexed by the number of the kind, so the entries must stand in the order of the Kind enum and a
// new kind needs an entry here. The themes are made on the first call and kept, which lets
// _apply_setup compare them by pointer.
const Ref<Theme>& number_theme(DamageLabelUi::Kind kind) {
    static const Ref<Theme> themes[] = {
        make_number_theme(DamageLabelUi::Kind::DAMAGE), make_number_theme(DamageLabelUi::Kind::CRITICAL),
        make_number_theme(DamageLabelUi::Kind::HEAL), make_number_theme(DamageLabelUi::Kind::POISON)};
    return themes[int(kind)];
}

// Built once like the number themes, but it sets no shadow, only an outline.
const Ref<Theme>& crit_tag_theme() {
    static const Ref<Theme> theme = [] {
        auto t = std::make_shared<Theme>();
        const std::string type = "Label";
        t->set_font_size("font_size", type, DamageLabelUi::_CRIT_TAG_FONT_SIZE);
        t->set_color("font_color", type, DamageLabelUi::CRIT_TAG_COLOR);
        t->set_color("font_outline_color", type, DamageLabelUi::CRIT_TAG_OUTLINE);
        t->set_constant("outline_size", type, DamageLabelUi::CRIT_TAG_OUTLINE_SIZE);
        return t;
    }();
    return theme;
}

void set_ignore_mouse(Control* c) {
    if (c) c->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
}

// The pop: the box grows from almost nothing past full size, settles, then the label fades and frees itself.
std::shared_ptr<Animation> make_pop(DamageLabelUi* label, Control* box, float peak, double peak_at, double length) {
    // The callbacks below hold plain pointers to the label and its box. This relies on the
    // animation being played by a player that is a child of the same label.
    auto anim = std::make_shared<Animation>();
    anim->set_length(length);
    const int scale = anim->add_value_track(
        "Content", "scale",
        [box](const Variant& v) {
            const float s = float(v.as_float());
            box->set_scale({s, s});
        },
        Animation::INTERPOLATION_LINEAR);
    // With a peak of 1.2 at 0.08 seconds, the box reaches 1.2 at 0.08 and is back to 1.0 at 0.16.
    // The critical pop reaches 1.5 at 0.1 and settles at 0.2.
    anim->insert_value_key(scale, 0.0, Variant(double(DamageLabelUi::POP_START_SCALE)));
    anim->insert_value_key(scale, peak_at, Variant(double(peak)));
    anim->insert_value_key(scale, peak_at * 2.0, Variant(1.0));
    const int fade = anim->add_value_track(
        ".", "modulate:a",
        [label](const Variant& v) {
            // Only the alpha is replaced, so the tint that _apply_setup put on the label survives
            // the fade.
            Color c = label->get_modulate();
            c.a = float(v.as_float());
            label->set_modulate(c);
        },
        Animation::INTERPOLATION_LINEAR);
    anim->insert_value_key(fade, 0.0, Variant(1.0));
    // Full opacity is held for 70 percent of the length: a pop of 0.8 seconds starts to fade at
    // 0.56.
    anim->insert_value_key(fade, length * 0.7, Variant(1.0));
    anim->insert_value_key(fade, length, Variant(0.0));
    const int end = anim->add_method_track(".");
    anim->insert_method_key(end, length, [label] { label->queue_free(); });
    return anim;
}
} // namespace

DamageLabelUi::DamageLabelUi() {
    set_name("DamageLabelUI");
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The label keeps moving and fading while the tree is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
}

// The node names given here are the ones _apply_setup looks up, so a rename must be made in both
// places. The animations are made last because they need the finished box.
std::unique_ptr<DamageLabelUi> DamageLabelUi::create_scene() {
    (void)registered;
    auto label = std::make_unique<DamageLabelUi>();
    auto* box = label->make_child<VBoxContainer>();
    box->set_name("Content");
    // The negative separation draws the tag and the number 3 pixels closer together.
    box->set_separation(-3);
    box->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* tag = box->make_child<Label>();
    tag->set_name("CritTag");
    tag->hide();
    // The common look from the start (set before the number joins the box, so nothing is laid out for it).
    auto made = std::make_unique<Label>();
    made->set_name("DamageLabel");
    made->set_theme(number_theme(Kind::DAMAGE));
    box->add_child(std::move(made));
    auto* player = label->make_child<AnimationPlayer>();
    player->set_name("AnimationPlayer");
    player->add_animation("show", make_pop(label.get(), box, 1.2f, 0.08, 0.8));
    player->add_animation("show_crit", make_pop(label.get(), box, 1.5f, 0.1, 0.95));
    return label;
}

DamageLabelUi::Style DamageLabelUi::style_for(Kind kind) {
    switch (kind) {
    case Kind::CRITICAL:
        return {{1.0f, 0.93f, 0.35f, 1.0f}, {1.0f, 0.42f, 0.08f, 1.0f}, {0, 3}, 4, {1.12f, 1.08f, 1.0f, 1.0f}};
    case Kind::HEAL:
        return {{0.35f, 1.0f, 0.45f, 1.0f}, {0.04f, 0.35f, 0.12f, 0.95f}, {0, 2}, 2, {1.05f, 1.1f, 1.0f, 1.0f}};
    case Kind::POISON:
        return {{0.82f, 0.45f, 1.0f, 1.0f}, {0.28f, 0.06f, 0.42f, 0.95f}, {0, 2}, 2, {1.08f, 0.95f, 1.12f, 1.0f}};
    case Kind::DAMAGE:
    // A value outside the listed kinds gets the plain damage look.
    default: return {{1.0f, 1.0f, 1.0f, 1.0f}, {0.588f, 0.118f, 0.157f, 0.902f}, {0, 2}, 2, {1, 1, 1, 1}};
    }
}

// The sign comes from the kind, not from the amount: 25 gives "+25" for a heal and "-25" for the
// rest. The amount should not be negative, which _configure sees to by storing its magnitude.
std::string DamageLabelUi::format_amount(Kind kind, int64_t amount) {
    std::string text(1, kind == Kind::HEAL ? '+' : '-');
    text += std::to_string(amount);
    return text;
}

void DamageLabelUi::set_damage(int64_t amount, bool is_critical) {
    _configure(is_critical ? Kind::CRITICAL : Kind::DAMAGE, amount);
}
void DamageLabelUi::set_heal(int64_t amount) { _configure(Kind::HEAL, amount); }
void DamageLabelUi::set_poison_damage(int64_t amount) { _configure(Kind::POISON, amount); }

// The setup is deferred, so a position or spawn anchor set on the label right after this call is
// still used. If it is called twice before the setup runs, both deferred runs use the later kind
// and amount.
void DamageLabelUi::_configure(Kind kind, int64_t amount) {
    _kind = kind;
    _amount = amount < 0 ? -amount : amount;
    _configured = true;
    // The label can be freed before the deferred call runs, and the weak reference then turns it
    // into nothing.
    WeakRef<DamageLabelUi> self(this);
    call_deferred([self] {
        if (DamageLabelUi* label = self.get()) label->_apply_setup();
    });
}

void DamageLabelUi::_apply_setup() {
    if (!_configured || is_queued_for_deletion()) return;
    auto* box = dynamic_cast<BoxContainer*>(get_node_or_null("Content"));
    auto* number = box ? dynamic_cast<Label*>(box->get_node_or_null("DamageLabel")) : nullptr;
    auto* tag = box ? dynamic_cast<Label*>(box->get_node_or_null("CritTag")) : nullptr;
    auto* player = dynamic_cast<AnimationPlayer*>(get_node_or_null("AnimationPlayer"));
    // A label that cannot show its number and tag is of no use, so it warns and frees itself
    // before any of the missing nodes is touched.
    if (number == nullptr || tag == nullptr) {
        push_warning(MISSING_NODES_WARNING);
        queue_free();
        return;
    }

    number->set_text(format_amount(_kind, _amount));
    const bool crit = _kind == Kind::CRITICAL;
    if (crit) {
        tag->set_text(LocaleManager::tr(CRIT_TEXT));
        tag->show();
    } else {
        tag->hide();
    }

    // Style before measuring, so the box takes the size of the styled text.
    const Style st = style_for(_kind);
    box->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    number->set_horizontal_alignment(HorizontalAlignment::CENTER);
    number->set_scale({1, 1});
    // Setting a theme makes the text be measured again, so a label that already has the right
    // shared theme is left alone.
    if (number->get_theme() != number_theme(_kind)) number->set_theme(number_theme(_kind));
    if (crit) {
        tag->set_horizontal_alignment(HorizontalAlignment::CENTER);
        if (tag->get_theme() != crit_tag_theme()) tag->set_theme(crit_tag_theme());
    }
    set_modulate(st.tint);

    // Centre on the start point.
    box->sort_now();
    const Vector2 size = box->get_combined_minimum_size();
    box->set_position({0, 0});
    box->set_size(size);
    // The pivot is the middle of the box, so the pop grows evenly in all directions and not from
    // the top left corner.
    box->set_pivot_offset(size * 0.5f);
    box->set_scale({1, 1});
    set_scale({1, 1});
    set_custom_minimum_size(size);
    set_size(size);
    // The start point is the label's own centre unless an anchor was stored on it as metadata. An
    // anchor of (100, 50) with a size of 40 by 20 puts the top left corner at (80, 40).
    Vector2 anchor = get_position() + get_size() * 0.5f;
    const Variant stored = get_meta(SPAWN_ANCHOR_META);
    if (stored.is<Vector2>()) anchor = stored.get<Vector2>();
    set_position(anchor - size * 0.5f);

    // Draw on top of the world.
    set_top_level(true);
    // The depth counts by itself instead of being added to the parent's.
    set_z_as_relative(false);
    set_z_index(FLOATER_Z_INDEX);
    for (Control* c : {static_cast<Control*>(this), static_cast<Control*>(box), static_cast<Control*>(number),
                       static_cast<Control*>(tag)}) {
        draw_on_top(c);
        set_ignore_mouse(c);
    }
    show();

    double rise = RISE_SPEED_DAMAGE;
    if (_kind == Kind::CRITICAL)
        rise = RISE_SPEED_CRITICAL;
    else if (_kind == Kind::HEAL)
        rise = RISE_SPEED_HEAL;
    else if (_kind == Kind::POISON)
        rise = RISE_SPEED_POISON;
    // The random sideways part makes numbers that start at the same point drift apart, while the
    // upward part depends on the kind alone.
    velocity = Vector2(float(RandomNumberGenerator::global().randf_range(HORIZONTAL_DRIFT_MIN, HORIZONTAL_DRIFT_MAX)),
                       float(rise));

    if (player) {
        // Any running animation is stopped before the scales are set, and the box gets its small
        // starting scale before play, so it is not drawn at full size first.
        player->stop(true);
        set_scale({1, 1});
        box->set_scale({POP_START_SCALE, POP_START_SCALE});
        // A critical hit falls back to the ordinary pop when its own animation is not there.
        player->play(crit && player->has_animation("show_crit") ? "show_crit" : "show");
    }
}

void DamageLabelUi::_process(double delta) {
    const float dt = float(delta);
    // The velocity changes before the position, so this frame's gravity already counts in this
    // frame's step.
    velocity += gravity * dt;
    set_position(get_position() + velocity * dt);
}
