/*
 * Turns the player's entry into a single request: the constructor sets what the area detects,
 * _ready connects the entry signal, and on_body_entered checks, perhaps asks, and then calls the
 * member's send_request. A member has to call build_look in its constructor, because the base
 * makes no trigger shape of its own.
 */
#include "src/scenes/entities/portals/walk_in_portal.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"

WalkInPortal::WalkInPortal() {
    set_collision_layer(0);
    set_collision_mask(PhysicsLayers::PLAYER_BODY);
    set_monitoring(true);
    set_monitorable(false);
}

void WalkInPortal::_ready() {
    body_entered.connect([this](Node2D* body) { on_body_entered(body); }, this);
}

void WalkInPortal::build_look(const char* texture_path, Vector2 trigger_size) {
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(texture_path));
    _sprite->set_offset({0.0f, -8.0f});
    make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(trigger_size));
}

void WalkInPortal::on_body_entered(Node2D* body) {
    if (body == nullptr || !body->is_in_group(GameGroups::PLAYER) || !can_enter()) return;
    // Members that don't ask stop here, so their get_question is not called.
    if (!asks()) return send_request();
    Question q = get_question();
    if (q.translate) {
        q.title = LocaleManager::tr(q.title);
        q.message = LocaleManager::tr(q.message);
        q.confirm_text = LocaleManager::tr(q.confirm_text);
    }
    // The answer may come after the portal is freed; the weak reference then makes the
    // confirmation do nothing.
    WeakRef<WalkInPortal> self(this);
    const bool shown = _confirm.ask(this, q.title, q.message, q.confirm_text, [self] {
        if (WalkInPortal* p = self.get()) p->send_request();
    });
    // Without a dialog the request goes at once.
    if (!shown) send_request();
}
