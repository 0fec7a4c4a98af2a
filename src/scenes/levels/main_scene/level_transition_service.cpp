/*
 * Moves the player between levels as a list of named steps that run behind a black fade. begin()
 * checks that the destination can be built, raises the game's transition flag and queues the
 * steps; _advance() starts them one after another, and each hands control on by calling its
 * `next`, at once or on a later frame. Saving and stashing come before the old level goes,
 * rebinding after the new one is requested. Callbacks that can fire after this object is gone
 * carry a copy of _alive and test it first. The level banner, the music and the gradual freeing of
 * a jungle's forest are handled here too.
 */
#include "src/scenes/levels/main_scene/level_transition_service.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_runtime_binder.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"

using Q = Level::Kind;

namespace {
// The answer of a write the swap handed to the store's writer thread: a failed one stays queued in the
// store for the next write, and the player is told. A store that writes nothing more this run (its folder
// lost, say) has said so once, and why: no retry is promised that will not come.
void warn_unless_written(bool written) {
    if (written) return;
    if (auto* store = autoload<ProfileStorageManager>(); store != nullptr && store->is_saving_stopped()) return;
    GameNotificationHub::toast(Game::MSG_SAVE_RETRY, GameNotificationHub::WARNING, 3.5);
}
} // namespace

// An unrecognised kind is not refused: it gets the general label and an empty mineral list, so the
// caller needs no check of its own.
LevelTransitionService::MineKind LevelTransitionService::mine_kind(const std::string& kind) {
    if (kind == "iron") return {{"Iron"}, "铁矿洞"};
    if (kind == "silver") return {{"Silver"}, "银矿洞"};
    if (kind == "diamond") return {{"Diamond"}, "钻石矿洞"};
    if (kind == "gold") return {{"Gold"}, "黄金矿洞"};
    if (kind == "mystery") return {{"Iron", "Silver", "Gold", "Diamond", "Coal"}, "神秘矿洞"};
    return {{}, "矿洞"};
}

// The two numbers go to configure_cave as start and maximum intensity. The ranges join up: the
// default cave runs 0 to 100, "vastrel" 100 to 300 and "terror" 300 to 600. Any other text, an
// empty one included, gets the default.
LevelTransitionService::CaveKind LevelTransitionService::cave_kind(const std::string& kind) {
    if (kind == "vastrel") return {"VastrelCave", "Vastrel洞窟", 100, 300};
    if (kind == "terror") return {"TerrorCave", "恐怖洞窟", 300, 600};
    return {"MysteriousCave", "神秘洞窟", 0, 100};
}

LevelTransitionService::LevelTransitionService(Game& game) : _game(game) {}

// The flag goes down first, so frame waits and deferred calls still queued find it false and leave
// this object alone. The art hold is given back here too, for a swap cut off between the "depth"
// step and the end of the art wait; otherwise the loader would stay held.
LevelTransitionService::~LevelTransitionService() {
    *_alive = false;
    _release_art();
    _phase_connection.disconnect();
    _remains_connection.disconnect();
}

bool LevelTransitionService::is_running() const { return _game.is_level_transitioning; }

// Asked before anything is changed, so a refused entry leaves the game as it was.
bool LevelTransitionService::_destination_available(Entry entry) const {
    switch (entry) {
    case Entry::DUNGEON:
    case Entry::DEEPER:
    case Entry::UP_ONE_FLOOR: return SceneRegistry::has(Game::DUNGEON_SCENE);
    // A hub that still exists, attached or detached, is enough by itself. Without one, any of the
    // three hub scenes being registered will do.
    case Entry::RETURN_TO_HUB: {
        Node* hub = _game.get_hub_scene_instance();
        return hub != nullptr || SceneRegistry::has(Game::OUTER_ISLAND_SCENE) ||
               SceneRegistry::has(Game::MY_ISLAND_SCENE) || SceneRegistry::has(Game::TEST_ROOM_SCENE);
    }
    // A kept hub counts here if it is the own island; with a different hub the island has to be
    // built, so its scene must be registered.
    case Entry::RETURN_TO_MY_ISLAND: {
        Node* hub = _game.get_hub_scene_instance();
        return GameLevelQueries::is_my_island_level(hub) || SceneRegistry::has(Game::MY_ISLAND_SCENE);
    }
    case Entry::DEEP_JUNGLE: return SceneRegistry::has(Game::DEEP_JUNGLE_SCENE);
    case Entry::OTHER_WORLD: return SceneRegistry::has(Game::OTHER_WORLD_SCENE);
    case Entry::HEAVEN: return SceneRegistry::has(Game::HEAVEN_SCENE);
    case Entry::MINE: return SceneRegistry::has(Game::MINE_SCENE);
    case Entry::CAVE: return SceneRegistry::has(Game::CAVE_SCENE);
    }
    return false;
}

