// The special item kinds and their services: identification, the nameplate's reach, the scarecrow
// remote's values, the time fixes' messages, the cave scrolls' question, the compass, the peek eye's
// grouping and the recall scrolls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/consumables/item_data_nameplate.hpp"
#include "src/resources/items/item_data_scarecrow_remote.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/phone/item_data_phone.hpp"
#include "src/resources/items/rare/compass_service.hpp"
#include "src/resources/items/rare/heaven_recall_stone_service.hpp"
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"
#include "src/resources/items/rare/item_data_compass.hpp"
#include "src/resources/items/rare/item_data_eye_summon_crystal.hpp"
#include "src/resources/items/rare/item_data_eye_toy.hpp"
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"
#include "src/resources/items/rare/item_data_mine_teleport.hpp"
#include "src/resources/items/rare/item_data_peek_eye.hpp"
#include "src/resources/items/rare/item_data_reforge_stone.hpp"
#include "src/resources/items/rare/item_data_terror_cave_scroll.hpp"
#include "src/resources/items/rare/peek_eye_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/ui/input_dialog/input_dialog.hpp"

namespace {

class Body : public PlayerBody {
    QM_CLASS(Body, PlayerBody)
};

// Stands in for the island streamer. The compass finds it by group and asks it for the centre
// through this interface.
class Streamer : public Node, public DeepJungleCenterSource {
public:
    Vector2i center;
    Vector2i get_world_center_tiles() const override { return center; }
};

// For the tests that need a tree, a player and toasts. The tests without them use the suite name
// SpecialItemKinds, because googletest does not allow one suite to mix TEST with TEST_F.
class SpecialItems : public ::testing::Test {
protected:
    SceneTree tree;
    GameNotificationHub* toasts = nullptr;
    Node2D* level = nullptr;
    Body* player = nullptr;

