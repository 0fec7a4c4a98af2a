// The four rescued characters: what each says by the player's progress, the rescue copy's line, the
// assist buttons of the butcher, the lady and the daughter over scripted services, the lady's chooser and
// the island lord's menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/butcher_npc.hpp"
#include "src/scenes/entities/npc/island_lady.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/npc/island_lord_daughter.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

namespace {

// Runs the hub characters against scripted services and checks what their chat bubbles and menus
// then show. The fakes are nodes that carry their link's NODE_NAME and hold their state in public
// fields, so a test can set a field straight or let a character change it through the link. The
// on/off setters store the value first and emit the signal after, so a listener that reads back
// sees the new state. The characters' lines follow those signals and the quest manager's
// quests_changed, which is why the tests emit one of them by hand after changing a field or a
// rescue mark directly.
class FakeButchery : public Node, public ButcheryAssistLink {
    QM_CLASS(FakeButchery, Node)
public:
    bool unlocked = true, livestock = false, fish = false;
    int fish_runs = 0;
    Signal<> changed;
    FakeButchery() { set_name(NODE_NAME); }
    bool is_butchery_assist_unlocked() const override { return unlocked; }
    bool is_livestock_slaughter_assist_requested() const override { return livestock; }
    void set_livestock_slaughter_assist_requested(bool r) override { livestock = r, changed.emit(); }
    bool is_fish_slaughter_assist_requested() const override { return fish; }
    void set_fish_slaughter_assist_requested(bool r) override { fish = r, changed.emit(); }
    void run_fish_auto_slaughter() override { ++fish_runs; }
    Signal<>& slaughter_assist_preference_changed_signal() override { return changed; }
};

// Lady and daughter have a signal each, so a change to one assist does not announce itself as a
// change to the other. Both assists start unlocked and switched off.
class FakeFarm : public Node, public FarmAssistLink {
    QM_CLASS(FakeFarm, Node)
public:
    bool lady_unlocked = true, lady_on = false, daughter_unlocked = true, planting = false, livestock = false;
    std::vector<std::string> species;
    Signal<> lady_changed, daughter_changed;
    FakeFarm() { set_name(NODE_NAME); }
    bool is_lady_livestock_assist_unlocked() const override { return lady_unlocked; }
    bool is_lady_livestock_assist_requested() const override { return lady_on; }
    void set_lady_livestock_assist_requested(bool r) override { lady_on = r, lady_changed.emit(); }
    std::vector<std::string> get_lady_livestock_assist_species() const override { return species; }
    // Stores the list without emitting lady_changed: only switching the assist on or off is
    // announced, so a pure change of species reaches no listener through this fake.
    void set_lady_livestock_assist_species(const std::vector<std::string>& s) override { species = s; }
    // Only the keys are filled in; they are the ids that come back through apply_species_choice
    // and are turned into names by get_species_display_name.
    std::vector<ItemSelectEntry> list_lady_assist_species_select_entries() const override {
        std::vector<ItemSelectEntry> out(2);
        out[0].key = "pig";
        out[1].key = "cow";
        return out;
    }
    std::string get_species_display_name(const std::string& id) const override { return id == "pig" ? "猪" : "牛"; }
    bool is_daughter_farm_assist_unlocked() const override { return daughter_unlocked; }
    bool is_daughter_planting_assist_requested() const override { return planting; }
    void set_daughter_planting_assist_requested(bool r) override { planting = r, daughter_changed.emit(); }
    bool is_daughter_livestock_assist_requested() const override { return livestock; }
    void set_daughter_livestock_assist_requested(bool r) override { livestock = r, daughter_changed.emit(); }
    Signal<>& lady_livestock_assist_preference_changed_signal() override { return lady_changed; }
    Signal<>& daughter_farm_assist_preference_changed_signal() override { return daughter_changed; }
};

// Records the save file of each requested challenge and starts nothing: active stays as it was, so
// a test that wants a running challenge sets it itself.
class FakeRaid : public Node, public IslandLordChallengeLink {
    QM_CLASS(FakeRaid, Node)
public:
    bool unlocked = true, active = false;
    std::vector<std::string> started;
    FakeRaid() { set_name(NODE_NAME); }
    bool is_challenge_unlocked() const override { return unlocked; }
    bool is_active() const override { return active; }
    void start_challenge_by_save_file(const std::string& f) override { started.push_back(f); }
    std::vector<Challenge> get_island_lord_challenges() const override {
        return {{"player1.json", "Tovrin"}, {"", "无档"}, {"player3.json", ""}};
    }
};

class HubCharacters : public player_test::PlayerWorld {
protected:
    QuestManager* quests = nullptr;

