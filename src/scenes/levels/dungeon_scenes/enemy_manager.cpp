/*
 * Runs a dungeon room's fight: it spawns the monsters of one round, tracks which are alive and
 * signals when none are left. A round takes its depth first, then either the boss path or a random
 * mix of ordinary and elite monsters. Each monster is instantiated, scaled for the depth,
 * positioned, connected to the death and leaving handlers, listed, and only then added to the
 * tree. The handlers take entries off the shared list of weak references, and the completion check
 * emits once that list is empty, the spawning is over and the room is in combat. The manager has
 * to be in the tree before a round, since entering resolves the node that receives the monsters.
 */
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/enemies/enemy_shooter/enemy_shooter.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

namespace {
constexpr int64_t SAT = EnemyDamageScaling::MAX_SCALED_STAT;

// a x b for non-negative whole numbers, saturating at MAX_SCALED_STAT.
int64_t sat_mul(int64_t a, int64_t b) {
    // Besides giving the product of zero, this keeps a zero `b` out of the division on the next
    // line.
    if (a <= 0 || b <= 0) return 0;
    // Compares by division so that the product is not formed when it would pass the limit. With a
    // limit of 100, 30 x 4 is caught because 30 > 100 / 4.
    if (a > SAT / b) return SAT;
    return std::min(SAT, a * b);
}

HealthComponent* health_of(Enemy& e) {
    return dynamic_cast<HealthComponent*>(e.get_node_or_null(HealthComponent::NODE_NAME));
}

// The hit areas are given the damage by value through set_damage, so this has to follow a change
// of attack_damage; depth scaling and the elite boost both end with it. A monster lacking one of
// the areas is simply passed over.
void set_hit_areas(Enemy& e) {
    if (auto* hand = dynamic_cast<HitArea2D*>(e.get_node_or_null("Visuals/HandPivot/HitArea2D")))
        hand->set_damage(e.attack_damage);
    if (auto* charge = dynamic_cast<HitArea2D*>(e.find_child("ChargeHitArea2D", true)))
        charge->set_damage(e.attack_damage);
}
// How far round its feet (its position) a monster's body reaches: its body circle stands on the feet, so
// a circle of twice its radius round the feet holds it whole (an elite grows by its visual scale once
// it is in the room). A spawn point with this clearance keeps the body off the walls and props, which
// would otherwise push a body placed inside them out through their far side.
double monster_body_reach(Enemy& monster, double elite_scale) {
    auto* cs = dynamic_cast<CollisionShape2D*>(monster.get_node_or_null("CollisionShape2D"));
    // A reach of 0 tells get_random_spawn_position to leave out the wall test.
    if (cs == nullptr || cs->get_shape() == nullptr) return 0.0;
    const Rect2 box = cs->get_shape()->get_rect();
    const Vector2 sc = monster.get_scale() * cs->get_scale();
    // The wider axis counts, and an elite scale below 1 does not shrink the reach.
    const double scale = std::max(std::fabs(double(sc.x)), std::fabs(double(sc.y))) * std::max(1.0, elite_scale);
    // With a 12 x 12 box, node scales of 1 and an elite scale of 1.25, the radius is 0.5 x 12 x
    // 1.25 = 7.5; a shape 6 above the feet adds 6 x 1.25 = 7.5, a reach of 15.
    const double radius = 0.5 * double(std::max(box.size.x, box.size.y)) * scale;
    return radius + double(cs->get_position().length()) * scale;
}
} // namespace

EnemyManager::EnemyManager() {
    set_name(NODE_NAME);
    // A copy of the table's settings, so changing them for one room leaves the table and the other
    // rooms as they are.
    settings = DungeonRoundTable::get().round;
}

void EnemyManager::_enter_tree() {
    // Entering the tree again with the root still alive skips the whole set-up, the warming
    // included.
    if (_spawn_root.get() != nullptr) return;
    Node* room = get_parent();
    // Monsters go beside the room, under its parent, not inside it. The room itself is the
    // fallback when it has no parent.
    Node* root = room != nullptr ? room->get_parent() : nullptr;
    if (root == nullptr) {
        push_error("EnemyManager could not resolve a local spawn root");
        root = room;
    }
    _spawn_root = WeakRef<Node>(root);
    // The room is built with its floor: the monsters its rounds can send are rasterised now, not in
    // the frame they first appear.
    for (const DungeonRoundTable::Kind& kind : table().kinds) EnemySceneKit::warm(kind.scene);
    // When the old root is gone the set-up runs again while the connection may still stand; a
    // second one would clear the room twice for one signal.
    if (!_completed_connection.is_connected())
        _completed_connection = room_completed.connect([this] { _on_room_completed(); }, this);
}

