// The ways out of a level: walk-in portals with and without a question, the main-menu door, the
// challenge exit, the teleport stele's destinations and locks, and the signboard.
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/interactable/main_menu_entrance/main_menu_entrance.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/interactable/raid_exit_portal/raid_exit_portal.hpp"
#include "src/scenes/interactable/signboard/signboard.hpp"
#include "src/scenes/levels/main_scene/game_test_support.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace game_test;

namespace {

// Takes the service's node name and is hung directly under the tree root, so code that looks the
// raid service up by name gets this fake. Only the challenge flag and the end signal do anything;
// the other two overrides are there because the interface demands them.
class FakeRaid : public Node, public GameRaidService {
    QM_CLASS(FakeRaid, Node)
public:
    // Public so that a test can switch a challenge on by plain assignment; that route emits no
    // signal, so it shows what is read at the moment of asking.
    bool active = false;
    Signal<> ended;
    FakeRaid() { set_name(GameServiceNames::RAID); }
    bool is_active() const override { return active; }
    void begin_challenge(const Json&) override { active = true; }
    void end_challenge() override {
        // The flag drops before the signal goes out, so a listener that asks is_active() while
        // handling it already gets false. A lost challenge runs through the same path.
        active = false;
        ended.emit();
    }
    void notify_challenge_lost() override { end_challenge(); }
    void notify_challenge_started() override {}
    void spawn_defender(Node*, Vector2) override {}
    Signal<>& raid_ended_signal() override { return ended; }
};

class FakeQuests : public Node, public GameQuestService {
    QM_CLASS(FakeQuests, Node)
public:
    // An id in this set counts as completed and an unknown one does not. Nothing is cached, so
    // inserting or erasing an id in mid-test changes the very next answer.
    std::set<std::string> done;
    FakeQuests() { set_name(GameServiceNames::QUESTS); }
    bool is_quest_completed(const std::string& id) const override { return done.count(id) != 0; }
};

class FakePlaced : public Node, public GamePlacedObjectService {
    QM_CLASS(FakePlaced, Node)
public:
    // What the next pickup attempt returns: an empty string means success, and other text is the
    // reason for refusal. The default therefore lets a pickup succeed.
    std::string answer;
    // Counts refused attempts as well as successful ones, so a count that stays put proves the
    // service was not asked at all.
    int pickups = 0;
    FakePlaced() { set_name(GameServiceNames::PLACED_OBJECTS); }
    void spawn_all_in_level(Node*, const std::string&, const std::function<void(Node*)>&) override {}
    void clear_runtime_nodes_for_realm(const std::string&) override {}
    void sync_runtime_inventories_to_profile() override {}
    void save_placed_objects() override {}
    std::string try_pickup_placed_object(const std::string&, const std::shared_ptr<InventoryData>&,
                                         const std::shared_ptr<InventoryData>&) override {
        ++pickups;
        return answer;
    }
};

// Runs the exits against a real GameEvents and a real notification hub, and records outgoing
// travel requests instead of carrying them out.
class Exits : public player_test::PlayerWorld {
protected:
    GameEvents* events = nullptr;
    GameNotificationHub* hub = nullptr;
    Node* scene = nullptr;
    FakePlayer* player = nullptr;
    // One word per request, in order of arrival. Comparing the whole vector proves both that the
    // right request went out and that nothing was sent twice or alongside it.
    std::vector<std::string> sent;

    void SetUp() override {
        PlayerWorld::SetUp();
        start();
        events = tree->get_root()->make_child<GameEvents>();
        hub = tree->get_root()->make_child<GameNotificationHub>();
        scene = tree->get_root()->make_child<Node2D>();
        tree->set_current_scene(scene);
        player = scene->make_child<FakePlayer>();
        // The listeners are in place before a test adds its exit, so no early request slips by.
        // The heaven request is not recorded here; the test that needs it connects its own
        // listener.
        events->dungeon_entered_requested.connect([this] { sent.push_back("dungeon"); });
        events->deep_jungle_entered_requested.connect([this] { sent.push_back("deep_jungle"); });
        events->other_world_entered_requested.connect([this] { sent.push_back("other_world"); });
        events->go_deeper_requested.connect([this] { sent.push_back("deeper"); });
        events->return_to_hub_requested.connect([this] { sent.push_back("up"); });
        events->return_to_main_menu_requested.connect([this] { sent.push_back("main_menu"); });
    }
    // The scene takes ownership and the test keeps a plain pointer, which is good only until the
    // node is freed. One step of the tree runs first, so the test meets a node that has already
    // lived through a frame.
    template <class T>
    T* add(std::unique_ptr<T> node) {
        T* added = scene->add_child(std::move(node));
        tree->step(1);
        return added;
    }
    // Reads the newest pending notification, or an empty string when none is waiting, because
    // back() on an empty list is undefined.
    std::string last_toast() const { return hub->get_pending().empty() ? "" : hub->get_pending().back().text; }
};

} // namespace