    // The game events node goes into the tree before the quest manager, and the manager gets its
    // definitions before it is added. The tree owns the manager afterwards; quests is only a
    // borrowed pointer.
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        tree->get_root()->make_child<GameEvents>();
        auto node = std::make_unique<QuestManager>();
        node->set_definitions({}); // no records: every quest reads COMPLETED, so nothing is offered
        quests = static_cast<QuestManager*>(tree->get_root()->add_child(std::move(node)));
    }

    // Builds a character from its registered scene and returns a borrowed pointer, since add_child
    // hands the node to the tree. The rescue flag is set before the node enters the tree, so that
    // it already holds when the character sets itself up. A scene of another type than T fails the
    // expectation and gives null.
    template <class T>
    T* place(const char* scene, bool rescue_copy = false) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        auto* npc = dynamic_cast<T*>(made.get());
        EXPECT_NE(npc, nullptr) << scene;
        if (npc) npc->is_rescue_instance = rescue_copy;
        tree->get_root()->add_child(std::move(made));
        return npc;
    }
    // Reads the label itself, whether or not the speech panel is showing, so it tells what was
    // last written there.
    static std::string text(Npc* npc) { return npc->get_chat_bubble()->text_label->get_text(); }
    static bool button(Npc* npc, bool second) {
        ChatBubble* b = npc->get_chat_bubble();
        return (second ? b->secondary_action_button : b->action_button)->is_visible();
    }
    static std::string label(Npc* npc, bool second) {
        ChatBubble* b = npc->get_chat_bubble();
        return (second ? b->secondary_action_button : b->action_button)->get_text();
    }
};

TEST_F(HubCharacters, ARescueCopyOfAnyOfTheFourSaysItsRescueLineAndNeverItsQuests) {
    const struct {
        const char* scene;
        const char* line;
    } cases[] = {{RescueNpc::DAUGHTER_SCENE, "你终于来了……请带我离开这里，我父亲还在迷雾丛林深处！"},
                 {RescueNpc::LORD_SCENE, "你来了……请带我回岛，我女儿还在等我。"},
                 {RescueNpc::LADY_SCENE, "你终于来了……请带我回岛，我丈夫还在等我。"},
                 {RescueNpc::BUTCHER_SCENE, "谢天谢地……请带我回岛，我哥哥铁匠还在等我。"}};
    // The service reports the assist as unlocked, so the butcher's missing button below is due to
    // his being a rescue copy and not to a lock.
    tree->get_root()->make_child<FakeButchery>();
    for (const auto& c : cases) {
        // The cast to the common base RescueNpc lets one loop check all four scenes; the copies
        // stay in the tree side by side, and each pass looks only at its own.
        auto* npc = place<RescueNpc>(c.scene, true);
        EXPECT_TRUE(npc->offered_quest_ids.empty()) << c.scene;
        EXPECT_EQ(npc->interact_detection_radius, 16.0);
        // An interaction counts only for the character that is the current target, so this has to
        // come before interact().
        npc->set_can_interact(true);
        npc->interact();
        EXPECT_EQ(text(npc), c.line);
        EXPECT_FALSE(button(npc, false)) << c.scene;
        EXPECT_TRUE(manager->is_npc_rescued(npc->npc_id));
    }
}

