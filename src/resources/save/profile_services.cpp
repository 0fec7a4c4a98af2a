/*
 * Puts the profile services into the scene tree, then proves saving works by a forced write, a
 * reload and a comparison of the write count.
 */
#include "src/resources/save/profile_services.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/locale_manager.hpp"

void register_profile_services(Node* root) {
    if (!root) return;
    add_autoload<LocaleManager>(root);
    add_autoload<GameEvents>(root);
    add_autoload<ProfileStorageManager>(root);
}

std::string run_profile_round_trip(Node* root) {
    auto* store = root ? autoload<ProfileStorageManager>() : nullptr;
    if (!store) return "ProfileStorageManager: the profile store is not running";
    store->ensure_loaded();
    // Tested before the flush, which would also fail in this state but could not say that a
    // restore offer is the cause.
    if (store->is_corruption_fallback()) {
        return "ProfileStorageManager: the save could not be read; the backup restore offer is pending";
    }
    if (!store->flush_full_sync()) return "ProfileStorageManager: the profile could not be written";
    // Read after the flush because the write itself raises the count: a profile at 4 is saved as
    // 5, and 5 must come back.
    const int64_t written = JsonUtil::get_int(store->get_profile(), ProfileKeys::SAVE_WRITE_COUNT, 0);
    store->reload_from_disk([] { return true; }, /*reload_providers=*/false);
    const Json reloaded = store->get_profile();
    // A missing version reads as 0 and so fails too.
    if (!store->is_save_valid() || JsonUtil::get_int(reloaded, ProfileKeys::VERSION, 0) < ProfileKeys::SAVE_VERSION ||
        JsonUtil::get_int(reloaded, ProfileKeys::SAVE_WRITE_COUNT, 0) != written) {
        return "ProfileStorageManager: the profile read back differs from the one written";
    }
    print_line("ProfileStorageManager: profile saved and reloaded (" + std::string(ProfileKeys::SAVE_PATH) + ")");
    return "";
}