TEST_F(Exits, TheDungeonEntranceActsAtOnceUnlessTheEntryIsSuppressed) {
    auto* entrance = add(std::make_unique<DungeonEntrance>());
    // A plain Node2D is not the player, so its entering must send nothing.
    auto* stranger = scene->make_child<Node2D>();
    entrance->on_body_entered(stranger);
    EXPECT_TRUE(sent.empty());
    // The clock is switched before the suppression starts, so that the start and the end of the
    // window are measured on the same clock, and no real time has to pass.
    Time::use_virtual_clock(true);
    events->suppress_dungeon_entry_for_msec(900);
    entrance->on_body_entered(player);
    EXPECT_TRUE(sent.empty());
    // 901000 microseconds are 901 ms, one past the 900 ms window, so the same entry now goes
    // through.
    Time::advance_virtual_usec(901000);
    entrance->on_body_entered(player);
    EXPECT_EQ(sent, std::vector<std::string>{"dungeon"});
    // This entrance asks no question, so the tree must not be left paused.
    EXPECT_FALSE(tree->is_paused());
    // The switch belongs to Time itself and not to the fixture, so it is put back for the tests
    // that run afterwards.
    Time::use_virtual_clock(false);
}

TEST_F(Exits, AQuestionPausesUntilAnsweredAndAsksAgainNextTime) {
    auto* entrance = add(std::make_unique<DeepJungleEntrance>());
    entrance->on_body_entered(player);
    // Before the daughter is rescued nothing asks.
    EXPECT_FALSE(entrance->get_confirm().is_open());
    // The rescue is what turns the question on: the same call on the same entrance opened no
    // dialog just above.
    manager->mark_npc_rescued("island_lord_daughter");
    entrance->on_body_entered(player);
    // An ASSERT, because the lines below reach into the dialog, which is there to read only once
    // the question is open.
    ASSERT_TRUE(entrance->get_confirm().is_open());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(entrance->get_confirm().get_dialog()->title_label->get_text(), "迷雾丛林深处");
    // Cancelling must undo the pause and send nothing. The second entry below then proves that a
    // refusal does not silence the entrance for good.
    entrance->get_confirm().get_dialog()->cancelled.emit();
    EXPECT_FALSE(tree->is_paused());
    EXPECT_TRUE(sent.empty());
    entrance->on_body_entered(player);
    ASSERT_TRUE(entrance->get_confirm().is_open());
    entrance->get_confirm().get_dialog()->confirm_button->pressed.emit();
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(sent, std::vector<std::string>{"deep_jungle"});
}

TEST_F(Exits, TheFloorPortalsAskTheirQuestionAndTheMineExitLeadsToTheMenu) {
    struct Case {
        bool mine;
        const char* title;
        const char* request;
    };
    for (const Case& c : {Case{false, "返回上一层", "up"}, Case{true, "返回主菜单", "main_menu"}}) {
        // The recorder outlives a round, so it is emptied here; otherwise the second comparison
        // would find \"up\" in front of \"main_menu\".
        sent.clear();
        auto portal = std::make_unique<ReturnToHubPortal>();
        // Set while the portal is still outside the tree, so the choice already stands when the
        // node enters it.
        portal->is_mine_exit = c.mine;
        auto* p = add(std::move(portal));
        p->on_body_entered(player);
        ASSERT_TRUE(p->get_confirm().is_open());
        EXPECT_EQ(p->get_confirm().get_dialog()->title_label->get_text(), c.title);
        p->get_confirm().get_dialog()->confirm_button->pressed.emit();
        EXPECT_EQ(sent, std::vector<std::string>{c.request});
        // queue_free only marks the portal. The step after it carries the deletion out, so the
        // second round does not run beside the first portal.
        p->queue_free();
        tree->step(1);
    }
}