// True means that the swap has started, not that the new level is there: later steps may run on
// later frames. `kind` matters for mines and caves, `floor` for moves between dungeon floors.
bool LevelTransitionService::begin(Entry entry, const std::string& kind, int64_t floor) {
    if (_game.is_level_transitioning) return false;
    if (!_destination_available(entry)) {
        push_warning("Game: the level of this entry is not built yet; the request is refused and nothing changes");
        return false;
    }
    // Kept as members because the steps read them on later frames, when the arguments of this call
    // are gone.
    _entry = entry;
    _kind = kind;
    _floor = floor;
    _log.clear();
    // From here until the "finish" step lowers the flag, another begin() is refused; that keeps
    // _steps and _entry from being replaced in the middle of a swap.
    _game.is_level_transitioning = true;
    // The three worlds get additional steps: writing the hub's progress, resetting the region and
    // waiting one more frame before the rebinding.
    const bool world = entry == Entry::DEEP_JUNGLE || entry == Entry::OTHER_WORLD || entry == Entry::HEAVEN;
    const bool hub_return = entry == Entry::RETURN_TO_HUB || entry == Entry::RETURN_TO_MY_ISLAND;
    auto* pm = autoload<PlayerManager>();
    std::vector<std::pair<std::string, Step>> steps;
    // Adds a step under its name (the names make the transition's log).
    auto add = [&steps](std::string name, Step step) { steps.emplace_back(std::move(name), std::move(step)); };

    add("prepare", [this, pm](Next next) {
        // A deep jungle being left builds no more of its window while it fades out: it is freed after.
        if (Node* current = _game._get_current_level(); current != _game.get_hub_scene_instance())
            if (auto* jungle = dynamic_cast<MistJungleDeepLevel*>(current))
                if (InfiniteJungleDeepStreamer* streamer = jungle->get_streamer()) streamer->hold_loading();
        // The swap runs from a paused overlay too: the game scene's own pause goes, the backpack closes.
        _game._close_player_inventory();
        _game._unpause_after_inventory_closed();
        if (pm) pm->reset_combat_engagement_state();
        if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::WEAPON_AFFIX_EFFECTS))
            fx->clear_player_poison(_game.get_player());
        if (auto* pets = autoload<GamePetService>(GameServiceNames::PETS)) pets->despawn_all();
        next();
    });
    // The fade receives `next` itself, so the steps that change levels wait until it calls back.
    add("fade_out", [this](Next next) { _game._transition_fade_out(std::move(next)); });
    // Depth and hub flag are settled before the new level is built, since _build_level() reads
    // current_dungeon_depth to configure the floor.
    add("depth", [this, pm, world](Next next) {
        // From the black screen on, the art the new level loads is rasterised off the frame (step "art").
        _hold_art();
        switch (_entry) {
        case Entry::DUNGEON:
            // Entering from outside resumes at the deepest floor on record, or at 1 without a
            // player manager.
            _game.current_dungeon_depth = pm ? pm->get_highest_dungeon_depth() : 1;
            _game.is_in_hub = false;
            break;
        case Entry::DEEPER:
        case Entry::UP_ONE_FLOOR:
            // Floors start at 1: a request for 0 or -3 gives 1, a request for 7 stays 7. Going
            // deeper also records the depth; going up does not.
            _game.current_dungeon_depth = std::max<int64_t>(1, _floor);
            if (_entry == Entry::DEEPER && pm) pm->record_dungeon_depth(_game.current_dungeon_depth);
            _game.is_in_hub = false;
            break;
        case Entry::RETURN_TO_HUB:
            _game.current_dungeon_depth = 1;
            _game.is_in_hub = true;
            break;
        case Entry::MINE:
        case Entry::CAVE:
            _game.current_dungeon_depth = 1;
            _game.is_in_hub = false;
            break;
        default: break; // the worlds leave the hub after the world-state reset; the own island after the free
        }
        (void)world;
        next();
    });
    // The swap goes on regardless of a write's outcome, and the black screen does not wait for the disk:
    // the store's writer thread writes while the swap goes on (warn_unless_written answers).
    if (world) {
        // Runs while the hub is still in place and its clock can be read. For the deep jungle it
        // also sets _day_of_entry, which _build_level() uses later, so this step has to stay ahead
        // of "new_level".
        add("hub_progress", [this](Next next) {
            {
                // The inner braces end the background scope before next() is called. next() may
                // run the following steps inside the same call, and without the braces their
                // writes would fall under this scope as well.
                ProfileStorageManager::BackgroundWrites background(warn_unless_written);
                _persist_hub_progress_for_world(_entry == Entry::DEEP_JUNGLE);
            }
            next();
        });
    }
    add("save", [this](Next next) {
        bool handed_over = false;
        {
            ProfileStorageManager::BackgroundWrites background(warn_unless_written);
            handed_over = _game.flush_inventory_save_now();
        }
        // A flush that reports false is treated like a failed background write, so the player gets
        // the same notice.
        if (!handed_over) warn_unless_written(false);
        next();
    });
    // The player leaves with the old level, so what is carried across has to be stashed while that
    // player still exists.
    add("stash_buffs", [this](Next next) {
        _game.binder()._stash_player_run_resources_before_level_free();
        next();
    });
    if (world) {
        // The region being entered is reset, not the one being left. The hub flag changes here and
        // not in "depth", so the two saving steps before this one still see its earlier value.
        add("world_reset", [this, pm](Next next) {
            if (pm) {
                if (_entry == Entry::DEEP_JUNGLE) pm->reset_region_world_state(PlayerManager::Region::DEEP_JUNGLE);
                if (_entry == Entry::OTHER_WORLD) pm->reset_region_world_state(PlayerManager::Region::OTHER_WORLD);
                if (_entry == Entry::HEAVEN) pm->reset_region_world_state(PlayerManager::Region::HEAVEN);
            }
            _game.is_in_hub = false;
            next();
        });
    }
    // A deep jungle leaves with its forest: out of the tree a slice a frame behind the black screen first.
    if (Node* current = _game._get_current_level(); current != _game.get_hub_scene_instance())
        if (dynamic_cast<MistJungleDeepLevel*>(current) != nullptr)
            add("forest", [this](Next next) { _take_forest(std::move(next)); });
    // on_level_leaving() is called ahead of the freeing or detaching, while the level is still
    // whole and in the tree.
    add("old_level", [this](Next next) {
        Node* current = _game._get_current_level();
        Node* hub = _game.get_hub_scene_instance();
        if (auto* lv = dynamic_cast<Level*>(current)) lv->on_level_leaving();
        switch (_entry) {
        case Entry::DUNGEON: _detach_hub_if_attached(); break;
        case Entry::DEEPER:
        case Entry::UP_ONE_FLOOR: _free_level(current, false); break;
        case Entry::RETURN_TO_HUB:
            // The hub is never freed by this step on a return: if it is already the current level,
            // it stays where it is.
            if (current != nullptr && current != hub) _free_level(current, false);
            break;
        case Entry::RETURN_TO_MY_ISLAND:
            if (current != nullptr && current != hub) _free_level(current, true);
            break;
        case Entry::DEEP_JUNGLE:
        case Entry::OTHER_WORLD:
        case Entry::HEAVEN:
            // Entered from the hub, a world sets the hub aside for the way back. Entered from
            // another level, that level is freed with its streamers, and a hub detached earlier
            // remains held.
            if (current != nullptr && current == hub)
                _detach_hub_if_attached();
            else
                _free_level(current, true);
            break;
        case Entry::MINE:
        case Entry::CAVE:
            // Both calls can apply: a level that is not the hub is freed, and a hub still in the
            // container is set aside. With the hub already detached the second call does nothing.
            if (current != nullptr && current != hub) _free_level(current, true);
            _detach_hub_if_attached();
            break;
        }
        next();
    });
    // Queued frees and the deferred hub detach take effect after the current step, so a frame
    // passes before the next level is put in.
    add("frame", [this](Next next) { _wait_frame(std::move(next)); });
    add("new_level", [this, pm](Next next) {
        Node* container = _game.get_level_container();
        if (_entry == Entry::RETURN_TO_HUB || _entry == Entry::RETURN_TO_MY_ISLAND) {
            Node* hub = _game.get_hub_scene_instance();
            // Any existing hub serves a return to the hub. A return to the own island keeps the
            // hub just when it is that island.
            const bool keep =
                _entry == Entry::RETURN_TO_HUB ? hub != nullptr : GameLevelQueries::is_my_island_level(hub);
            std::unique_ptr<Node> built;
            if (!keep) {
                // No parent means that the hub is detached and held by the binder. It is released
                // before a new one takes its place, so two hubs are not held at once.
                if (hub != nullptr && hub->get_parent() == nullptr) _game._release_detached_hub();
                built = _entry == Entry::RETURN_TO_HUB ? _game._instantiate_hub_scene()
                                                       : SceneRegistry::instantiate(Game::MY_ISLAND_SCENE);
            }
            // A new hub is added and hub_scene_instance is pointed at it. A detached hub worth
            // keeping moves from the binder's ownership back to the container. A hub still
            // attached needs neither branch. Index 0 puts the level ahead of the container's other
            // children.
            if (built) {
                Node* added = container->add_child(std::move(built));
                container->move_child(added, 0);
                _game.hub_scene_instance = WeakRef<Node>(added);
            } else if (Node* kept = _game.get_hub_scene_instance(); kept && kept->get_parent() == nullptr) {
                std::unique_ptr<Node> owned = _game.binder().take_detached_hub();
                if (owned) {
                    Node* added = container->add_child(std::move(owned));
                    container->move_child(added, 0);
                }
            }
            // The "depth" step leaves the flag alone for this entry; it is raised once the island
            // is in place.
            if (_entry == Entry::RETURN_TO_MY_ISLAND) _game.is_in_hub = true;
            next();
            return;
        }
        std::unique_ptr<Node> level = _build_level(_entry);
        if (_entry == Entry::CAVE) {
            if (auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION))
                prog->set_xp_multiplier(0.5);
        }
        (void)pm;
        if (level) {
            // A unique_ptr would make the deferred closure impossible to copy, so a shared holder
            // carries it. If the container or this service is gone when the call runs, the level
            // is not added and is freed with the last copy of the holder.
            auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(level));
            WeakRef<Node> weak_container(container);
            auto alive = _alive;
            _game.get_tree()->call_deferred([holder, weak_container, alive] {
                Node* c = weak_container.get();
                if (!*alive || c == nullptr || !*holder) return;
                Node* added = c->add_child(std::move(*holder));
                c->move_child(added, 0);
            });
        }
        next();
    });
    // The world was handed to a deferred call, so the rebinding waits a frame for it to be in the
    // container.
    if (world) add("world_frame", [this](Next next) { _wait_frame(std::move(next)); });
    add("rebind", [this](Next next) { _game._refresh_runtime_bindings(std::move(next)); });
    if (hub_return) {
        // Placed after "rebind" because the arrival work asks the game for its player.
        add("hub_arrival", [this](Next next) {
            _after_hub_arrival();
            next();
        });
    }
    add("fade_in", [this](Next next) {
        // The black screen stands until the new level's art is made.
        auto alive = _alive;
        _wait_for_art(
            [this, alive, next = std::move(next)]() mutable {
                if (*alive) _game._transition_fade_in(std::move(next));
            },
            0);
    });
    add("banner_music", [this](Next next) {
        show_banner_for_current_level();
        update_level_bgm();
        next();
    });
    add("finish", [this, hub_return](Next next) {
        // The flag is lowered before the rest of this step, so is_running() already answers false
        // while the light, camera and pause are being set.
        _game.is_level_transitioning = false;
        PlayerBody* player = _game.get_player();
        if (player)
            player->enable_point_light(_entry == Entry::HEAVEN ? false
                                       : hub_return            ? _game._should_enable_player_point_light()
                                                               : true);
        // Skipped on a hub return, where _after_hub_arrival() may just have set the factor from
        // the hub's clock and a reset would undo that.
        if (!hub_return) reset_night_light_factor();
        if (player) {
            _game._make_active_player_camera(player);
            player->request_idle_state();
        }
        // "prepare" has unpaused once already; this second call covers a pause that came up during
        // the swap.
        _game._unpause_after_inventory_closed();
        if (_entry == Entry::MINE || _entry == Entry::CAVE) _game._sync_mobile_hud_visibility();
        next();
    });
    _run(std::move(steps));
    return true;
}

