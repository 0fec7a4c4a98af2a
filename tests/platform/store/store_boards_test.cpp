// The store stand-in's boards: what it keeps of submitted scores and what an opened board answers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/deferred.hpp"
#include "platform/store/store_services.hpp"

namespace {
// The rows of every LEADERBOARD_ROWS reply heard, as "name:score" lines per reply.
std::vector<std::vector<std::string>> heard_rows(FakeStoreServices& fake, const std::vector<std::string>& boards) {
    std::vector<std::vector<std::string>> out;
    auto c = fake.leaderboard_reply.connect([&out](int code, std::string text) {
        if (code != StoreReplyCode::LEADERBOARD_ROWS) return;
        Json reply = Json::parse(text);
        std::vector<std::string> rows;
        for (const Json& r : reply["rows"])
            rows.push_back(r["name"].get<std::string>() + ":" + std::to_string(r["score"].get<int64_t>()));
        out.push_back(rows);
    });
    for (const std::string& id : boards) EXPECT_TRUE(fake.open_leaderboard(id, 0));
    EXPECT_TRUE(out.empty()) << "the board answered before the end of the frame";
    MessageQueue::flush();
    c.disconnect();
    return out;
}
} // namespace

TEST(StoreBoards, AnOpenedBoardAnswersItsRowsBestFirst) {
    MessageQueue::clear();
    FakeStoreServices fake;
    fake.set_board_rows("coins", {{"Bram", 3400}, {"Ayla", 12800}});
    // Without an account a score reaches the store (the call is recorded) but no board keeps it.
    EXPECT_TRUE(fake.submit_leaderboard_score("coins", 99999));
    EXPECT_EQ(fake.count_calls("submit_leaderboard_score"), 1);
    EXPECT_EQ(heard_rows(fake, {"coins"}), (std::vector<std::vector<std::string>>{{"Ayla:12800", "Bram:3400"}}));

    // An account's row takes its name and keeps its best score.
    fake.set_account(Json{{"unionid", "u-7"}, {"name", "dev"}});
    fake.submit_leaderboard_score("coins", 5000);
    fake.submit_leaderboard_score("coins", 4000);
    fake.submit_leaderboard_score("dungeon", 12);
    fake.set_account(Json{{"unionid", "u-8"}}); // no name: the union id names the row
    fake.submit_leaderboard_score("dungeon", 30);
    EXPECT_EQ(
        heard_rows(fake, {"coins", "dungeon", "fishing"}),
        (std::vector<std::vector<std::string>>{{"Ayla:12800", "dev:5000", "Bram:3400"}, {"u-8:30", "dev:12"}, {}}));
}

TEST(StoreBoards, AStoreWithoutItsPlugInNeitherKeepsNorAnswers) {
    MessageQueue::clear();
    FakeStoreServices fake;
    fake.set_plugin_present(false);
    fake.set_account(Json{{"unionid", "u-1"}, {"name", "dev"}});
    EXPECT_FALSE(fake.submit_leaderboard_score("coins", 10));
    int replies = 0;
    fake.leaderboard_reply.connect([&replies](int, std::string) { ++replies; });
    EXPECT_FALSE(fake.open_leaderboard("coins", 0));
    MessageQueue::flush();
    EXPECT_EQ(replies, 0);
    EXPECT_TRUE(fake.board_rows("coins").empty());
}
