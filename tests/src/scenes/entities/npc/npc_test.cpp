// Talking characters: the interaction zone, the platform prompt, quest dialogue before small talk, the
// accept and turn-in buttons, trade and forge requests, leaving and coming back, and the rescue copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {

using player_test::WOOD;

// Drives plain and rescue characters through approach, interaction and button presses, and reads
// the outcome from the chat bubble, the quest manager, the toasts and the requests sent over the
// game events. The fixture sets up a small chain of two quests and a registered backpack, and its
// listeners record trade titles and count close and forge requests. set_can_interact stands for
// the player coming near or walking away, and interact() has an effect only between the two. Most
// steps press buttons by emitting their signals, while the toast test sends real mouse events.
class Characters : public player_test::PlayerWorld {
protected:
    QuestManager* quests = nullptr;
    GameEvents* events = nullptr;
    GameNotificationHub* hub = nullptr;
    std::shared_ptr<InventoryData> backpack;
    std::vector<std::string> trades;
    int closes = 0, forges = 0;

    // Prepares two quests of 3 wood each. "later" starts as a full copy of "wood", then gets
    // "wood" as its prerequisite and loses its closing text, so the pair covers both the chain and
    // a quest that ends without words. The backpack is registered with the container manager
    // because quest progress is counted from there; a bare inventory would leave the count at 0/3.
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        Node* root = tree->get_root();
        events = root->make_child<GameEvents>();
        hub = root->make_child<GameNotificationHub>();
        backpack = inventory({}, 8);
        manager->register_player_inventory(backpack);
        auto wood = std::make_shared<QuestDefinition>();
        wood->id = "wood";
        wood->title = "木头";
        wood->objectives.push_back({ItemTemplates::load_item(WOOD, "test"), 3});
        wood->offer_dialogue = "要木头";
        wood->completed_dialogue = "多谢";
        auto later = std::make_shared<QuestDefinition>(*wood);
        later->id = "later";
        later->prerequisite_quest_ids = {"wood"};
        later->completed_dialogue.clear();
        auto node = std::make_unique<QuestManager>();
        node->set_definitions({wood, later});
        quests = static_cast<QuestManager*>(root->add_child(std::move(node)));
        events->transaction_requested.connect(
            [this](const std::string& title, Ref<InventoryData>) { trades.push_back(title); });
        events->transaction_close_requested.connect([this] { ++closes; });
        events->forge_open_requested.connect([this] { ++forges; });
    }
    // The platform name is global state, so it is reset here, where it is also undone after a test
    // that failed halfway. Otherwise a later test could get the touch prompt.
    void TearDown() override {
        OS::set_name_override("");
        PlayerWorld::TearDown();
    }

    // Sets every field before add_child, because the character reads them when it enters the tree;
    // the zone, for one, is built from the radius. The tree owns the result. Layer 4 is a mark by
    // which a test can see whether the body kept its own collision.
    Npc* make(std::vector<std::string> lines, std::vector<std::string> quests_offered = {}, double radius = 0.0) {
        auto npc = std::make_unique<Npc>();
        npc->npc_id = "smith";
        npc->npc_name = "铁匠";
        npc->dialogue_lines = std::move(lines);
        npc->offered_quest_ids = std::move(quests_offered);
        npc->interact_detection_radius = radius;
        npc->set_collision_layer(4);
        return static_cast<Npc*>(tree->get_root()->add_child(std::move(npc)));
    }
    // Reduces the bubble to one string: the speech if the panel shows, "prompt:" and its text if
    // only the prompt shows, and an empty string if neither does. The panel is asked first, so a
    // speech wins over the prompt.
    static std::string shown(Npc* npc) {
        ChatBubble* b = npc->get_chat_bubble();
        return b->is_panel_showing()    ? b->text_label->get_text()
               : b->is_prompt_showing() ? "prompt:" + b->prompt_label->get_text()
                                        : "";
    }
};