TEST_F(HubCharacters, TheButcherSpeaksByProgressAndSwitchesBothAssists) {
    auto* butcher = place<ButcherNpc>(RescueNpc::BUTCHER_SCENE);
    // No butchery service: the last quest decides; without its record it reads COMPLETED (unlocked).
    EXPECT_TRUE(butcher->is_assist_unlocked());
    auto master = std::make_shared<QuestDefinition>();
    master->id = "butcher_master_craft";
    quests->set_definitions({master});
    // The unlock state is worked out at the call: the definition now exists and the quest is not
    // completed, so the answer turns without any signal.
    EXPECT_FALSE(butcher->is_assist_unlocked());
    quests->quests_changed.emit();
    EXPECT_EQ(butcher->dialogue_lines.size(), 2u);
    manager->mark_npc_rescued("blacksmith");
    // The rescue mark alone does not announce itself to the quest manager, so the signal is
    // emitted here to have the lines chosen anew.
    quests->quests_changed.emit();
    EXPECT_EQ(butcher->dialogue_lines.front(), "我哥哥是岛上的铁匠，我们从小一起长大。");
    butcher->queue_free();
    // queue_free only marks the node; a frame has to pass before the first butcher is gone and the
    // second can take his place.
    tree->step(1);

    // The master quest is still defined and not completed, so from here on the unlocked state can
    // only come from the service, which takes precedence over the quest.
    auto* service = tree->get_root()->make_child<FakeButchery>();
    butcher = place<ButcherNpc>(RescueNpc::BUTCHER_SCENE);
    ASSERT_EQ(butcher->dialogue_lines.size(), 3u);
    EXPECT_EQ(butcher->dialogue_lines[0], "家畜自动屠宰：已关闭。");
    butcher->set_can_interact(true);
    butcher->interact();
    // The labels name what a press would do, not the present state: both assists are off, so both
    // offer to switch on.
    EXPECT_EQ(label(butcher, false), "开启屠宰");
    EXPECT_EQ(label(butcher, true), "开启自动宰鱼");
    butcher->get_chat_bubble()->secondary_action_button->pressed.emit();
    EXPECT_TRUE(service->fish);
    EXPECT_EQ(service->fish_runs, 1); // switched on: the barrel is worked at once
    EXPECT_EQ(text(butcher), "好的，鱼桶里的鱼我会自动处理。");
    EXPECT_EQ(butcher->dialogue_lines[1], "鱼桶自动宰鱼：已开启。");
    // The livestock assist goes from off to on, and the label turns to the pause wording without
    // another interaction.
    butcher->get_chat_bubble()->action_button->pressed.emit();
    EXPECT_EQ(label(butcher, false), "暂停屠宰");
    service->unlocked = false; // locked: the handlers do nothing and the buttons go
    // Livestock is on at this point and the lock was set without a signal, so the button is still
    // there to be pressed. A handler that did not check the lock would switch livestock off, and
    // the next check would fail.
    butcher->get_chat_bubble()->action_button->pressed.emit();
    EXPECT_TRUE(service->livestock);
    // The signal makes the butcher look at the lock again before he is spoken to.
    service->changed.emit();
    butcher->interact();
    EXPECT_FALSE(button(butcher, false));
}

TEST_F(HubCharacters, TheLadyOpensTheChooserFirstAndIsOnOnlyAfterAConfirmedChoice) {
    auto* farm = tree->get_root()->make_child<FakeFarm>();
    auto* lady = place<IslandLadyNpc>(RescueNpc::LADY_SCENE);
    lady->set_can_interact(true);
    lady->interact();
    EXPECT_EQ(label(lady, false), "开启养殖");
    EXPECT_FALSE(button(lady, true)); // no second button while the assist is off
    // While the assist is off this press only leads to the choice of species; the farm stays
    // untouched until a choice is confirmed.
    lady->get_chat_bubble()->action_button->pressed.emit();
    EXPECT_FALSE(farm->lady_on);
    // Two empty keys make a list of size 2, yet count as no choice: blank keys are dropped before
    // the list is judged. The second argument true asks for the assist to be switched on along
    // with the choice.
    lady->apply_species_choice({"", ""}, true); // nothing chosen: nothing happens
    EXPECT_FALSE(farm->lady_on);
    lady->apply_species_choice({"pig"}, true);
    EXPECT_TRUE(farm->lady_on);
    EXPECT_EQ(farm->species, (std::vector<std::string>{"pig"}));
    EXPECT_EQ(text(lady), "好的，我会继续帮忙养殖家畜。");
    EXPECT_TRUE(button(lady, true));
    EXPECT_EQ(lady->dialogue_lines.front(), "我会帮忙给家畜喂食，有空栏也会补种。");
    // With false only the species change; the assist is already on and stays on. The reply joins
    // the display names in the order of the keys: pig, cow gives 猪、牛.
    lady->apply_species_choice({"pig", "cow"}, false);
    EXPECT_EQ(text(lady), "已更新补种种类：猪、牛");
    // Switching off needs no choice, so with the assist on the same button acts at once.
    lady->get_chat_bubble()->action_button->pressed.emit();
    EXPECT_FALSE(farm->lady_on);
    EXPECT_EQ(text(lady), "明白了，养殖这边先交给你。");
}

