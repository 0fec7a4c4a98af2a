// The player's share of a boss night frame on the phone profile: 300 enemies with hurt areas around the
// player (within auto-aim range of some), 200 pickups lying under the collector affix, and the armour
// affix service ticking. One iteration is one frame of the player: its update (state, aim with the
// phone's auto-aim searches, light check, move) and the affix service's update. A second case adds the
// physics step of the whole scene for reference (the overlap pass over every area, the player's three
// among them).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"
#include "src/scenes/ui/damage_label/damage_label.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

namespace {

class BenchEnemy : public Node2D, public CombatDamageTarget {
public:
    // Builds only what the player's searches and the physics world can find: a health component
    // and a hurt area on the enemy layer. There is no sprite, movement or AI, so the enemies add
    // little cost of their own.
    BenchEnemy() {
        auto* h = make_child<HealthComponent>();
        h->set_max_health(1000);
        auto* hurt = make_child<HurtArea2D>();
        hurt->set_name("HurtArea2D");
        hurt->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        hurt->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(10, 14)));
    }
    // Joins the enemy group and stops the health component's per-frame processing, which would
    // otherwise run 300 times in the whole-frame case. The component is looked up by name and used
    // directly, so it must be reachable as "HealthComponent".
    void _ready() override {
        add_to_group(GameGroups::ENEMY);
        get_node_or_null("HealthComponent")->set_process(false);
        static_cast<HealthComponent*>(get_node_or_null("HealthComponent"))->set_current_health(1000);
    }
    // Ignoring damage keeps all 300 enemies alive, so the load is the same in the last iteration
    // as in the first.
    void take_damage(int64_t, bool) override {}
};

// A pickup the backpack cannot take (the collector looks at it every scan and leaves it).
class BenchPickup : public Node2D, public RegisteredPickup {
public:
    // The three fixed answers mean that no scan ever removes a pickup, so all 200 are looked at
    // again each time.
    bool is_coin_pickup() const override { return false; }
    bool can_be_taken_by(const InventoryData&) const override { return false; }
    bool try_auto_collect(Node*) override { return false; }
    Node2D* as_node() override { return this; }
    void _ready() override { PickupRegistry::register_pickup(this); }
    void _exit_tree() override { PickupRegistry::unregister_pickup(this); }
};

// Owns the whole scene through the tree. The player and the affix service are borrowed pointers
// into it.
struct BossNight {
    SceneTree tree;
    Player* player = nullptr;
    EquipAffixEffects* affixes = nullptr;

    BossNight() {
        // The platform name is set before any node is created, so code that asks for it while
        // being built or readied already sees the phone.
        OS::set_name_override("Android");
        // Input and InputMap are singletons that outlive a case, so state left by an earlier one
        // is cleared here.
        Input::get_singleton().reset();
        InputMap::get_singleton().load_defaults();
        Node* root = tree.get_root();
        // Comes before the level because each pickup registers itself in its _ready.
        root->make_child<PickupRegistry>()->set_name(PickupRegistry::NODE_NAME);
        root->make_child<BossSetEffects>();
        affixes = root->make_child<EquipAffixEffects>();
        Node* level = root->make_child<Node2D>();
        RandomNumberGenerator rng;
        // A fixed seed gives the same layout on each run, which keeps timings comparable.
        rng.set_seed(11);
        // Spread over a 1,200 x 1,200 px square around the origin, which is about one enemy per
        // 4,800 px². The pickups below lie in a smaller square of 1,000 x 1,000 px, about one per
        // 5,000 px².
        for (int i = 0; i < 300; ++i) {
            auto* e = level->make_child<BenchEnemy>();
            e->set_position({rng.randf_range(-600.0f, 600.0f), rng.randf_range(-600.0f, 600.0f)});
        }
        for (int i = 0; i < 200; ++i) {
            auto* p = level->make_child<BenchPickup>();
            p->set_position({rng.randf_range(-500.0f, 500.0f), rng.randf_range(-500.0f, 500.0f)});
        }
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        auto equip = std::make_shared<InventoryDataEquip>();
        // Must run before the gloves slot is written by index, since a new inventory may not have
        // its slots yet.
        equip->ensure_slot_count();
        // The item is duplicated before its affix is changed, so the write lands on this copy and
        // not on the loaded item.
        auto gloves = std::dynamic_pointer_cast<ItemDataEquip>(
            ItemTemplates::load_item("res://resources/equip/gloves/铁手套", "bench")->duplicate_item(true));
        gloves->affix_id = "collector";
        equip->slot_datas[InventoryDataEquip::GLOVES] = std::make_shared<SlotData>(gloves, 1);
        player->set_equip_inventory_data(equip);
        player->set_inventory_data(std::make_shared<InventoryData>());
        level->add_child(std::move(node));
        tree.step(2);
        // Comes after the equipment is set and the player has been in the tree for two frames, so
        // the service reads a player who already wears the collector gloves.
        affixes->refresh_from_player(player);
    }
    // The override is static and outlives the tree, so without this call "Android" would stay in
    // force for later cases.
    ~BossNight() { OS::set_name_override(""); }
};

