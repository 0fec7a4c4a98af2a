// The enemy crowd scene's block for the night bosses (caster, dark warrior, bloodfiend, corruption lord,
// crystal knight, element mage, cursed spirit) and the curse objects the player side places.

#include <cmath>
#include <iterator>

#include "engine/input/keys.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/dev/enemy_crowd.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile.hpp"

namespace {

// The night bosses in the order of their pages, each with the day of its first island boss night.
struct NightBossRow {
    const char* scene;
    int64_t day;
};
constexpr NightBossRow NIGHT_BOSSES[] = {
    {"res://scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster", 10},
    {"res://scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior", 30},
    {"res://scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend", 50},
    {"res://scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption", 60},
    {"res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight", 40},
    {"res://scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage", 70},
    {"res://scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit", 90},
};

constexpr int CURSE_ORB_WAVE = 5;

} // namespace

bool EnemyCrowdDevScene::_spawn_night_boss_page(const std::string& page) {
    if (page.size() != 5 || page.rfind("boss", 0) != 0 || page[4] < '1' || page[4] > '7') return false;
    const NightBossRow& row = NIGHT_BOSSES[page[4] - '1'];
    if (!SceneRegistry::has(row.scene)) return false;
    _auto_hits = false;
    if (Enemy* boss = _spawn_page_boss(row.scene, row.day)) {
        // The yard is the boss's arena, as a dungeon boss room is.
        boss->set_global_position({200.0f, 170.0f});
        boss->set_arena_bounds({16.0f, 70.0f}, {YARD_W - 32.0f, YARD_H - 82.0f});
    }
    if (AudioManager* audio = autoload<AudioManager>()) audio->notify_boss_started();
    return true;
}

bool EnemyCrowdDevScene::_night_boss_key(int keycode) {
    const Key key = Key(keycode);
    if (key >= Key::KEY_3 && key <= Key::KEY_9) {
        const int index = int(key) - int(Key::KEY_3);
        if (index < int(std::size(NIGHT_BOSSES)) && SceneRegistry::has(NIGHT_BOSSES[index].scene))
            spawn_kind_beside_target(NIGHT_BOSSES[index].scene);
        return true;
    }
    if (key != Key::F4) return false;
    // A wave of curse orbs from the yard's left edge homing on the target, and a blue curse formation
    // under the target that the target's damage drives against the monsters in it.
    const Vector2 at = _target->get_global_position();
    for (int i = 0; i < CURSE_ORB_WAVE; ++i) {
        auto orb = std::make_unique<CurseOrbProjectile>();
        const float spread = float(i - CURSE_ORB_WAVE / 2) * 0.2f;
        orb->setup({24.0f, at.y}, _target, Vector2(1.0f, spread), 6, 200.0, nullptr, 600.0);
        add_child(std::move(orb));
    }
    auto circle = std::make_unique<CurseGroundHazard>();
    circle->setup(48.0, 0.55, 1.6, 20, 0.5, 20, false, _target);
    circle->set_position(at);
    add_child(std::move(circle));
    return true;
}