    void SetUp() override {
        toasts = tree.get_root()->add_child(std::make_unique<GameNotificationHub>());
        level = tree.get_root()->add_child(std::make_unique<Node2D>());
        tree.set_current_scene(level);
        player = level->add_child(std::make_unique<Body>());
    }
    std::string last_toast() const { return toasts->get_pending().empty() ? "" : toasts->get_pending().back().text; }
    // Needed where the same message may appear twice in a row, which the last text alone cannot
    // show.
    size_t toast_count() const { return toasts->get_pending().size(); }
};

TEST(SpecialItemKinds, EveryPackagedTemplateLoadsAsItsKindAndIsKnownByItsTest) {
    struct Case {
        const char* path;
        const char* kind;
        // Null for the kinds that have no static test of their own; those are checked by class
        // name only.
        bool (*test)(const ItemData*);
    };
    const Case cases[] = {
        {SpecialItemPaths::PHONE, "ItemDataPhone", &ItemDataPhone::is_phone},
        {SpecialItemPaths::COMPASS, "ItemDataCompass", &ItemDataCompass::is_compass},
        {SpecialItemPaths::EYE_TOY, "ItemDataEyeToy", &ItemDataEyeToy::is_eye_toy},
        {SpecialItemPaths::EYE_SUMMON_CRYSTAL, "ItemDataEyeSummonCrystal",
         &ItemDataEyeSummonCrystal::is_eye_summon_crystal},
        {SpecialItemPaths::PEEK_EYE, "ItemDataPeekEye", &ItemDataPeekEye::is_peek_eye},
        {SpecialItemPaths::FARM_TIME_FIX, "ItemDataFarmTimeFix", &ItemDataFarmTimeFix::is_farm_time_fix},
        {SpecialItemPaths::AD_TIME_FIX, "ItemDataAdTimeFix", &ItemDataAdTimeFix::is_ad_time_fix},
        {SpecialItemPaths::REFORGE_STONE, "ItemDataReforgeStone", &ItemDataReforgeStone::is_reforge_stone},
        {SpecialItemPaths::REFORGE_STONE_OLD, "ItemDataReforgeStone", &ItemDataReforgeStone::is_reforge_stone},
        {SpecialItemPaths::NAMEPLATE, "ItemDataNameplate", nullptr},
        {SpecialItemPaths::SCARECROW_REMOTE, "ItemDataScarecrowRemote", nullptr},
        {SpecialItemPaths::VASTREL_CAVE_SCROLL, "ItemDataVastrelCaveScroll", nullptr},
        {SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL, "ItemDataMysteriousCaveScroll", nullptr},
        {SpecialItemPaths::TERROR_CAVE_SCROLL, "ItemDataTerrorCaveScroll", nullptr},
        {SpecialItemPaths::RECALL_STONE, "ItemDataRecallStone", nullptr},
        {SpecialItemPaths::HEAVEN_RECALL_STONE, "ItemDataHeavenRecallStone", nullptr},
    };
    for (const Case& c : cases) {
        std::shared_ptr<ItemData> item = ItemTemplates::load_item(c.path, "test");
        ASSERT_NE(item, nullptr) << c.path;
        // The class of the object really made is compared, so a template that loaded as a plain
        // item would fail although the load itself succeeded.
        EXPECT_EQ(item->get_class(), c.kind) << c.path;
        if (c.test == nullptr) continue;
        EXPECT_TRUE(c.test(item.get())) << c.path;
        // A copy must still be recognised, so duplicating an item has to keep whatever its test
        // looks at.
        EXPECT_TRUE(c.test(item->duplicate_item().get())) << c.path;
        EXPECT_FALSE(c.test(nullptr));
        // A plain item that names the kind's template is known by its path.
        ItemData plain;
        plain.template_item_path = c.path;
        EXPECT_TRUE(c.test(&plain)) << c.path;
        // The same object with only its path changed is no longer recognised, so for a plain item
        // the path alone decides.
        plain.template_item_path = "res://resources/items/wood";
        EXPECT_FALSE(c.test(&plain)) << c.path;
    }
}

// The Chinese names are the template file names under items/rare, so renaming a file breaks the
// load here.
TEST(SpecialItemKinds, MineTeleportsCarryTheirKindAndAnUnknownOneIsThePlainMine) {
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {{"矿洞传送卷轴", "generic"},     {"铁矿洞传送卷轴", "iron"},   {"银矿洞传送卷轴", "silver"},
                 {"钻石矿洞传送卷轴", "diamond"}, {"黄金矿洞传送卷轴", "gold"}, {"神秘矿洞传送卷轴", "mystery"}};
    for (const auto& c : cases) {
        auto mine =
            ItemTemplates::load_as<ItemDataMineTeleport>(std::string("res://resources/items/rare/") + c.name, "test");
        ASSERT_NE(mine, nullptr) << c.name;
        EXPECT_EQ(mine->mine_kind, c.kind);
    }
    ItemDataMineTeleport odd;
    // An empty text and a value of the wrong type, here the number 7, are both read as generic, so
    // a damaged template still leaves a usable kind.
    odd.read_template(Json{{"mine_kind", ""}});
    EXPECT_EQ(odd.mine_kind, "generic");
    odd.read_template(Json{{"mine_kind", 7}});
    EXPECT_EQ(odd.mine_kind, "generic");
}

TEST(SpecialItemKinds, CaveScrollsAskTheirOwnQuestionInTheCurrentLanguage) {
    SceneTree tree;
    // The language manager has to be in the tree before the texts are asked for, since the scroll
    // gets its wording through it.
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    auto scroll = ItemTemplates::load_as<ItemDataTerrorCaveScroll>(SpecialItemPaths::TERROR_CAVE_SCROLL, "test");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->requires_use_confirmation());
    EXPECT_EQ(scroll->get_use_confirm_title(), "使用恐怖洞窟传送卷轴");
    EXPECT_EQ(scroll->get_use_confirm_message(),
              "使用【恐怖洞窟传送卷轴】会立即传送至洞窟并开始刷怪，卷轴将被消耗且不可撤销。确定要使用吗？");
    // The scroll is not loaded again. The same object now answers in English, so its texts are
    // looked up at each call and not stored at load.
    locale->set_locale("en");
    EXPECT_EQ(
        scroll->get_use_confirm_message(),
        "Using [Terror Cave Scroll] takes you into the cave at once and monsters start coming. The scroll is spent for "
        "good. Use it?");
    // Back to Chinese, the language in which the other tests write their expected messages.
    locale->set_locale("zh_CN");
}

