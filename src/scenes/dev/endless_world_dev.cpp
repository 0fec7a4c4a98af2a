/*
 * Registers two scenes of one class, where the constructor flag picks the deep jungle or the other
 * world. The constructor resets that region's saved state and hangs the level in the game scene,
 * then _ready adds a text strip and starts a running count of the tree's nodes. Each frame may
 * push the player outward on behalf of the environment setting, measures the wall time and at
 * intervals rewrites the strip from stats_text. The M and K keys act directly on the player and
 * the enemies, and other input goes on to Game.
 */
#include "src/scenes/dev/endless_world_dev.hpp"

#include <chrono>
#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"

namespace {
// The initialiser runs during static initialisation, so both paths are registered before scenes
// are asked for. The bool exists only to give the lambda something to initialise.
const bool registered = [] {
    SceneRegistry::register_scene(EndlessWorldDevScene::DEEP_JUNGLE_PATH,
                                  [] { return std::unique_ptr<Node>(std::make_unique<EndlessWorldDevScene>(true)); });
    SceneRegistry::register_scene(EndlessWorldDevScene::OTHER_WORLD_PATH,
                                  [] { return std::unique_ptr<Node>(std::make_unique<EndlessWorldDevScene>(false)); });
    return true;
}();

// Counts the node itself plus everything under it, so a node with two childless children gives 3.
// The node must not be null.
int count_nodes(const Node* n) {
    int total = 1;
    for (int i = 0; i < n->get_child_count(); ++i) total += count_nodes(n->get_child(i));
    return total;
}
} // namespace

EndlessWorldDevScene::EndlessWorldDevScene(bool deep_jungle) : _deep_jungle(deep_jungle) {
    set_name(deep_jungle ? "DeepJungleDevScene" : "OtherWorldDevScene");
    // The reset comes before the level is made, so the level's constructor and configure_for_entry
    // run after it. Without a PlayerManager the level is still built.
    if (auto* pm = autoload<PlayerManager>()) {
        if (deep_jungle) {
            pm->mark_npc_rescued("island_lord_daughter");
            pm->reset_region_world_state(PlayerManager::Region::DEEP_JUNGLE);
        } else {
            pm->reset_region_world_state(PlayerManager::Region::OTHER_WORLD);
        }
    }
    if (deep_jungle) {
        auto level = std::make_unique<MistJungleDeepLevel>();
        // Configured while this function still owns the level; after the move below, the local
        // pointer is empty.
        level->configure_for_entry(1);
        get_level_container()->add_child(std::move(level));
    } else {
        get_level_container()->add_child(std::make_unique<OtherWorldLevel>());
    }
    is_in_hub = false;
}

void EndlessWorldDevScene::_ready() {
    Game::_ready();
    _strip = get_ui_root()->make_child<Label>();
    _strip->set_name("DevStrip");
    _strip->set_meta("i18n_src", std::string());
    // Lets mouse events through to whatever lies under the strip.
    _strip->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _strip->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_LEFT);
    // The preset anchors the strip to the bottom edge, so a top offset of -58 means 58 px above
    // that edge.
    _strip->set_offset(Control::SIDE_TOP, -58.0f);
    _strip->set_offset(Control::SIDE_LEFT, 4.0f);
    GameTheme::apply(_strip);
    _strip->add_theme_font_size_override("font_size", 8);
    _strip->add_theme_constant_override("outline_size", 2);
    _strip->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.9f));
    if (SceneTree* tree = get_tree()) {
        // Counted once the strip is in the tree, so it is included, and the signals are connected
        // straight after so that no change falls between the count and the first signal.
        _node_count = count_nodes(tree->get_root());
        tree->node_added.connect([this](Node*) { ++_node_count; }, this);
        tree->node_removed.connect([this](Node*) { --_node_count; }, this);
    }
    const std::string page = OS::get_environment("QUELMOR_DEV_PAGE");
    _auto_moves = page == "2" ? 1 : page == "3" ? 2 : 0;
    set_process(true);
}

