/*
 * Runs a world pickup from its drop until it is taken or its lifetime ends. The stack may be
 * stored before the node enters the tree and is drawn in _ready; launch then drives the hop
 * through _process, which moves the node along the ground and lifts only the sprite. Touch
 * collection opens in two steps, the end of the drop animation and a timer. Touch and auto-collect
 * both end in try_collect, where coins go to the player manager and other items to the backpack,
 * while _collecting turns away a second collection until the deferred free happens.
 */
#include "src/scenes/entities/pick_up_object/pick_up.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pickup_visuals.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scripts/gear_mark_copies.hpp"

QM_REGISTER_SCENE(PickUp::SCENE_PATH, PickUp)

Node* pickup_find_player_owner(Node* area) {
    // Looks at four nodes at most: the area itself, then its parent, grandparent and
    // great-grandparent. A hurt area nested deeper under the player would not be recognised.
    Node* n = area;
    for (int i = 0; n != nullptr && i < 4; ++i, n = n->get_parent())
        if (n->is_in_group(GameGroups::PLAYER)) return n;
    return nullptr;
}

PickUp::PickUp() {
    set_name("PickUp");
    set_collision_layer(PhysicsLayers::PICKUPS);
    set_collision_mask(PhysicsLayers::PLAYER_HURT);
    // Detection starts once the drop animation has played.
    set_monitoring(false);
    set_monitorable(false);
    // Named before they are added: a burst of drops builds many pickups in one frame.
    auto named_sprite = [this](const char* name) {
        auto sprite = std::make_unique<Sprite2D>();
        sprite->set_name(name);
        return static_cast<Sprite2D*>(add_child(std::move(sprite)));
    };
    _shadow = named_sprite("Shadow");
    _shadow->set_texture(PickupVisuals::shadow_texture());
    _shadow->set_position({0.0f, 1.0f});
    _sprite = named_sprite("Sprite");
    _sprite->set_position({0.0f, -4.0f});
    _shape = make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(7.0f));
    _shape->set_name("CollisionShape2D");
    // One of two gates on touching: monitoring opens when the drop animation ends (0.25 s), the
    // shape only when the collision timer fires (0.5 s), so a fresh drop is not collected the
    // moment it appears.
    _shape->set_disabled(true);
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_IDLE);
    _anim->add_animation("drop", PickupVisuals::make_drop_animation(_sprite, DROP_ANIMATION_SEC));
    // The callback moves the pile in the same animation step that writes the main sprite's offset,
    // instead of leaving it to the next _process.
    _anim->add_animation("idle", PickupVisuals::make_idle_animation(_sprite, [this] { _sync_pile_to_main(); }));
    _anim->animation_finished.connect(
        [this](const std::string& name) {
            if (name != "drop") return;
            // Detecting and being detected start at the end of the frame.
            WeakRef<PickUp> weak(this);
            call_deferred([weak] {
                if (PickUp* p = weak.get()) {
                    p->set_monitoring(true);
                    p->set_monitorable(true);
                }
            });
        },
        this);
    area_entered.connect([this](Area2D* area) { _on_area_entered(area); }, this);
}

void PickUp::_enter_tree() {
    Area2D::_enter_tree();
    add_to_group(GameGroups::PICKUP);
    // A pickup moved to another parent (out of a dungeon room) is listed again when it re-enters.
    PickupRegistry::register_pickup(this);
    _registered = true;
}

void PickUp::_ready() {
    // Switched off before the visuals are applied: _apply_visuals turns it on again for a pile,
    // but returns early for an empty slot or a missing icon.
    set_process(false);
    _apply_visuals();
    _anim->play("drop");
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    WeakRef<PickUp> weak(this);
    tree->create_timer(COLLISION_DELAY_SEC, false)->timeout.connect([weak] {
        if (PickUp* p = weak.get()) p->_on_collision_timer();
    });
    // Read only here, so a later change of max_lifetime_sec has no effect. Zero or a negative
    // value means no expiry; NaN or infinity falls back to 120 s.
    double life = max_lifetime_sec;
    if (!std::isfinite(life)) life = DEFAULT_LIFETIME_SEC;
    if (life > 0.0) {
        // The lifetime runs while the game is paused too.
        tree->create_timer(life, true)->timeout.connect([weak] {
            if (PickUp* p = weak.get(); p != nullptr && !p->is_queued_for_deletion()) p->queue_free();
        });
    }
}