BaseRoom* EnemyManager::get_base_room() const { return dynamic_cast<BaseRoom*>(get_parent()); }

// ---------------------------------------------------------------- the round's numbers

EnemyManager::CountRange EnemyManager::round_count_range(const DungeonRoundSettings& s, int64_t b) {
    // `b` is the number of steps past depth 1. With the default settings and b = 3, min is 5 + 3 =
    // 8 and max is 8 + 2 + 3 = 13, so the range also widens with depth.
    b = std::max<int64_t>(0, b);
    CountRange r;
    r.min = EnemyDamageScaling::add_stat(std::max<int64_t>(0, s.number_enemy_by_room), sat_mul(b, s.enemies_per_depth));
    r.max = EnemyDamageScaling::add_stat(EnemyDamageScaling::add_stat(r.min, 2), sat_mul(b, s.extra_rolls_per_depth));
    return r;
}

double EnemyManager::elite_room_chance(const DungeonRoundSettings& s, int64_t scaled_depth) {
    const double steps = double(std::max<int64_t>(1, scaled_depth) - 1);
    const double c = s.elite_room_chance_base + steps * s.elite_room_chance_per_depth;
    if (!std::isfinite(c)) return std::clamp(s.elite_room_chance_max, 0.0, 1.0);
    return std::clamp(c, 0.0, std::clamp(s.elite_room_chance_max, 0.0, 1.0));
}

// Has to leave out the same entries as pick_kind, or a draw below this total could miss its kind.
// A skip of -1 matches no index.
int64_t EnemyManager::pool_total(const std::vector<int64_t>& weights, int skip) {
    int64_t total = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        if (int(i) != skip) total += std::max<int64_t>(0, weights[i]);
    return total;
}

// Walks the running sum until it passes `r`, which must lie in 0 .. total - 1; beyond that the
// answer is 0. Weights {5, 3, 2} with r = 6 sum to 5, then 8, giving index 1; with index 1 skipped
// they sum to 5, then 7, giving index 2. The strict comparison keeps a zero weight from being
// picked.
int EnemyManager::pick_kind(const std::vector<int64_t>& weights, int64_t r, int skip) {
    int64_t sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (int(i) == skip) continue;
        sum += std::max<int64_t>(0, weights[i]);
        if (sum > r) return int(i);
    }
    return 0;
}

