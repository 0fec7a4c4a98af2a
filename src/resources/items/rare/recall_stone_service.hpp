#pragma once
// RecallStoneService: the recall scroll rewinds the island and the deep jungle. The saved island goes
// back to day 1 in daytime with every boss milestone uncleared, the deep jungle's cleared camps and looted
// chests are forgotten, and the running level follows when it is the island (day 1, boss nights reset)
// or the deep jungle (a new world from day 1). The message is the same whatever the steps found.

class PlayerBody;

class RecallStoneService {
public:
    static constexpr const char* GAME_GROUP = "game";
    static constexpr const char* MSG_DONE = "回溯卷轴生效：迷雾丛林天数归零、首领重新待命；迷雾丛林深处已重置";
    static constexpr double TOAST_SEC = 2.4;
    static void reset_mist_jungle(PlayerBody* player);
};