void PickUp::_exit_tree() {
    // The registry holds a bare pointer to this pickup, so the entry has to go before the pickup
    // does.
    if (_registered) PickupRegistry::unregister_pickup(this);
    _registered = false;
    Area2D::_exit_tree();
}

void PickUp::set_slot_data(SlotRef slot) {
    _slot = std::move(slot);
    // Outside the tree the stack is only stored, and _ready draws it later.
    if (is_inside_tree()) _apply_visuals();
}

void PickUp::launch(Vector2 direction, double speed, double initial_height) {
    _hop.launch(direction, speed, initial_height);
    // Evaluated after the hop has accepted or refused the values: non-finite input leaves it
    // stopped, and then only a pile keeps the frame callback on.
    _update_processing();
}

void PickUp::_update_processing() { set_process(_hop.bouncing || !_pile.empty()); }

void PickUp::_process(double delta) {
    if (_hop.bouncing) {
        _hop.step(delta, *this);
        if (!_base_recorded) {
            _base_sprite_position = _sprite->get_position();
            _base_recorded = true;
        }
        // Only the sprite is lifted; the shadow and the collision shape stay on the ground with
        // the node. Y points down, so a base y of -4 and a height of 20 draw the sprite at -24.
        // The step that ends the hop leaves height 0, which puts the sprite back exactly on its
        // base.
        _sprite->set_position(_base_sprite_position - Vector2(0.0f, float(_hop.height)));
    }
    _sync_pile_to_main();
    if (!_hop.bouncing && _pile.empty()) set_process(false);
}

// Places each extra at the base plus its own offset plus the main sprite's lift. With the base at
// (0, -4) and a hop height of 10, the main sprite is at y -14, the lift is -10, and the extra with
// offset (2.5, 0.5) goes to (2.5, -13.5).
void PickUp::_sync_pile_to_main() {
    if (_pile.empty()) return;
    Vector2 main = _sprite->get_position();
    main.x = _base_sprite_position.x;
    // Between hops the pile stands still and only the float's offset moves: a sprite is moved or redrawn
    // only for what changed.
    if (_sprite->get_position() != main) _sprite->set_position(main);
    // The hop lifts the main sprite's position, the float its offset: the pile takes both.
    const float lift = main.y - _base_sprite_position.y;
    const Vector2 offset = _sprite->get_offset();
    for (size_t i = 0; i < _pile.size(); ++i) {
        const Vector2 at = _base_sprite_position + _pile_offsets[i] + Vector2(0.0f, lift);
        if (_pile[i]->get_position() != at) _pile[i]->set_position(at);
        if (_pile[i]->get_offset() != offset) _pile[i]->set_offset(offset);
        GearMarkCopies::follow_offset(*_pile[i]);
    }
}

bool PickUp::is_coin_pickup() const { return _slot && ItemData::is_coin_currency(_slot->get_item_data().get()); }

bool PickUp::can_be_taken_by(const InventoryData& inventory) const {
    // Coins do not go into the backpack, so its free room does not matter for them.
    if (!_slot || !_slot->has_item() || is_coin_pickup()) return true;
    return inventory.can_pick_up_slot_data(_slot);
}

int PickUp::get_visible_sprite_count() const { return (_sprite->get_texture() ? 1 : 0) + int(_pile.size()); }

void PickUp::_clear_pile() {
    for (Sprite2D* s : _pile) remove_child(s); // freed here: a new pile is built at once
    _pile.clear();
    _pile_offsets.clear();
}

