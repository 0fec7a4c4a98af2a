/*
 * Reads the board ids from JSON on the first lookup and keeps them for the life of the process,
 * while opening a board is gated by platform and plug-in checks.
 */
#include "src/resources/leaderboard/leaderboard_catalog.hpp"

#include <array>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/platform_config/platform_config.hpp"

namespace {
std::array<std::string, 4> load_ids() {
    std::array<std::string, 4> ids;
    std::string text;
    Json data;
    if (!FileAccess::read_text(LeaderboardCatalog::IDS_PATH, text) || !JsonUtil::parse(text, data) ||
        !data.is_object()) {
        push_warning(std::string("LeaderboardCatalog: the board ids could not be read from ") +
                     LeaderboardCatalog::IDS_PATH);
        return ids;
    }
    // The order must match the Board enum, because id() indexes the array with the enum value:
    // FISHING is 3 and reads "fishing".
    const char* keys[] = {"coins", "mist_jungle", "dungeon", "fishing"};
    for (size_t i = 0; i < ids.size(); ++i) {
        const Json& v = data.contains(keys[i]) ? data[keys[i]] : Json();
        // A missing or non-string entry stays empty, and open_leaderboard refuses an empty id.
        if (v.is_string()) ids[i] = v.get<std::string>();
    }
    return ids;
}
} // namespace

const std::string& LeaderboardCatalog::id(Board board) {
    // A failed read is kept too, so its warning appears once.
    static const std::array<std::string, 4> ids = load_ids();
    return ids[size_t(board)];
}

bool LeaderboardCatalog::can_open() {
    const bool system_ok =
        PlatformConfig::is_android() || (PlatformConfig::is_ios() && PlatformConfig::tapsdk_enabled());
    return system_ok && StoreServices::get()->is_plugin_present();
}

bool LeaderboardCatalog::open_leaderboard(const std::string& leaderboard_id) {
    if (!can_open() || leaderboard_id.empty()) return false;
    return StoreServices::get()->open_leaderboard(leaderboard_id, COLLECTION_TYPE);
}
