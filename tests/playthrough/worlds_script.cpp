#include "worlds_script.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>

#include "engine/input/keys.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "island_script.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

namespace worlds_script {

namespace {
constexpr Vector2i STEPS[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
} // namespace

bool LandView::is_land(Vector2i cell) const {
    if (ground == nullptr || ground->get_cell_source_id(cell) != land_source) return false;
    return lava == nullptr || lava->get_cell_source_id(cell) < 0;
}

Vector2i LandView::cell_of(Vector2 world) const {
    return ground->local_to_map(ground->get_global_transform().affine_inverse().xform(world));
}

Vector2 LandView::centre_of(Vector2i cell) const {
    return ground->get_global_transform().xform(ground->map_to_local(cell));
}

std::vector<Vector2> LandView::camp_positions() const {
    std::vector<Vector2> out;
    if (camps != nullptr)
        for (const AnchorGridSpawner::DormantEntry& e : camps->get_dormant_entries()) out.push_back(e.world_pos);
    if (camps_root != nullptr)
        for (int i = 0; i < camps_root->get_child_count(); ++i)
            if (auto* camp = dynamic_cast<Node2D*>(camps_root->get_child(i)))
                out.push_back(camp->get_global_position());
    return out;
}

std::vector<Vector2i> land_path(const LandView& view, Vector2i from, const std::vector<Vector2i>& goals,
                                int max_cells) {
    if (view.ground == nullptr || goals.empty()) return {};
    const std::vector<Vector2> camps = view.camp_positions();
    auto cost_of = [&](Vector2i cell) {
        double cost = 1.0;
        // The rim: a cell beside the void costs more, so the way keeps a cell of ash on either side.
        for (Vector2i s : STEPS)
            if (!view.is_land(cell + s)) {
                cost += 4.0;
                break;
            }
        const Vector2 at = view.centre_of(cell);
        for (Vector2 camp : camps)
            if (at.distance_to(camp) < view.camp_clearance) cost += 60.0;
        return cost;
    };
    std::unordered_map<Vector2i, bool, Vector2iHash> goal_set;
    for (Vector2i g : goals) goal_set[g] = true;
    std::unordered_map<Vector2i, double, Vector2iHash> best;
    std::unordered_map<Vector2i, Vector2i, Vector2iHash> came_from;
    using Entry = std::pair<double, Vector2i>;
    auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> open(later);
    best[from] = 0.0;
    open.push({0.0, from});
    int visited = 0;
    while (!open.empty() && visited < max_cells) {
        const auto [cost, cell] = open.top();
        open.pop();
        if (cost > best[cell]) continue;
        ++visited;
        if (goal_set.count(cell) != 0 && cell != from) {
            std::vector<Vector2i> path;
            for (Vector2i c = cell; c != from; c = came_from[c]) path.push_back(c);
            std::reverse(path.begin(), path.end());
            return path;
        }
        for (Vector2i s : STEPS) {
            const Vector2i next = cell + s;
            if (!view.is_land(next)) continue;
            // No corner of the void is cut: both cells beside a diagonal step are land.
            if (s.x != 0 && s.y != 0 &&
                (!view.is_land(cell + Vector2i(s.x, 0)) || !view.is_land(cell + Vector2i(0, s.y))))
                continue;
            const double step = (s.x != 0 && s.y != 0 ? 1.4142 : 1.0) * cost_of(next);
            const double total = cost + step;
            auto it = best.find(next);
            if (it != best.end() && it->second <= total) continue;
            best[next] = total;
            came_from[next] = cell;
            open.push({total, next});
        }
    }
    return {};
}

bool walk_path(GameDriver& d, const LandView& view, const std::vector<Vector2i>& path, double max_sec) {
    double spent = 0.0;
    size_t i = 0;
    Vector2i at = path.empty() ? Vector2i() : view.cell_of(d.player_position());
    while (i < path.size() && spent < max_sec) {
        PlayerBody* body = d.player();
        if (body == nullptr || body->get_current_health() <= 0) return false;
        // Chased across the ash, a potion is drunk early: a camp's bite takes a large share at once.
        if (body->get_current_health() * 10 < body->get_max_health() * 7) d.tap_key(Key::R);
        // One straight leg: as far along the path as it keeps the same direction.
        const Vector2i dir = path[i] - at;
        size_t end = i;
        while (end + 1 < path.size() && path[end + 1] - path[end] == dir && end - i < 6) ++end;
        const double leg = 0.4 + 0.25 * double(end - i + 1);
        d.walk_to(view.centre_of(path[end]), 3.0, leg);
        spent += leg;
        const Vector2i now = view.cell_of(d.player_position());
        // Wherever the player stands now, it goes on from the nearest cell of the path ahead.
        size_t resume = i;
        int nearest = std::numeric_limits<int>::max();
        for (size_t k = i; k < path.size() && k < end + 8; ++k) {
            const int dist = std::max(std::abs(path[k].x - now.x), std::abs(path[k].y - now.y));
            if (dist < nearest) {
                nearest = dist;
                resume = k;
            }
        }
        if (nearest == 0) {
            at = path[resume];
            i = resume + 1;
        } else {
            at = now;
            i = resume;
        }
    }
    return i >= path.size();
}

void scroll_to_and_click(GameDriver& d, Control* target) {
    ScrollContainer* view = nullptr;
    for (Node* n = target->get_parent(); n != nullptr && view == nullptr; n = n->get_parent())
        view = dynamic_cast<ScrollContainer*>(n);
    for (int turn = 0; turn < 30 && view != nullptr; ++turn) {
        const Rect2 shown = view->get_global_rect();
        const Rect2 r = target->get_global_rect();
        if (shown.has_point(r.position + r.size * 0.5f)) break;
        const Vector2 over = shown.position + shown.size * 0.5f;
        const MouseButton wheel = r.position.y > shown.position.y ? MouseButton::WHEEL_DOWN : MouseButton::WHEEL_UP;
        d.move_mouse(over);
        d.mouse_down(over, wheel);
        d.mouse_up(over, wheel);
        d.frames(3);
    }
    d.click(target);
}

bool ride_stele(GameDriver& d, const std::string& destination, const std::function<bool()>& arrived) {
    auto* stele = d.find_node<PlacedTeleportStele>();
    if (stele == nullptr) {
        ADD_FAILURE() << "no stele on the home island";
        return false;
    }
    if (!d.walk_to(stele->get_global_position() + Vector2(0, -20), 4.0, 10.0)) {
        ADD_FAILURE() << "the player could not reach the stele";
        return false;
    }
    EXPECT_EQ(island_script::interact_target(d), stele->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    auto* popup = d.find_node<ActionSelectPopup>();
    if (popup == nullptr || !popup->is_visible_in_tree()) {
        ADD_FAILURE() << "the stele offered no destinations";
        return false;
    }
    Button* option = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == "Option_" + destination && b->is_visible_in_tree() && !b->is_disabled() &&
            !b->has_disabled_look())
            option = b;
    if (option == nullptr) {
        ADD_FAILURE() << "the stele offers no open way to " << destination;
        return false;
    }
    scroll_to_and_click(d, option);
    Game* game = d.find_node<Game>();
    if (!d.run_until([&] { return arrived() && d.player() != nullptr && !game->is_level_transitioning; }, 20.0)) {
        ADD_FAILURE() << "the stele did not take the player to " << destination;
        return false;
    }
    d.seconds(1.0);
    return true;
}

} // namespace worlds_script
