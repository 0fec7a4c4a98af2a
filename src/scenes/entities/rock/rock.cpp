/*
 * Takes a rock from its first hit to its removal. A pickaxe reaching the hurt area leads to
 * get_hit, which lowers _stage_health and then refreshes the stage, moves to the next one or
 * defers _die; each broken stage queues one drop_rock. _stage and _stage_health hold the real
 * state, and _apply_stage derives the visible sprite, the obstacle radius and the
 * HealthComponent's numbers from them. Set the mineral before the rock enters the tree or is
 * restored, because both steps size the stages by it.
 */
#include "src/scenes/entities/rock/rock.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/pickup_spawner.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/prop_animations.hpp"
#include "src/scenes/entities/tree/tree_hit_particles.hpp"
#include "src/scenes/tools/tool_scene.hpp"

QM_REGISTER_SCENE(Rock::SCENE_PATH, Rock)

namespace {
constexpr const char* STONE = "res://resources/items/rock";
const std::map<std::string, const char*>& mineral_items() {
    static const std::map<std::string, const char*> m = {{"Iron", "res://resources/items/iron"},
                                                         {"Silver", "res://resources/items/silver"},
                                                         {"Coal", "res://resources/items/coal"},
                                                         {"Gold", "res://resources/items/gold"},
                                                         {"Diamond", "res://resources/items/diamond"}};
    return m;
}

int stage_index_of(const std::string& name) {
    for (size_t i = 0; i < Rock::STAGE_NAMES.size(); ++i)
        if (name == Rock::STAGE_NAMES[i]) return int(i);
    // An unknown name counts as stage 0, so a wrong size gives a big rock.
    return 0;
}

// Atlas regions (32 x 32): x by stage, y by mineral; iron has its own column set.
Rect2 atlas_region(const std::string& mineral, int stage) {
    static constexpr float STAGE_X[3] = {784.0f, 816.0f, 848.0f};
    static constexpr float IRON_X[3] = {896.0f, 928.0f, 960.0f};
    // Iron shares the row at 336 with Silver, but its columns start at 896, past Silver's last
    // cell, which ends at 880. The stage indexes the arrays unchecked and must be 0 to 2.
    if (mineral == "Iron") return Rect2(IRON_X[stage], 336.0f, 32.0f, 32.0f);
    // This row serves "Rock" and any name not matched below. A medium Silver rock, by contrast,
    // reads the cell at x 816, y 336.
    float y = 464.0f;
    if (mineral == "Silver")
        y = 336.0f;
    else if (mineral == "Coal")
        y = 368.0f;
    else if (mineral == "Gold")
        y = 432.0f;
    else if (mineral == "Diamond")
        y = 400.0f;
    return Rect2(STAGE_X[stage], y, 32.0f, 32.0f);
}

struct MineralLight {
    bool on;
    Color color;
};
MineralLight light_for(const std::string& mineral) {
    if (mineral == "Iron") return {true, Color(0.34f, 0.34f, 0.34f, 1.0f)};
    if (mineral == "Silver") return {true, Color(0.88f, 0.92f, 1.0f, 1.0f)};
    if (mineral == "Gold") return {true, Color(1.0f, 0.855f, 0.0f, 1.0f)};
    if (mineral == "Diamond") return {true, Color(0.0f, 0.804f, 0.918f, 1.0f)};
    // Coal, plain rock and unknown minerals end here with their light off.
    return {false, Color(1, 1, 1, 1)};
}
} // namespace

int64_t Rock::total_durability(const std::string& m) {
    if (m == "Iron") return 12;
    if (m == "Silver") return 18;
    if (m == "Gold") return 24;
    if (m == "Diamond") return 52;
    return DEFAULT_DURABILITY;
}

// Splits the total so that the three stages add up to it exactly, the remainder going to the
// earlier ones. For Diamond, 52 / 3 is 17 with 1 left over, so the stages get 18, 17 and 17.
int64_t Rock::stage_health_of(int64_t total, int index) { return total / 3 + (index < int(total % 3) ? 1 : 0); }

namespace {
// Every rock has the same trunk and hurt circles: shared records, not one each.
const Ref<Shape2D>& rock_body_circle() {
    // To switch off one rock's collision, disable its CollisionShape2D as _die does; editing this
    // circle would change every rock.
    static const Ref<Shape2D> shape = std::make_shared<CircleShape2D>(7.0f);
    return shape;
}
const Ref<Shape2D>& rock_hurt_circle() {
    static const Ref<Shape2D> shape = std::make_shared<CircleShape2D>(11.0f);
    return shape;
}
} // namespace