TEST_F(HubCharacters, TheDaughtersLinesFollowHerTwoAssists) {
    struct Case {
        bool planting, livestock;
        const char* first_line;
    };
    // All four combinations of the two switches. With both off her line falls back to the one
    // about her finished task.
    const Case cases[] = {{true, true, "我会帮忙收菜、播种，也会喂鸡和收蛋。"},
                          {true, false, "我现在只帮忙收菜和播种。"},
                          {false, true, "我现在只帮忙喂鸡和收蛋。"},
                          {false, false, "农田管家的任务我已经完成了。"}};
    auto* farm = tree->get_root()->make_child<FakeFarm>();
    auto* daughter = place<IslandLordDaughterNpc>(RescueNpc::DAUGHTER_SCENE);
    for (const Case& c : cases) {
        // Both fields are written before the single emit, so she never picks a line from a
        // half-changed pair.
        farm->planting = c.planting;
        farm->livestock = c.livestock;
        farm->daughter_changed.emit();
        EXPECT_EQ(daughter->dialogue_lines.front(), c.first_line);
    }
    // Planting off while livestock stays on.
    farm->planting = true;
    // No signal follows these two writes; the last one was sent with both switches off. The press
    // below must therefore work from what the service says now, and it turns planting from on to
    // off.
    farm->livestock = true;
    daughter->set_can_interact(true);
    daughter->interact();
    daughter->get_chat_bubble()->action_button->pressed.emit();
    EXPECT_EQ(text(daughter), "明白了，种植这边先交给你。");
    EXPECT_EQ(daughter->dialogue_lines.front(), "我现在只帮忙喂鸡和收蛋。");
    // Locked: by whether her father is home.
    farm->daughter_unlocked = false;
    // Livestock is still on here, but the lock comes first: her line is about her father and not
    // about the assist.
    farm->daughter_changed.emit();
    EXPECT_EQ(daughter->dialogue_lines.front(), "父亲还在迷雾丛林深处……求你帮帮我。");
    manager->mark_npc_rescued("island_lord");
    quests->quests_changed.emit();
    EXPECT_EQ(daughter->dialogue_lines.front(), "谢谢你帮我们一家团聚。");
}

TEST_F(HubCharacters, TheLordSpeaksFourOrFiveLinesOnceTheLadyIsHomeAndOffersHisMenu) {
    // With the lady not yet rescued he has three lines, whatever the quests say.
    auto* lord = place<IslandLordNpc>(RescueNpc::LORD_SCENE);
    EXPECT_EQ(lord->dialogue_lines.size(), 3u);
    manager->mark_npc_rescued("island_lady");
    auto prosperity = std::make_shared<QuestDefinition>();
    prosperity->id = "island_lord_prosperity";
    auto other = std::make_shared<QuestDefinition>();
    other->id = "island_lord_other_world";
    // Both quests are defined and neither is completed, which gives the four lines without any
    // word of the passage.
    quests->set_definitions({prosperity, other});
    quests->quests_changed.emit();
    EXPECT_EQ(lord->dialogue_lines.size(), 4u);
    quests->set_definitions({other}); // prosperity done (no record reads COMPLETED), the passage not yet
    quests->quests_changed.emit();
    ASSERT_EQ(lord->dialogue_lines.size(), 5u);
    EXPECT_EQ(lord->dialogue_lines[4], "若你觅得迷雾之心，来找我开启异界通道。");
    // With no definitions left the passage quest reads COMPLETED too, so the fifth line changes
    // from the hint to the open passage.
    quests->set_definitions({});
    quests->quests_changed.emit();
    EXPECT_EQ(lord->dialogue_lines[4], "异界通道已开。传送石碑可送你前往那片焦土异界。");

    auto* raid = tree->get_root()->make_child<FakeRaid>();
    lord->set_can_interact(true);
    lord->interact();
    ActionSelectPopup* menu = lord->get_open_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> ids;
    for (const auto& op : menu->get_operations()) ids.push_back(op.id);
    // Each id is "challenge_" followed by the save file. The entry with an empty file is missing,
    // so three challenges give two options after "chat".
    EXPECT_EQ(ids, (std::vector<std::string>{"chat", "challenge_player1.json", "challenge_player3.json"}));
    EXPECT_EQ(menu->get_operations()[1].label, "挑战\"Tovrin\"");
    EXPECT_EQ(menu->get_operations()[2].label, "挑战\"对手\"");
    menu->press_option("challenge_player1.json");
    EXPECT_EQ(raid->started, (std::vector<std::string>{"player1.json"}));
    tree->step(1);
    // A running challenge replaces the list of opponents with the single option to end it, even
    // though challenges are still unlocked.
    raid->active = true;
    menu = lord->open_lord_menu();
    ids.clear();
    for (const auto& op : menu->get_operations()) ids.push_back(op.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"chat", "end"}));
    menu->press_option("chat");
    EXPECT_EQ(text(lord), "多亏了你，我们一家才能团聚。");
    // Without challenges unlocked he talks as anyone.
    raid->unlocked = false;
    tree->step(1);
    // The challenge is still marked active here, so the lock outweighs it: no menu comes, and he
    // goes on with another line than the one "chat" has just shown.
    lord->interact();
    EXPECT_EQ(text(lord), "这片迷雾丛林比想象中更危险，以后要多加小心。");
}

} // namespace
