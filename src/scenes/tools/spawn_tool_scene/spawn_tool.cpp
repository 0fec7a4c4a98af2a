/*
 * Builds a wand whose swing opens a monster picker, and spawns the chosen entry at the wielder.
 * Each physics step compares the attack clip with the state of the step before, and a fresh start
 * opens the popup. The popup's options call back into the tool through a weak reference, and its
 * closing signals reset the picker state. `_picker_open` blocks a second popup, while the id held
 * in `_picker` tells the current popup's signals from those of one already dropped.
 */
#include "src/scenes/tools/spawn_tool_scene/spawn_tool.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/tools/special/enemy_spawn_service.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/melee_tool_parts.hpp"

QM_REGISTER_SCENE(SpawnTool::SCENE_PATH, SpawnTool)

using namespace MeleeToolParts;

SpawnTool::SpawnTool() {
    set_name("SpawnTool");
    base_cooldown = BASE_COOLDOWN;
    Sprite2D* sprite = add_sprite(this, TEXTURE, SKIN_FRAME_COUNT, Vector2(2.0f, 4.0f));
    sprite->set_rotation(float(Math::deg_to_rad(-30.0)));
    Timer* cooldown = add_timer(this, "CooldownTimer", BASE_COOLDOWN);
    AnimationPlayer* anim = add_animation_player(this);

    // The wand is raised and flicked forward once: the picker opens as the swing starts.
    auto attack = make_clip(ATTACK_LENGTH);
    // The swing begins and ends at the -30 degrees of the rest pose, so going over to the reset
    // clip shows no jump.
    add_rotation_track(*attack, sprite, "Sprite", {{0.0, -30.0f}, {0.14, -95.0f}, {0.26, 15.0f}, {0.4, -30.0f}});
    anim->add_animation(ANIM_ATTACK, attack);
    auto reset = make_clip(0.01);
    add_rotation_track(*reset, sprite, "Sprite", {{0.0, -30.0f}});
    anim->add_animation(ANIM_RESET, reset);

    // The two null arguments take the places of the combo timer and the hit area, which this tool
    // does not have.
    adopt_nodes(anim, cooldown, nullptr, sprite, nullptr);
}

double SpawnTool::get_wielder_attack_speed_multiplier() const {
    auto* player = dynamic_cast<PlayerBody*>(get_wielder());
    return player != nullptr ? player->get_attack_speed_multiplier() : 1.0;
}

void SpawnTool::_physics_process(double delta) {
    ToolScene::_physics_process(delta);
    const bool playing = _animation_player != nullptr && _animation_player->is_playing() &&
                         _animation_player->get_current_animation() == ANIM_ATTACK;
    // True for one step per swing. A swing that starts while the picker is open uses up its start
    // here, so closing the picker during that swing does not open another.
    const bool started = playing && !_attack_playing;
    _attack_playing = playing;
    // Only the start of a swing opens the picker; its end does nothing.
    if (started && !_picker_open) open_picker();
}

std::vector<ActionSelectPopup::Operation>
SpawnTool::build_picker_options(const std::vector<EnemySpawnCatalog::Entry>& entries,
                                const std::function<void(const EnemySpawnCatalog::Entry&)>& choose) {
    std::vector<ActionSelectPopup::Operation> options;
    options.reserve(entries.size());
    for (const EnemySpawnCatalog::Entry& entry : entries) {
        if (entry.id.empty() || entry.scene.empty()) continue;
        // The label goes in as it is; the translator turns it into the player's language as the option's
        // text enters the tree.
        options.push_back(ActionSelectPopup::op(entry.id, entry.label, [choose, entry] {
            // Both `choose` and `entry` are copies, because the list passed in may be a temporary
            // that is gone by the time the player picks.
            if (choose) choose(entry);
        }));
    }
    return options;
}

bool SpawnTool::open_picker() {
    if (_picker_open) return false;
    Node* wielder = get_wielder();
    // The current scene of the wielder's tree hosts the popup; the tool's own tree is the fallback
    // when that gives none.
    SceneTree* tree = wielder != nullptr ? wielder->get_tree() : nullptr;
    Node* parent = tree != nullptr ? tree->get_current_scene() : nullptr;
    if (parent == nullptr && get_tree() != nullptr) parent = get_tree()->get_current_scene();
    if (parent == nullptr) return false;
    // Set before the popup is built, so a call arriving meanwhile is refused; the two failure
    // exits below take it back.
    _picker_open = true;

    // A choice resolves the tool through this reference first, and does nothing if the tool has
    // been freed while the popup was open.
    const WeakRef<SpawnTool> self(this);
    ActionSelectPopup::Config config;
    config.title = std::string(PICKER_TITLE);
    config.hint = PICKER_HINT;
    config.pause_game = true;
    config.operations =
        build_picker_options(EnemySpawnCatalog::get_all_entries(), [self](const EnemySpawnCatalog::Entry& entry) {
            if (SpawnTool* tool = self.get()) tool->spawn_chosen(entry.scene, entry.label);
        });
    if (config.operations.empty()) {
        _picker_open = false;
        return false;
    }
    ActionSelectPopup* popup = ActionSelectPopup::open(parent, config);
    if (popup == nullptr) {
        _picker_open = false;
        return false;
    }
    _picker = WeakRef<ActionSelectPopup>(popup);
    // A cancel, or the popup leaving the tree (after a choice, or freed with its scene), closes the
    // picker state; a popup the tool has already let go of is ignored.
    const ObjectID popup_id = popup->get_instance_id();
    auto on_closed = [this, popup_id] {
        // When a cancel has already closed the state, the tree exit that follows finds
        // `_picker_open` false and does not run the closing steps again.
        if (_picker_open && _picker.id() == popup_id) close_picker_state();
    };
    popup->cancelled.connect(on_closed, this);
    popup->tree_exiting.connect(on_closed, this);
    return true;
}

void SpawnTool::close_picker_state() {
    _picker_open = false;
    _picker.reset();
    finish_attack_visual();
}

void SpawnTool::cancel_attack(bool reset_combo) {
    (void)reset_combo;
    if (ActionSelectPopup* popup = _picker.get(); popup != nullptr && !popup->is_queued_for_deletion())
        popup->queue_free();
    if (_picker_open) {
        // The popup is only queued for deletion above, so it leaves the tree later; with the state
        // cleared now, that late signal is ignored.
        _picker_open = false;
        _picker.reset();
    }
    if (_cooldown_timer != nullptr) _cooldown_timer->stop();
    finish_attack_visual();
}

Node2D* SpawnTool::spawn_chosen(const std::string& scene, const std::string& label) {
    auto* wielder = dynamic_cast<Node2D*>(get_wielder());
    if (wielder == nullptr) return nullptr;
    Node2D* enemy = EnemySpawnService::spawn_enemy_at_player(scene, wielder);
    if (enemy == nullptr) {
        GameNotificationHub::toast(LocaleManager::tr(MSG_SPAWN_FAILED), GameNotificationHub::WARNING, TOAST_SEC);
        return nullptr;
    }
    GameNotificationHub::toast(TextFormat::fill(LocaleManager::tr(MSG_SPAWNED), {label}), GameNotificationHub::INFO,
                               TOAST_SEC);
    finish_attack_visual();
    return enemy;
}
