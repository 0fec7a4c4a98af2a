// The worn helmet and body armour on the body, the one thing in reach the player interacts with, and the
// attack and roll sounds.
#include <cmath>
#include <cstdio>

#include "engine/physics/area_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/equip/worn_equip_visual.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

// ------------------------------------------------------------------------------------------------ visuals

std::string Player::_equip_visual_key(const ItemDataEquip* piece) {
    // An empty key stands for no piece.
    if (piece == nullptr) return "";
    char power[32], range[32];
    // Rounded and printed with four fixed decimals, so tiny float differences give the same text:
    // 1.00004 becomes "1.0000", while 1.00006 becomes "1.0001".
    std::snprintf(power, sizeof power, "%.4f", std::round(piece->affix_power_mult * 10000.0) / 10000.0);
    std::snprintf(range, sizeof range, "%.3f", std::round(piece->range_multiplier * 1000.0) / 1000.0);
    // Two pieces count as looking alike when this whole string matches. The enhance level is not a
    // part of it, so a change of that level alone keeps the worn node and goes through apply_marks
    // instead.
    return piece->equip_scene + "|" + piece->get_path() + "|" + piece->affix_id + "|" + power + "|" +
           std::to_string(piece->runtime_skin_frame) + "|" + range + "|" + std::to_string(piece->star_level);
}

namespace {
// Both marks are read from the piece passed in, not from the node, so calling this again on a node
// that is kept brings its marks up to date.
void apply_marks(Node* node, const ItemData* piece) {
    EquipStarOutlineUtil::schedule_node_outline_sync(node, EquipStarOutlineUtil::get_star_level(piece));
    EnhanceGlowUtil::apply_glow(node, EnhanceGlowUtil::get_enhance_level(piece));
}
} // namespace

// Shared by both worn slots: the caller passes the slot's anchor together with its node reference
// and data, which are rewritten here. A null piece empties the slot, a piece with an equal visual
// key keeps the node, and any other piece replaces the node.
void Player::_show_piece(Node2D* anchor, WeakRef<Node>& current, std::shared_ptr<ItemDataEquip>& current_data,
                         const std::shared_ptr<ItemDataEquip>& piece) {
    Node* old = current.get();
    if (!piece) {
        // The node itself goes later, at the engine's deferred deletion, but the slot forgets it
        // at once, so has_helmet_visual and has_armor_visual answer false right away.
        if (old) old->queue_free();
        current = WeakRef<Node>();
        current_data.reset();
        return;
    }
    if (old) {
        std::shared_ptr<ItemDataEquip> shown = current_data;
        // What the visual itself holds takes precedence over the slot's record, because the
        // comparison must be with what is on screen.
        if (auto* visual = dynamic_cast<WornEquipVisual*>(old)) shown = visual->current_equip_data;
        if (shown && _equip_visual_key(shown.get()) == _equip_visual_key(piece.get())) {
            // Same look: the node and its skin stay; only the star rim and the enhance glow follow the piece.
            current_data = piece;
            apply_marks(old, piece.get());
            return;
        }
        old->queue_free();
    }
    // Cleared before the early returns below. A piece without a scene, a missing anchor or a
    // failed instantiation therefore leaves the piece recorded as worn with no node to show for
    // it.
    current = WeakRef<Node>();
    current_data = piece;
    if (piece->equip_scene.empty() || !anchor) return;
    std::unique_ptr<Node> node = SceneRegistry::instantiate(piece->equip_scene);
    if (!node) return;
    // The anchor takes ownership of the node; the slot keeps a weak reference, which turns null by
    // itself if the node is freed together with the anchor.
    Node* placed = anchor->add_child(std::move(node));
    current = WeakRef<Node>(placed);
    if (auto* visual = dynamic_cast<WornEquipVisual*>(placed)) visual->setup(this, piece);
    apply_marks(placed, piece.get());
    // Reached when a new node was placed. The path that keeps the old node returns earlier, since
    // the body's set of visuals has not changed there.
    _sync_poise_outline_after_visual_change();
}

// The sources compete and do not add up: 0.10 from the equipped tool and 0.25 from the wield
// source give 0.25, not 0.35.
double Player::get_mining_fortune_drop_chance() const {
    double best = 0.0;
    best = std::max(best, ItemDisplay::get_fortune_drop_chance(equipped_tool_data.get()));
    // The tool in hand counts just while its kind bits include the pickaxe. The equipped data and
    // the wield source are asked without that test.
    if (ToolScene* t = get_current_tool(); t && (_tool_bits & PlayerToolKind::PICKAXE))
        best = std::max(best, ItemDisplay::get_fortune_drop_chance(t->current_tool_data.get()));
    best = std::max(best, ItemDisplay::get_fortune_drop_chance(_wield_source_item.get()));
    return best;
}

// Works like get_mining_fortune_drop_chance, with the axe bit deciding whether the tool in hand
// counts.
double Player::get_chopping_cleave_chance() const {
    double best = 0.0;
    best = std::max(best, ItemDisplay::get_cleave_chance(equipped_tool_data.get()));
    if (ToolScene* t = get_current_tool(); t && (_tool_bits & PlayerToolKind::AXE))
        best = std::max(best, ItemDisplay::get_cleave_chance(t->current_tool_data.get()));
    best = std::max(best, ItemDisplay::get_cleave_chance(_wield_source_item.get()));
    return best;
}

void Player::equip_armor(const std::shared_ptr<ItemDataEquip>& armor_data) {
    _show_piece(armor, _current_armor, current_armor_data, armor_data);
}