TEST_F(Characters, AZoneReplacesTheBodysCollisionAndARadiusOfZeroKeepsIt) {
    // With a radius of 16 the zone takes over and the body's layer drops to 0; with 0 there is no
    // zone and layer 4 stays.
    const struct {
        double radius;
        bool zone;
        uint32_t layer;
    } cases[] = {{16.0, true, 0u}, {0.0, false, 4u}};
    for (const auto& c : cases) {
        Npc* npc = make({}, {}, c.radius);
        auto* zone = dynamic_cast<Area2D*>(npc->find_child(InteractDetectionZone::NODE_NAME, false));
        EXPECT_EQ(zone != nullptr, c.zone) << c.radius;
        EXPECT_EQ(npc->get_collision_layer(), c.layer) << c.radius;
        // The body belongs to the group in both cases; the zone has a group of its own.
        EXPECT_TRUE(npc->is_in_group(GameGroups::INTERACTABLE));
        if (zone) {
            EXPECT_EQ(zone->get_collision_layer(), Npc::INTERACT_ZONE_COLLISION_LAYER);
            // A mask of 0 means that the zone looks for nothing itself and is only there to be
            // found by others.
            EXPECT_EQ(zone->get_collision_mask(), 0u);
            EXPECT_TRUE(zone->is_in_group(GameGroups::INTERACTABLE_ZONE));
        }
    }
}

TEST_F(Characters, LinesComeInTurnAndRestartWhenThePlayerLeavesAndComesBack) {
    for (const char* os : {"Linux", "Android"}) {
        SCOPED_TRACE(os);
        // Set before the character is made, so that the prompt is worded for this platform from
        // the start.
        OS::set_name_override(os);
        Npc* npc = make({"一", "二", "三", "四"});
        // This call must not use up a line either: after two valid interactions below the second
        // line shows, not the third.
        npc->interact(); // not the target: nothing
        EXPECT_EQ(shown(npc), "");
        npc->set_can_interact(true);
        const std::string prompt = std::string("prompt:") + (std::string(os) == "Android" ? "点击交谈" : "[E] 交谈");
        EXPECT_EQ(shown(npc), prompt);
        npc->interact();
        npc->interact();
        EXPECT_EQ(shown(npc), "二");
        npc->set_can_interact(false);
        // Walking away asks for an open trade to be closed, even though none was opened here.
        EXPECT_EQ(closes, 1);
        npc->set_can_interact(true);
        npc->interact();
        EXPECT_EQ(shown(npc), "一");
        // Fewer lines while the index points past the end: taken modulo the new count.
        npc->interact();
        // Traced: 一 was shown above, the two calls show 二 and 三, and the index stands at 3. With
        // two lines left, 3 % 2 = 1 picks 乙.
        npc->interact();
        npc->dialogue_lines = {"甲", "乙"};
        npc->interact();
        EXPECT_EQ(shown(npc), "乙");
        // The count is shared by both passes, and each expects exactly one close request.
        closes = 0;
        npc->queue_free();
        tree->step(1);
    }
}

