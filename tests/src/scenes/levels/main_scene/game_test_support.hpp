#pragma once
// A game scene on the real profile store, player manager and container service in a temporary user
// folder, with small stand-ins for the levels and services that are not built yet.

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

namespace game_test {

// A player body with the hooks the game scene uses, counting what it was asked.
class FakePlayer : public PlayerBody {
    QM_CLASS(FakePlayer, PlayerBody)
public:
    Signal<bool, Node*> interact;
    Signal<> toggle;
    std::shared_ptr<ItemDataTool> held;
    std::shared_ptr<ItemData> source;
    Node* tool_node = nullptr;
    int hands = 0;
    int equips = 0;
    int idles = 0;
    bool attacking = false;
    int light = -1;
    PlayerBuffComponent* buffs = nullptr;

    explicit FakePlayer(bool with_buffs = true) {
        set_name("Player");
        if (with_buffs) buffs = make_child<PlayerBuffComponent>();
        tool_node = make_child<Node>();
        tool_node->set_name("Hand");
    }
    void _ready() override { add_to_group(GameGroups::PLAYER); }
    Signal<bool, Node*>* interact_target_changed_signal() override { return &interact; }
    Signal<>* toggle_inventory_signal() override { return &toggle; }
    void equip_tool(const std::shared_ptr<ItemDataTool>& t) override { equip_tool(t, nullptr); }
    void equip_tool(const std::shared_ptr<ItemDataTool>& t, const std::shared_ptr<ItemData>& src) override {
        held = t;
        source = src;
        ++equips;
    }
    void equip_hand() override {
        held.reset();
        source.reset();
        ++hands;
    }
    std::shared_ptr<ItemData> get_wield_source_item() const override { return source; }
    std::shared_ptr<ItemData> get_equipped_tool_data() const override { return held; }
    Node* get_current_tool_node() const override { return tool_node; }
    bool is_in_attack_state() const override { return attacking; }
    void enable_point_light(bool on) override { light = on ? 1 : 0; }
    void request_idle_state() override { ++idles; }
};

// A level of a chosen kind with a sorted layer and its own player.
class FakeLevel : public Level {
    QM_CLASS(FakeLevel, Level)
public:
    Kind kind = Kind::OTHER;
    int64_t clock_day = 0;
    bool night = false;
    bool spawner = false;
    int64_t active_milestone = 0;
    int64_t depth = 0;
    int shutdowns = 0;
    int boss_refreshes = 0;
    int refusals = 0;
    int64_t configured_day = -1;
    bool boss_room = false;
    Signal<bool> phase;

    explicit FakeLevel(Kind k = Kind::OTHER, bool with_player = true) : kind(k) {
        set_name("FakeLevel");
        auto* ysort = make_child<Node2D>();
        ysort->set_name("YSort");
        auto* corpses = make_child<Node2D>();
        corpses->set_name("CorpseLayer");
        if (with_player) ysort->make_child<FakePlayer>();
    }
    Kind get_level_kind() const override { return kind; }
    int64_t get_clock_day() const override { return clock_day; }
    bool is_clock_night() const override { return night; }
    Signal<bool>* clock_phase_changed_signal() override { return clock_day > 0 ? &phase : nullptr; }
    bool has_night_spawner() const override { return spawner; }
    int64_t get_active_boss_milestone() const override { return active_milestone; }
    void shutdown_streamers() override { ++shutdowns; }
    void refresh_boss_when_nav_ready() override { ++boss_refreshes; }
    void on_scene_change_refused() override { ++refusals; }
    void configure_for_entry(int64_t day) override { configured_day = day; }
    void configure_dungeon_floor(int64_t d, bool in_boss_room) override {
        depth = d;
        boss_room = in_boss_room;
    }
    FakePlayer* player() const { return dynamic_cast<FakePlayer*>(get_node_or_null("YSort/Player")); }
};

inline void register_fake_levels() {
    // The game scene's flow is tested on a stand-in floor (the real floor has its own tests), set again
    // for every test, since a dungeon test may have put the real floor back.
    SceneRegistry::register_scene(Game::DUNGEON_SCENE, [] {
        auto level = std::make_unique<FakeLevel>(Level::Kind::DUNGEON);
        level->set_name("Dungeon");
        return std::unique_ptr<Node>(std::move(level));
    });
    // The deep jungle likewise (the real level has its own tests, which put it back when they need it).
    SceneRegistry::register_scene(Game::DEEP_JUNGLE_SCENE, [] {
        auto level = std::make_unique<FakeLevel>(Level::Kind::DEEP_JUNGLE);
        level->set_name("MistJungleDeep");
        return std::unique_ptr<Node>(std::move(level));
    });
}

// A progression service that records its calls.
class FakeProgression : public Node, public GameProgressionService {
    QM_CLASS(FakeProgression, Node)
public:
    bool active = false;
    std::vector<std::string> calls;
    Json summary = Json::object();
    FakeProgression() { set_name(GameServiceNames::PROGRESSION); }
    void begin_run(bool is_dungeon, int64_t scale) override {
        active = true;
        calls.push_back("begin:" + std::to_string(is_dungeon) + ":" + std::to_string(scale));
    }
    Json settle_run(int64_t scale) override {
        active = false;
        calls.push_back("settle:" + std::to_string(scale));
        return summary;
    }
    bool is_run_active() const override { return active; }
    void tick_checkpoint(double) override {}
    void update_run_context(int64_t, bool) override {}
    void flush_run_checkpoint_now() override { calls.push_back("checkpoint"); }
    void set_xp_multiplier(double m) override { calls.push_back("xp:" + std::to_string(m)); }
    Json get_last_settle_summary() const override { return summary; }
};

class GameWorld : public player_test::PlayerWorld {
protected:
    GameEvents* events = nullptr;
    std::vector<std::string> toasts;

    void SetUp() override {
        PlayerWorld::SetUp();
        register_fake_levels();
    }

    // The services, then a game scene; `first` (when given) is its first level.
    Game* make_game(std::unique_ptr<Node> first = nullptr, int frames = 2) {
        start();
        manager->set_toast_handler([this](const std::string& text, double) { toasts.push_back(text); });
        events = tree->get_root()->make_child<GameEvents>();
        auto game = std::make_unique<Game>();
        game->set_scene_file_path(Game::SCENE_PATH);
        if (first) game->get_level_container()->add_child(std::move(first));
        Game* g = tree->get_root()->add_child(std::move(game));
        tree->set_current_scene(g);
        tree->step(frames);
        return g;
    }
    Game* game() const { return dynamic_cast<Game*>(tree->get_current_scene()); }
};

// Runs `fn` while every file write of the process fails (the disk is full). The writes `fn` handed to the
// profile store's writer thread meet the full disk too, and are reported before the disk mends.
template <class Fn>
void with_failing_writes(Fn fn) {
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit tiny = old_limit;
    tiny.rlim_cur = 1;
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    fn();
    if (auto* store = autoload<ProfileStorageManager>()) store->wait_for_pending_writes();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
}

} // namespace game_test