void LevelTransitionService::_run(std::vector<std::pair<std::string, Step>> steps) {
    _steps = std::move(steps);
    _next_step = 0;
    _advance();
}

// The index moves on before the step runs, because a step may call `next` straight away and
// re-enter this method; moved afterwards, the same step would start again. Names are logged at the
// start, so when a swap hangs, the last name in the log is the step that has not called `next`.
void LevelTransitionService::_advance() {
    if (_next_step >= _steps.size()) return;
    const size_t index = _next_step++;
    _log.push_back(_steps[index].first);
    auto alive = _alive;
    // Each step calls `next` once, now or on a later frame.
    _steps[index].second([this, alive] {
        if (*alive) _advance();
    });
}

// The flag pairs one hold with one release however often these two methods are called. The hold is
// taken in "depth" and given back when the art wait ends or the service is destroyed.
void LevelTransitionService::_hold_art() {
    if (_holding_art) return;
    _holding_art = true;
    TextureLoader::hold_background();
}

void LevelTransitionService::_release_art() {
    if (!_holding_art) return;
    _holding_art = false;
    TextureLoader::release_background();
}

// Calls itself once a frame, spending ART_BUDGET_MS each time on the queued art, with `frames`
// counting the tries so far. It ends when the queue is empty and the level reports its own art
// ready, or when the count reaches MAX_ART_FRAMES. A current level that is no Level has no art of
// its own to wait for.
void LevelTransitionService::_wait_for_art(Next next, int frames) {
    const size_t left = TextureLoader::advance_background(ART_BUDGET_MS);
    auto* level = dynamic_cast<Level*>(_game._get_current_level());
    const bool ready = left == 0 && (level == nullptr || level->is_level_art_ready());
    if (ready || frames >= MAX_ART_FRAMES) {
        // Past the limit, the rest now: nothing is left half made. The level's own art first, as the
        // pictures it hands to the background are finished after it.
        if (!ready && level != nullptr) level->finish_level_art();
        TextureLoader::finish_background();
        _release_art();
        return next();
    }
    auto alive = _alive;
    _wait_frame([this, alive, next = std::move(next), frames]() mutable {
        if (*alive) _wait_for_art(std::move(next), frames + 1);
    });
}