TEST_F(Characters, TheQuestDialogueComesFirstThroughAcceptProgressAndTurnIn) {
    // Both quests are listed, but "later" waits for "wood", so only the first can be offered now.
    Npc* npc = make({"闲聊"}, {"wood", "later"});
    npc->set_can_interact(true);
    npc->interact();
    EXPECT_EQ(shown(npc), "【木头】\n要木头");
    EXPECT_TRUE(npc->get_chat_bubble()->accept_quest_button->is_visible());
    EXPECT_EQ(npc->get_pending_quest_id(), "wood");
    npc->get_chat_bubble()->accept_quest_button->pressed.emit();
    EXPECT_EQ(quests->get_quest_state("wood"), QuestManager::QuestState::ACTIVE);
    // The quest has no text of its own for being accepted, so a general answer follows its title.
    EXPECT_EQ(shown(npc), "【木头】\n好的，那就拜托你了。");
    // Active and not ready: the status on every interaction, with no quest button.
    for (int i = 0; i < 2; ++i) {
        // Asking again gives the same status and does not move on to the small talk while the
        // quest is under way.
        npc->interact();
        EXPECT_EQ(shown(npc), "【木头】\n任务要求：\n· 木材 0/3");
        EXPECT_FALSE(npc->get_chat_bubble()->turn_in_quest_button->is_visible());
    }
    // Exactly the 3 wood the objective asks for; the next interaction then offers the turn-in.
    ForgeInventoryUtil::give_priority({backpack}, ItemTemplates::load_item(WOOD, "test"), 3);
    npc->interact();
    EXPECT_TRUE(npc->get_chat_bubble()->turn_in_quest_button->is_visible());
    npc->get_chat_bubble()->turn_in_quest_button->pressed.emit();
    EXPECT_EQ(quests->get_quest_state("wood"), QuestManager::QuestState::COMPLETED);
    // The closing text stands alone, without the quest's title in front.
    EXPECT_EQ(shown(npc), "多谢");
    EXPECT_EQ(npc->get_pending_quest_id(), "");
    // The next quest of the chain; accepted, it is a quest without a closing text: back to the prompt.
    npc->interact();
    // Completing "wood" met the prerequisite, so the same character now offers "later".
    EXPECT_EQ(npc->get_pending_quest_id(), "later");
    npc->get_chat_bubble()->accept_quest_button->pressed.emit();
    // "later" was copied from "wood", objective included, so it also asks for 3.
    ForgeInventoryUtil::give_priority({backpack}, ItemTemplates::load_item(WOOD, "test"), 3);
    npc->interact();
    npc->get_chat_bubble()->turn_in_quest_button->pressed.emit();
    EXPECT_EQ(shown(npc), "prompt:[E] 交谈");
    // Nothing left to show: small talk again.
    npc->interact();
    EXPECT_EQ(shown(npc), "闲聊");
}

// Escape closes only a speech that shows: back to the prompt while the player stands within reach (the
// offered quest left unanswered, the lines going on where they were), hidden when the character is no longer
// the target; with only the prompt or nothing showing it closes nothing and leaves the key to the pause menu.
TEST_F(Characters, EscapeClosesAShowingSpeechAndNothingElse) {
    Npc* npc = make({"一", "二"}, {"wood"});
    EXPECT_FALSE(npc->close_on_escape()) << "nothing shows";
    npc->set_can_interact(true);
    EXPECT_FALSE(npc->close_on_escape()) << "the prompt alone";
    EXPECT_EQ(shown(npc), "prompt:[E] 交谈");
    npc->interact();
    // Makes sure an offer is really open; otherwise the empty id after Escape would prove nothing.
    ASSERT_EQ(npc->get_pending_quest_id(), "wood");
    EXPECT_TRUE(npc->close_on_escape());
    EXPECT_EQ(shown(npc), "prompt:[E] 交谈");
    EXPECT_FALSE(npc->get_chat_bubble()->accept_quest_button->is_visible());
    // Closing drops the open offer without refusing the quest, which is why the next interaction
    // can bring it again.
    EXPECT_EQ(npc->get_pending_quest_id(), "");
    EXPECT_EQ(closes, 0) << "Escape is no walk away";
    npc->interact();
    EXPECT_TRUE(npc->get_chat_bubble()->accept_quest_button->is_visible()) << "the offer does not come again";

    Npc* talker = make({"一", "二"});
    // The first character stops being the target before the second becomes it, as when the player
    // walks from one to the other.
    npc->set_can_interact(false);
    talker->set_can_interact(true);
    talker->interact();
    EXPECT_EQ(shown(talker), "一");
    EXPECT_TRUE(talker->close_on_escape());
    talker->interact();
    EXPECT_EQ(shown(talker), "二") << "Escape restarted the lines";
    // A speech shown while the character is not the target (a rescue's last line): hidden.
    talker->set_can_interact(false);
    // Written straight into the bubble, since interact() does nothing for a character that is not
    // the target.
    talker->get_chat_bubble()->show_text("再见");
    EXPECT_TRUE(talker->close_on_escape());
    EXPECT_EQ(shown(talker), "");
}

