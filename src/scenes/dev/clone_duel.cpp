/*
 * Puts the game on the home island with still targets and lets function keys start raids and
 * summon fighters. The constructor adds the island and the key handler, whose presses all arrive
 * in press(); _ready can schedule one press from the environment. _process places the dummies once
 * the player exists and refreshes the status line from RaidManager and the summon group. Summons
 * are built around the player's current position, so each helper gives up quietly while there is
 * no player or parent node.
 */
#include "src/scenes/dev/clone_duel.hpp"

#include <cstdlib>
#include <string>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/raid/raid_player_save_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/dev/dev_scene_kit.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin.hpp"

QM_REGISTER_SCENE(CloneDuelDevScene::SCENE_PATH, CloneDuelDevScene)

namespace {
// Indexed by key number minus one, so F3 starts SAVES[2]; the order must follow keys 1 to 3 in
// press().
const char* SAVES[] = {RaidPlayerSaveCatalog::CHALLENGE_PLAYER_SAVE, RaidPlayerSaveCatalog::CHALLENGE_VELKA_PLAYER_SAVE,
                       RaidPlayerSaveCatalog::CHALLENGE_MARREK_PLAYER_SAVE};
} // namespace

CloneDuelDevScene::CloneDuelDevScene() {
    set_name("CloneDuelDevScene");
    // The island is added here so that it is already in the level container when Game::_ready
    // runs.
    get_level_container()->add_child(std::make_unique<MyIslandScene>());
    make_child<DevFunctionKeys>(
        KEY_COUNT, [this](int key_number) { press(key_number); }, false);
    _status = add_dev_status_label(this, "CloneDuelHud", "CloneDuelStatus");
}

void CloneDuelDevScene::_ready() {
    Game::_ready();
    // QUELMOR_DEV_PAGE=N presses FN once the island stands (for screenshots and scripted runs).
    const int key = std::atoi(OS::get_environment("QUELMOR_DEV_PAGE").c_str());
    // atoi gives 0 for an unset variable or text that is no number, so those cases end here along
    // with numbers above KEY_COUNT.
    if (key < 1 || key > KEY_COUNT) return;
    // The scene may be gone before the timer fires; the weak reference then yields null and the
    // press is dropped.
    WeakRef<CloneDuelDevScene> self(this);
    get_tree()->create_timer(0.2, true)->timeout.connect([self, key] {
        if (CloneDuelDevScene* s = self.get()) s->press(key);
    });
}

void CloneDuelDevScene::_place_dummies() {
    Player* player = dynamic_cast<Player*>(get_player());
    Node* parent = get_y_sort();
    // Nothing is marked as placed yet, so _process tries again on the next frame.
    if (player == nullptr || parent == nullptr) return;
    // Set before the loop, so a dummy that fails to load is skipped for good and does not cause a
    // second set.
    _dummies_placed = true;
    for (int i = 0; i < DUMMY_COUNT; ++i) {
        auto node = SceneRegistry::instantiate(EnemyNormal::SCENE_PATH);
        auto* dummy = dynamic_cast<EnemyNormal*>(node.get());
        if (dummy == nullptr) continue;
        // Dummies stand still and never strike: targets for the allied clones.
        dummy->aggro_range = 0.0;
        dummy->attack_damage = 0;
        dummy->set_name("CloneDuelDummy" + std::to_string(i + 1));
        // The dummies form a diagonal east of the player: offsets (150, -30), (176, 0) and (202,
        // 30).
        dummy->set_position(player->get_global_position() +
                            Vector2(150.0f + 26.0f * float(i), -30.0f + 30.0f * float(i)));
        // Ownership moves from the Node pointer to the one handed to add_child. Without the
        // release two owners would delete the same dummy.
        node.release();
        parent->add_child(std::unique_ptr<Node>(dummy));
    }
}

