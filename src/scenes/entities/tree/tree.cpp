#include "src/scenes/entities/tree/tree.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/ingredients/tree_ingredient_drops.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pickup_spawner.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/tree/tree_hit_particles.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/tools/tool_scene.hpp"

QM_REGISTER_SCENE(Tree::SCENE_PATH, Tree)
QM_REGISTER_SCENE(ShamTree::SCENE_PATH, ShamTree)

namespace {
// The second scenes are art variants of the same trees.
const bool tree_variants_registered = [] {
    SceneRegistry::register_scene(Tree::SCENE2_PATH, [] {
        return std::unique_ptr<Node>(std::make_unique<Tree>("res://assets/Props/tree/tree2"));
    });
    SceneRegistry::register_scene(ShamTree::SCENE2_PATH, [] {
        return std::unique_ptr<Node>(std::make_unique<ShamTree>("res://assets/Props/tree/tree2"));
    });
    return true;
}();
} // namespace

namespace {
RandomNumberGenerator& tree_rng() { return RandomNumberGenerator::global(); }

bool particles_on() {
    GameSettings* s = autoload<GameSettings>();
    return s == nullptr || s->is_particles_enabled();
}

// The cleave chance of the live player's axe affixes.
double player_chopping_cleave_chance(PlayerBody* player) {
    return player != nullptr ? std::clamp(player->get_chopping_cleave_chance(), 0.0, 1.0) : 0.0;
}

Sprite2D* make_tree_sprite(Node* parent, const char* name, const char* texture) {
    auto* s = parent->make_child<Sprite2D>();
    s->set_name(name);
    s->set_texture(TextureLoader::load(texture, ArtUse::WORLD));
    s->set_position({0.0f, -21.0f}); // the trunk's foot stands on the origin
    return s;
}

// Every tree has the same trunk and hurt shapes: shared records, not one each.
const Ref<Shape2D>& tree_trunk_circle() {
    static const Ref<Shape2D> shape = std::make_shared<CircleShape2D>(4.0f);
    return shape;
}
const Ref<Shape2D>& tree_hurt_rect() {
    static const Ref<Shape2D> shape = std::make_shared<RectangleShape2D>(Vector2{12.0f, 18.0f});
    return shape;
}
const Ref<Shape2D>& sham_trunk_circle() {
    static const Ref<Shape2D> shape = std::make_shared<CircleShape2D>(7.0f);
    return shape;
}
} // namespace

// ============================================================================================ Tree

Tree::Tree(const char* texture) {
    set_name("Tree");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    // Still until a chop sways it (the streamer's forest is thousands of trees, none of them processed).
    set_process(false);
    _crown_texture = TextureLoader::load(texture, ArtUse::WORLD);
    _stump_texture = TextureLoader::load("res://assets/Props/tree/stump", ArtUse::WORLD);
    _pose(0.0f);
    // The trunk always: whatever moves anywhere in the world (a monster, an arrow far off) meets it. The
    // other parts come with the first activation (or the first question about the health). Short names:
    // they fit in the name's own room, not one more heap block each.
    _body_shape = make_child<CollisionShape2D>(tree_trunk_circle());
    _body_shape->set_name("Trunk");
}

void Tree::_enter_tree() {
    StaticBody2D::_enter_tree();
    // A hurt area that enters the tree turns itself unseen by others a frame later (see HurtArea2D); so
    // did the tree's own when the tree entered, until an activation showed it again.
    WeakRef<Tree> self(this);
    call_deferred([self] {
        if (Tree* t = self.get()) t->_hurt_shown = false;
    });
    if (!has_meta(PropScenePool::POOLED_SCENE_META)) activate_from_pool();
}