// Multiplies the values the monster holds at the time, so it is meant to run once on a freshly
// made monster, before the elite boost.
void EnemyManager::scale_monster(Enemy& e, const DungeonRoundSettings& s, int64_t depth) {
    // 1. The scene speed becomes the base speed.
    e.register_base_move_speed();
    const int64_t sd = EnemyDamageScaling::scaled_depth(depth, s.max_scale_depth);
    const int64_t b = std::max<int64_t>(0, sd - 1);
    // 2. Depth 1 keeps the scene values.
    if (b == 0) return;
    // 3. Factors.
    const double bd = double(b);
    // For example, the defaults at four steps past depth 1 give health 1 + 4 x 0.3 = 2.2, speed 1
    // + 4 x 0.08 = 1.32 and cooldown 1 - 4 x 0.025 = 0.9.
    const double health_factor = 1.0 + bd * s.health_multiplier_per_depth;
    const double damage_factor = EnemyDamageScaling::damage_multiplier(
        bd, s.damage_multiplier_per_depth, s.damage_late_game_pivot, s.damage_late_game_accel);
    const double speed_factor = 1.0 + bd * s.speed_multiplier_per_depth;
    // Cooldowns stop shrinking at 0.55 of the scene value, which the default rate of 0.025 reaches
    // after 18 steps.
    const double cooldown_factor = std::clamp(1.0 - bd * s.cooldown_multiplier_per_depth, 0.55, 1.0);
    // 4. Speed caps.
    e.set_move_speed_mult_cap(EnemyDamageScaling::move_speed_mult_cap(
        sd, 0, s.move_speed_cap_base, s.move_speed_cap_per_depth, s.move_speed_cap_max));
    e.set_absolute_move_speed_cap(int64_t(std::llround(EnemyDamageScaling::move_speed_absolute_cap(
        sd, 0, s.move_speed_absolute_base, s.move_speed_absolute_per_depth, s.move_speed_absolute_max))));
    // 5. Speed.
    e.multiply_move_speed(speed_factor);
    // 6. Damage and coins.
    e.attack_damage = EnemyDamageScaling::scale_stat(e.attack_damage, damage_factor);
    // Coins grow by addition rather than by a factor: four steps at a bonus of 2 add 8. The drop
    // is at least 1 even when the scene gives none.
    e.coin_drop_amount =
        std::max<int64_t>(1, EnemyDamageScaling::add_stat(e.coin_drop_amount, sat_mul(b, s.loot_bonus_per_depth)));
    // 7. The kind's own cooldowns and dash speeds.
    if (auto* jumper = dynamic_cast<EnemyJumper*>(&e)) {
        // The clamp works both ways: 3.0 at a factor of 0.9 becomes 2.7, while a scene value under
        // 2.0 is lifted to 2.0.
        jumper->jump_cooldown = std::clamp(jumper->jump_cooldown * cooldown_factor, 2.0, 4.0);
        jumper->multiply_jump_speed(speed_factor);
    } else if (auto* charger = dynamic_cast<EnemyCharger*>(&e)) {
        charger->charge_cooldown = std::clamp(charger->charge_cooldown * cooldown_factor, 2.0, 3.0);
        charger->multiply_charge_speed(speed_factor);
    } else if (dynamic_cast<EnemyShooter*>(&e) != nullptr) {
        // attack_speed is treated as a waiting time here: it takes the cooldown factor and gets
        // smaller with depth, within 0.55 .. 0.75.
        e.attack_speed = std::clamp(e.attack_speed * cooldown_factor, 0.55, 0.75);
    }
    // 8. Health.
    if (HealthComponent* h = health_of(e)) {
        const int64_t max_hp = EnemyDamageScaling::scale_stat(h->get_max_health(), health_factor);
        // The maximum is raised first, so the current health set next does not exceed it; the
        // monster starts at full health.
        h->set_max_health(max_hp);
        h->set_current_health(max_hp);
    }
    // 9. The hit areas take the new damage.
    set_hit_areas(e);
}

// The two named boss kinds state their radius themselves; another boss is measured by its first
// direct capsule child, and one without a capsule gets the default. Measured and stated radii are
// lifted to the minimum.
double EnemyManager::boss_body_radius(Enemy& boss) {
    if (auto* b = dynamic_cast<EnemyBossBloodfiend*>(&boss))
        return std::max(BOSS_MIN_BODY_RADIUS, b->boss_collision_radius);
    if (auto* b = dynamic_cast<EnemyBossHellCat*>(&boss))
        return std::max(BOSS_MIN_BODY_RADIUS, b->boss_collision_radius);
    for (Node* child : boss.get_children())
        if (auto* cs = dynamic_cast<CollisionShape2D*>(child))
            if (auto capsule = std::dynamic_pointer_cast<CapsuleShape2D>(cs->get_shape())) {
                const Vector2 sc = boss.get_scale();
                // The wider axis decides: a capsule of radius 10 on a boss scaled (2, 1.5) counts
                // as 20 before the minimum is applied.
                const double m = std::max(std::fabs(double(sc.x)), std::fabs(double(sc.y)));
                return std::max(BOSS_MIN_BODY_RADIUS, double(capsule->get_radius()) * m);
            }
    return BOSS_SPAWN_DEFAULT_BODY_RADIUS;
}

// ---------------------------------------------------------------- the round