void EndlessWorldDevScene::_process(double delta) {
    Game::_process(delta);
    // QUELMOR_DEV_PAGE=2: M pressed once when the world stands, 3: twice.
    if (_auto_moves > 0 && ++_frames_run >= 6 + 4 * (_moves_done + 1)) {
        move_player_out();
        ++_moves_done;
        --_auto_moves;
    }
    // The wall time from one frame to the next (work and drawing), smoothed.
    const auto now = std::chrono::steady_clock::now();
    // The first frame has no predecessor and only stores its time. The average starts at 0, so
    // steady 10 ms frames read 1.0, then 1.9, and climb towards 10.
    if (_has_last_frame)
        _frame_ms = 0.9 * _frame_ms + 0.1 * std::chrono::duration<double, std::milli>(now - _last_frame).count();
    _last_frame = now;
    _has_last_frame = true;
    // The countdown starts at 0, so the first frame writes the text at once and later ones write
    // it on every 15th frame.
    if (_strip == nullptr || --_refresh_countdown > 0) return;
    _refresh_countdown = 15;
    _strip->set_text(stats_text());
}

std::string EndlessWorldDevScene::stats_text() const {
    Node* level = _get_current_level();
    int chunks = 0, camps = 0, chests = 0, merchants = 0, pooled = 0;
    // The level's real type decides where the numbers come from. Counts that a branch does not
    // fill stay 0.
    if (auto* jungle = dynamic_cast<MistJungleDeepLevel*>(level)) {
        MistJungleDeepLevel::WorldCounts c = jungle->world_counts();
        chunks = c.chunks;
        camps = c.camps;
        chests = c.chests;
        merchants = c.merchants;
        pooled = c.pooled_trees;
    } else if (auto* other = dynamic_cast<OtherWorldLevel*>(level)) {
        if (auto* s = other->get_streamer()) chunks = int(s->get_loaded_chunk_coords().size());
        if (auto* c = other->get_camp_spawner()) camps = int(c->get_spawned_nodes().size());
        if (auto* c = other->get_chest_spawner()) chests = int(c->get_spawned_nodes().size());
    }
    const int nodes = _node_count;
    // Cells are 16 px wide. Floor is used because a plain cast rounds towards zero: x = -1 must
    // give cell -1, not 0, while x = 35 gives 2.
    Vector2i cell;
    if (PlayerBody* p = get_player())
        cell = {int(std::floor(p->get_global_position().x / 16.0f)),
                int(std::floor(p->get_global_position().y / 16.0f))};
    char buf[256];
    if (_deep_jungle)
        std::snprintf(buf, sizeof buf,
                      "chunks %d  nodes %d  pooled trees %d  camps %d  chests %d  merchants %d  %.1f ms\n"
                      "cell (%d, %d)   M +100 tiles out   K kill all",
                      chunks, nodes, pooled, camps, chests, merchants, _frame_ms, cell.x, cell.y);
    else
        std::snprintf(
            buf, sizeof buf,
            "chunks %d  nodes %d  camps %d  chests %d  %.1f ms\ncell (%d, %d)   M +100 tiles out   K kill all", chunks,
            nodes, camps, chests, _frame_ms, cell.x, cell.y);
    return buf;
}

void EndlessWorldDevScene::move_player_out() {
    PlayerBody* p = get_player();
    if (p == nullptr) return;
    // 100 tiles of 16 px make one jump of 1600 px in x; y stays as it was.
    p->set_global_position(p->get_global_position() + Vector2(float(MOVE_TILES * 16), 0.0f));
}

int EndlessWorldDevScene::kill_all() {
    auto* level = dynamic_cast<Level*>(_get_current_level());
    Node2D* root = level ? level->get_enemies_root() : nullptr;
    if (root == nullptr) return 0;
    int killed = 0;
    // Looks only at direct children of the enemies root. Those already queued for deletion,
    // without a health component or at zero health are passed over, so the result counts just the
    // enemies dealt damage here.
    for (Node* child : root->get_children())
        if (auto* e = dynamic_cast<Enemy*>(child); e != nullptr && !e->is_queued_for_deletion())
            if (auto* h = dynamic_cast<HealthComponent*>(e->get_node_or_null(HealthComponent::NODE_NAME));
                h != nullptr && h->get_current_health() > 0) {
                h->take_true_damage(h->get_current_health(), false);
                ++killed;
            }
    return killed;
}

void EndlessWorldDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echo events are left out, so holding M moves the player once. Releases and repeats of M and
    // K still reach Game below.
    if (key != nullptr && key->pressed && !key->echo) {
        if (key->keycode == Key::M) {
            event.set_handled(true);
            move_player_out();
            return;
        }
        if (key->keycode == Key::K) {
            event.set_handled(true);
            kill_all();
            return;
        }
    }
    Game::_unhandled_input(event);
}
