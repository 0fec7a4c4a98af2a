#pragma once
// PetManager: the global pet service (node "PetManager"), alive for the whole run. It owns the player's
// one PetCollectionData (never replaced: a reload refills it, so the workshop's connections stay valid)
// and keeps it in the profile under "pet_collection"; it sums the active pets' bonuses for the player's
// stats and maximum health, and puts the active pets into each level as followers (PetEntity).
//
// Saving. The store takes the collection as the provider "pet"; before every assembled write the
// service lays its live collection over the profile's "pet_collection" (patch_keys, no write of its
// own), so every write carries what the player has now, whichever service asked for it. A change of
// the collection restarts two timers: 0.8 s later it asks the player manager for a debounced profile
// write, 0.25 s later it refreshes the live player's bonuses. Both stand still while the game is paused.
// The workshop and the flows also force or flush a write after hatching, inheriting, fusing, discarding.
//
// Bonuses are worked out afresh for each change: the combined totals are kept until the collection's
// revision, its active list, or any active pet's level, stars or species differ from what they were
// worked out for (so a hit's several reads cost one sum).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

class PetEntity;
class PetSpeciesData;
class Player;
class Timer;

class PetManager : public Node,
                   public GamePetService,
                   public PetBonusSource,
                   public PetMaxHealthSource,
                   public AchievementPetSource,
                   public PetCollectionSaveControl,
                   public ProfileExportEnricher,
                   public ProfileDataProvider {
    QM_CLASS(PetManager, Node)
public:
    static constexpr const char* NODE_NAME = "PetManager";
    static constexpr const char* PROVIDER_ID = "pet";
    static constexpr const char* PROFILE_KEY = "pet_collection";
    static constexpr int64_t BASE_PLAYER_MAX_HEALTH = 100;
    static constexpr double COLLECTION_SAVE_DEBOUNCE_SEC = 0.8;
    static constexpr double BONUS_REFRESH_DEBOUNCE_SEC = 0.25;

    PetManager();
    ~PetManager() override;

    PetCollectionData& get_collection() { return *_collection; }
    const std::shared_ptr<PetCollectionData>& get_collection_ref() const { return _collection; }

    // ---- profile -------------------------------------------------------------------------------------
    Json get_profile_patch() override;
    void reload_from_profile() override;
    void save_collection(bool force_sync = false);
    void flush_pending_collection_save() override;
    void cancel_pending_collection_save() override;
    Json enrich_profile_for_export(const Json& profile) override;
    bool has_reloaded() const { return _reloaded_once; }

    // ---- bonuses -------------------------------------------------------------------------------------
    const Json& get_combined_bonuses() const override;
    // The same totals for a collection that is not the player's (a lord's packaged save: the clone
    // challenge reads its pets through this while the service is in the tree).
    static Json bonuses_of_collection(const PetCollectionData& collection);
    int64_t get_total_max_hp_bonus() const override;
    int64_t get_pet_count() const override { return int64_t(_collection->pets.size()); }
    void apply_pet_bonuses_to_player(Node* player) override;
    void refresh_player_bonuses();

    // ---- followers -----------------------------------------------------------------------------------
    void spawn_active_pets_for_player(Node* player, Node* parent) override;
    void despawn_all() override;
    std::vector<PetEntity*> get_followers() const;

    Timer* get_save_timer() const { return _save_timer; }
    Timer* get_bonus_timer() const { return _bonus_timer; }
    // How often the save timer asked for a write and the bonus timer refreshed the player (tests).
    int64_t get_autosave_request_count() const { return _autosave_requests; }
    int64_t get_refresh_count() const { return _refreshes; }

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;

private:
    struct CachedPet {
        const PetInstanceData* pet = nullptr;
        const PetSpeciesData* species = nullptr;
        int64_t level = 0;
        int64_t stars = 0;
    };
    void _on_collection_changed();
    void _on_save_timeout();
    void _pre_write_sync();
    void _register_store_provider();
    bool _cache_valid() const;

    std::shared_ptr<PetCollectionData> _collection;
    Timer* _save_timer = nullptr;
    Timer* _bonus_timer = nullptr;
    std::vector<WeakRef<PetEntity>> _followers;
    bool _reloaded_once = false;
    bool _provider_registered = false;
    int64_t _autosave_requests = 0;
    int64_t _refreshes = 0;
    mutable Json _bonus_cache;
    mutable uint64_t _cache_revision = ~uint64_t(0);
    mutable std::vector<CachedPet> _cache_pets;
    mutable std::vector<std::string> _cache_active_ids;
};