void EnemyManager::begin_round(int64_t depth) {
    current_depth = std::max<int64_t>(1, depth);
    // Drops weak references and frees nothing: a monster left over from an earlier round stays in
    // the tree but no longer counts.
    active_enemies.clear();
    // Holds back the completion check while monsters are being added; otherwise one lost midway
    // could finish the round before the rest arrive. It has to be lowered on each way out.
    _round_spawn_in_progress = true;
    BaseRoom* room = get_base_room();
    auto* pm = autoload<PlayerManager>();
    if (room != nullptr && room->room_type == "Boss") {
        // A boss already beaten at this depth is not fought again. This path leaves without the
        // completion check, so no room_completed comes from it.
        if (pm != nullptr && pm->is_dungeon_boss_depth_cleared(current_depth)) {
            _round_spawn_in_progress = false;
            return;
        }
        spawn_boss_enemy();
        _round_spawn_in_progress = false;
        // A boss that could not be placed leaves an empty round: it opens at once.
        check_room_completed();
        return;
    }
    const int64_t sd = EnemyDamageScaling::scaled_depth(current_depth, settings.max_scale_depth);
    // Elites are rolled first because their number is taken out of the room's limit: with a limit
    // of 30 and 3 elites, at most 27 ordinary monsters are spawned.
    const int elites = _roll_elite_count(sd);
    const CountRange range = round_count_range(settings, sd - 1);
    const int64_t cap =
        std::max<int64_t>(0, std::min(settings.max_enemies_per_room, DungeonRoundTable::MAX_ROOM_ENEMIES) - elites);
    // Limits the span of the draw to the hard room limit, above which a larger number would be cut
    // by `cap` anyway.
    const int64_t hi = std::min(range.max, range.min + DungeonRoundTable::MAX_ROOM_ENEMIES);
    // Once the minimum reaches the cap the result is the cap whatever is drawn, so no random
    // number is used. With the defaults, scaled depth 25 and no elites, the draw is 29 .. 55 and
    // the cap cuts it to 30.
    const int64_t drawn = range.min >= cap ? range.min : RandomNumberGenerator::global().randi_range(range.min, hi);
    const int64_t count = std::min(drawn, cap);
    for (int64_t i = 0; i < count; ++i) spawn_enemy(false);
    for (int i = 0; i < elites; ++i) {
        if (_live_non_boss_count() >= settings.max_enemies_per_room) break;
        spawn_enemy(true);
    }
    _round_spawn_in_progress = false;
    // Covers a round in which nothing could be placed, or in which what was placed is already
    // gone.
    check_room_completed();
}

int EnemyManager::_roll_elite_count(int64_t sd) {
    const double chance = elite_room_chance(settings, sd);
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    if (rng.randf() > chance) return 0;
    const int64_t most = std::clamp<int64_t>(settings.elite_max_per_room, 0, DungeonRoundTable::MAX_ROOM_ENEMIES);
    // With no elites allowed, the range 1 .. most would be empty, so it leaves before drawing.
    if (most < 1) return 0;
    return int(rng.randi_range(1, most));
}

// The single place that emits room_completed. Both handlers and the end of a round come here, so
// the conditions are tested together: spawning over, no live entry left, room in combat.
void EnemyManager::check_room_completed() {
    if (_round_spawn_in_progress) return;
    _prune();
    if (!active_enemies.empty()) return;
    BaseRoom* room = get_base_room();
    if (room == nullptr || room->get_active_state() != COMBAT) return;
    room_completed.emit();
}

// Removes entries whose monster has been freed, so they cannot hold the list open.
void EnemyManager::_prune() {
    active_enemies.erase(std::remove_if(active_enemies.begin(), active_enemies.end(),
                                        [](const WeakRef<Enemy>& e) { return e.get() == nullptr; }),
                         active_enemies.end());
}

// Bosses are left out, so the room limit applies to ordinary monsters and elites alone.
int64_t EnemyManager::_live_non_boss_count() const {
    int64_t n = 0;
    for (const auto& w : active_enemies)
        if (Enemy* e = w.get(); e != nullptr && !e->is_boss()) ++n;
    return n;
}

int64_t EnemyManager::_live_shooter_count() const {
    int64_t n = 0;
    for (const auto& w : active_enemies)
        if (Enemy* e = w.get(); e != nullptr && !e->is_boss() && dynamic_cast<EnemyShooter*>(e) != nullptr) ++n;
    return n;
}

