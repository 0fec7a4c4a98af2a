#pragma once
// MyIslandRescueNpcs: the home island's switch for its rescued characters. Its sibling nodes
// IslandLordDaughter, IslandLord, IslandLady and ButcherNpc (each a RescueNpc) are shown and processing
// only once the player manager holds their rescue id ("island_lord_daughter", "island_lord",
// "island_lady", "butcher") in its rescued list, and hidden with their processing off before that. It
// holds no state: it reads the list when it enters the tree and on every `quests_changed` of the quest
// service (raised by a rescue), so a character rescued while the island is shown appears at once.

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class MyIslandRescueNpcs : public Node {
    QM_CLASS(MyIslandRescueNpcs, Node)

public:
    struct RescuedCharacter {
        const char* node_name;
        const char* rescue_id;
    };
    static constexpr RescuedCharacter CHARACTERS[4] = {{"IslandLordDaughter", "island_lord_daughter"},
                                                       {"IslandLord", "island_lord"},
                                                       {"IslandLady", "island_lady"},
                                                       {"ButcherNpc", "butcher"}};

    MyIslandRescueNpcs();

    // Shows or hides each of the four characters that exists by the rescued list.
    void refresh();

    void _enter_tree() override;
    void _exit_tree() override;

private:
    Connection _quests_link;
};
