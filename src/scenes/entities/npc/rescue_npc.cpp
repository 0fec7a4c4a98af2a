#include "src/scenes/entities/npc/rescue_npc.hpp"

#include <cmath>

#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
struct CharacterRow {
    const char* scene;
    const char* node_name;
    const char* npc_id;
    const char* npc_name;
    const char* texture;
};
// The four rescued characters: scene, node name in a level, rescue id, name, figure.
const CharacterRow CHARACTERS[] = {
    {RescueNpc::DAUGHTER_SCENE, "IslandLordDaughter", "island_lord_daughter", "岛主的女儿",
     "res://assets/Characters/npc/island_lord_daughter"},
    {RescueNpc::LORD_SCENE, "IslandLord", "island_lord", "岛主", "res://assets/Characters/npc/island_lord"},
    {RescueNpc::LADY_SCENE, "IslandLady", "island_lady", "岛主夫人", "res://assets/Characters/npc/island_lady"},
    {RescueNpc::BUTCHER_SCENE, "ButcherNpc", "butcher", "屠夫", "res://assets/Characters/npc/butcher_npc"},
};

const bool characters_registered = [] {
    for (const CharacterRow& row : CHARACTERS)
        SceneRegistry::register_scene(row.scene, [row] {
            auto npc = std::make_unique<RescueNpc>(row.npc_id, row.npc_name, row.texture);
            npc->set_name(row.node_name);
            return std::unique_ptr<Node>(std::move(npc));
        });
    return true;
}();

// The figure's feet stand on the origin: 32 x 32 frames with the feet at (16, 28).
constexpr float FIGURE_RISE = 12.0f;
} // namespace

RescueNpc::RescueNpc(std::string id, std::string name, const char* texture)
    : npc_id(std::move(id)), npc_name(std::move(name)) {
    (void)characters_registered;
    set_name("RescueNpc");
    // Reached through an interaction zone, never by bumping into it: the body itself blocks nothing.
    set_collision_layer(0);
    set_collision_mask(0);
    auto* shadow = make_child<Sprite2D>();
    shadow->set_name("Shadow");
    shadow->set_texture(TextureLoader::load("res://assets/Characters/Human/shadow"));
    auto* visuals = make_child<Node2D>();
    visuals->set_name("Visuals");
    _sprite = visuals->make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(texture));
    _sprite->set_position({0.0f, -FIGURE_RISE});
}

bool RescueNpc::mark_rescued(const std::string& npc_id) {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr || manager->is_npc_rescued(npc_id)) return false;
    manager->mark_npc_rescued(npc_id);
    if (!manager->is_npc_rescued(npc_id)) return false; // an id of blanks only
    if (QuestManager* quests = autoload<QuestManager>()) quests->notify_npc_rescued();
    return true;
}

void RescueNpc::set_shown(bool shown) {
    set_visible(shown);
    set_process_mode(shown ? PROCESS_MODE_INHERIT : PROCESS_MODE_DISABLED);
}

bool RescueNpc::is_shown() const { return is_visible() && get_process_mode() != PROCESS_MODE_DISABLED; }

void RescueNpc::_process(double delta) {
    // A slow breath: the figure swells a little and settles, its feet kept on the ground.
    _idle_time = std::fmod(_idle_time + delta, IDLE_PERIOD_SEC);
    const double breath = 0.5 - 0.5 * std::cos(_idle_time / IDLE_PERIOD_SEC * 2.0 * M_PI);
    const float sy = float(1.0 + 0.04 * breath);
    _sprite->set_scale({1.0f, sy});
    _sprite->set_position({0.0f, -FIGURE_RISE * sy});
}