// Answers null when the room is full, the table has no kinds, the scene makes no Enemy or the
// monster has no HealthComponent. Until the hand-over at the end `made` owns the monster, so an
// early return frees it.
Enemy* EnemyManager::spawn_enemy(bool as_elite) {
    if (_live_non_boss_count() >= settings.max_enemies_per_room) return nullptr;
    const DungeonRoundTable& table = this->table();
    const int64_t sd = EnemyDamageScaling::scaled_depth(current_depth, settings.max_scale_depth);
    const DungeonRoundTable::Pool* pool = table.pool_for(sd);
    int kind = 0;
    if (pool != nullptr) {
        const int shooter = table.kind_index("shooter");
        // At the shooter limit that kind is taken out of both the total and the pick, so its share
        // falls to the other kinds in proportion to their weights.
        const int skip = shooter >= 0 && _live_shooter_count() >= settings.max_shooters_per_room ? shooter : -1;
        const int64_t total = pool_total(pool->weights, skip);
        // With no weight left to draw from, `kind` stays 0, the first kind of the table.
        if (total > 0) {
            // The remainder lies in 0 .. total - 1, the range pick_kind needs.
            const int64_t r = int64_t(RandomNumberGenerator::global().randi() % uint64_t(total));
            kind = pick_kind(pool->weights, r, skip);
        }
    }
    if (table.kinds.empty()) {
        push_error("EnemyManager: the round table lists no monster kinds");
        return nullptr;
    }
    const std::string& scene = table.kinds[size_t(std::clamp<int>(kind, 0, int(table.kinds.size()) - 1))].scene;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* enemy = dynamic_cast<Enemy*>(made.get());
    if (enemy == nullptr) {
        push_error("EnemyManager: the monster scene does not make an enemy: " + scene);
        return nullptr;
    }
    scale_monster(*enemy, settings, current_depth);
    enemy->dungeon_depth = current_depth;
    const Vector2 at =
        get_random_spawn_position(monster_body_reach(*enemy, as_elite ? settings.elite_visual_scale : 1.0));
    // The chosen point is global while a node's position is relative to its parent, so it is
    // converted for the root the monster is about to join.
    if (auto* root2d = dynamic_cast<Node2D*>(_spawn_root.get()))
        enemy->set_position(root2d->to_local(at));
    else
        enemy->set_position(at);
    enemy->set_z_index(1);
    const Rect2 arena = get_boss_arena_bounds(enemy);
    enemy->set_arena_bounds(arena.position, arena.size);
    if (as_elite) {
        // The handler runs later, so it takes its own copy of the settings and a weak reference,
        // which may be empty by then.
        const DungeonRoundSettings s = settings;
        WeakRef<Enemy> weak(enemy);
        // Connected before the monster joins the tree, as entering is what brings on `ready`. The
        // boost therefore lands on top of the depth scaling, and one-shot keeps it from being
        // applied a second time.
        enemy->ready.connect(
            [weak, s] {
                Enemy* e = weak.get();
                if (e == nullptr) return;
                e->apply_as_elite(s.elite_health_multiplier, s.elite_damage_multiplier, s.elite_speed_multiplier,
                                  s.elite_loot_bonus, s.elite_visual_scale);
                // The boost changes attack_damage after scale_monster has filled the hit areas, so
                // they are filled again.
                set_hit_areas(*e);
            },
            this, CONNECT_ONE_SHOT);
    }
    // The raw pointer outlives the move because the tree takes over the same object; on refusal
    // the monster is destroyed with its owner and null is answered.
    return _list_and_add(enemy, std::move(made)) ? enemy : nullptr;
}

bool EnemyManager::_list_and_add(Enemy* enemy, std::unique_ptr<Node> owned) {
    HealthComponent* health = health_of(*enemy);
    if (health == nullptr) {
        // It could never report its death and would keep the room locked: it is not placed at all.
        push_error("EnemyManager: a monster without a HealthComponent is not placed: " + owned->get_scene_file_path());
        return false;
    }
    // The handlers capture the id, not the pointer, so they can compare it with the list even
    // while the monster is being torn down.
    const ObjectID id = enemy->get_instance_id();
    health->died.connect([this, id] { _on_enemy_died(id); }, this);
    enemy->tree_exiting.connect([this, id] { _on_enemy_left_tree(id); }, this);
    // Listed before it enters the tree, so a death or departure raised during entry already finds
    // its entry.
    active_enemies.emplace_back(enemy);
    Node* root = _spawn_root.get();
    // If the resolved root has been freed, the room takes the monster, or the manager itself when
    // it has no parent.
    if (root == nullptr) root = get_parent() != nullptr ? get_parent() : this;
    root->add_child(std::move(owned));
    return true;
}

