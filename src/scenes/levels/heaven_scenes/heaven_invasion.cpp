/*
 * Runs the statue defence as a small state machine over _active, _boss_spawned and _completed.
 * start_invasion resets the state, _process then times the waves and the boss, and two signals end
 * the run: a marked boss's death wins it, the statue's destruction loses it. Guardians and boss
 * share one container, which spawning, retargeting and clearing all walk. Scene nodes are held
 * through weak references, so each use checks that the node still exists. Coins and difficulty use
 * saturating arithmetic, so large values stop at the 64-bit maximum instead of wrapping.
 */
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion_hud.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"

namespace {
constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();
const std::string BUILDING_GROUPS[] = {"light_defense_tower", "light_stone_wall", "light_healing_tower"};

// Expects b to be zero or more; with a negative b the subtraction in the check would itself
// overflow.
int64_t sat_add(int64_t a, int64_t b) { return a > INT64_TOP - b ? INT64_TOP : a + b; }
int64_t sat_mul(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    // Dividing first tests for overflow without performing the multiplication that would cause it.
    return a > INT64_TOP / b ? INT64_TOP : a * b;
}
// The threshold lies a little under the 64-bit maximum of about 9.22e18, so llround never gets a
// value it cannot represent.
int64_t sat_round(double v) { return v >= 9.2e18 ? INT64_TOP : static_cast<int64_t>(std::llround(v)); }

// A node that is not an Enemy counts as standing as long as it exists; an Enemy needs health above
// 0.
bool standing(Node* node) {
    auto* enemy = dynamic_cast<Enemy*>(node);
    if (enemy == nullptr) return node != nullptr;
    return enemy->health_component != nullptr && enemy->health_component->get_current_health() > 0;
}

// Brings current health, the bar and the hit area in line with the enemy's stats. Call it after
// changing maximum health or attack_damage, since those changes are not carried over here by
// themselves.
void refresh_health(Enemy* e) {
    if (e->health_component == nullptr) return;
    e->health_component->set_current_health(e->health_component->get_max_health());
    if (e->health_bar != nullptr) e->health_bar->setup_health_bar(double(e->health_component->get_max_health()));
    if (e->hit_area != nullptr) e->hit_area->set_damage(e->attack_damage);
}
} // namespace

HeavenInvasion::HeavenInvasion() { set_name("HeavenInvasion"); }

// ---------------------------------------------------------------------------------------------- rules

double HeavenInvasion::spawn_interval(int64_t difficulty) {
    const double k = double(std::max<int64_t>(1, difficulty) - 1);
    // Difficulty 1 gives 3 s and difficulty 6 gives 2 s; from 12 on the floor of 0.8 s holds.
    return std::max(MIN_SPAWN_INTERVAL, SPAWN_INTERVAL_SEC - 0.2 * k);
}

int64_t HeavenInvasion::alive_cap(int64_t difficulty) {
    const int64_t k = std::max<int64_t>(1, difficulty) - 1;
    // The first test caps k before 3 * k could overflow. (40 - 12) / 3 + 1 is 10 in whole numbers:
    // k = 9 still gives 39, while k = 10 would give 42 and is held at 40.
    return k >= (MAX_ALIVE_CAP - MAX_ALIVE) / 3 + 1 ? MAX_ALIVE_CAP : std::min(MAX_ALIVE_CAP, MAX_ALIVE + 3 * k);
}

int64_t HeavenInvasion::guardian_coins(int64_t difficulty, bool elite) {
    // The base is 10000 + 149 * 50 = 17450, so difficulty 1 pays 25450, or 50900 for an elite.
    const int64_t base = GUARDIAN_COIN_BASE + (DUNGEON_BASE_DEPTH - 1) * GUARDIAN_COIN_PER_DEPTH;
    const int64_t coins = sat_add(base, sat_mul(GUARDIAN_COIN_PER_DIFFICULTY, std::max<int64_t>(1, difficulty)));
    return elite ? sat_round(double(coins) * GUARDIAN_ELITE_COIN_MULT) : coins;
}