Rock::Rock() {
    set_name("Rock");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    _visuals = make_child<Node2D>();
    _visuals->set_name("Visuals");
    // Small, Medium, Big in the node order; the sprite array is by stage index.
    const Ref<Texture2D> atlas = TextureLoader::load(ATLAS);
    for (int stage : {2, 1, 0}) {
        auto* s = _visuals->make_child<Sprite2D>();
        s->set_name(STAGE_NAMES[size_t(stage)]);
        s->set_texture(atlas);
        s->set_region_enabled(true);
        s->set_position({0.0f, -12.0f});
        // All three start hidden until _apply_stage shows the one that fits the stage.
        s->set_visible(false);
        _sprites[size_t(stage)] = s;
    }
    _body_shape = make_child<CollisionShape2D>(rock_body_circle());
    _body_shape->set_name("CollisionShape2D");
    _body_shape->set_position({0.0f, -5.0f});
    _health = make_child<HealthComponent>();
    _health->set_name("HealthComponent");
    _health->set_owner(this);
    _hurt = make_child<HurtArea2D>();
    _hurt->set_name("HurtArea2D");
    _hurt->set_collision_layer(PhysicsLayers::ENVIRONMENT_HURT);
    _hurt->set_collision_mask(0);
    _hurt_shape = _hurt->make_child<CollisionShape2D>(rock_hurt_circle());
    _hurt_shape->set_position({0.0f, -8.0f});
    _hurt->area_entered.connect([this](Area2D* area) { _on_hurt_area_entered(area); }, this);
    _obstacle = make_child<NavigationObstacle2D>();
    _obstacle->set_name("NavigationObstacle2D");
    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_energy(0.6f);
    _light->set_texture_scale(0.5f);
    _light->set_position({0.0f, -10.0f});
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->set_process_callback(AnimationPlayer::ANIMATION_PROCESS_IDLE);
    _anim->add_animation("idle", shared_empty_idle_animation());
    // "mine" is made on the first hit (most island rocks are never hit before their chunk goes).
}

void Rock::_ensure_mine_animation() {
    if (_anim->has_animation("mine")) return;
    auto mine = std::make_shared<Animation>();
    mine->set_length(0.2);
    // The track moves this rock's own node, so unlike "idle" this animation can't be shared
    // between rocks.
    Node2D* visuals = _visuals;
    const int jolt = mine->add_value_track(
        "Visuals", "position:y",
        [visuals](const Variant& v) {
            visuals->set_position({visuals->get_position().x, float(v.as_float())});
        },
        Animation::INTERPOLATION_LINEAR);
    mine->insert_value_key(jolt, 0.0, Variant(0.0));
    // The offset peaks at 1.5 after 0.05 s and is back to 0 at 0.2 s; only y is written, x stays
    // as it is.
    mine->insert_value_key(jolt, 0.05, Variant(1.5));
    mine->insert_value_key(jolt, 0.2, Variant(0.0));
    _anim->add_animation("mine", mine);
}

void Rock::_enter_tree() {
    StaticBody2D::_enter_tree();
    add_to_group(GameGroups::ROCK);
    add_to_group(GameGroups::PASSABLE_PROP);
    // A restored rock keeps the stage and health that restore_from gave it; without this check,
    // entering the tree would put it back to a full stage.
    if (!_restored) {
        _stage = stage_index_of(size);
        _stage_health = stage_health_of(total_durability(mineral), _stage);
        _apply_stage();
    }
    // restore_from may have run outside the tree, where the light can't be registered with the
    // settings; this call makes up for it.
    _setup_light();
    _anim->play("idle");
}

void Rock::_apply_stage() {
    // Keeps the public name in step with the index, as _enter_tree reads the stage back from it.
    size = STAGE_NAMES[size_t(_stage)];
    for (int i = 0; i < 3; ++i) {
        _sprites[size_t(i)]->set_visible(i == _stage);
        // Regions are set here and not in the constructor, because the mineral is still the
        // default at that point.
        _sprites[size_t(i)]->set_region_rect(atlas_region(mineral, i));
    }
    static constexpr float RADIUS[3] = {7.0f, 6.0f, 5.0f};
    _obstacle->set_radius(RADIUS[_stage]);
    _setup_light();
    const int64_t total = total_durability(mineral);
    // The HealthComponent counts the whole rock: what is left of this stage plus the full stages
    // still to come. A Gold rock has 24, or 8 a stage, so with 5 left in the medium stage it shows
    // 5 + 8 = 13.
    int64_t left = _stage_health;
    for (int i = _stage + 1; i < 3; ++i) left += stage_health_of(total, i);
    _health->set_max_health(total);
    _health->set_current_health(left);
}