void Tree::_build_parts() {
    if (_hurt != nullptr) return;
    auto health = std::make_unique<HealthComponent>();
    health->set_name("HealthComponent");
    health->set_max_health(_kept_max_health >= 0 ? _kept_max_health : _max_health);
    auto hurt = std::make_unique<HurtArea2D>();
    hurt->set_name("HurtArea2D");
    hurt->set_collision_layer(PhysicsLayers::ENVIRONMENT_HURT);
    hurt->set_collision_mask(0);
    auto* hurt_shape = hurt->make_child<CollisionShape2D>(tree_hurt_rect());
    hurt_shape->set_name("Shape");
    hurt_shape->set_position({0.0f, -8.0f});
    hurt->area_entered.connect([this](Area2D* area) { _on_hurt_area_entered(area); }, this);
    auto obstacle = std::make_unique<NavigationObstacle2D>();
    obstacle->set_name("Obstacle");
    _health = add_child(std::move(health));
    _health->set_owner(this);
    _hurt = add_child(std::move(hurt));
    _hurt_shape = hurt_shape;
    _obstacle = add_child(std::move(obstacle));
    _health->set_max_health(_kept_max_health >= 0 ? _kept_max_health : _max_health);
    _health->set_current_health(_kept_max_health >= 0 ? _kept_health : _max_health);
    _kept_max_health = _kept_health = -1;
    // As a standing tree has them; a felled one that asks for its health gets them switched off.
    const bool on = !is_dead;
    _hurt_shape->set_disabled(!on);
    _hurt->set_monitoring(on);
    _hurt->set_monitorable(on);
    _obstacle->set_radius(on ? 5.0f : 0.0f);
    // The new hurt area hides itself a frame later as it entered the tree (see HurtArea2D); then it is
    // seen or not as the tree's hurt area would have been had it stayed.
    WeakRef<Tree> self(this);
    call_deferred([self] {
        if (Tree* t = self.get(); t != nullptr && t->_hurt != nullptr) t->_hurt->set_monitorable(t->_hurt_shown);
    });
}

void Tree::_drop_parts() {
    if (_hurt == nullptr) return;
    _kept_max_health = _health->get_max_health();
    _kept_health = _health->get_current_health();
    // Taken out first, so that parts made again in the same frame keep their names; freed at once.
    for (Node* part : {static_cast<Node*>(_health), static_cast<Node*>(_hurt), static_cast<Node*>(_obstacle)})
        remove_child(part);
    _hurt_shape = nullptr;
    _health = nullptr;
    _hurt = nullptr;
    _obstacle = nullptr;
}

HealthComponent* Tree::get_health_component() {
    _build_parts();
    return _health;
}

void Tree::set_parts_wanted(bool wanted) {
    _parts_wanted = wanted;
    if (!wanted)
        _drop_parts();
    else if (!is_dead && is_in_group(GameGroups::TREES))
        _build_parts(); // a standing tree in the world (a parked one gets them when it is placed again)
}

float Tree::sway_at(double t) {
    // A chop shakes the crown: out, back past the middle, and still again, straight lines between.
    struct Key {
        double time;
        float rotation;
    };
    static constexpr Key KEYS[] = {{0.0, 0.0f}, {0.06, 0.09f}, {0.14, -0.05f}, {SWAY_LENGTH, 0.0f}};
    if (t <= KEYS[0].time) return KEYS[0].rotation;
    for (size_t i = 1; i < std::size(KEYS); ++i) {
        if (t >= KEYS[i].time) continue;
        const Key& a = KEYS[i - 1];
        const Key& b = KEYS[i];
        const double w = (t - a.time) / (b.time - a.time);
        return float(double(a.rotation) + (double(b.rotation) - double(a.rotation)) * w);
    }
    return KEYS[std::size(KEYS) - 1].rotation;
}

void Tree::_pose(float sway) {
    _sway = sway;
    queue_redraw();
}

Transform2D Tree::get_crown_transform() const {
    // The trunk's foot stands on the tree's origin; the picture's centre is 21 pixels above it at size 1.
    // Mirrored, the crown turns the other way round, as it would under a mirrored parent.
    const float s = float(_size_scale);
    return Transform2D(_facing * _sway, Vector2{_facing * s, s}, Vector2{0.0f, -21.0f * s});
}

void Tree::_draw() {
    const Ref<Texture2D>& texture = get_drawn_texture();
    if (!texture) return;
    const Vector2 size = texture->get_size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    draw_set_transform_matrix(get_crown_transform());
    draw_texture_rect_region(texture, Rect2(size * -0.5f, size), Rect2(Vector2{}, size));
    draw_set_transform_matrix(Transform2D());
}

void Tree::_stop_sway() {
    _sway_time = -1.0;
    set_process(false);
}