TEST_F(Exits, TheMainMenuDoorOpensForItsTargetAndAsksOnce) {
    auto* door = add(std::make_unique<MainMenuEntrance>());
    EXPECT_FALSE(door->is_door_open());
    EXPECT_EQ(door->get_door()->get_region_rect(), MainMenuEntrance::DOOR_REGION_CLOSED);
    EXPECT_NE(door->find_child("InteractDetectionZone", false), nullptr);
    door->interact(); // not its target yet
    tree->step(1);
    EXPECT_FALSE(door->is_dialog_open());
    // Becoming the target swaps the door picture from the closed region to the open one and also
    // lets interact() through.
    door->set_can_interact(true);
    EXPECT_EQ(door->get_door()->get_region_rect(), MainMenuEntrance::DOOR_REGION_OPEN);
    // Both presses come before the tree steps, so the door has to hold the second one back by
    // itself. One confirm afterwards must lift the pause and leave exactly one request.
    door->interact();
    door->interact();
    tree->step(1);
    EXPECT_TRUE(door->is_dialog_open());
    EXPECT_TRUE(tree->is_paused());
    door->get_confirm().get_dialog()->confirm_button->pressed.emit();
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(sent, std::vector<std::string>{"main_menu"});
    // Losing the target shuts the door again, so the open state follows the player and does not
    // stick after use.
    door->set_can_interact(false);
    EXPECT_FALSE(door->is_door_open());
}

TEST_F(Exits, TheChallengeExitWorksOnlyWhileActive) {
    auto* portal = add(std::make_unique<RaidExitPortal>());
    // The portal starts hidden although it is already in the tree and in its group; only the raid
    // state brings it into view.
    EXPECT_FALSE(portal->is_visible());
    EXPECT_TRUE(portal->is_in_group("raid_exit_portal"));
    portal->set_raid_active(true);
    EXPECT_TRUE(portal->is_visible());
    portal->set_raid_active(false);
    // Ending the challenge must leave the portal out of reach as well as out of sight.
    EXPECT_FALSE(portal->can_interact);
}

TEST_F(Exits, TheSteleUnlocksByProgressAndLocksEverythingDuringAChallenge) {
    auto* quests = tree->get_root()->make_child<FakeQuests>();
    auto* raid = tree->get_root()->make_child<FakeRaid>();
    auto* stele = add(std::make_unique<PlacedTeleportStele>());
    // Opens the first destination, so that the only locks left are those that hang on quests.
    manager->mark_npc_rescued("island_lord_daughter");
    // The list is static and worked out from the current state, so it has to be fetched again
    // after a change; this copy keeps its old locks.
    auto list = PlacedTeleportStele::destinations();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(list[0].locked);
    EXPECT_TRUE(list[1].locked);
    EXPECT_EQ(list[1].reason, "需先完成岛主任务「异界通道」");
    // teleport() checks the lock itself and does not rely on the popup greying the entry out. The
    // toast is the same text as the entry's reason.
    stele->teleport("other_world");
    EXPECT_EQ(last_toast(), "需先完成岛主任务「异界通道」");
    EXPECT_TRUE(sent.empty());
    quests->done.insert("island_lord_other_world");
    stele->teleport("other_world");
    EXPECT_EQ(sent, std::vector<std::string>{"other_world"});

    raid->active = true;
    // The challenge outranks the other locks: two destinations are open by now and heaven's quest
    // is not done, yet all three give the challenge as their reason.
    for (const auto& d : PlacedTeleportStele::destinations()) {
        EXPECT_TRUE(d.locked) << d.id;
        EXPECT_EQ(d.reason, "岛屿挑战中无法传送") << d.id;
    }
    stele->set_can_interact(true);
    stele->interact();
    // The popup may hang under the scene or under another child of the root, so the search widens
    // when the scene has none.
    auto* popup = scene->find_child_of_type<ActionSelectPopup>(true);
    if (popup == nullptr)
        for (Node* n : tree->get_root()->get_children())
            if ((popup = n->find_child_of_type<ActionSelectPopup>(true)) != nullptr) break;
    ASSERT_NE(popup, nullptr);
    const auto& ops = popup->get_operations();
    // Three destinations and one further entry. The challenge greys out the destinations only; the
    // last entry stays usable and is marked as dangerous.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_TRUE(ops[0].disabled && ops[1].disabled && ops[2].disabled);
    EXPECT_FALSE(ops[3].disabled);
    EXPECT_TRUE(ops[3].danger);
    EXPECT_TRUE(tree->is_paused());
}