void Player::equip_helmet(const std::shared_ptr<ItemDataEquip>& helmet_data) {
    _show_piece(helmet, _current_helmet, current_helmet_data, helmet_data);
}

bool Player::has_helmet_visual() const { return _current_helmet.get() != nullptr; }
bool Player::has_armor_visual() const { return _current_armor.get() != nullptr; }

// ------------------------------------------------------------------------------------------------ interaction

void Player::_on_interact_area_entered(Area2D* area) {
    if (!area || !area->is_in_group(GameGroups::INTERACTABLE_ZONE)) return;
    Node* owner = area->get_parent();
    // An area need not be a direct child of the thing it serves: metadata can name the owner by
    // object id, and that id replaces the parent.
    if (area->has_meta("interactable_owner")) {
        Variant v = area->get_meta("interactable_owner");
        // An id whose object is gone resolves to null, and register_interactable ignores null.
        if (v.is<ObjectID>()) owner = dynamic_cast<Node*>(ObjectDB::get_instance(v.get<ObjectID>()));
    }
    register_interactable(owner);
}

void Player::_on_interact_area_exited(Area2D* area) {
    if (!area || !area->is_in_group(GameGroups::INTERACTABLE_ZONE)) return;
    Node* owner = area->get_parent();
    // The owner must be resolved in the same way as on entry, or the id added there would not be
    // the one removed here. If the owner has already been freed, the stale id is dropped by the
    // next _refresh_interact_target.
    if (area->has_meta("interactable_owner")) {
        Variant v = area->get_meta("interactable_owner");
        if (v.is<ObjectID>()) owner = dynamic_cast<Node*>(ObjectDB::get_instance(v.get<ObjectID>()));
    }
    unregister_interactable(owner);
}

void Player::register_interactable(Node* node) {
    if (!node || !node->is_in_group(GameGroups::INTERACTABLE)) return;
    // Ids are stored instead of pointers, so a node freed while in reach can be recognised and
    // pruned without being touched.
    const ObjectID id = node->get_instance_id();
    // An owner with several areas is listed once.
    for (ObjectID e : _nearby_interactables)
        if (e == id) return;
    _nearby_interactables.push_back(id);
    _refresh_interact_target();
}

void Player::unregister_interactable(Node* node) {
    if (!node || !node->is_in_group(GameGroups::INTERACTABLE)) return;
    const ObjectID id = node->get_instance_id();
    std::erase(_nearby_interactables, id);
    // Runs for whatever interactable leaves reach, whether or not it was the current target, and
    // before a new target is picked.
    if (auto* target = dynamic_cast<PlayerInteractable*>(node)) target->close_chest();
    _refresh_interact_target();
}

Node* Player::get_current_interact_target() const { return _current_interact_target.get(); }

// Picks the nearest listed node as the target and moves the can-interact mark to it. The list is
// pruned on the way, so callers need not clean it first.
void Player::_refresh_interact_target() {
    Node* previous = _current_interact_target.get();
    // The mark is taken off before the search and set again after it. At most one node chosen here
    // carries it, and a target that stays the same ends up marked again.
    if (auto* p = dynamic_cast<PlayerInteractable*>(previous)) p->set_can_interact(false);
    std::erase_if(_nearby_interactables, [](ObjectID id) { return !ObjectDB::is_valid(id); });
    Node* best = nullptr;
    double best_sq = 0.0;
    const Vector2 me = get_global_position();
    for (ObjectID id : _nearby_interactables) {
        auto* n = dynamic_cast<Node2D*>(ObjectDB::get_instance(id));
        if (!n) continue;
        // Squared distances order the same way as real ones, so no root is needed: offsets (3, 4)
        // and (6, 0) give 25 and 36, and the first wins.
        const double d = double((n->get_global_position() - me).length_squared());
        // The strict comparison lets the node that registered earlier win a tie.
        if (!best || d < best_sq) {
            best = n;
            best_sq = d;
        }
    }
    _current_interact_target = WeakRef<Node>(best);
    if (auto* p = dynamic_cast<PlayerInteractable*>(best)) p->set_can_interact(true);
    // Listeners hear about a change of target, not about each refresh; the first argument tells
    // whether there is a target at all.
    if (best != previous) interact_target_changed.emit(best != nullptr, best);
}

void Player::_follow_nearest_interactable() {
    // With fewer than two candidates, moving about cannot change which one is nearest.
    if (_nearby_interactables.size() < 2) return;
    const Vector2 me = get_global_position();
    Node* best = nullptr;
    double best_sq = 0.0;
    for (ObjectID id : _nearby_interactables) {
        auto* n = dynamic_cast<Node2D*>(ObjectDB::get_instance(id));
        if (!n) continue;
        const double d = double((n->get_global_position() - me).length_squared());
        if (!best || d < best_sq) {
            best = n;
            best_sq = d;
        }
    }
    // The search above changes nothing. The full refresh, which switches the mark off and on, runs
    // just when another node has become the nearest.
    if (best != _current_interact_target.get()) _refresh_interact_target();
}

void Player::_try_interact() {
    if (auto* target = dynamic_cast<PlayerInteractable*>(_current_interact_target.get())) target->interact();
}

// ------------------------------------------------------------------------------------------------ sounds

void Player::_play_player_roll_sfx() {
    if (auto* audio = autoload<AudioManager>()) audio->play_player_roll_sfx();
}

void Player::_play_player_attack_sfx(bool is_skill) {
    Node* t = _current_tool.get();
    // Without a tool node there is no attack sound, even if tool data is equipped.
    if (!t) return;
    if (auto* audio = autoload<AudioManager>()) audio->play_player_attack_sfx(t, equipped_tool_data.get(), is_skill);
}