// If the service is destroyed before the frame comes, `next` is dropped and the chain ends there.
void LevelTransitionService::_wait_frame(Next next) {
    auto alive = _alive;
    _game._next_frame([next = std::move(next), alive] {
        if (*alive) next();
    });
}

// Builds and configures the level without adding it to the tree, so its settings are in place
// before it enters. A scene that yields nothing gives null: the casts then fail, the configuration
// is skipped and the caller adds nothing.
std::unique_ptr<Node> LevelTransitionService::_build_level(Entry entry) {
    std::unique_ptr<Node> level;
    switch (entry) {
    case Entry::DUNGEON:
    case Entry::DEEPER:
    case Entry::UP_ONE_FLOOR:
        level = SceneRegistry::instantiate(Game::DUNGEON_SCENE);
        // The depth was fixed by the "depth" step; the second argument tells the floor that the
        // player comes up from below.
        if (auto* lv = dynamic_cast<Level*>(level.get()))
            lv->configure_dungeon_floor(_game.current_dungeon_depth, entry == Entry::UP_ONE_FLOOR);
        break;
    case Entry::DEEP_JUNGLE:
        // The jungle chests' ready-made affixed gear loads here, under the loading screen, not at a first chest.
        JungleDeepChestLoot::warm_affixed_cache();
        level = SceneRegistry::instantiate(Game::DEEP_JUNGLE_SCENE);
        if (auto* lv = dynamic_cast<Level*>(level.get())) lv->configure_for_entry(_day_of_entry);
        break;
    case Entry::OTHER_WORLD: level = SceneRegistry::instantiate(Game::OTHER_WORLD_SCENE); break;
    case Entry::HEAVEN: level = SceneRegistry::instantiate(Game::HEAVEN_SCENE); break;
    case Entry::MINE: {
        level = SceneRegistry::instantiate(Game::MINE_SCENE);
        const MineKind mine = mine_kind(_kind);
        if (auto* lv = dynamic_cast<Level*>(level.get())) {
            lv->configure_dungeon_floor(1, false);
            lv->configure_mine(mine.minerals, mine.label);
        }
        break;
    }
    case Entry::CAVE: {
        level = SceneRegistry::instantiate(Game::CAVE_SCENE);
        // "terror", for example, names the node TerrorCave and sets the intensity to run from 300
        // to 600.
        const CaveKind cave = cave_kind(_kind);
        if (level) level->set_name(cave.node_name);
        if (auto* lv = dynamic_cast<Level*>(level.get()))
            lv->configure_cave(cave.label, cave.start_intensity, cave.max_intensity);
        break;
    }
    // Returns to the hub or the own island are built in the "new_level" step and give null here.
    default: break;
    }
    return level;
}

