#pragma once
// WorldTreasureChest: a treasure chest of an endless world, a plain chest (Chest) of 32 slots whose
// contents the chest spawner rolled or restored. Its contents are saved after every change; the moment
// the last item leaves it the chest counts as looted: it leaves the inventory screen, its key joins the
// realm's looted list (its saved state goes), its spawner frees its cell, its light goes out and it is
// freed at the end of the frame. It joins the grappling hook's targets and lights itself as a world
// light; a legendary chest glows violet.
//
// Subclasses: JungleTreasureChest (deep jungle) and OtherWorldTreasureChest (other world, sky realm).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/resources/save/world_region.hpp"
#include "src/scenes/interactable/chest/chest.hpp"

class PointLight2D;
class SlotData;

class WorldTreasureChest : public Chest {
    QM_CLASS(WorldTreasureChest, Chest)
public:
    using SlotRef = std::shared_ptr<SlotData>;
    static constexpr int SLOT_COUNT = 32;
    static constexpr const char* SPAWN_CELL_META = "spawn_cell";
    static constexpr Color LEGENDARY_LIGHT{0.262f, 0.099f, 0.623f, 1.0f};
    static constexpr float LEGENDARY_ENERGY = 5.0f;

    std::string chest_key;
    bool is_legendary = false;

    void _ready() override;
    PointLight2D* get_light() const { return _light; }
    bool is_looted() const { return _looted; }

protected:
    explicit WorldTreasureChest(const char* texture);
    // Set-up shared by both kinds (steps 1 to 5).
    void _setup_common(const std::string& key, const std::vector<SlotRef>& slots, bool legendary);
    virtual WorldRegion _region() const = 0;
    // The spawner group told of a loot.
    virtual const char* _spawner_group() const = 0;
    void _on_contents_changed();

    PointLight2D* _light = nullptr;
    bool _looted = false;
    Connection _contents_connection;
};