void Rock::_setup_light() {
    const MineralLight l = light_for(mineral);
    _light->set_color(l.color);
    // The colour is set before this return, so later calls still follow the mineral while the
    // light is registered just once.
    if (_light_registered) return;
    if (GameSettings* settings = is_inside_tree() ? autoload<GameSettings>() : nullptr) {
        settings->register_mineral_point_light(_light, l.on, true);
        _light_registered = true;
    } else {
        _light->set_enabled(l.on);
    }
}

// Hidden visuals count as mined too, so hiding them is enough to stop further hits.
bool Rock::is_mined() const { return _dead || !_visuals->is_visible(); }

void Rock::_on_hurt_area_entered(Area2D* area) {
    if (_dead || is_mined()) return;
    ToolScene* tool = ToolScene::owning(area);
    if (tool != nullptr && tool->get_gather_kind() == ToolScene::GatherKind::PICKAXE) get_hit(tool);
}

void Rock::get_hit(ToolScene* pickaxe) {
    if (_dead || is_mined()) return;
    // The instance id is part of the key because two pickaxes can be on the same swing number.
    // Hits without a pickaxe all have the key "0:0", so of several in a row only the first counts.
    const std::string key = std::to_string(pickaxe != nullptr ? pickaxe->get_instance_id().value : 0) + ":" +
                            std::to_string(pickaxe != nullptr ? pickaxe->get_mining_swing_id() : 0);
    if (key == _last_swing_key) return;
    _last_swing_key = key;
    // Kept as an id and not a pointer, since the tool may be gone when the deferred drop looks it
    // up.
    _last_pickaxe = pickaxe != nullptr ? pickaxe->get_instance_id() : ObjectID();
    PlayerBody* player = PlayerBody::live_player();
    const double tool_fortune = pickaxe != nullptr ? pickaxe->get_fortune_drop_chance() : 0.0;
    const double player_fortune = player != nullptr ? player->get_mining_fortune_drop_chance() : 0.0;
    // The better chance wins and they don't add up: 0.2 and 0.35 give 0.35. It is stored so that
    // the drop can use it even without the pickaxe.
    _fortune_chance = std::clamp(std::max(tool_fortune, player_fortune), 0.0, 1.0);
    GameSettings* settings = autoload<GameSettings>();
    if (settings == nullptr || settings->is_particles_enabled()) make_child<TreeHitParticles>()->spawn_hit_particles();
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_mining_sfx();
    // A jolt still running from the last hit is stopped, so that this hit plays its own.
    _anim->stop();
    _visuals->set_scale({player != nullptr ? float(player->get_facing_direction()) : 1.0f, 1.0f});
    _ensure_mine_animation();
    _anim->play("mine");
    // A hit without a pickaxe or without tool data costs 1. The live player's own pickaxe goes
    // through compute_gather_damage; with any other wielder the efficiency is rounded and is at
    // least 1, so 2.5 deals 3 and 0.3 deals 1.
    int64_t damage = 1;
    if (pickaxe != nullptr && pickaxe->current_tool_data) {
        const double efficiency = pickaxe->get_gather_efficiency();
        const bool by_player = player != nullptr && pickaxe->get_wielder() == static_cast<Node*>(player);
        damage = by_player ? player->compute_gather_damage(efficiency)
                           : std::max<int64_t>(1, int64_t(std::round(efficiency)));
    }
    _stage_health -= damage;
    if (_stage_health > 0) {
        _apply_stage();
        return;
    }
    WeakRef<Rock> self(this);
    WeakRef<ToolScene> tool(pickaxe);
    // Surplus damage is not carried over: with 2 health left, a hit of 5 breaks this stage and the
    // next one starts full. One hit therefore breaks at most one stage.
    if (_stage < 2) {
        // The drop waits until the signal that may have led here is done. Rock and tool are both
        // held weakly as either may be freed by then; a lost tool arrives as null, and drop_rock
        // falls back on the stored id and chance.
        call_deferred([self, tool] {
            if (Rock* r = self.get()) r->drop_rock(tool.get());
        });
        ++_stage;
        _stage_health = stage_health_of(total_durability(mineral), _stage);
        _apply_stage();
        return;
    }
    // Must come before the deferred call, because _die returns while the health is above 0.
    _health->set_current_health(0);
    call_deferred([self] {
        if (Rock* r = self.get()) r->_die();
    });
}