void LevelTransitionService::_detach_hub_if_attached() {
    Node* hub = _game.get_hub_scene_instance();
    // A detached hub has no parent and fails this test, so calling this twice does not detach it
    // twice.
    if (hub == nullptr || hub->get_parent() != _game.get_level_container()) return;
    // The island writes its clock as it leaves the tree: handed to the store's writer thread, as the
    // swap's own save is, so the frame does not wait for the disk.
    auto alive = _alive;
    _game.get_tree()->call_deferred([this, alive] {
        if (!*alive) return;
        ProfileStorageManager::BackgroundWrites background(warn_unless_written);
        _game.binder().detach_hub_now();
    });
}

// A missing level or one already queued is ignored. A jungle gives up its forest whatever
// `shutdown_streamers` says. queue_free() delays the deletion, so the rest of the current step can
// still use the pointer.
void LevelTransitionService::_free_level(Node* level, bool shutdown_streamers) {
    if (level == nullptr || level->is_queued_for_deletion()) return;
    // The deep jungle's forest leaves the tree now with the rest of the level, but is freed over the
    // frames that follow: freeing a whole window at once held one frame for a quarter of a second.
    if (auto* jungle = dynamic_cast<MistJungleDeepLevel*>(level)) _free_remains_later(jungle->shutdown_taking_forest());
    if (shutdown_streamers) _game._shutdown_level_streamers(level);
    level->queue_free();
}