void Tree::_process(double delta) {
    if (_sway_time < 0.0) {
        set_process(false);
        return;
    }
    _sway_time += delta;
    if (_sway_time >= SWAY_LENGTH) {
        _pose(sway_at(SWAY_LENGTH));
        _stop_sway();
        return;
    }
    _pose(sway_at(_sway_time));
}

void Tree::_free_particles() {
    // Particles come only from the tree's own chops and fall: a tree never chopped has none to look for.
    if (!_particles_spawned) return;
    _particles_spawned = false;
    for (int i = 0; i < get_child_count(); ++i) {
        Node* child = get_child(i);
        if (dynamic_cast<TreeHitParticles*>(child) != nullptr && !child->is_queued_for_deletion()) child->queue_free();
    }
}

void Tree::_save_layers() {
    if (_saved_layer >= 0) return;
    _saved_layer = int64_t(get_collision_layer());
    _saved_mask = int64_t(get_collision_mask());
}

void Tree::activate_from_pool() {
    add_to_group(GameGroups::TREES);
    add_to_group(GameGroups::PASSABLE_PROP);
    is_dead = false;
    _free_particles();
    _max_health = TreeIngredientDrops::roll_tree_health(tree_rng(), health_min, health_max);
    _kept_max_health = _kept_health = -1;
    _size_scale = 1.0 + 0.2 * TreeIngredientDrops::get_health_tier(double(_max_health));
    _facing = 1.0f;
    if (_saved_layer >= 0) {
        set_collision_layer(uint32_t(_saved_layer));
        set_collision_mask(uint32_t(_saved_mask));
    }
    _body_shape->set_disabled(false);
    _hurt_shown = true;
    if (_parts_wanted) {
        const bool had = has_parts();
        _build_parts();
        if (had) {
            _health->set_max_health(_max_health);
            _health->set_current_health(_max_health);
            _hurt_shape->set_disabled(false);
            _hurt->set_monitoring(true);
            _hurt->set_monitorable(true);
            _obstacle->set_radius(5.0f);
        }
    } else {
        _drop_parts();
        _kept_max_health = _kept_health = -1; // a new life: full health when the parts come
    }
    _shows_stump = false;
    _pose(0.0f);
    set_visible(true);
    set_process_mode(PROCESS_MODE_INHERIT);
    _stop_sway();
}

void Tree::release_to_pool() {
    is_dead = true;
    _stop_sway();
    _free_particles();
    _save_layers();
    set_collision_layer(0);
    set_collision_mask(0);
    _body_shape->set_disabled(true);
    _hurt_shown = false;
    // Parked, it needs none of its other parts; placed again it is a new tree.
    _drop_parts();
    _kept_max_health = _kept_health = -1;
    remove_from_group(GameGroups::island_generated_prop_group());
}

void Tree::_on_hurt_area_entered(Area2D* area) {
    ToolScene* tool = ToolScene::owning(area);
    if (tool != nullptr && tool->get_gather_kind() == ToolScene::GatherKind::AXE) get_hit(tool);
}

void Tree::_spawn_particles(bool death) {
    if (!particles_on()) return;
    _particles_spawned = true;
    auto* p = make_child<TreeHitParticles>();
    if (death)
        p->spawn_death_particles();
    else
        p->spawn_hit_particles();
}

void Tree::get_hit(ToolScene* axe) {
    if (is_dead) return;
    _build_parts();
    if (_health->get_current_health() <= 0) return;
    _spawn_particles(false);
    PlayerBody* player = PlayerBody::live_player();
    Node* wielder = axe != nullptr ? axe->get_wielder() : nullptr;
    const bool by_player = wielder != nullptr && wielder == static_cast<Node*>(player);
    if (AudioManager* audio = autoload<AudioManager>()) {
        double speed = axe != nullptr ? axe->get_attack_speed() : 1.0;
        if (by_player) speed *= player->get_attack_speed_multiplier();
        audio->play_chop_tree_sfx(speed);
    }
    _facing = player != nullptr ? float(player->get_facing_direction()) : 1.0f;
    _sway_time = 0.0;
    _pose(sway_at(0.0));
    set_process(true);
    int64_t damage = 1;
    if (axe != nullptr && axe->current_tool_data) {
        const double efficiency = axe->get_gather_efficiency();
        damage = by_player ? player->compute_gather_damage(efficiency)
                           : std::max<int64_t>(1, int64_t(std::round(efficiency)));
    }
    WeakRef<Tree> self(this);
    auto fall_later = [self] {
        if (Tree* t = self.get()) t->_fall();
    };
    const double cleave = player_chopping_cleave_chance(player);
    if (cleave > 0.0 && tree_rng().randf() <= cleave) {
        _health->set_current_health(0);
        call_deferred(fall_later);
        return;
    }
    _health->set_current_health(std::max<int64_t>(0, _health->get_current_health() - damage));
    if (_health->get_current_health() <= 0) call_deferred(fall_later);
}