TEST_F(SpecialItems, TheNameplateReachesTwentyPixelsAndTheLaterChestWinsATie) {
    // With the player at the origin, a chest's distance can be read straight from its coordinates.
    player->set_position({0, 0});
    auto make_chest = [&](Vector2 at) {
        PlacedChest* chest = level->add_child(std::make_unique<PlacedChest>());
        chest->set_position(at);
        return chest;
    };
    // Half a pixel too far, so no chest is found while it stands alone.
    PlacedChest* far = make_chest({20.5f, 0});
    tree.step(1);
    EXPECT_EQ(ItemDataNameplate::find_target_chest(player), nullptr);
    // Exactly 20 pixels away, which still counts as within reach.
    PlacedChest* edge = make_chest({0, 20});
    tree.step(1);
    EXPECT_EQ(ItemDataNameplate::find_target_chest(player), edge);
    // Also exactly 20 pixels away. On equal distance the later chest replaces the earlier one, so
    // the comparison in the search has to accept equality; a strict one would keep the first.
    PlacedChest* tie = make_chest({-20, 0});
    tree.step(1);
    EXPECT_EQ(ItemDataNameplate::find_target_chest(player), tie);
    (void)far;

    // queue_free only marks the chests, so the list being walked is not disturbed. They are gone
    // after the step, and the nameplate then has nothing in reach.
    for (Node* chest : tree.get_nodes_in_group(GameGroups::PLACED_OBJECT)) chest->queue_free();
    tree.step(1);
    auto nameplate = ItemTemplates::load_item(SpecialItemPaths::NAMEPLATE, "test")->duplicate_item();
    nameplate->use(player);
    EXPECT_EQ(last_toast(), "附近没有可命名的储物箱（需站在箱子 20 像素内）");
}

// Keeps the id and label of each renaming in call order. The other hooks are empty because the
// interface demands them and this test has no use for them.
class LabelRecords : public PlacedObjectHooks {
public:
    std::vector<std::pair<std::string, std::string>> labels;
    void update_slots(const std::string&, const std::shared_ptr<InventoryData>&) override {}
    void update_equip_slots(const std::string&, const std::vector<std::shared_ptr<SlotData>>&) override {}
    void update_weapon_slots(const std::string&, const std::vector<std::shared_ptr<SlotData>>&) override {}
    bool try_begin_placement(const std::shared_ptr<SlotData>&, int, InventoryData*) override { return false; }
    void set_object_label(const std::string& id, const std::string& label) override { labels.emplace_back(id, label); }
};

TEST_F(SpecialItems, ANameplateIsSpentOnlyByAConfirmedNameForAChestStillThere) {
    LabelRecords records;
    // The services are handed the address of a local object, so the reset at the end of the test
    // has to come before it goes out of scope.
    ItemServices::set_placed_objects(&records);
    auto backpack = std::make_shared<InventoryData>();
    // Two nameplates, so that after one is spent the slot still holds an item and its quantity can
    // be read.
    backpack->slot_datas = {
        ItemPersistence::deserialize_slot(Json{{"item_path", SpecialItemPaths::NAMEPLATE}, {"quantity", 2}})};
    // The three added entries are null pointers, which is how an empty slot looks in this list.
    backpack->slot_datas.resize(4);
    player->set_inventory_data(backpack);
    // Taken from the slot itself and not loaded separately, so that using it concerns the very
    // stack whose quantity is checked below.
    auto nameplate = std::static_pointer_cast<ItemDataNameplate>(backpack->slot_datas[0]->get_item_data());
    PlacedChest* chest = level->add_child(std::make_unique<PlacedChest>());
    // The id c1 is what the placed-object hooks must receive along with the new label.
    chest->setup_new("c1", 8);
    chest->set_label("旧名");
    // Ten pixels from the player, well inside the nameplate's reach of twenty.
    chest->set_position({10, 0});
    tree.step(1);

    // Added before the nameplate is first used, because the naming dialog is looked for on top of
    // this stack.
    ScreenStack* stack = add_autoload<ScreenStack>(tree.get_root());
    // The cast gives null both when no screen is open and when the top one is something else, so
    // the asserts after each call catch either case.
    auto open_dialog = [&]() -> InputDialog* {
        nameplate->use(player);
        return dynamic_cast<InputDialog*>(stack->get_top_screen());
    };
    InputDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // The signal is emitted by hand in place of a button press, so the test frees the dialog
    // itself. The step lets it go before the next one is opened.
    dialog->cancelled.emit();
    dialog->queue_free();
    tree.step(1);
    EXPECT_EQ(backpack->slot_datas[0]->get_quantity(), 2); // cancelled: kept
    EXPECT_EQ(chest->get_label(), "旧名");

    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->confirmed.emit("矿石箱");
    EXPECT_EQ(chest->get_label(), "矿石箱");
    ASSERT_EQ(records.labels.size(), 1u);
    // A confirmed name goes to two places: the chest node shows it and the hooks are told, under
    // the chest's id.
    EXPECT_EQ(records.labels[0], std::make_pair(std::string("c1"), std::string("矿石箱")));
    // Down from 2 to 1: the item is paid for on confirmation, not when the dialog opens.
    EXPECT_EQ(backpack->slot_datas[0]->get_quantity(), 1);
    EXPECT_EQ(last_toast(), "箱子已命名为：矿石箱");
    dialog->queue_free();
    tree.step(1);

    // The chest was picked up before the confirmation: nothing is spent.
    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // The chest goes while the dialog is still open, so the confirmation has to check that its
    // target is alive before it writes a label or takes an item. The pointer must not be used
    // after the step.
    chest->queue_free();
    tree.step(1);
    dialog->confirmed.emit("新名");
    EXPECT_EQ(backpack->slot_datas[0]->get_quantity(), 1);
    // Still the single entry from the first confirmation, so the hooks heard nothing about the
    // lost chest.
    EXPECT_EQ(records.labels.size(), 1u);
    ItemServices::reset();
}