// Takes up to FOREST_PER_FRAME out of the tree, then waits a frame and repeats until the streamer
// reports that it is done. The level is looked up afresh each time instead of being kept across
// frames; with no jungle or streamer the swap simply goes on.
void LevelTransitionService::_take_forest(Next next) {
    auto* jungle = dynamic_cast<MistJungleDeepLevel*>(_game._get_current_level());
    InfiniteJungleDeepStreamer* streamer = jungle != nullptr ? jungle->get_streamer() : nullptr;
    if (streamer == nullptr) return next();
    // Straight onto the props waiting to be freed: no list of each slice to grow and hand over.
    const size_t before = _remains.size();
    const bool done = streamer->take_world_away_some(FOREST_PER_FRAME, _remains);
    // Freeing starts with the first slice and runs alongside the taking, so the waiting list need
    // not grow to the whole forest.
    if (_remains.size() > before) _free_remains_taken();
    if (done) return next();
    auto alive = _alive;
    _wait_frame([this, alive, next = std::move(next)]() mutable {
        if (*alive) _take_forest(std::move(next));
    });
}

// A new batch joins whatever is still waiting: 30 left over and 50 new make 80, still freed at the
// same pace.
void LevelTransitionService::_free_remains_later(std::vector<std::unique_ptr<Node>> remains) {
    if (remains.empty()) return;
    if (_remains.empty()) {
        _remains = std::move(remains);
    } else {
        for (auto& r : remains) _remains.push_back(std::move(r));
    }
    _free_remains_taken();
}

