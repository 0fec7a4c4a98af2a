// The player's scene: the child nodes every other part of the body reads, the body and hair sprites on
// the shared 32 px grid of data/assets/Characters/Human, and the body's ten animations built from the
// sheet's frame table.
#include "src/scenes/entities/player/player_scene.hpp"

#include <string>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/player_buff_component.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scripts/game_camera.hpp"

namespace {

// Ten columns by ten rows, so a frame number is row * 10 + column: column 2 of row 3 is frame 32.
constexpr int kSheetColumns = 10;
constexpr int kSheetRows = 10;
// The point of a 32 px cell that lies on the node's position: the horizontal middle, 4 px above
// the cell's lower edge.
constexpr float kOriginX = 16.0f;
constexpr float kOriginY = 28.0f;

// With centring off, the negative offset puts the cell's point (16, 28) on the sprite's own
// position. The body and the hair are both made here, so the same frame number shows matching
// cells in the same place.
Sprite2D* make_sheet_sprite(Node* parent, const char* name, const std::string& sheet) {
    auto* s = parent->make_child<Sprite2D>();
    s->set_name(name);
    s->set_texture(TextureLoader::load(sheet, ArtUse::WORLD));
    s->set_hframes(kSheetColumns);
    s->set_vframes(kSheetRows);
    s->set_centered(false);
    s->set_offset({-kOriginX, -kOriginY});
    return s;
}

// The frame table of a sheet: name, row, frames, fps, loop. An unreadable table gives the built-in one,
// which matches the packaged art.
struct AnimRow {
    std::string name;
    // Counted from 0. The frames of an animation lie side by side in this row, starting at column
    // 0.
    int row;
    int frames;
    // Greater than zero in each row that is returned, because the animation lengths and key times
    // divide by it.
    double fps;
    bool loop;
};

// Collects the valid entries one by one and skips a bad entry without giving up the rest. The
// built-in table is used only when not one entry passes; it does not fill gaps, so a file with a
// single valid entry yields a single animation.
std::vector<AnimRow> read_frame_table(const std::string& path) {
    std::vector<AnimRow> rows;
    std::string text;
    if (FileAccess::read_text(path, text)) {
        // With exceptions turned off, malformed text gives a discarded value, which fails the
        // object test below and so leads to the built-in table.
        Json data = Json::parse(text, nullptr, false);
        if (data.is_object() && data.contains("animations") && data["animations"].is_array()) {
            for (const Json& a : data["animations"]) {
                if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) continue;
                AnimRow r{a["name"].get<std::string>(), a.value("row", 0), a.value("frames", 1), a.value("fps", 8.0),
                          a.value("loop", false)};
                if (r.frames < 1 || r.fps <= 0.0 || r.row < 0 || r.row >= kSheetRows) continue;
                rows.push_back(r);
            }
        }
    }
    // Reached with no rows by an unreadable file, malformed text, a missing list, or a list whose
    // entries were all skipped.
    if (rows.empty()) {
        rows = {{"idle", 0, 4, 4, true},     {"walk", 1, 6, 8, true},       {"run", 2, 6, 12, true},
                {"roll", 3, 10, 30, false},  {"hit", 4, 2, 8, false},       {"death", 5, 6, 8, false},
                {"attack", 6, 4, 12, false}, {"attack_2", 7, 4, 12, false}, {"attack_3", 8, 5, 12, false},
                {"shoot", 9, 3, 12, false}};
    }
    return rows;
}

} // namespace