// The stele's way to the sky realm stays shut until the island lord's "天界通道" quest is done: the entry
// shows greyed with its reason, pressing it only toasts that reason, and a teleport there sends nothing;
// once the quest is done the same press sends the player on to heaven.
TEST_F(Exits, TheSteleOpensTheSkyRealmOnlyOnceTheHeavenQuestIsDone) {
    auto* quests = tree->get_root()->make_child<FakeQuests>();
    // Present but inactive, so the challenge lock cannot hide the quest lock under test.
    tree->get_root()->make_child<FakeRaid>();
    events->heaven_entered_requested.connect([this] { sent.push_back("heaven"); });
    auto* stele = add(std::make_unique<PlacedTeleportStele>());
    manager->mark_npc_rescued("island_lord_daughter");
    quests->done.insert("island_lord_other_world"); // every other gate open
    const char* reason = "需先完成岛主任务「天界通道」方可前往天界";
    // Builds the list afresh on each call, so every check sees the gate as it is now. If the entry
    // were missing, the default Destination would fail the id check below.
    auto heaven = [] {
        for (const auto& d : PlacedTeleportStele::destinations())
            if (d.id == "heaven") return d;
        return PlacedTeleportStele::Destination{};
    };
    ASSERT_EQ(heaven().id, "heaven");
    EXPECT_TRUE(heaven().locked);
    EXPECT_EQ(heaven().reason, reason);
    stele->teleport("heaven");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(last_toast(), reason);
    // This id begins with the real one, \"island_lord_heaven\", so matching by prefix would
    // wrongly open the gate here.
    quests->done.insert("island_lord_heaven_other"); // another quest opens nothing
    EXPECT_TRUE(heaven().locked);

    quests->done.insert("island_lord_heaven");
    EXPECT_FALSE(heaven().locked);
    EXPECT_TRUE(heaven().reason.empty());
    stele->teleport("heaven");
    EXPECT_EQ(sent, std::vector<std::string>{"heaven"});

    // The list the stele opens shows the gate as it stands.
    quests->done.erase("island_lord_heaven");
    stele->set_can_interact(true);
    stele->interact();
    ActionSelectPopup* popup = nullptr;
    for (Node* n : tree->get_root()->get_children())
        if ((popup = n->find_child_of_type<ActionSelectPopup>(true)) != nullptr) break;
    ASSERT_NE(popup, nullptr);
    const auto& ops = popup->get_operations();
    // Entries keep the order of the destinations, which puts heaven at index 2. The first two
    // being enabled shows that only its own gate is shut.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[2].id, "heaven");
    EXPECT_TRUE(ops[2].disabled);
    EXPECT_EQ(ops[2].disabled_reason, reason);
    EXPECT_FALSE(ops[0].disabled);
    EXPECT_FALSE(ops[1].disabled);
}

TEST_F(Exits, PickingTheSteleUpWithAFullBackpackLeavesItAndToastsOnce) {
    auto* placed = tree->get_root()->make_child<FakePlaced>();
    auto* stele = add(std::make_unique<PlacedTeleportStele>());
    stele->setup_new("s1", 0);
    EXPECT_TRUE(stele->can_pickup_placed_object());
    player->set_inventory_data(std::make_shared<InventoryData>());
    placed->answer = PlacedTeleportStele::MSG_BACKPACK_FULL;
    // The count is taken before the refusal and compared after it: the stele adds no message of
    // its own when the service turns it down. Only a success, with its empty answer, brings a
    // toast from the stele.
    const size_t before = hub->get_pending().size();
    stele->pick_up();
    EXPECT_EQ(placed->pickups, 1);
    EXPECT_EQ(hub->get_pending().size(), before);
    placed->answer = "";
    stele->pick_up();
    EXPECT_EQ(last_toast(), PlacedTeleportStele::MSG_PICKED_UP);
    // Without an id nothing is asked.
    auto* loose = add(std::make_unique<PlacedTeleportStele>());
    loose->pick_up();
    // Still two, one refused and one successful attempt, so the stele without an id never reached
    // the service.
    EXPECT_EQ(placed->pickups, 2);
}

TEST_F(Exits, ReadingASignTwiceOpensOneDialogAndClosingResumes) {
    auto* sign = add(std::make_unique<Signboard>());
    sign->set_can_interact(true);
    sign->interact();
    sign->interact();
    ASSERT_TRUE(sign->is_open());
    EXPECT_TRUE(tree->is_paused());
    PanelConfirmDialog* dialog = sign->get_confirm().get_dialog();
    EXPECT_EQ(dialog->title_label->get_text(), "前辈留言");
    // There is nothing to decide on a sign, so confirming is the only button offered.
    EXPECT_FALSE(dialog->cancel_button->is_visible());
    // A second interact() that opened another dialog would show up here as a second screen on the
    // stack.
    EXPECT_EQ(ScreenStack::of(sign)->get_screen_count(), 1);
    dialog->confirm_button->pressed.emit();
    EXPECT_FALSE(sign->is_open());
    EXPECT_FALSE(tree->is_paused());
}