void LevelTransitionService::_free_remains_taken() {
    SceneTree* tree = _game.get_tree();
    // Without a tree there is no frame signal to spread the work over, so everything is freed at
    // once.
    if (tree == nullptr) {
        _remains.clear();
        return;
    }
    // One connection serves all batches; a second would free two slices a frame.
    if (_remains_connection.is_connected()) return;
    auto alive = _alive;
    _remains_connection = tree->process_frame.connect(
        [this, alive] {
            if (*alive) _free_remains_slice();
        },
        &_game);
}

// Takes from the back, so the remaining props are not shifted. Once the list is empty its memory
// is given back and the connection dropped; the next batch connects again.
void LevelTransitionService::_free_remains_slice() {
    for (size_t i = 0; i < REMAINS_PER_FRAME && !_remains.empty(); ++i) _remains.pop_back();
    if (_remains.empty()) {
        _remains.shrink_to_fit();
        _remains_connection.disconnect();
    }
}

// For the jungle the day comes from the hub's survival day if that is at least 1, else from its
// clock day, else from the profile. With a profile day of 12, a survival day of 0 and a clock day
// of 9, the entry day is 9; with both hub values at 0 it stays 12.
void LevelTransitionService::_persist_hub_progress_for_world(bool deep_jungle) {
    Node* hub = _game.get_hub_scene_instance();
    if (hub == nullptr) hub = _game._find_hub_level_instance();
    auto* pm = autoload<PlayerManager>();
    if (deep_jungle) {
        _day_of_entry = pm ? pm->get_current_island_day(pm->get_highest_survival_day()) : 1;
        if (auto* lv = dynamic_cast<Level*>(hub)) {
            lv->sync_survival_day_with_profile();
            if (lv->get_current_survival_day() >= 1)
                _day_of_entry = lv->get_current_survival_day();
            else if (lv->get_clock_day() >= 1)
                _day_of_entry = lv->get_clock_day();
        }
    }
    _game._persist_hub_island_progress_from(hub, true);
}

void LevelTransitionService::_after_hub_arrival() {
    Node* hub = _game.get_hub_scene_instance();
    // A hub without a running clock, its day being 0, leaves the factor untouched. Otherwise it
    // becomes 1 at night and 0 by day.
    if (_entry == Entry::RETURN_TO_HUB) {
        // The hub's night lights follow its clock again.
        if (auto* lv = dynamic_cast<Level*>(hub); lv && lv->get_clock_day() > 0)
            if (auto* settings = autoload<GameSettings>())
                settings->set_night_light_factor(lv->is_clock_night() ? 1.0 : 0.0, 0.0);
    }
    _game._place_hub_player_after_dungeon_return(_game.get_player());
    _game._refresh_island_boss_on_hub_return();
    if (auto* events = autoload<GameEvents>())
        events->suppress_dungeon_entry_for_msec(_game.hub_dungeon_entry_suppress_msec);
}

// The own island shows no banner. In a dungeon a challenge depth wins over a cave label, and the
// label over the plain depth.
void LevelTransitionService::show_banner_for_current_level() {
    LevelEntryBanner* banner = _game.level_entry_banner;
    if (banner == nullptr) return;
    Node* level = _game._get_current_level();
    auto* lv = dynamic_cast<Level*>(level);
    auto* pm = autoload<PlayerManager>();
    const int64_t best_day = pm ? pm->get_highest_survival_day() : 1;
    switch (GameLevelQueries::kind_of(level)) {
    case Q::OWN_ISLAND: return;
    case Q::DUNGEON:
        if (lv && lv->get_challenge_depth() > 0) return banner->show_boss_challenge_depth(lv->get_challenge_depth());
        if (lv && !lv->get_cave_label().empty()) return banner->show_cave(lv->get_cave_label());
        return banner->show_dungeon_depth(_game.current_dungeon_depth);
    case Q::DEEP_JUNGLE: {
        // A level that has no day yet falls back to the best survival day: 0 in the jungle with a
        // record of 14 shows 14.
        const int64_t day = lv && lv->get_current_survival_day() > 0 ? lv->get_current_survival_day() : best_day;
        return banner->show_deep_jungle_day(day);
    }
    case Q::OTHER_WORLD: return banner->show_other_world();
    case Q::HEAVEN: return banner->show_heaven();
    default: {
        auto* hub = dynamic_cast<Level*>(_game._find_hub_level_instance());
        return banner->show_island_day(hub && hub->get_clock_day() > 0 ? hub->get_clock_day() : best_day);
    }
    }
}