int64_t HeavenInvasion::win_bonus(int64_t difficulty) {
    return sat_mul(DIFFICULTY_BONUS_COINS_PER, std::max<int64_t>(1, difficulty));
}

// ---------------------------------------------------------------------------------------------- start-up

void HeavenInvasion::_enter_tree() { add_to_group(GROUP); }

void HeavenInvasion::_ready() {
    _rng.randomize();
    // Must come before _connect_statue, which connects to the statue found here.
    _find_scene_nodes();
    _hud = add_child(std::make_unique<HeavenInvasionHUD>());
    _hud->hide_progress();
    _connect_statue();
    if (auto* events = autoload<GameEvents>())
        _died_connection = events->enemy_died.connect([this](Node* enemy) { _on_enemy_died(enemy); }, this);
}

void HeavenInvasion::_find_scene_nodes() {
    Node* parent = get_parent();
    auto* ysort = parent != nullptr ? dynamic_cast<Node2D*>(parent->find_child("YSort", false)) : nullptr;
    if (ysort == nullptr) return;
    _ysort = WeakRef<Node2D>(ysort);
    if (auto* statue = dynamic_cast<HeavenStatue*>(ysort->find_child("HeavenStatue", false))) {
        _statue = WeakRef<HeavenStatue>(statue);
        // Remembered so that a rebuilt statue can be put back in the same place.
        _statue_home = statue->get_position();
    }
    // Order matters: the boss appears at the first marker found.
    for (const char* name : {"EnemySpawn1", "EnemySpawn2"})
        if (auto* point = dynamic_cast<Node2D*>(ysort->find_child(name, false))) _spawn_points.emplace_back(point);
    auto* guardians = dynamic_cast<Node2D*>(ysort->find_child(GUARDIAN_CONTAINER, false));
    if (guardians == nullptr) {
        guardians = ysort->make_child<Node2D>();
        guardians->set_name(GUARDIAN_CONTAINER);
        guardians->set_y_sort_enabled(true);
    }
    _guardians = WeakRef<Node2D>(guardians);
}

void HeavenInvasion::_connect_statue() {
    if (HeavenStatue* statue = _statue.get())
        _statue_connection = statue->statue_destroyed.connect([this] { _on_statue_destroyed(); }, this);
}

HeavenStatue* HeavenInvasion::get_statue() const { return _statue.get(); }
Enemy* HeavenInvasion::get_boss() const { return _boss.get(); }

void HeavenInvasion::_toast(const std::string& text) const {
    if (autoload<GameNotificationHub>() != nullptr) GameNotificationHub::toast(text, GameNotificationHub::INFO, 2.0);
}

void HeavenInvasion::start_invasion() {
    auto* quests = autoload<QuestManager>();
    HeavenStatue* statue = _statue.get();
    // Refuses to start during a running invasion, without a living statue, or while the quest is
    // not active. Nothing is changed in those cases.
    if (_active || statue == nullptr || statue->is_queued_for_deletion() || quests == nullptr ||
        quests->get_quest_state(QUEST_ID) != QuestManager::QuestState::ACTIVE)
        return;
    _active = true;
    _completed = false;
    _elapsed = 0.0;
    _spawn_accum = 0.0;
    _boss_spawned = false;
    _boss.reset();
    // Two earlier completions give difficulty 3. A failed run leaves _difficulty to be read afresh
    // from the same count.
    _difficulty = sat_add(std::max<int64_t>(0, quests->get_quest_completion_count(QUEST_ID)), 1);
    _toast(LocaleManager::tr_fmt(MSG_START, {std::to_string(_difficulty)}));
    if (_hud != nullptr) _hud->show_progress();
    update_hud();
}

// ---------------------------------------------------------------------------------------------- frames

