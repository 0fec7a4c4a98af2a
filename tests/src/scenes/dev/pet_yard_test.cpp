// The pets in a running game scene: the pet yard's followers walk behind the real player, hide while it
// lies dead, and come along through a level change (the game scene despawns them as the swap starts and
// spawns the active pets again beside the player of the new level).
#include "src/scenes/dev/pet_yard.hpp"

#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/pets/pet_entity.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"

using namespace pet_test;

namespace {

class PetYardTest : public PetWorld {
protected:
    PetYardDevScene* yard = nullptr;
    void enter_yard() {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PetYardDevScene::SCENE_PATH);
        yard = dynamic_cast<PetYardDevScene*>(made.get());
        ASSERT_NE(yard, nullptr);
        Node* added = tree->get_root()->add_child(std::move(made));
        tree->set_current_scene(added);
        tree->advance(0.5);
    }
    std::vector<PetEntity*> followers() const {
        std::vector<PetEntity*> out;
        for (Node* n : tree->get_nodes_in_group(GameGroups::PET))
            if (auto* p = dynamic_cast<PetEntity*>(n); p && !p->is_queued_for_deletion()) out.push_back(p);
        return out;
    }
};

} // namespace

TEST_F(PetYardTest, TheActivePairFollowsHidesWithThePlayerAndComesThroughALevelChange) {
    enter_yard();
    auto* player = dynamic_cast<Player*>(yard->get_player());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(yard->get_workshop()->is_visible()) << "page 1 opens the workshop over the yard";
    yard->toggle_workshop();
    auto pets_now = followers();
    ASSERT_EQ(pets_now.size(), 2u);
    for (PetEntity* p : pets_now) EXPECT_EQ(p->get_parent(), player->get_parent());

    yard->kill_player();
    tree->advance(0.5);
    for (PetEntity* p : followers()) EXPECT_FALSE(p->is_visible());
    yard->revive_player();
    tree->advance(0.5);
    for (PetEntity* p : followers()) EXPECT_TRUE(p->is_visible());

    yard->go_to_dungeon();
    tree->advance(3.0);
    auto* next = dynamic_cast<Player*>(yard->get_player());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, player) << "the dungeon has its own player";
    pets_now = followers();
    ASSERT_EQ(pets_now.size(), 2u);
    for (PetEntity* p : pets_now) {
        EXPECT_EQ(p->get_parent(), next->get_parent());
        EXPECT_LT(p->get_global_position().distance_to(next->get_global_position()), 60.0f);
    }
    EXPECT_EQ(pets_now[0]->get_pet()->instance_id, collection().active_pet_ids[0]);
}