// Redraws the pickup from the slot's current item and quantity, replacing the old pile. An empty
// slot leaves the present sprites as they are.
void PickUp::_apply_visuals() {
    if (!_slot || !_slot->has_item()) return;
    const ItemData* item = _slot->get_item_data().get();
    Ref<Texture2D> icon = PickupVisuals::icon_texture(item);
    _sprite->set_texture(icon);
    if (!icon) return;
    // Scales the icon's larger side to 16 units: a 32 x 24 icon gets 0.5 and is drawn 16 x 12.
    const float scale = PickupVisuals::world_scale(icon, ICON_WORLD_SIZE);
    _sprite->set_scale({scale, scale});
    // The resting position is kept once recorded. Reading it again during a hop would take the
    // momentary lift into the base, and the sprite would come to rest too high.
    if (!_base_recorded || (_base_sprite_position.x == 0.0f && _base_sprite_position.y == 0.0f)) {
        _base_sprite_position = _sprite->get_position();
        _base_recorded = true;
    }
    _clear_pile();
    _sprite->set_position(_base_sprite_position);
    _sprite->set_z_index(0);
    GameSettings* settings = autoload<GameSettings>();
    const bool piles = settings == nullptr || settings->is_pickup_stack_visuals_enabled();
    const int64_t quantity = _slot->get_quantity();
    if (item->stackable && quantity > 1 && piles) {
        // The quantity is capped while still 64-bit, so a huge stack cannot overflow the int. A
        // quantity of 2 adds one extra on the right; 3 or 500 both give n = 3, one extra on each
        // side with the main sprite raised in front.
        const int n = int(std::min<int64_t>(quantity, MAX_STACK_SPRITE_VISUALS));
        const float h = STACK_VISUAL_SPREAD_PX;
        // Copies the main sprite's look as it is now, so texture and scale must be set on it
        // first. _pile and _pile_offsets grow and are cleared together, because _sync_pile_to_main
        // pairs them by index.
        auto extra = [&](Vector2 offset) {
            auto* s = make_child<Sprite2D>();
            s->set_texture(icon);
            s->set_centered(_sprite->is_centered());
            s->set_flip_h(_sprite->is_flipped_h());
            s->set_flip_v(_sprite->is_flipped_v());
            s->set_scale(_sprite->get_scale());
            s->set_modulate(_sprite->get_modulate());
            s->set_z_index(0);
            s->set_position(_base_sprite_position + offset);
            _pile.push_back(s);
            _pile_offsets.push_back(offset);
        };
        if (n == 2) {
            extra({h, 0.5f});
        } else if (n >= 3) {
            extra({-h, 0.5f});
            _sprite->set_z_index(2);
            extra({h, 0.5f});
        }
    }
    PickupVisuals::apply_gear_marks(item, *_sprite, _pile);
    // The pile may have appeared or vanished, which changes whether _process is needed.
    _update_processing();
}

// A collected pickup stays in the tree until its deferred free, so it is not redrawn or set
// floating again.
void PickUp::apply_pickup_quality_visuals() {
    if (_collecting || is_queued_for_deletion() || !is_inside_tree()) return;
    _apply_visuals();
    _anim->stop(true);
    GameSettings* settings = autoload<GameSettings>();
    if (settings == nullptr || settings->is_pickup_float_enabled()) _anim->play("idle");
}

// COLLISION_DELAY_SEC has to stay longer than DROP_ANIMATION_SEC: the idle animation takes over
// the player here, and monitoring opens only when "drop" has finished.
void PickUp::_on_collision_timer() {
    _shape->set_disabled(false);
    GameSettings* settings = autoload<GameSettings>();
    if (settings != nullptr && settings->is_pickup_float_enabled()) _anim->play("idle");
}

void PickUp::disable_collision() {
    WeakRef<CollisionShape2D> shape(_shape);
    // Deferred because try_collect can run inside the area_entered signal, while the physics side
    // is still reporting overlaps.
    call_deferred([shape] {
        if (CollisionShape2D* s = shape.get()) s->set_disabled(true);
    });
}

