#pragma once
// ForgeSessionStore: the one item being hammered at the forge, kept in the profile under
// `forge_session` so that it outlives the panel, a scene change and a restart. Two shapes are written,
// a new forge from a recipe and a reforge of an owned item (whose serialised copy is then the only
// lasting copy of it); `{"active": false}` says that no session runs. Every write replaces the whole
// record through PlayerManager::merge_profile_and_save (not forced). A record read back is a session
// exactly when its `active` is true: a field of the wrong type reads as its default (so a damaged reforge
// record keeps its item and still refuses new starts), and its counters come back as integers in 0..10^9.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class ItemData;

class ForgeSessionStore {
public:
    static constexpr const char* PROFILE_KEY = "forge_session";
    static constexpr int64_t MAX_COUNTER = 1000000000;

    struct SessionState {
        std::string recipe_id;
        int64_t phase = 0;
        int64_t total_strikes = 0;
        int64_t strikes_since_quench = 0;
        int64_t quench_count = 0;
        std::string rolled_affix_id;
        std::vector<double> quench_bonuses;
        bool reforge_mode = false;
        int64_t reforge_slot_idx = -1;
        std::shared_ptr<ItemData> reforge_source;
        int64_t base_quench_count = 0;
        std::vector<double> base_quench_bonuses;
        std::string committed_affix_id;
        bool reforge_source_was_locked = false;
    };

    static bool has_active_session();
    // The active record, cleaned, as the caller's own copy; an empty object for none.
    static Json load_session();
    // The active record cleaned (wrongly typed fields at their defaults; a record that holds a source item
    // is a reforge); an empty object when `value` is no active record.
    static Json normalize_record(const Json& value);
    static void save_session(const SessionState& state);
    static void clear_session();
    // The reforge source of a record read back, none when it holds no readable item.
    static std::shared_ptr<ItemData> read_reforge_source(const Json& record);
    // A copy of a cloud profile whose backpack no longer holds the item an active reforge session holds.
    static Json prepare_profile_for_cloud_import(const Json& profile);
    // Hands the preparation to the profile migrations (start-up).
    static void install_cloud_import_preparer();

private:
    static void _write(const Json& record);
};