// The three kinds with a branch of their own stop following the hub's clock before their music
// starts. The rest play the island music and follow the clock from then on.
void LevelTransitionService::update_level_bgm() {
    auto* audio = autoload<AudioManager>();
    if (audio == nullptr) return;
    Node* level = _game._get_current_level();
    const Q kind = GameLevelQueries::kind_of(level);
    if (kind == Q::DUNGEON) {
        _forget_phase_cycle();
        return audio->play_bgm(AudioManager::DUNGEON, AudioManager::DEFAULT_MUSIC_FADE_SEC, true);
    }
    if (kind == Q::DEEP_JUNGLE) {
        _forget_phase_cycle();
        return audio->play_island_bgm(true, AudioManager::DEFAULT_MUSIC_FADE_SEC, true);
    }
    if (kind == Q::OTHER_WORLD) {
        _forget_phase_cycle();
        return audio->play_bgm(AudioManager::OTHER_WORLD, AudioManager::DEFAULT_MUSIC_FADE_SEC, true);
    }
    _follow_hub_phases();
    Node* hub_node = _game._find_hub_level_instance();
    auto* hub = dynamic_cast<Level*>(hub_node);
    // Night music needs a hub that is not the own island, has a clock day above 0 and is in its
    // night; otherwise the day track is chosen.
    const bool night =
        hub && !GameLevelQueries::is_my_island_level(hub) && hub->get_clock_day() > 0 && hub->is_clock_night();
    // A hub whose island boss stands (raised by the boss refresh of a return at night) keeps the boss
    // track: the island music is only remembered for after the fight.
    bool boss_alive = false;
    if (hub_node != nullptr && audio->is_boss_music())
        if (SceneTree* tree = _game.get_tree())
            for (Node* boss : tree->get_nodes_in_group(GameGroups::ISLAND_BOSS))
                if (hub_node->is_ancestor_of(boss) && !boss->is_queued_for_deletion()) boss_alive = true;
    audio->play_island_bgm(night, AudioManager::DEFAULT_MUSIC_FADE_SEC, !boss_alive);
}

// After this the hub's clock no longer changes the music or the player's light.
void LevelTransitionService::_forget_phase_cycle() {
    _phase_connection.disconnect();
    _phase_cycle_level = WeakRef<Node>();
}

// The old connection is dropped first, so repeated calls leave one and a phase change is handled
// once. A hub without a phase signal is not followed.
void LevelTransitionService::_follow_hub_phases() {
    _forget_phase_cycle();
    auto* hub = dynamic_cast<Level*>(_game._find_hub_level_instance());
    if (hub == nullptr) return;
    Signal<bool>* phase = hub->clock_phase_changed_signal();
    if (phase == nullptr) return;
    _phase_cycle_level = WeakRef<Node>(hub);
    auto alive = _alive;
    _phase_connection = phase->connect(
        [this, alive](bool is_night) {
            if (*alive) _on_island_phase_changed(is_night);
        },
        &_game);
}

// Handles changes after arrival; the first track is chosen by update_level_bgm(). The light is
// decided anew as well, since the game's answer can differ between day and night.
void LevelTransitionService::_on_island_phase_changed(bool is_night) {
    if (auto* audio = autoload<AudioManager>()) audio->play_island_bgm(is_night);
    if (PlayerBody* player = _game.get_player()) player->enable_point_light(_game._should_enable_player_point_light());
}

// Resets at once and again in a deferred call, which overrides a value set in between. The
// deferred lambda captures nothing and looks the settings up again, so it needs no _alive test.
void LevelTransitionService::reset_night_light_factor() {
    auto* settings = autoload<GameSettings>();
    if (settings == nullptr) return;
    settings->reset_night_light_factor();
    if (SceneTree* tree = _game.get_tree())
        tree->call_deferred([] {
            if (auto* s = autoload<GameSettings>()) s->reset_night_light_factor();
        });
}