TEST_F(SpecialItems, TheScarecrowRemoteWritesValuesInShortForm) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{1000000, "100万"},       {10000000, "1000万"}, {100000000, "1亿"}, {1000000000, "10亿"},
                 {10000000000LL, "100亿"}, {9999, "9999"},       {250000000, "2亿"}};
    // 万 is ten thousand and 亿 is a hundred million: 1,000,000 / 10,000 gives 100万. Only whole
    // units are written, so 250,000,000, which is 2.5亿, becomes 2亿, and 9999 stays a plain number.
    for (const auto& c : cases) EXPECT_EQ(ItemDataScarecrowRemote::short_health(c.value), c.text) << c.value;
    // The chosen value passes through the same short form: 10,000,000,000 / 100,000,000 is 100,
    // hence 100亿 in the toast.
    ItemDataScarecrowRemote::choose(10000000000LL);
    EXPECT_EQ(last_toast(), "稻草人血量已设为 100亿（永久生效）");
}

TEST(SpecialItemKinds, TheFarmFixNamesOnlyTheCountsItChanged) {
    // The counts start at zero, and with nothing repaired the message is a general one without
    // numbers.
    FarmTimeRepair::Counts none;
    EXPECT_EQ(ItemDataFarmTimeFix::repair_message(none), "农舍时间已重新校准，种植/养殖/屠宰已恢复");
    FarmTimeRepair::Counts some;
    // Two plots and one animal pen: each number appears in its own part of the sentence, followed
    // by the general ending.
    some.cleared_plots = 2;
    some.reset_animals = 1;
    EXPECT_EQ(ItemDataFarmTimeFix::repair_message(some),
              "农舍时序已修复：清除卡死作物 2 块，重置鸡舍栏位 1；种植/养殖/屠宰已恢复");
}

TEST_F(SpecialItems, TimeFixesWithoutTheirServicesWarn) {
    // The tree holds neither the farm nor the advert system, and the user is null as well. The
    // items must still answer with a message.
    ItemDataFarmTimeFix farm;
    farm.use(nullptr);
    EXPECT_EQ(last_toast(), "农舍系统不可用");
    ItemDataAdTimeFix ads;
    ads.use(nullptr);
    EXPECT_EQ(last_toast(), "广告系统不可用");
    // Without the task system the reset cannot be done, and the player is told so.
    HeavenRecallStoneService::reset_heaven_invasion_difficulty(player);
    EXPECT_EQ(last_toast(), "天界回溯卷轴：未能重置魔族入侵难度（任务系统未就绪）。");
}