// Chooses the band just as spawn_boss_enemy does, by the unscaled depth, so the scene prepared is
// the one the fight will ask for.
void EnemyManager::warm_boss_for_depth(int64_t depth) const {
    if (const DungeonRoundTable::BossBand* band = table().boss_for(std::max<int64_t>(1, depth)))
        EnemySceneKit::warm(band->scene);
}

Enemy* EnemyManager::spawn_boss_enemy() {
    auto* pm = autoload<PlayerManager>();
    if (pm != nullptr && pm->is_dungeon_boss_depth_cleared(current_depth)) return nullptr;
    // The real depth decides which boss appears; the scaled depth computed below decides how
    // strong it is.
    const DungeonRoundTable::BossBand* band = table().boss_for(current_depth);
    const std::string scene = band != nullptr ? band->scene : std::string();
    std::unique_ptr<Node> made = scene.empty() ? nullptr : SceneRegistry::instantiate(scene);
    auto* boss = dynamic_cast<Enemy*>(made.get());
    if (boss == nullptr) {
        push_error("Boss room: failed to instantiate boss scene: " + scene);
        return nullptr;
    }
    const int64_t sd = EnemyDamageScaling::scaled_depth(current_depth, settings.max_scale_depth);
    // A boss that does not take the scaling is still placed, with its scene values, and only
    // logged.
    if (!boss->apply_dungeon_depth_scaling(sd, settings.loot_bonus_per_depth))
        push_warning("Boss scene has no apply_dungeon_depth_scaling(): " + scene);
    boss->set_is_boss(true);
    boss->dungeon_depth = current_depth;
    const Vector2 at = get_boss_spawn_position(boss);
    if (auto* root2d = dynamic_cast<Node2D*>(_spawn_root.get()))
        boss->set_position(root2d->to_local(at));
    else
        boss->set_position(at);
    boss->set_z_index(1);
    const Rect2 arena = get_boss_arena_bounds(boss);
    boss->set_arena_bounds(arena.position, arena.size);
    // The boss music is announced after this point, so a refused boss does not start it.
    if (!_list_and_add(boss, std::move(made))) return nullptr;
    if (auto* audio = autoload<AudioManager>()) audio->notify_boss_started();
    return boss;
}

// ---------------------------------------------------------------- deaths

void EnemyManager::_on_enemy_died(ObjectID id) {
    BaseRoom* room = get_base_room();
    // A death outside combat neither marks the depth nor checks for completion; its entry is left
    // for the leaving handler or the prune.
    if (room == nullptr || room->get_active_state() != COMBAT) return;
    // Looked up by id, as the monster may be gone already. A null result skips the boss steps but
    // its entry is still removed below.
    auto* enemy = dynamic_cast<Enemy*>(ObjectDB::get_instance(id));
    if (enemy != nullptr && enemy->is_boss()) {
        // The cleared depth is saved before the room hears of the kill.
        if (auto* pm = autoload<PlayerManager>()) pm->mark_dungeon_boss_depth_cleared(current_depth);
        if (auto* audio = autoload<AudioManager>()) audio->notify_boss_ended();
    }
    const auto it = std::find_if(active_enemies.begin(), active_enemies.end(),
                                 [id](const WeakRef<Enemy>& w) { return w.id() == id; });
    // No entry means the death was already counted or belongs to an earlier round, so it must not
    // bring on another completion check.
    if (it == active_enemies.end()) return;
    active_enemies.erase(it);
    check_room_completed();
}