// The allied clone appears 28 units to the right of the player and the hostile one 28 to the left,
// so one of each can be summoned without overlapping.
void CloneDuelDevScene::_summon(bool justice, bool flame_sword) {
    Player* player = dynamic_cast<Player*>(get_player());
    Node* parent = player ? player->get_parent() : nullptr;
    if (player == nullptr || parent == nullptr) return;
    RaidTargetProfileRef profile = RaidPlayerSaveCatalog::build_challenge_profile();
    if (!profile) return;
    if (flame_sword) {
        // The lord's own sword with the legendary flame affix: its hits set the player burning.
        auto sword = profile->defender_weapon
                         ? std::dynamic_pointer_cast<ItemDataTool>(profile->defender_weapon->duplicate_item())
                         : nullptr;
        // With no sword to copy no clone is spawned at all, so F8 never yields a foe without the
        // flame.
        if (!sword) return;
        // The affix goes on the duplicate, which leaves the weapon the profile came with
        // unchanged.
        sword->affix_id = "flame";
        sword->affix_power_mult = 1.0;
        profile->defender_weapon = sword;
    }
    EnemyPlayerClone::spawn_summon(parent, player->get_position() + Vector2(justice ? 28.0f : -28.0f, 0.0f), profile,
                                   player, justice);
}

void CloneDuelDevScene::_summon_body(bool justice) {
    Player* player = dynamic_cast<Player*>(get_player());
    Node* parent = player ? player->get_parent() : nullptr;
    if (player == nullptr || parent == nullptr) return;
    auto node = SceneRegistry::instantiate(Tovrin::SCENE_PATH);
    auto* body = dynamic_cast<Tovrin*>(node.get());
    // The unique pointer still owns the node here, so a scene of the wrong type is freed on
    // return.
    if (body == nullptr) return;
    body->set_position(player->get_position() + Vector2(justice ? 28.0f : -28.0f, 0.0f));
    node.release();
    parent->add_child(std::unique_ptr<Node>(body));
    // The body is positioned and added to the tree before begin gives it its owner, staff item and
    // side.
    body->begin(player, ItemTemplates::load_as<ItemDataTool>(Player::TOVRIN_STAFF_ITEM_PATH, "CloneDuelDevScene"),
                justice ? Tovrin::Allegiance::JUSTICE : Tovrin::Allegiance::EVIL);
}

void CloneDuelDevScene::press(int key_number) {
    auto* raid = autoload<RaidManager>();
    switch (key_number) {
    case 1:
    case 2:
    case 3:
        if (raid) raid->start_challenge_by_save_file(SAVES[key_number - 1]);
        break;
    case 4: end_player_challenge(false); break;
    case 5: _summon(true); break;
    case 6: _summon(false); break;
    case 7:
        // Asks for one point more than what is left, such as 101 damage at 100 health, through the
        // normal damage path.
        if (Node* player = get_player())
            if (auto* health = dynamic_cast<HealthComponent*>(player->find_child("HealthComponent", true)))
                health->take_damage(health->get_current_health() + 1);
        break;
    case 8: _summon(false, true); break;
    case 9: _summon_body(true); break;
    case 10: _summon_body(false); break;
    default: break;
    }
}

void CloneDuelDevScene::_process(double delta) {
    Game::_process(delta);
    // The player may not exist in the first frames, so this is tried every frame until it
    // succeeds.
    if (!_dummies_placed) _place_dummies();
    _status_timer -= delta;
    if (_status == nullptr || _status_timer > 0.0) return;
    // The timer starts at 0, so the first frame writes the text at once; after that it is rebuilt
    // about four times a second.
    _status_timer = 0.25;
    auto* raid = autoload<RaidManager>();
    std::string text = "F1-F3 challenge  F4 abandon  F5 ally  F6 foe  F7 die  F8 flame foe  F9/F10 body ally/foe";
    if (raid && raid->is_active() && raid->get_current_target()) {
        text += "  | vs " + raid->get_current_target()->display_name;
        // The defender can be absent while a challenge is active; the line then shows the target's
        // name without health.
        if (auto* d = dynamic_cast<EnemyPlayerClone*>(raid->get_defender()); d && d->health_component)
            text += " hp " + std::to_string(d->health_component->get_current_health()) + "/" +
                    std::to_string(d->health_component->get_max_health());
    }
    int summons = 0;
    // Counts whatever is in the group, so members that were not summoned by these keys are
    // included.
    if (SceneTree* tree = get_tree()) summons = int(tree->get_nodes_in_group(GameGroups::TOVRIN).size());
    text += "  | summons " + std::to_string(summons);
    _status->set_text(text);
}
