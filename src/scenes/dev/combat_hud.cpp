#include "src/scenes/dev/combat_hud.hpp"

#include "engine/core/os.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/damage_label.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"

QM_REGISTER_SCENE(CombatHudDevScene::SCENE_PATH, CombatHudDevScene)

CombatHudDevScene::CombatHudDevScene() { set_name("CombatHudDevScene"); }

void CombatHudDevScene::_ready() {
    auto* backdrop = make_child<ColorRect>(Color::from_html("#2B4A3A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    const std::string page = OS::get_environment(PAGE_ENV);
    if (page == "2") return _build_cooldown_page();
    _build_numbers_page();
}

void CombatHudDevScene::_build_numbers_page() {
    auto* world = make_child<Node2D>();
    world->set_name("Level");
    auto* effects = world->make_child<Node2D>();
    effects->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
    struct Spot {
        Vector2 at;
        int kind;
        int64_t amount;
    };
    const Spot spots[] = {{{80, 150}, 0, 37}, {{180, 150}, 1, 128}, {{280, 150}, 2, 12}, {{380, 150}, 3, 6}};
    for (const Spot& s : spots) {
        auto* host = world->make_child<Node2D>();
        host->set_position(s.at);
        auto* mark = host->make_child<ColorRect>(Color(0.8f, 0.8f, 0.85f, 1.0f));
        mark->set_position({-6, -6});
        mark->set_size({12, 12});
        DamageLabelUi* label = nullptr;
        if (s.kind == 0) label = DamageFloaterUtil::spawn_damage(host, nullptr, s.amount);
        if (s.kind == 1) label = DamageFloaterUtil::spawn_damage(host, nullptr, s.amount, true);
        if (s.kind == 2) label = DamageFloaterUtil::spawn_heal(host, nullptr, s.amount);
        if (s.kind == 3) label = DamageFloaterUtil::spawn_poison_damage(host, nullptr, s.amount);
        // Still for the picture: no drift and no fall.
        if (label) {
            label->gravity = {0, 0};
            label->set_process(false);
        }
    }
}

void CombatHudDevScene::_build_cooldown_page() {
    auto* strip = make_child<CooldownUi>();
    strip->set_position({180, 230});
    const char* icons[] = {CooldownUi::DEFAULT_ROLL_ICON, "res://assets/Icons/tools/weapons/sword/长剑", ""};
    const double left[] = {2.2, 6.0, 9.5};
    for (int i = 0; i < 3; ++i) {
        auto* block = strip->get_box()->make_child<CooldownBlock>();
        block->set_icon_path(icons[i]);
        block->update_external_progress(left[i], 10.0);
    }
}