// The "accepted" toast of a quest taken by a click on the bubble's accept button lies clear of the bubble
// that answers it (its line and its buttons), with the character standing where the toasts first show.
TEST_F(Characters, TheQuestTakenToastLiesClearOfTheSpeechBubble) {
    Npc* npc = make({"闲聊"}, {"wood"});
    npc->set_position({240, 100});
    npc->set_can_interact(true);
    npc->interact();
    // The bubble needs some frames to be laid out before its rectangles can be used as a place to
    // click.
    tree->step(3);
    ChatBubble* bubble = npc->get_chat_bubble();
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree());
    const Rect2 accept = bubble->accept_quest_button->get_global_rect();
    // A press and a release go through the tree's input, so the click has to find the button by
    // its position; emitting pressed would pass even with the button out of reach or covered.
    InputEventMouseButton down(MouseButton::LEFT, true, accept.get_center());
    tree->push_input(down);
    InputEventMouseButton up(MouseButton::LEFT, false, accept.get_center());
    tree->push_input(up);
    tree->step(3);
    ASSERT_EQ(quests->get_quest_state("wood"), QuestManager::QuestState::ACTIVE) << "the click took no quest";
    ASSERT_TRUE(bubble->is_panel_showing());
    // The character standing a little lower or higher, so that the bubble's answer stands in the toasts'
    // first place.
    const float lift = 36.0f - bubble->speech_panel->get_global_rect().position.y;
    // Moves the character by the gap between the panel's top edge and y = 36. With the top at 60
    // the lift is -24, and character and bubble go up by 24.
    npc->set_position(npc->get_position() + Vector2(0, lift));
    tree->step(2);
    // The check only means something if the bubble really stands in the toasts' first place, here
    // x 110 to 370 and y 26 to 50. Without this overlap a toast that never gives way would pass
    // too.
    ASSERT_TRUE(bubble->speech_panel->get_global_rect().intersects(Rect2(110, 26, 260, 24)));
    ASSERT_EQ(hub->get_active_toasts().size(), 1u);
    const Rect2 toast = hub->get_active_toasts().front()->get_global_rect();
    auto* list = dynamic_cast<Control*>(hub->get_node_or_null("ToastList"));
    ASSERT_NE(list, nullptr);
    // A faded-out list would overlap nothing visible, so the toast must be fully drawn for the
    // comparison to count.
    EXPECT_GT(list->get_modulate().a, 0.99f) << "the toast is not drawn";
    std::vector<Control*> answered = {bubble->speech_panel};
    for (Button* b :
         {bubble->trade_button, bubble->forge_button, bubble->action_button, bubble->secondary_action_button})
        if (b->is_visible_in_tree()) answered.push_back(b);
    // Compares the toast with the panel and with each collected button separately, so a failure
    // names the control that is covered.
    for (Control* c : answered)
        EXPECT_FALSE(toast.intersects(c->get_global_rect()))
            << "the toast at " << toast.position.x << "," << toast.position.y << " covers " << c->get_name();
}