// Each node is made as a child, so the tree owns it and the body's fields only borrow the
// pointers. The steps build on each other: the visuals come before the sprites and anchors under
// them, and the sprites before the animations that capture them. A second run on the same body
// would add a second set of nodes and repoint the fields to it.
void PlayerScene::build(Player& p) {
    p.set_collision_layer(PhysicsLayers::PLAYER_BODY);
    p.set_collision_mask(PhysicsLayers::WALLS);
    {
        // Small on purpose of footing: a circle of radius 4 centred 3 px above the origin spans y
        // from -7 to 1, so walls meet the feet and not the whole figure.
        auto* body_shape = p.make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(4.0f));
        body_shape->set_name("CollisionShape2D");
        body_shape->set_position({0.0f, -3.0f});
    }

    // Sprites.
    p.visuals = p.make_child<Node2D>();
    p.visuals->set_name("Visuals");
    {
        auto* shadow = p.visuals->make_child<Sprite2D>();
        shadow->set_name("Shadow");
        shadow->set_texture(TextureLoader::load(std::string(Player::ART_DIR) + "shadow.svg", ArtUse::WORLD));
        shadow->set_position({0.0f, -1.0f});
    }
    p.body_sprite = make_sheet_sprite(p.visuals, "Body", std::string(Player::ART_DIR) + "body.svg");
    p.hair = make_sheet_sprite(p.visuals, "Hair", std::string(Player::ART_DIR) + "hair/bowl.svg");
    // The worn pieces' anchors at the torso and head centres of the body art (the armour's at its rest
    // scale, against which its sprite is drawn).
    p.armor = p.visuals->make_child<Node2D>();
    p.armor->set_name("Armor");
    p.armor->set_position({1.0f, -5.0f});
    p.armor->set_scale({0.5f, 0.3f});
    p.helmet = p.visuals->make_child<Node2D>();
    p.helmet->set_name("Helmet");
    p.helmet->set_position({1.0f, -12.0f});
    p.hand_pivot = p.visuals->make_child<Node2D>();
    p.hand_pivot->set_name("HandPivot");
    p.hand_pivot->set_position({0.0f, -10.0f});
    p.tool = p.hand_pivot->make_child<Node2D>();
    p.tool->set_name("Tool");
    // The tool sits 6 px out from its pivot, so turning the pivot carries the tool round on a
    // circle of that radius.
    p.tool->set_position({6.0f, 0.0f});

    // Animations: one track steps the body and hair frames through the sheet's row.
    p.animation_player = p.make_child<AnimationPlayer>();
    p.animation_player->set_name("AnimationPlayer");
    // The track's callback runs after this function has returned, so it captures copies of these
    // two pointers. Both sprites must stay alive as long as the animations do.
    Sprite2D* body = p.body_sprite;
    Sprite2D* hair = p.hair;
    // The body's table drives the hair as well, so a hair sheet has to follow the same rows and
    // columns as the body sheet.
    for (const AnimRow& r : read_frame_table(std::string(Player::ART_DIR) + "body.frames.json")) {
        auto anim = std::make_shared<Animation>();
        // Each frame gets an equal share of the length: roll with 10 frames at 30 fps lasts a
        // third of a second, idle with 4 at 4 fps one second.
        anim->set_length(double(r.frames) / r.fps);
        anim->set_loop_mode(r.loop ? Animation::LOOP_LINEAR : Animation::LOOP_NONE);
        const int track = anim->add_value_track("Visuals/Body", "frame", [body, hair](const Variant& v) {
            // The keys are inserted as int64_t to match this test; a value of another type would
            // show frame 0.
            const int f = int(v.is<int64_t>() ? v.get<int64_t>() : 0);
            body->set_frame(f);
            hair->set_frame(f);
        });
        // For the built-in walk (row 1, 6 frames, 8 fps) the keys are frames 10 to 15 at 0, 0.125
        // and so on up to 0.625 s. The length is 0.75 s, so the last frame also gets its full
        // 0.125 s.
        for (int i = 0; i < r.frames; ++i)
            anim->insert_value_key(track, double(i) / r.fps, int64_t(r.row * kSheetColumns + i));
        p.animation_player->add_animation(r.name, anim);
    }

    // Particles: dust while sprinting, sparks on a hit.
    p.running_particles = p.make_child<CPUParticles2D>();
    p.running_particles->set_name("RunningParticles");
    p.running_particles->set_amount(10);
    p.running_particles->set_lifetime(0.45);
    p.running_particles->set_direction({0.0f, -1.0f});
    p.running_particles->set_spread(60.0f);
    p.running_particles->set_initial_velocity(6.0f, 14.0f);
    p.running_particles->set_gravity({0.0f, -6.0f});
    p.running_particles->set_scale_amount(1.0f, 2.0f);
    p.running_particles->set_color(Color(0.85f, 0.78f, 0.62f, 0.75f));
    // The same colour with zero alpha, so the dust fades out without changing its tint.
    p.running_particles->set_color_end(Color(0.85f, 0.78f, 0.62f, 0.0f));
    // Both emitters start switched off; nothing in this function turns them on.
    p.running_particles->set_emitting(false);
    p.hit_gpu_particles = p.make_child<CPUParticles2D>();
    p.hit_gpu_particles->set_name("HitGPUParticles");
    p.hit_gpu_particles->set_position({0.0f, -10.0f});
    p.hit_gpu_particles->set_amount(12);
    p.hit_gpu_particles->set_lifetime(0.3);
    p.hit_gpu_particles->set_one_shot(true);
    p.hit_gpu_particles->set_explosiveness(1.0f);
    p.hit_gpu_particles->set_direction({1.0f, 0.0f});
    p.hit_gpu_particles->set_spread(35.0f);
    p.hit_gpu_particles->set_initial_velocity(40.0f, 90.0f);
    p.hit_gpu_particles->set_damping(120.0f);
    p.hit_gpu_particles->set_scale_amount(1.0f, 1.5f);
    p.hit_gpu_particles->set_color(Color(1.0f, 0.92f, 0.55f, 1.0f));
    p.hit_gpu_particles->set_color_end(Color(1.0f, 0.4f, 0.2f, 0.0f));
    p.hit_gpu_particles->set_emitting(false);

    // Components.
    p.health_component = p.make_child<HealthComponent>();
    p.buff_component = p.make_child<PlayerBuffComponent>();
    p.stats_component = p.make_child<PlayerStatsComponent>();
    p.health_bar = p.make_child<CustomHealthBar>();
    p.health_bar->set_name("HealthBar");
    // Half the bar's width to the left centres it on the body. It covers y from -31 to -28,
    // resting on the top edge of the sprite cell.
    p.health_bar->set_position({-10.0f, -31.0f});
    p.health_bar->set_size({20.0f, 3.0f});
    p.health_bar->use_health_color_gradient = true;

    // The hurt area: the body's hit point. It is detectable from the start (enemy shots find it).
    p._hurt_area = p.make_child<HurtArea2D>();
    p._hurt_area->set_name("HurtArea2D");
    p._hurt_area->set_collision_layer(PhysicsLayers::PLAYER_HURT);
    p._hurt_area->set_collision_mask(PhysicsLayers::ENEMY_HITS | PhysicsLayers::RAID_DEFENDER_HITS);
    p._hurt_collision =
        p._hurt_area->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(9.0f, 14.0f)));
    // A 9 by 14 box centred here covers y from -16 to -2, so hits are tested against the figure
    // and not against the small wall circle at its feet.
    p._hurt_collision->set_position({0.0f, -9.0f});

    p.interact_area = p.make_child<Area2D>();
    p.interact_area->set_name("InteractArea");
    // Nothing can find this area, since it has no layer and is not monitorable; it only looks for
    // interactables.
    p.interact_area->set_collision_layer(0);
    p.interact_area->set_collision_mask(PhysicsLayers::INTERACTABLES);
    p.interact_area->set_monitorable(false);
    // The circle reaches 18 px around a point 6 px above the origin, which is y from -24 to 12.
    p.interact_area->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(18.0f))->set_position({0.0f, -6.0f});

    p.low_health_layer = p.make_child<CanvasLayer>();
    p.low_health_layer->set_name("LowHealthLayer");
    p.low_health_layer->set_layer(5);
    p.low_health_ui = p.low_health_layer->make_child<ColorRect>(Color(0.75f, 0.0f, 0.0f, 0.18f));
    p.low_health_ui->set_name("LowHealthUI");
    p.low_health_ui->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    // The tint covers the full rectangle, so it has to let the mouse through or it would take
    // input meant for what lies beneath.
    p.low_health_ui->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);

    p.point_light = p.make_child<PointLight2D>();
    p.point_light->set_name("PointLight2D");
    p.point_light->set_texture(PointLight2D::make_radial_texture(256));
    p.point_light->set_color(Color(1.0f, 0.93f, 0.8f, 1.0f));
    p.point_light->set_position({0.0f, -8.0f});

    p.damage_spawning_point = p.make_child<Node2D>();
    p.damage_spawning_point->set_name("DamageSpawningPoint");
    // Near the height of the health bar, above the sprite's head.
    p.damage_spawning_point->set_position({0.0f, -30.0f});

    p.direction_indicator = p.make_child<Sprite2D>();
    p.direction_indicator->set_name("DirectionIndicator");
    p.direction_indicator->set_texture(TextureLoader::load(Player::AIM_ARROW_TEXTURE, ArtUse::WORLD));
    p.direction_indicator->set_position({0.0f, -8.0f});
    // The shift belongs to the sprite's drawing and not to its position, so rotating the node
    // moves the arrow round the body at 14 px instead of spinning it on the spot.
    p.direction_indicator->set_offset({14.0f, 0.0f});
    p.direction_indicator->set_modulate(Color(1.0f, 1.0f, 1.0f, 0.7f));

    p.camera = p.make_child<GameCamera>();
    p.camera->set_name("GameCamera");
}