void PickUp::_on_area_entered(Area2D* area) {
    Node* player = pickup_find_player_owner(area);
    if (player == nullptr || dynamic_cast<PlayerInventoryHolder*>(player) == nullptr) return;
    try_collect(player, true);
}

bool PickUp::try_auto_collect(Node* player) { return try_collect(player, false); }

void PickUp::_notify_full() {
    const int64_t now = int64_t(Time::get_ticks_msec());
    // The starting value of -999999 lets the first notice through. After one at 10000 ms, a
    // refusal at 11000 is silent and one at 11500 shows again. The time is kept per pickup, so two
    // different pickups do not throttle each other.
    if (now - _last_full_notice_msec < FULL_INVENTORY_NOTIFY_COOLDOWN_MSEC) return;
    _last_full_notice_msec = now;
    PickupFeedUi::notify_text(LocaleManager::tr("背包已满，无法拾取物品。"));
}

bool PickUp::try_collect(Node* player, bool show_full_text) {
    if (_collecting) return false;
    auto* holder = dynamic_cast<PlayerInventoryHolder*>(player);
    if (player == nullptr || holder == nullptr || player->is_queued_for_deletion() || !_slot || !_slot->has_item())
        return false;
    if (is_coin_pickup()) {
        // Set before anything else, because queue_free leaves the pickup alive for the rest of the
        // frame and a touch and an auto-collect could both reach it.
        _collecting = true;
        _hop.stop();
        disable_collision();
        // An explicit credit wins over the quantity: credit 250 with quantity 3 pays 250, credit 0
        // with quantity 7 pays 7, and the amount is at least 1.
        const int64_t amount =
            coin_credit_amount > 0 ? coin_credit_amount : std::max<int64_t>(1, _slot->get_quantity());
        if (PlayerManager* manager = autoload<PlayerManager>())
            manager->play_coin_collect_fx(get_global_position(), amount);
        queue_free();
        return true;
    }
    std::shared_ptr<InventoryData> backpack = holder->get_inventory_data();
    if (!backpack) return false;
    if (!backpack->can_pick_up_slot_data(_slot)) {
        if (show_full_text) _notify_full();
        return false;
    }
    // Item and quantity are read before the transfer, so the feed reports what was picked up
    // whatever the transfer leaves in the slot.
    const std::shared_ptr<ItemData> item = _slot->get_item_data();
    const int64_t quantity = _slot->get_quantity();
    _collecting = true;
    _hop.stop();
    disable_collision();
    if (!backpack->pick_up_slot_data(_slot)) {
        // Undoes the collecting state. The enabling call is queued after the one from
        // disable_collision, so it has the last word on the shape. The hop stays stopped, and
        // _apply_visuals puts the sprite back on its base and redraws it for the quantity now in
        // the slot.
        _collecting = false;
        WeakRef<CollisionShape2D> shape(_shape);
        call_deferred([shape] {
            if (CollisionShape2D* s = shape.get()) s->set_disabled(false);
        });
        _apply_visuals();
        return false;
    }
    // The live player's backpack decides whether its pick-up batch merges the sound and the feed row.
    std::shared_ptr<InventoryData> live = backpack;
    if (PlayerManager* manager = autoload<PlayerManager>())
        if (PlayerInventoryHolder* bound = manager->get_player())
            live = bound->get_inventory_data() ? bound->get_inventory_data() : backpack;
    // During a batch the sound and the feed row are only marked on the inventory; otherwise both
    // are given at once for this pickup.
    if (live->is_pickup_batch_active()) {
        live->mark_pickup_sfx_deferred();
        if (quantity >= 1) live->mark_pickup_feed_deferred(item, quantity);
    } else {
        if (AudioManager* audio = autoload<AudioManager>()) audio->play_item_pickup_sfx();
        PickupFeedUi::notify_from_node(this, item, quantity);
    }
    queue_free();
    return true;
}