void HeavenInvasion::_process(double delta) {
    if (!_active) return;
    _elapsed += delta;
    if (!_boss_spawned) {
        _spawn_accum += delta;
        const double interval = spawn_interval(_difficulty);
        if (_spawn_accum >= interval) {
            // Subtracting the interval keeps the overshoot: 3.1 s against 3.0 leaves 0.1 towards
            // the next wave. One wave at most runs per frame, however long the frame was.
            _spawn_accum -= interval;
            run_wave();
        }
        if (_elapsed >= INVASION_DURATION_SEC) _spawn_boss();
    }
    retarget_guardians();
    update_hud();
}

void HeavenInvasion::run_wave() {
    Node2D* guardians = _guardians.get();
    if (_boss_spawned || guardians == nullptr || _spawn_points.empty()) return;
    // The cap is checked once for the whole wave, so 11 children under a cap of 12 can become 13
    // with two markers.
    if (guardians->get_child_count() >= alive_cap(_difficulty)) return;
    for (const auto& point : _spawn_points)
        if (Node2D* p = point.get()) _spawn_guardian(p);
}

// Multiplies the stats the enemy already has, so it must run once per enemy and after the depth
// scaling. At difficulty 3, k is 2: health times 1.5, damage times 1.4, speed times 1.08.
void HeavenInvasion::_apply_difficulty(Enemy* e) const {
    const double k = double(_difficulty - 1);
    if (e->health_component != nullptr)
        e->health_component->set_max_health(
            EnemyDamageScaling::scale_stat(e->health_component->get_max_health(), 1.0 + DIFFICULTY_HP_MULT_PER * k));
    e->attack_damage = EnemyDamageScaling::scale_stat(e->attack_damage, 1.0 + DIFFICULTY_DMG_MULT_PER * k);
    e->multiply_move_speed(1.0 + DIFFICULTY_SPD_MULT_PER * k);
    refresh_health(e);
}

// The caller must have checked _guardians, which is used here without a test. Stats are built in
// order: depth scaling, difficulty, then the elite roll.
void HeavenInvasion::_spawn_guardian(Node2D* spawn_point) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemySkull::SCENE_PATH);
    auto* e = dynamic_cast<Enemy*>(made.get());
    if (e == nullptr) return;
    e->dungeon_depth = 1;
    e->aggro_range = 10000.0;
    const Vector2 offset(float(_rng.randf_range(-22.0, 22.0)), float(_rng.randf_range(-16.0, 16.0)));
    // The marker's position is relative to YSort and the guardian's to its container, so they
    // match while the container sits at YSort's origin.
    e->set_position(spawn_point->get_position() + offset);
    // Ownership passes to the container; e stays usable because it points at the same object.
    _guardians.get()->add_child(std::move(made));
    e->set_player(_statue.get());
    // The depth curve to depth 150.
    const int64_t b = DUNGEON_BASE_DEPTH - 1;
    e->register_base_move_speed();
    // With b = 149 the health factor is 1 + 0.3 * 149 = 45.7.
    const double hp_factor = 1.0 + DUNGEON_HP_PER_DEPTH * double(b);
    const double dmg_factor = EnemyDamageScaling::damage_multiplier(double(b), DUNGEON_DMG_PER_DEPTH,
                                                                    DUNGEON_DMG_LATE_PIVOT, DUNGEON_DMG_LATE_ACCEL);
    const double speed_factor = 1.0 + DUNGEON_SPEED_PER_DEPTH * double(b);
    // At this depth the formula falls to 1 - 0.025 * 149 = -2.725, so the clamp yields 0.55.
    const double interval_factor = std::clamp(1.0 - DUNGEON_COOLDOWN_PER_DEPTH * double(b), 0.55, 1.0);
    // Both speed caps are in place before the first speed multiplication, whose factor is 12.92.
    e->set_move_speed_mult_cap(EnemyDamageScaling::move_speed_mult_cap(DUNGEON_BASE_DEPTH, 0, 2.5, 0.02, 4.5));
    e->set_absolute_move_speed_cap(
        int64_t(EnemyDamageScaling::move_speed_absolute_cap(DUNGEON_BASE_DEPTH, 0, 70.0, 0.8, 150.0)));
    e->multiply_move_speed(speed_factor);
    e->attack_damage = EnemyDamageScaling::scale_stat(e->attack_damage, dmg_factor);
    e->attack_speed = std::clamp(e->attack_speed * interval_factor, 0.55, 0.75);
    if (e->health_component != nullptr)
        e->health_component->set_max_health(
            EnemyDamageScaling::scale_stat(e->health_component->get_max_health(), hp_factor));
    refresh_health(e);
    _apply_difficulty(e);
    int64_t coins = guardian_coins(_difficulty, false);
    if (_rng.randf() < ELITE_CHANCE) {
        e->apply_as_elite(2.0, 1.35, 1.1, 0, 1.12);
        coins = guardian_coins(_difficulty, true);
    }
    // Assigned after the elite step, so the drop is the amount from guardian_coins whatever that
    // step did to it.
    e->coin_drop_amount = coins;
}

