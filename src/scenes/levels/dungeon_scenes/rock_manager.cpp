/*
 * Places minable rocks in the parent room and turns them into JSON states and back. start_for_room
 * rolls a count, then an ore and a spot for each rock, while restore_states rebuilds rocks from
 * saved states. Both add the rocks as children of the room, not of the manager, and keep weak
 * references in _placed, which collect_states reads to save what is still unmined. The rolls share
 * the global random generator, so their order decides the outcome for a given seed.
 */
#include "src/scenes/levels/dungeon_scenes/rock_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

namespace {
constexpr int64_t SAT = EnemyDamageScaling::MAX_SCALED_STAT / 16;

// The cap is tested by division before the multiplication, so base + per * b cannot overflow; per
// must be above zero. SAT is a sixteenth of the largest scaled stat, which leaves room to add the
// weights up.
int64_t lin(int64_t base, int64_t per, int64_t b) {
    if (b > (SAT - base) / per) return SAT;
    return base + per * b;
}

// Answers (0, 0) when the position is missing, too short, not numeric or not finite.
Vector2 read_position(const Json& state) {
    const Json& p = JsonUtil::get_array(state, "position");
    if (p.is_array() && p.size() >= 2 && JsonUtil::is_number(p[0]) && JsonUtil::is_number(p[1])) {
        const double x = JsonUtil::to_float(p[0]), y = JsonUtil::to_float(p[1]);
        if (std::isfinite(x) && std::isfinite(y)) return {float(x), float(y)};
    }
    return {};
}

bool known_mineral(const std::string& m) {
    for (const char* name : RockManager::MINERALS)
        if (m == name) return true;
    return false;
}
} // namespace

RockManager::RockManager() {
    set_name(NODE_NAME);
    rock_scene = Rock::SCENE_PATH;
}

Node* RockManager::_root() const {
    Node* room = get_parent();
    if (dynamic_cast<Node2D*>(room) == nullptr) {
        push_error("RockManager could not resolve a local spawn root");
        return nullptr;
    }
    return room;
}

void RockManager::mineral_weights(int64_t depth, int64_t out[6]) {
    const int64_t b = std::max<int64_t>(1, depth) - 1;
    out[0] = lin(1, 2, b);
    out[1] = lin(4, 3, b);
    out[2] = lin(8, 2, b);
    out[3] = lin(20, 2, b);
    out[4] = lin(20, 1, b);
    // Depth 1 leaves Rock 100 - 53 = 47. At depth 6 the others are 11, 19, 18, 30 and 25, or 103
    // in all, so Rock stays at its least weight of 5.
    const int64_t rest = out[0] + out[1] + out[2] + out[3] + out[4];
    out[5] = std::max<int64_t>(5, 100 - std::min<int64_t>(rest, 100));
}

std::string RockManager::mineral_for_draw(int64_t depth, int64_t r) {
    int64_t w[6];
    mineral_weights(depth, w);
    int64_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        // At depth 1 a draw of 4 is Gold: the sum is 1 after Diamond and 5 after Gold, the first
        // above 4.
        sum += w[i];
        if (sum > r) return MINERALS[i];
    }
    return "Rock";
}

std::string RockManager::pick_mineral(int64_t depth) const {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    // A filter overrides the depth weights: its entries are equally likely, so a name listed twice
    // comes up twice as often.
    if (!mineral_filter.empty()) return mineral_filter[size_t(rng.randi_range(0, int64_t(mineral_filter.size()) - 1))];
    int64_t w[6];
    mineral_weights(depth, w);
    int64_t total = 0;
    for (int64_t x : w) total += x;
    // Two draws are joined so a large total is not limited to 32 bits. The weights add up to at
    // least 100, so the modulo never divides by zero.
    const uint64_t r64 = (uint64_t(rng.randi()) << 32) | uint64_t(rng.randi());
    return mineral_for_draw(depth, int64_t(r64 % uint64_t(total)));
}

int64_t RockManager::roll_count() const {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    // Both ends are capped, so a range of 3 to 100 rolls 3 to 64.
    if (rocks_per_room_min > 0 && rocks_per_room_max >= rocks_per_room_min)
        return rng.randi_range(std::min(rocks_per_room_min, MAX_ROCKS), std::min(rocks_per_room_max, MAX_ROCKS));
    return rng.randi_range(0, 5);
}

Vector2 RockManager::get_random_spawn_position() const {
    auto* room = dynamic_cast<Node2D*>(get_parent());
    SpawnRectMarker* marker = spawn_rect.get();
    if (marker == nullptr) return room ? room->get_global_position() : Vector2();
    const Rect2 r = marker->get_global_rect();
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    return {r.position.x + float(rng.randf()) * r.size.x, r.position.y + float(rng.randf()) * r.size.y};
}

void RockManager::start_for_room(const std::string& room_type, int64_t depth, bool force) {
    if (!force && (room_type == "Start" || room_type == "Boss" || room_type == "Merchant")) return;
    Node* root = _root();
    if (root == nullptr || !SceneRegistry::has(rock_scene)) return;
    const int64_t count = roll_count();
    for (int64_t i = 0; i < count; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(rock_scene);
        auto* rock = dynamic_cast<Rock*>(made.get());
        if (rock == nullptr) return;
        rock->mineral = pick_mineral(depth);
        rock->set_z_index(1);
        // Ownership passes to the room and the raw pointer stays valid. The global position comes
        // after, because it depends on the parent's transform.
        root->add_child(std::move(made));
        rock->set_global_position(get_random_spawn_position());
        _placed.emplace_back(rock);
    }
}

std::vector<Json> RockManager::collect_states() const {
    std::vector<Json> out;
    for (const auto& weak : _placed) {
        auto* rock = dynamic_cast<Rock*>(weak.get());
        // A rock freed since it was placed reads as null here.
        if (rock == nullptr || rock->is_queued_for_deletion() || rock->is_mined()) continue;
        out.push_back(rock->collect_state());
    }
    return out;
}

void RockManager::restore_states(const std::vector<Json>& states, int64_t depth) {
    (void)depth;
    Node* root = _root();
    if (root == nullptr || !SceneRegistry::has(rock_scene)) return;
    for (const Json& state : states) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(rock_scene);
        auto* rock = dynamic_cast<Rock*>(made.get());
        if (rock == nullptr) return;
        std::string mineral = JsonUtil::get_string(state, "mineral", "Rock");
        // An ore name outside MINERALS becomes plain Rock.
        rock->mineral = known_mineral(mineral) ? mineral : "Rock";
        rock->set_z_index(1);
        root->add_child(std::move(made));
        rock->restore_from(state);
        rock->set_global_position(read_position(state));
        _placed.emplace_back(rock);
    }
}
