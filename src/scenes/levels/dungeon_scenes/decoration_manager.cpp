/*
 * Fills a room with props and turns them into saved states and back. Spawning rolls a count per
 * kind and passes it to one shared placement routine, which also serves restoring, so rolled and
 * restored props are built, tagged and tracked alike. The tag is the scene path stored on the
 * prop; collecting reads it back to know what to rebuild. Props belong to the room node, the
 * manager's parent, and are held here only by weak references, so the manager needs a Node2D
 * parent before it can place anything.
 */
#include "src/scenes/levels/dungeon_scenes/decoration_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/decorations/island/island_decorations.hpp"
#include "src/scenes/levels/dungeon_scenes/spawn_rect_marker.hpp"

namespace {
// Accepts only an array whose first two entries are finite numbers; a missing, short or malformed
// position yields the zero vector, so a damaged state still restores its prop, at the global
// origin.
Vector2 read_position(const Json& state) {
    const Json& p = JsonUtil::get_array(state, "position");
    if (p.is_array() && p.size() >= 2 && JsonUtil::is_number(p[0]) && JsonUtil::is_number(p[1])) {
        const double x = JsonUtil::to_float(p[0]), y = JsonUtil::to_float(p[1]);
        if (std::isfinite(x) && std::isfinite(y)) return {float(x), float(y)};
    }
    return {};
}
} // namespace

DecorationManager::DecorationManager() {
    set_name(NODE_NAME);
    blue_mushroom_scene = Mushroom::BLUE_SCENE;
    red_mushroom_scene = Mushroom::RED_SCENE;
    torch_scene = Torch::SCENE_PATH;
    grave_scene = Grave::SCENE_PATH;
}

// With min 0 and max 6 the remainder runs 0 to 5, so six is never rolled. With min 60 and max 10
// the sum could reach 69 and is cut to 64. The modulo is taken unsigned, which keeps the remainder
// from going negative.
int64_t DecorationManager::get_random_number(int64_t min, int64_t max) {
    const int64_t lo = std::clamp<int64_t>(min, 0, MAX_PROPS_PER_KIND);
    if (max <= 0) return lo;
    const uint64_t span = uint64_t(std::min<int64_t>(max, MAX_PROPS_PER_KIND + 1));
    return std::min<int64_t>(MAX_PROPS_PER_KIND,
                             lo + int64_t(uint64_t(RandomNumberGenerator::global().randi()) % span));
}

Node* DecorationManager::_root() const {
    Node* room = get_parent();
    if (dynamic_cast<Node2D*>(room) == nullptr) {
        push_error("DecorationManager could not resolve a local spawn root");
        return nullptr;
    }
    return room;
}

Vector2 DecorationManager::get_random_spawn_position() const {
    auto* room = dynamic_cast<Node2D*>(get_parent());
    SpawnRectMarker* marker = spawn_rect.get();
    if (marker == nullptr) return room ? room->get_global_position() : Vector2();
    const Rect2 r = marker->get_global_rect();
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    return {r.position.x + float(rng.randf()) * r.size.x, r.position.y + float(rng.randf()) * r.size.y};
}

Node2D* DecorationManager::_place(const std::string& scene, bool random_position, Vector2 at) {
    Node* root = _root();
    if (root == nullptr || scene.empty() || !SceneRegistry::has(scene)) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* prop = dynamic_cast<Node2D*>(made.get());
    if (prop == nullptr) return nullptr;
    prop->set_z_index(1);
    prop->set_meta(DECO_PATH_META, scene);
    // The parent takes ownership here and the raw pointer stays usable. The global position is set
    // afterwards because it depends on the room's transform, which applies only once the prop is a
    // child.
    root->add_child(std::move(made));
    prop->set_global_position(random_position ? get_random_spawn_position() : at);
    _placed.emplace_back(prop);
    return prop;
}

void DecorationManager::_spawn_count(const std::string& scene, int64_t count) {
    // A null result ends the loop, since an unregistered scene or absent room would fail again on
    // the next pass.
    for (int64_t i = 0; i < count; ++i)
        if (_place(scene, true, {}) == nullptr) return;
}

void DecorationManager::spawn_mushrooms() {
    _spawn_count(red_mushroom_scene, get_random_number(min_red_mushroom_elements, max_red_mushroom_elements));
    _spawn_count(blue_mushroom_scene, get_random_number(min_blue_mushroom_elements, max_blue_mushroom_elements));
}

void DecorationManager::spawn_torches() {
    _spawn_count(torch_scene, get_random_number(min_torch_elements, max_torch_elements));
}

void DecorationManager::spawn_graves() {
    _spawn_count(grave_scene, get_random_number(min_graves_elements, max_graves_elements));
}

std::vector<Json> DecorationManager::collect_states() const {
    std::vector<Json> out;
    for (const auto& weak : _placed) {
        Node2D* prop = weak.get();
        // Entries are not pruned from the list when props die, so freed, dying and broken ones are
        // filtered out here.
        if (prop == nullptr || prop->is_queued_for_deletion()) continue;
        if (auto* mushroom = dynamic_cast<Mushroom*>(prop); mushroom != nullptr && mushroom->is_dead()) continue;
        if (!prop->has_meta(DECO_PATH_META)) continue;
        const std::string path = prop->get_meta(DECO_PATH_META).as_string();
        if (path.empty()) continue;
        const Vector2 p = prop->get_global_position();
        out.push_back(Json{{"position", Json::array({p.x, p.y})}, {"scene_path", path}});
    }
    return out;
}

void DecorationManager::restore_states(const std::vector<Json>& states) {
    for (const Json& state : states) {
        const std::string path = JsonUtil::get_string(state, "scene_path");
        if (path.empty() || !SceneRegistry::has(path)) continue;
        _place(path, false, read_position(state));
    }
}