TEST_F(Characters, TradeAndForgeAskTheGameSceneOnlyWhenTheCharacterOffersThem) {
    struct Case {
        const char* name;
        bool can_trade, with_stock, can_forge;
        size_t trades;
        int forges;
    };
    // Trade takes both the permission and a stock: either one alone sends no request. Forging
    // needs only its own flag.
    const Case cases[] = {{"trader", true, true, false, 1, 0},
                          {"trader without stock", true, false, false, 0, 0},
                          {"stock but no trade", false, true, false, 0, 0},
                          {"forge", false, false, true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The listeners belong to the fixture and go on collecting, so each case starts from empty
        // records.
        trades.clear();
        forges = 0;
        Npc* npc = make({"嗨"});
        npc->can_trade = c.can_trade;
        npc->can_forge = c.can_forge;
        npc->shop_title = c.can_trade ? "铁匠铺" : "";
        if (c.with_stock) npc->inventory_data = inventory({}, 4);
        npc->set_can_interact(true);
        npc->interact();
        // Both signals are emitted in every case, whatever the bubble shows, so the handlers
        // themselves have to turn down what the character does not offer.
        npc->get_chat_bubble()->trade_pressed.emit();
        npc->get_chat_bubble()->forge_pressed.emit();
        EXPECT_EQ(trades.size(), c.trades);
        if (!trades.empty()) {
            EXPECT_EQ(trades[0], "铁匠铺");
        }
        EXPECT_EQ(forges, c.forges);
        // Only a request that was sent closes the speech; the refused cases are not checked for
        // the prompt.
        if (c.trades || c.forges) {
            EXPECT_EQ(shown(npc), "prompt:[E] 交谈"); // back to the prompt after the request
        }
        npc->queue_free();
        tree->step(1);
    }
}

TEST_F(Characters, ARescueCopyMarksTheRescueOnceToastsAndFreesItselfWhilePaused) {
    int changes = 0;
    quests->quests_changed.connect([&] { ++changes; });
    auto copy = std::make_unique<RescueNpc>();
    copy->npc_id = "island_lady";
    copy->npc_name = "岛主夫人";
    copy->is_rescue_instance = true;
    // The offered quest must not come up: the copy answers with its rescue line.
    copy->offered_quest_ids = {"wood"};
    RescueNpc* npc = static_cast<RescueNpc*>(tree->get_root()->add_child(std::move(copy)));
    // Keeps the id and not the pointer, because the node is freed during the test; looking up the
    // id of a freed object gives null, while the pointer would dangle.
    const ObjectID id = npc->get_instance_id();
    npc->set_can_interact(true);
    npc->interact();
    EXPECT_TRUE(manager->is_npc_rescued("island_lady"));
    EXPECT_EQ(changes, 1);
    // No lines were set, so this is the default rescue plea.
    EXPECT_EQ(shown(npc), "请救救我！");
    ASSERT_FALSE(hub->get_pending().empty());
    EXPECT_EQ(hub->get_pending().back().text, "已营救：岛主夫人");
    npc->set_can_interact(true);
    // The character is the target again, so only the running rescue can hold this call back; a
    // second count would mean that the rescue was announced twice.
    npc->interact(); // during the 1.2 s: nothing
    EXPECT_EQ(changes, 1);
    tree->set_paused(true);
    // The wait is 1.2 s and goes on while the tree is paused: after 1.0 s the copy is still there,
    // after 1.4 s in all it is gone.
    tree->advance(1.0);
    EXPECT_NE(ObjectDB::get_instance(id), nullptr);
    tree->advance(0.4);
    EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
    tree->set_paused(false);
    // A later copy of a character already rescued vanishes at its first interaction, without a toast.
    const size_t toasts = hub->get_pending().size();
    auto again = std::make_unique<RescueNpc>();
    again->npc_id = "island_lady";
    again->is_rescue_instance = true;
    RescueNpc* second = static_cast<RescueNpc*>(tree->get_root()->add_child(std::move(again)));
    second->set_can_interact(true);
    second->interact();
    // Marked for deletion within the interaction itself, without the wait of a first rescue.
    EXPECT_TRUE(second->is_queued_for_deletion());
    EXPECT_EQ(hub->get_pending().size(), toasts);
    // A copy without an id ignores interaction.
    auto blank = std::make_unique<RescueNpc>();
    blank->is_rescue_instance = true;
    RescueNpc* third = static_cast<RescueNpc*>(tree->get_root()->add_child(std::move(blank)));
    third->set_can_interact(true);
    third->interact();
    // With no id there is nothing to mark as rescued, so neither the rescue nor the removal starts
    // and the copy stays.
    EXPECT_FALSE(third->is_rescuing());
    EXPECT_FALSE(third->is_queued_for_deletion());
}

} // namespace
