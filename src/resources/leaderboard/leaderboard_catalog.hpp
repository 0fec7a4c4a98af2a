#pragma once
// LeaderboardCatalog: the four store leaderboards (coins, the best survived day on the outer island, the
// deepest dungeon floor, the heaviest fish in grams) and the one platform rule for opening a board. The
// board ids are store configuration, read from res://resources/leaderboard/leaderboard_ids.json.

#include <cstdint>
#include <string>

class LeaderboardCatalog {
public:
    LeaderboardCatalog() = delete;

    static constexpr const char* IDS_PATH = "res://resources/leaderboard/leaderboard_ids.json";
    static constexpr int64_t COLLECTION_TYPE = 0;
    // What a ranking entry of the menu says when no store can open its board: the account's login wording.
    static constexpr const char* MSG_LOGIN_FIRST = "请先登录 TapTap 账号";

    enum class Board { COINS, MIST_JUNGLE, DUNGEON, FISHING };
    // The store's id of a board; "" when the configuration lacks it.
    static const std::string& id(Board board);
    static const std::string& COINS() { return id(Board::COINS); }
    static const std::string& MIST_JUNGLE() { return id(Board::MIST_JUNGLE); }
    static const std::string& DUNGEON() { return id(Board::DUNGEON); }
    static const std::string& FISHING() { return id(Board::FISHING); }

    // Android, or iOS with the store switched on there, and the store's plug-in present.
    static bool can_open();
    // Opens the board with COLLECTION_TYPE; false when can_open is false or the store took no request.
    static bool open_leaderboard(const std::string& leaderboard_id);
};