void EnemyManager::_on_enemy_left_tree(ObjectID id) {
    // A monster that died in combat was taken off the list by the death handler, so its later exit
    // finds nothing and stops here.
    const auto it = std::find_if(active_enemies.begin(), active_enemies.end(),
                                 [id](const WeakRef<Enemy>& w) { return w.id() == id; });
    if (it == active_enemies.end()) return;
    // It left without dying (freed or taken away): it can no longer be beaten, so it stops counting.
    active_enemies.erase(it);
    // When the manager itself is leaving, its monsters going with it do not amount to a victory.
    if (!is_inside_tree() || is_queued_for_deletion()) return;
    WeakRef<EnemyManager> self(this);
    // Deferred because the signal arrives while the tree is still removing the node, and
    // completing the room can set off further changes. The weak reference covers a manager freed
    // before the call runs.
    get_tree()->call_deferred([self] {
        if (EnemyManager* m = self.get(); m != nullptr && m->is_inside_tree()) m->check_room_completed();
    });
}

void EnemyManager::_on_room_completed() {
    if (BaseRoom* room = get_base_room()) room->room_cleared();
}

// ---------------------------------------------------------------- positions

Vector2 EnemyManager::_fallback_position() const {
    // Tries the room's centre, then the marker's centre, then the zero vector, all as global
    // positions.
    if (BaseRoom* room = get_base_room()) return room->to_global(BaseRoom::ROOM_CENTER_LOCAL);
    if (SpawnRectMarker* rect = spawn_rect.get()) return rect->get_global_rect().get_center();
    return {};
}

// Draws random points in the marker's rectangle until one is far enough from the player and clear
// of walls. A body_radius or min_dist of 0 switches off its test, and the result is global.
Vector2 EnemyManager::get_random_spawn_position(double body_radius, double min_dist) {
    SpawnRectMarker* marker = spawn_rect.get();
    if (marker == nullptr || marker->size.x <= 0.0f || marker->size.y <= 0.0f) return _fallback_position();
    const Rect2 r = marker->get_global_rect();
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    Node2D* player = nullptr;
    // Without a player in the tree the distance test is left out and does not fail the search.
    if (min_dist > 0.0 && is_inside_tree())
        player = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group(GameGroups::PLAYER));
    PhysicsWorld2D* world = body_radius > 0.0 ? PhysicsWorld2D::for_node(this) : nullptr;
    PhysicsShapeQueryParameters2D query;
    if (world != nullptr) {
        query.shape = std::make_shared<CircleShape2D>(float(body_radius));
        query.collision_mask = SPAWN_WALL_COLLISION_MASK;
        query.collide_with_bodies = true;
        // Only solid bodies block a point; trigger areas lying over the room do not.
        query.collide_with_areas = false;
    }
    for (int i = 0; i < SPAWN_MAX_ATTEMPTS; ++i) {
        const Vector2 p(r.position.x + float(rng.randf()) * r.size.x, r.position.y + float(rng.randf()) * r.size.y);
        if (min_dist == 0.0 && body_radius == 0.0) return p;
        if (player != nullptr && double(player->get_global_position().distance_to(p)) < min_dist) continue;
        if (world != nullptr) {
            query.transform = Transform2D(0.0f, p);
            // One hit is enough to reject the point, so the query asks for at most one.
            if (!world->intersect_shape(query, 1).empty()) continue;
        }
        return p;
    }
    // The attempts are bounded, so a crowded room ends with the fallback point and cannot hang the
    // game.
    return _fallback_position();
}

// Unlike ordinary monsters, whose call in spawn_enemy passes no distance itself, a boss is
// explicitly kept MIN_DIST_FROM_PLAYER away.
Vector2 EnemyManager::get_boss_spawn_position(Enemy* enemy) {
    const double radius = enemy != nullptr ? boss_body_radius(*enemy) : BOSS_SPAWN_DEFAULT_BODY_RADIUS;
    return get_random_spawn_position(radius, BaseRoom::MIN_DIST_FROM_PLAYER);
}

Rect2 EnemyManager::get_boss_arena_bounds(Enemy* enemy) const {
    (void)enemy;
    // The same rectangle spawn points are drawn from, so a monster placed by a draw starts within
    // its bounds. Without a marker, a fixed 400 x 240 area from the room's origin stands in.
    if (SpawnRectMarker* marker = spawn_rect.get()) return marker->get_global_rect();
    if (BaseRoom* room = get_base_room()) return Rect2(room->get_global_position(), Vector2(400.0f, 240.0f));
    return Rect2();
}