// Calls the two update methods directly and never steps the tree, so the enemies, the pickups and
// the physics step cost nothing here except where the player or the affix service queries them.
// The gap to the whole-frame case below is the rest of the scene.
void BM_PlayerFrameOnPhoneAmong300EnemiesAnd200Pickups(benchmark::State& state) {
    BossNight night;
    constexpr double kFrame = 1.0 / 60.0;
    for (auto _ : state) {
        night.player->_process(kFrame);
        night.affixes->_process(kFrame);
        benchmark::DoNotOptimize(night.player->velocity);
    }
}
BENCHMARK(BM_PlayerFrameOnPhoneAmong300EnemiesAnd200Pickups)->Unit(benchmark::kMicrosecond);

void BM_BossNightWholeFrameWithThePlayer(benchmark::State& state) {
    BossNight night;
    for (auto _ : state) night.tree.iteration(1.0 / 60.0);
}
BENCHMARK(BM_BossNightWholeFrameWithThePlayer)->Unit(benchmark::kMicrosecond);

} // namespace

// The player's HUD in one frame: 10 buffs in the buff strip, 6 cooldown blocks, the open stats panel,
// the phone's touch layer (stick, three behaviour buttons and six plain ones) and 60 floating numbers
// kept alive over the level. One iteration is one frame of the whole scene (the player body included).
namespace hud_bench {

struct Hud {
    SceneTree tree;
    Player* player = nullptr;
    Node2D* host = nullptr;
    // Weak because the tree owns the labels and they can vanish during a frame; an entry then
    // reads as null instead of dangling.
    std::vector<WeakRef<Node>> numbers;

    // Sets no platform name, unlike the boss night: the touch controls are created by hand further
    // down.
    Hud() {
        Input::get_singleton().reset();
        InputMap::get_singleton().load_defaults();
        Node* root = tree.get_root();
        Node2D* level = root->make_child<Node2D>();
        level->make_child<Node2D>()->set_name(DamageFloaterUtil::WORLD_EFFECTS_NODE);
        std::unique_ptr<Node> node = SceneRegistry::instantiate(Player::SCENE_PATH);
        player = dynamic_cast<Player*>(node.get());
        level->add_child(std::move(node));
        host = level->make_child<Node2D>();
        host->set_position({40, 0});
        auto* ui = root->make_child<CanvasLayer>();
        ui->set_layer(10);
        ui->make_child<BuffStatusUi>();
        ui->make_child<CooldownUi>()->set_position({0, 40});
        auto* blocks = ui->make_child<HBoxContainer>();
        blocks->set_position({0, 70});
        // Each block starts one second apart from its neighbour, from 50 down to 45 of 60, so the
        // six do not show the same value.
        for (int i = 0; i < 6; ++i) {
            std::unique_ptr<Node> b = SceneRegistry::instantiate(CooldownBlock::SCENE_PATH);
            auto* block = static_cast<CooldownBlock*>(blocks->add_child(std::move(b)));
            block->cooldown = 60.0;
            block->start_external_cooldown(50.0 - i, 60.0);
        }
        auto* stats = ui->make_child<PlayerStatsPanel>();
        auto* mobile = ui->make_child<Control>();
        mobile->set_name("Mobile");
        mobile->make_child<VirtualJoystick>();
        mobile->make_child<MobileAttackButton>();
        mobile->make_child<MobileInteractButton>();
        mobile->make_child<MobileSkillButton>();
        for (int i = 0; i < 6; ++i) mobile->make_child<TouchScreenButton>();
        tree.step(2);
        // Runs after two frames, when the player has been readied and its buff component can be
        // used. The ids bench_0 to bench_9 differ, so these are ten separate effects and not one
        // applied ten times.
        for (int i = 0; i < 10; ++i)
            player->buff_component->apply_debuff("bench_" + std::to_string(i), 600.0, "减速", "", "", 0.95, 0.01);
        // This call flips the panel's state, so it is made just once; a second one would undo it.
        stats->toggle_panel();
        tree.step(2);
    }

    // Drops the references whose label is gone, then spawns replacements up to 60: with 7 expired,
    // 53 remain and 7 are added. Dropping comes first because dead entries would still count
    // towards the size. The first call spawns all 60.
    void keep_numbers() {
        std::erase_if(numbers, [](const WeakRef<Node>& n) { return n.get() == nullptr; });
        while (numbers.size() < 60) numbers.emplace_back(DamageFloaterUtil::spawn_damage(host, nullptr, 37));
    }
};

} // namespace hud_bench

// The numbers are topped up before the frame runs, so each frame starts with 60. Their spawning is
// part of the measured time.
void BM_PlayerHudFrame(benchmark::State& state) {
    hud_bench::Hud hud;
    for (auto _ : state) {
        hud.keep_numbers();
        hud.tree.iteration(1.0 / 60.0);
    }
}
BENCHMARK(BM_PlayerHudFrame)->Unit(benchmark::kMicrosecond);