void HeavenInvasion::_spawn_boss() {
    // Set before any exit, so _process makes one attempt per invasion and sends no more waves.
    _boss_spawned = true;
    Node2D* guardians = _guardians.get();
    if (_spawn_points.empty() || guardians == nullptr || _spawn_points.front().get() == nullptr) return;
    // Has to precede adding the boss, which goes into the same container and would be freed with
    // the guardians.
    _clear_guardians();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossSkullKing::SCENE_PATH);
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) return;
    boss->dungeon_depth = 1;
    // _on_enemy_died recognises the boss by this mark, not by its type or by _boss.
    boss->set_meta(BOSS_META, true);
    boss->set_position(_spawn_points.front().get()->get_position());
    guardians->add_child(std::move(made));
    boss->set_player(_statue.get());
    _boss = WeakRef<Enemy>(boss);
    boss->apply_dungeon_depth_scaling(DUNGEON_BASE_DEPTH, 2);
    _apply_difficulty(boss);
    // The reward comes on top of what the depth scaling left: difficulty 4 adds 4000.
    boss->coin_drop_amount =
        std::max<int64_t>(1, sat_add(boss->coin_drop_amount, sat_mul(BOSS_COIN_PER_DIFFICULTY, _difficulty)));
    _toast(LocaleManager::tr_fmt(MSG_BOSS, {std::to_string(_difficulty)}));
}

// Gathers the standing buildings and the statue, then points each enemy in the container, the boss
// included, at the nearest one. The raw pointers in _candidates are good for this call alone,
// which is why both lists are emptied first.
void HeavenInvasion::retarget_guardians() {
    Node2D* guardians = _guardians.get();
    HeavenStatue* statue = _statue.get();
    SceneTree* tree = get_tree();
    if (guardians == nullptr || statue == nullptr || tree == nullptr) return;
    _candidates.clear();
    _candidate_positions.clear();
    auto add = [this](Node2D* n) {
        _candidates.push_back(n);
        _candidate_positions.push_back(n->get_global_position());
    };
    for (const std::string& group : BUILDING_GROUPS)
        for (Node* node : tree->get_group_members(group))
            if (Node2D* n2d = as_node_2d(node); n2d != nullptr && !node->is_queued_for_deletion() && standing(node))
                add(n2d);
    // Added last, and the comparison below is strict, so a building at the same distance as the
    // statue is preferred.
    add(statue);
    for (int i = 0; i < guardians->get_child_count(); ++i) {
        auto* e = dynamic_cast<Enemy*>(guardians->get_child(i));
        if (e == nullptr || e->is_queued_for_deletion()) continue;
        const Vector2 at = e->get_global_position();
        Node2D* best = nullptr;
        float best_sq = INFINITY;
        for (size_t k = 0; k < _candidates.size(); ++k) {
            // Squared distances rank the same as real ones and spare a square root per pair.
            const float d_sq = (_candidate_positions[k] - at).length_squared();
            if (d_sq < best_sq) {
                best_sq = d_sq;
                best = _candidates[k];
            }
        }
        // Sets the target just when it changes, not on every frame.
        if (best != nullptr && e->get_player() != best) e->set_player(best);
    }
}