void Tree::_fall() {
    const int64_t health = _health != nullptr ? _health->get_current_health() : _kept_health;
    if (health > 0 || is_dead) return;
    is_dead = true;
    _save_layers();
    WeakRef<Tree> self(this);
    call_deferred([self] {
        Tree* t = self.get();
        if (t == nullptr) return;
        t->set_collision_layer(0);
        t->set_collision_mask(0);
        t->_body_shape->set_disabled(true);
        t->_hurt_shown = false;
        if (!t->has_parts()) return;
        t->_hurt_shape->set_disabled(true);
        t->_hurt->set_monitoring(false);
        t->_hurt->set_monitorable(false);
        t->_obstacle->set_radius(0.0f);
    });
    InfiniteGrasslandStreamer::release_prop_nav(this);
    InfiniteGrasslandStreamer::mark_prop_cell_cleared(this);
    // The crown gives way to the stump at once, upright.
    _stop_sway();
    _shows_stump = true;
    _pose(0.0f);
    _spawn_particles(true);
    _drop_all();
}

void Tree::_drop_all() {
    Node* parent = get_parent();
    if (parent == nullptr) return;
    RandomNumberGenerator& rng = tree_rng();
    const Vector2 at = get_global_position();
    const int wood = int(std::max<int64_t>(1, wood_drop_amount + rng.randi_range(-1, 1)));
    if (auto item = ItemTemplates::load_item(WOOD_ITEM, "Tree"))
        for (int i = 0; i < wood; ++i) PickupSpawner::spawn_fanned(parent, at, item, 1, i, wood, rng);
    if (auto ingredient = TreeIngredientDrops::roll_ingredient(rng, double(_max_health)))
        PickupSpawner::spawn_fanned(parent, at, ingredient, 1, 0, 1, rng);
    if (auto rare = RareGatherDrops::roll_rare_wood(double(_max_health)))
        PickupSpawner::spawn_fanned(parent, at, rare, 1, 0, 1, rng);
}

// ============================================================================================ ShamTree

ShamTree::ShamTree(const char* texture) {
    set_name("ShamTree");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* visuals = make_child<Node2D>();
    visuals->set_name("Visuals");
    make_tree_sprite(visuals, "Sprite", texture);
    _shape = make_child<CollisionShape2D>(sham_trunk_circle());
    _shape->set_name("CollisionShape2D");
}

void ShamTree::_enter_tree() {
    StaticBody2D::_enter_tree();
    if (!has_meta(PropScenePool::POOLED_SCENE_META)) activate_from_pool();
}

void ShamTree::activate_from_pool() {
    add_to_group(GameGroups::PASSABLE_PROP);
    set_visible(true);
    set_process_mode(PROCESS_MODE_INHERIT);
    if (_saved_layer >= 0) {
        set_collision_layer(uint32_t(_saved_layer));
        set_collision_mask(uint32_t(_saved_mask));
    }
    _shape->set_disabled(false);
    if (_tinted) return;
    _tinted = true;
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* s = dynamic_cast<Sprite2D*>(n)) {
            s->set_modulate(visual_modulate);
            s->clear_effects();
        }
        for (Node* c : n->get_children()) stack.push_back(c);
    }
}

void ShamTree::release_to_pool() {
    if (_saved_layer < 0) {
        _saved_layer = int64_t(get_collision_layer());
        _saved_mask = int64_t(get_collision_mask());
    }
    set_collision_layer(0);
    set_collision_mask(0);
    _shape->set_disabled(true);
    remove_from_group(GameGroups::island_generated_prop_group());
}