TEST_F(SpecialItems, TheCompassReadsTheTileDistanceAtMostEveryHalfSecondAndAFailureWarnsEachTime) {
    EXPECT_EQ(CompassService::tile_distance({3, 4}, {0, 0}), 5);
    // The straight distance is the square root of 2, about 1.41, and is given in whole tiles as 1.
    EXPECT_EQ(CompassService::tile_distance({1, 1}, {0, 0}), 1);
    CompassService::try_read(player);
    EXPECT_EQ(last_toast(), "指南针只能在迷雾丛林深处使用");
    CompassService::try_read(player);
    EXPECT_EQ(toast_count(), 2u); // a failed reading starts no wait

    // With a source for the centre present, the compass gets one step further and now fails for
    // want of the ground layer, hence the different message.
    auto* streamer = level->add_child(std::make_unique<Streamer>());
    streamer->add_to_group(GameGroups::ISLAND_NAV_STREAMER);
    CompassService::try_read(player);
    EXPECT_EQ(last_toast(), "无法读取深处坐标");
    auto* ground = level->add_child(std::make_unique<TileMapLayer>());
    // The layer is looked up by this name, so the reading succeeds only once it is set.
    ground->set_name("Ground");
    streamer->center = {10, 10};
    // The position is computed from a tile so that the test does not depend on the tile size. Tile
    // (13, 14) is (3, 4) away from the centre (10, 10), which gives the 5 in the message.
    player->set_position(ground->map_to_local({13, 14}));
    // Longer than the half-second wait, so nothing from earlier readings can hold this one back.
    Time::advance_virtual_usec(1'000'000);
    CompassService::try_read(player);
    EXPECT_EQ(last_toast(), "指南针：距出生点 5 格，当前坐标 (13, 14)");
    const size_t shown = toast_count();
    // Exactly half a second after the last reading is still too early, and the held-back call
    // shows no toast at all.
    Time::advance_virtual_usec(500'000);
    CompassService::try_read(player);
    EXPECT_EQ(toast_count(), shown);
    // At 0.6 s the reading comes through. Had the silent attempt at 0.5 s started the wait again,
    // this one would be held back too.
    Time::advance_virtual_usec(100'000);
    CompassService::try_read(player);
    EXPECT_EQ(toast_count(), shown + 1);
}

TEST_F(SpecialItems, ThePeekEyeGroupsLivingMonstersByKindBossesAndElitesFirst) {
    // All four scenes make the same class, so the groups can only be told apart by the scene each
    // monster was made from.
    SceneRegistry::register_scene("res://scenes/entities/enemies/enemy_zombie/enemy_zombie",
                                  [] { return std::make_unique<DevGrunt>(); });
    SceneRegistry::register_scene("res://scenes/entities/enemies/enemy_bat/enemy_bat",
                                  [] { return std::make_unique<DevGrunt>(); });
    SceneRegistry::register_scene("res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king",
                                  [] { return std::make_unique<DevGrunt>(); });
    // A kind without a display name of its own, used to check that the label falls back to the
    // scene's name.
    SceneRegistry::register_scene("res://scenes/test/enemy_mystery", [] { return std::make_unique<DevGrunt>(); });
    // The raw pointer is taken before the node is moved into the level. It stays good afterwards
    // because the tree then owns the same object.
    auto spawn = [&](const char* scene, bool boss = false) {
        auto made = SceneRegistry::instantiate(scene);
        auto* enemy = static_cast<Enemy*>(made.get());
        enemy->set_is_boss(boss);
        level->add_child(std::move(made));
        return enemy;
    };
    // With no monsters at all the answer is no, and it must stay so after the sceneless one is
    // added.
    EXPECT_FALSE(PeekEyeService::has_monsters_to_inspect(&tree));
    // A monster not made from a scene is never listed.
    level->add_child(std::make_unique<DevGrunt>());
    tree.step(1);
    EXPECT_FALSE(PeekEyeService::has_monsters_to_inspect(&tree));

    std::vector<Enemy*> zombies;
    for (int i = 0; i < 4; ++i) zombies.push_back(spawn("res://scenes/entities/enemies/enemy_zombie/enemy_zombie"));
    Enemy* bat = spawn("res://scenes/entities/enemies/enemy_bat/enemy_bat");
    Enemy* dead_bat = spawn("res://scenes/entities/enemies/enemy_bat/enemy_bat");
    Enemy* king = spawn("res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king", true);
    Enemy* mystery = spawn("res://scenes/test/enemy_mystery", true);
    tree.step(1);
    // The elite is neither the first zombie nor the one with the most health, so choosing it can
    // only be due to its rank.
    zombies[2]->apply_as_elite();
    zombies[1]->health_component->set_max_health(500);
    // This bat stays in the tree with no health left, so the count for its kind must be 1 and not
    // 2.
    dead_bat->health_component->set_current_health(0);
    (void)bat;

    std::vector<PeekEyeService::Group> groups = PeekEyeService::collect_unique_monster_groups(&tree);
    ASSERT_EQ(groups.size(), 4u);
    // Two bosses first (by label), then the elite kind, then the plain one.
    EXPECT_EQ(groups[0].label, "Boss · 骷髅王");
    EXPECT_EQ(groups[0].representative.get(), king);
    // The bosses are ordered by label, and "Boss" sorts before "enemy" because the capital B has
    // the lower character code. The group's own label carries no boss prefix here.
    EXPECT_EQ(groups[1].kind, "enemy_mystery");
    EXPECT_EQ(groups[1].label, "enemy_mystery");
    EXPECT_EQ(groups[2].kind, "enemy_zombie");
    EXPECT_EQ(groups[2].count, 4);
    EXPECT_TRUE(groups[2].is_elite);
    EXPECT_EQ(groups[2].representative.get(), zombies[2]); // the elite beats the stronger plain zombie
    EXPECT_EQ(groups[3].kind, "enemy_bat");
    EXPECT_EQ(groups[3].count, 1);
    // This label already begins with the word Boss, so no second prefix is put in front. Upper and
    // lower case do not matter for that test.
    EXPECT_EQ(PeekEyeService::label_for_enemy(king), "Boss · 骷髅王");
    EXPECT_EQ(PeekEyeService::label_for_enemy(mystery), "BOSS · enemy_mystery");
    // A name of blanks only is trimmed to nothing and leaves the bare prefix, without a separator
    // after it.
    EXPECT_EQ(PeekEyeService::with_boss_prefix("  "), "BOSS");
    // The text is trimmed before the prefix is looked for; otherwise the leading blank would hide
    // it and BOSS would appear twice.
    EXPECT_EQ(PeekEyeService::with_boss_prefix(" BOSS x "), "BOSS x");

    // Among plain monsters the higher maximum health wins, the first met on a tie.
    zombies[2]->queue_free();
    tree.step(1);
    groups = PeekEyeService::collect_unique_monster_groups(&tree);
    EXPECT_EQ(groups[2].representative.get(), zombies[1]);
    // Brings the two zombies level, so the order in which they are met decides and the first one
    // spawned is chosen.
    zombies[1]->health_component->set_max_health(zombies[0]->health_component->get_max_health());
    groups = PeekEyeService::collect_unique_monster_groups(&tree);
    EXPECT_EQ(groups[2].representative.get(), zombies[0]);
}

} // namespace

namespace {
TEST_F(SpecialItems, ThePlayerManagerLetsAPeekEyeBeUsedOnlyWithAMonsterToLookAt) {
    ScopedUserDir user;
    auto* manager = tree.get_root()->add_child(std::make_unique<PlayerManager>());
    // The peek eye's service is placed in the tree so that the refusal below comes from the lack
    // of monsters and not from a lack of the service.
    tree.get_root()->add_child(std::make_unique<PeekEyeService>());
    auto eye = ItemTemplates::load_as<ItemDataPeekEye>(SpecialItemPaths::PEEK_EYE, "test");
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(manager->can_use_consumable(*eye));
    // The check and the message are separate calls: the first only answers, and the caller asks
    // for the toast when the answer is no.
    manager->notify_consumable_use_blocked(*eye);
    EXPECT_EQ(last_toast(), "当前场景没有可窥探的怪物");
    SceneRegistry::register_scene("res://scenes/entities/enemies/enemy_bat/enemy_bat",
                                  [] { return std::make_unique<DevGrunt>(); });
    // Made through its scene, because a monster without one is never listed and would not make the
    // item usable.
    level->add_child(SceneRegistry::instantiate("res://scenes/entities/enemies/enemy_bat/enemy_bat"));
    tree.step(1);
    EXPECT_TRUE(manager->can_use_consumable(*eye));
    // The summon crystal is not usable in the main menu; the time fixes are.
    manager->is_main_menu_context = true;
    // The main menu flag is the thing that changed here, and the bat is still in the level. The
    // loaded item is a temporary that lives until the call has returned, so passing it by
    // reference is fine.
    EXPECT_FALSE(manager->can_use_consumable(
        *ItemTemplates::load_as<ItemDataConsumable>(SpecialItemPaths::EYE_SUMMON_CRYSTAL, "t")));
    EXPECT_TRUE(
        manager->can_use_consumable(*ItemTemplates::load_as<ItemDataConsumable>(SpecialItemPaths::FARM_TIME_FIX, "t")));
    manager->is_main_menu_context = false;
}
} // namespace