void Rock::_die() {
    // More swings can land before the first deferred _die runs, each queuing another; _dead lets
    // one through, so the last yield drops once.
    if (_dead || _health->get_current_health() > 0) return;
    _dead = true;
    WeakRef<Rock> self(this);
    // The node outlives this call by FREE_DELAY_SEC, so the deferred drop can still read its
    // parent and position.
    call_deferred([self] {
        if (Rock* r = self.get()) r->drop_rock(dynamic_cast<ToolScene*>(ObjectDB::get_instance(r->_last_pickaxe)));
    });
    _visuals->set_visible(false);
    // Collision goes at once, not with the node, so that nothing bumps into a rock that can't be
    // seen.
    _body_shape->set_disabled(true);
    _hurt->set_monitoring(false);
    _hurt->set_monitorable(false);
    _hurt_shape->set_disabled(true);
    _light->set_enabled(false);
    InfiniteGrasslandStreamer::release_prop_nav(this);
    InfiniteGrasslandStreamer::mark_prop_cell_cleared(this);
    if (SceneTree* tree = get_tree())
        tree->create_timer(FREE_DELAY_SEC, false)->timeout.connect([self] {
            // Within the delay the rock may already have been freed or queued for it by something
            // else.
            if (Rock* r = self.get(); r != nullptr && !r->is_queued_for_deletion()) r->queue_free();
        });
}

void Rock::drop_rock(ToolScene* pickaxe) {
    if (pickaxe == nullptr) pickaxe = dynamic_cast<ToolScene*>(ObjectDB::get_instance(_last_pickaxe));
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    std::vector<std::pair<std::shared_ptr<ItemData>, int64_t>> drops;
    auto add = [&drops](std::shared_ptr<ItemData> item, int64_t n) {
        // A null item, from a failed load or from the rare roll, adds nothing.
        if (!item || n < 1) return;
        for (auto& d : drops)
            if (d.first == item) {
                // Items are matched by pointer; a second find of the same item raises its count
                // and doesn't make another pile.
                d.second += n;
                return;
            }
        drops.emplace_back(std::move(item), n);
    };
    auto load = [](const char* path) { return ItemTemplates::load_item(path, "Rock"); };
    const auto it = mineral_items().find(mineral);
    if (mineral == "Rock") {
        // With the default amount of 1 this gives 1 or 2 stones; the lower bound keeps one stone
        // even if the amount is zero or negative.
        add(load(STONE), std::max<int64_t>(1, rock_drop_amount + rng.randi_range(0, 1)));
    } else if (it != mineral_items().end()) {
        // Coal yields 1 to 3, Iron and Silver 1 or 2, Gold and Diamond exactly 1, each with one
        // stone on top.
        const int64_t hi = mineral == "Coal" ? 3 : (mineral == "Iron" || mineral == "Silver") ? 2 : 1;
        add(load(it->second), rng.randi_range(1, hi));
        add(load(STONE), 1);
    } else {
        add(load(STONE), 1);
    }
    add(RareGatherDrops::roll_rare_mineral(mineral), 1);
    const double chance = std::max(_fortune_chance, pickaxe != nullptr ? pickaxe->get_fortune_drop_chance() : 0.0);
    // No random number is drawn at 0 or at 1 and above. In between, a chance of 0.35 succeeds for
    // about 35 drops in 100.
    const bool fortune = chance >= 1.0 || (chance > 0.0 && rng.randf() < chance);
    // Runs after all items are added, so stone and rare finds double as well: 2 iron and 1 stone
    // become 4 and 2.
    if (fortune)
        for (auto& d : drops) d.second *= 2;
    Node* parent = get_parent();
    const Vector2 at = get_global_position();
    for (size_t i = 0; i < drops.size(); ++i)
        PickupSpawner::spawn_fanned(parent, at, drops[i].first, drops[i].second, int(i), int(drops.size()), rng);
}

Json Rock::collect_state() const {
    const Vector2 p = get_global_position();
    return Json{{"position", Json::array({p.x, p.y})},
                {"mineral", mineral},
                {"stage_index", _stage},
                {"stage_health", _stage_health}};
}

// Position and mineral are in the saved state but are not read here, so the caller has to apply
// them; the mineral must come first, as it decides the full health below.
void Rock::restore_from(const Json& state) {
    _restored = true;
    int64_t stage = JsonUtil::get_int(state, "stage_index", 0);
    // The stage indexes fixed arrays of three, so a bad saved value has to be forced into range.
    stage = std::clamp<int64_t>(stage, 0, 2);
    _stage = int(stage);
    const int64_t full = stage_health_of(total_durability(mineral), _stage);
    int64_t health = JsonUtil::has(state, "stage_health") ? JsonUtil::get_int(state, "stage_health", full) : full;
    // At least 1, so that a rock never comes back with a stage already broken. A Silver stage
    // holds 18 / 3 = 6, so a saved 40 becomes 6 and a saved 0 becomes 1.
    _stage_health = std::clamp<int64_t>(health, 1, full);
    _apply_stage();
}