void HeavenInvasion::update_hud() {
    if (_hud == nullptr) return;
    const std::string d = std::to_string(_difficulty);
    Enemy* boss = _boss.get();
    if (_boss_spawned && boss != nullptr && boss->health_component != nullptr) {
        // At least 1, so the division below cannot be by zero.
        const double max_hp = double(std::max<int64_t>(1, boss->health_component->get_max_health()));
        _hud->set_progress(double(boss->health_component->get_current_health()) / max_hp);
        _hud->set_label(LocaleManager::tr_fmt(HUD_BOSS, {d}));
        return;
    }
    const double remaining = std::max(0.0, INVASION_DURATION_SEC - _elapsed);
    _hud->set_progress(remaining / INVASION_DURATION_SEC);
    // Rounded up, so 0.4 s left still reads as 1 and 0 appears when the time is over.
    _hud->set_label(LocaleManager::tr_fmt(HUD_WAVES, {d, std::to_string(int64_t(std::ceil(remaining)))}));
}

// ---------------------------------------------------------------------------------------------- outcomes

void HeavenInvasion::_clear_guardians() {
    Node2D* guardians = _guardians.get();
    if (guardians == nullptr) return;
    // The index loop relies on queue_free leaving the child list as it is until later.
    for (int i = 0; i < guardians->get_child_count(); ++i) guardians->get_child(i)->queue_free();
}

void HeavenInvasion::_on_enemy_died(Node* node) {
    // Deaths of ordinary guardians stop here. Since _active is cleared next, a second report of
    // the boss's death pays nothing.
    if (!_active || node == nullptr || !node->has_meta(BOSS_META)) return;
    _active = false;
    _completed = true;
    _clear_guardians();
    if (_hud != nullptr) _hud->hide_progress();
    _boss.reset();
    if (auto* pm = autoload<PlayerManager>()) {
        const int64_t bonus = win_bonus(_difficulty);
        pm->add_coins(bonus);
        _toast(LocaleManager::tr_fmt(MSG_WIN, {std::to_string(_difficulty), std::to_string(bonus)}));
    }
    if (auto* quests = autoload<QuestManager>()) quests->complete_quest(QUEST_ID);
}

void HeavenInvasion::_on_statue_destroyed() {
    if (!_active) return;
    _active = false;
    _completed = false;
    _boss_spawned = false;
    _clear_guardians();
    if (_hud != nullptr) _hud->hide_progress();
    _boss.reset();
    if (auto* quests = autoload<QuestManager>()) quests->fail_quest(QUEST_ID);
    // With no statue held, start_invasion refuses until the rebuild has run.
    _statue.reset();
    WeakRef<HeavenInvasion> self(this);
    // The statue is still emitting its signal here, so replacing it waits for a deferred call. The
    // weak reference covers the invasion node being freed before that call runs.
    get_tree()->call_deferred([self] {
        if (HeavenInvasion* invasion = self.get()) invasion->_rebuild_statue();
    });
}

void HeavenInvasion::_rebuild_statue() {
    Node2D* ysort = _ysort.get();
    if (ysort == nullptr) return;
    if (Node* old = ysort->find_child("HeavenStatue", false)) {
        // queue_free acts later, so the old statue gives up its name now; lookups of
        // "HeavenStatue" then find the new one.
        old->set_name("HeavenStatueRuin");
        old->queue_free();
    }
    auto* statue = ysort->add_child(std::make_unique<HeavenStatue>());
    statue->set_name("HeavenStatue");
    statue->set_position(_statue_home);
    _statue = WeakRef<HeavenStatue>(statue);
    // The earlier connection belonged to the old statue's signal, so the new statue needs its own
    // or its destruction would go unnoticed.
    _connect_statue();
    _toast(LocaleManager::tr(MSG_REBUILT));
}
