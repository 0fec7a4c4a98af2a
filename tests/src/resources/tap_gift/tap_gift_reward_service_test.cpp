// Gift-code rewards with the packaged item templates and the real player manager: reading the reply,
// amounts (and the outside input they are), name resolution, grants into the backpack then the warehouse,
// what fails and how the summary reads; and the redeem panel's waits, late replies and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_name_catalog.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/tap_gift/tap_gift_reward_service.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;
using Gift = TapGiftRewardService;
using K = ProfileKeys;

namespace {

constexpr const char* DIAMOND = "res://resources/items/diamond";
constexpr const char* WOOD = "res://resources/items/wood";

// Name and number are taken as Json, not as text and integer, so that a test can put a value of
// the wrong type into a reply.
Json prize(const Json& name, const Json& number) { return Json{{"name", name}, {"number", number}}; }

// Resizing fills the list with null pointers, and a null slot is an empty one.
std::shared_ptr<InventoryData> inventory(int64_t size) {
    auto inv = std::make_shared<InventoryData>();
    inv->slot_datas.resize(size_t(size));
    return inv;
}

// An inventory whose every slot holds one unstackable-by-kind item except `free` empty ones.
std::shared_ptr<InventoryData> filled_with_wood(int64_t size, int64_t free) {
    // The slots share one wood item and hold full stacks, so nothing can be merged into them. The
    // free slots are the last ones.
    auto inv = inventory(size);
    auto wood = ItemTemplates::load_item(WOOD, "test");
    for (int64_t i = 0; i < size - free; ++i)
        inv->slot_datas[size_t(i)] = std::make_shared<SlotData>(wood, wood->max_stack_size);
    return inv;
}

int64_t diamonds(const std::shared_ptr<InventoryData>& inv) {
    return ForgeInventoryUtil::count_item(inv, ItemTemplates::load_item(DIAMOND, "test").get());
}

class GiftTest : public MenuWorld {
protected:
    void SetUp() override {
        MenuWorld::SetUp();
        start_services();
        // The catalog is static and outlives a single test. Resetting before loading gives each
        // test names read afresh instead of those an earlier test left behind.
        ItemNameCatalog::reset();
        ItemNameCatalog::ensure_loaded();
    }
};

} // namespace

TEST(TapGiftReply, AmountsAreWholeNumbersFromOneToTheBound) {
    struct Case {
        Json value;
        int64_t amount;
    };
    // A number loses its fraction (3.9 gives 3), but a text must be a whole number once trimmed,
    // so "1.5" gives 0. Above 1000000000 the result is 0 and not the bound itself. Infinity, 1e300
    // and the twenty-digit text do not fit into 64 bits, so they have to be refused before any
    // conversion to an integer. 0 means that there is nothing to grant.
    const Case cases[] = {
        {3, 3},
        {3.9, 3},
        {"7", 7},
        {" 12 ", 12},
        {"1.5", 0},
        {nullptr, 0},
        {0, 0},
        {-4, 0},
        {"-4", 0},
        {true, 0},
        {1000000000, 1000000000},
        {1000000001, 0},
        {1e300, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {"99999999999999999999", 0},
        {Json::array({1}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Gift::parse_prize_amount(c.value), c.amount) << c.value.dump();
}

TEST(TapGiftReply, ErrorsHintsAndPrizeLists) {
    // An empty reply has no error code and reads as a success, but it carries no prizes.
    EXPECT_TRUE(Gift::is_response_success(""));
    EXPECT_TRUE(Gift::parse_prize_entries("").empty());
    EXPECT_EQ(Gift::get_business_error_code("{\"error\": 40001}"), 40001);
    // The text is chosen in the order hint, message, fallback. Error 0 gives no text even when a
    // fallback is passed, while a reply that is not JSON is shown as it stands if the fallback is
    // empty.
    EXPECT_EQ(Gift::get_error_message("{\"error\":1,\"info\":{\"hint\":\"已使用\"},\"message\":\"m\"}", "F"), "已使用");
    EXPECT_EQ(Gift::get_error_message("{\"error\":1,\"message\":\"m\"}", "F"), "m");
    EXPECT_EQ(Gift::get_error_message("{\"error\":1}", "F"), "F");
    EXPECT_EQ(Gift::get_error_message("{\"error\":0}", "F"), "");
    EXPECT_EQ(Gift::get_error_message("not json", ""), "not json");
    EXPECT_EQ(Gift::get_error_message("", "F"), "F");
    // content as a text holding one object: a list of one; content_obj that is no array is passed over.
    const Json one = Json{{"error", 0}, {"content_obj", Json{{"name", "x"}}}, {"content", prize("金币", 5).dump()}};
    ASSERT_EQ(Gift::parse_prize_entries(one.dump()).size(), 1u);
    EXPECT_EQ(Gift::parse_prize_entries(one.dump())[0]["name"], "金币");
    EXPECT_TRUE(
        Gift::parse_prize_entries(Json{{"error", 3}, {"content_obj", Json::array({prize("金币", 1)})}}.dump()).empty());
    // `content` is read when it is a text holding JSON. The same object placed there directly
    // yields nothing.
    EXPECT_TRUE(Gift::parse_prize_entries(Json{{"content", Json{{"name", "金币"}}}}.dump()).empty());
}

TEST(TapGiftReply, OnlyTheNumberZeroIsASuccess) {
    struct Case {
        const char* reply;
        bool success;
    };
    // The code has to be a number equal to zero. Turning it into an integer first would make 0.5
    // and -0.25 a success, and a loose conversion would do the same for "0", false and null. 1e300
    // is outside the range of any integer type used here.
    const Case cases[] = {
        {R"({"error":0})", true},        {R"({"error":0.0})", true},    {R"({})", true}, // no code at all reads as 0
        {R"({"error":"40001"})", false}, {R"({"error":"0"})", false},   {R"({"error":true})", false},
        {R"({"error":false})", false},   {R"({"error":null})", false},  {R"({"error":{}})", false},
        {R"({"error":[0]})", false},     {R"({"error":0.5})", false},   {R"({"error":-0.25})", false},
        {R"({"error":1e300})", false},   {R"({"error":40001})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Json reply;
        ASSERT_TRUE(JsonUtil::parse(c.reply, reply));
        // Every reply gets a valid prize, so an empty list below can come only from the error
        // code.
        reply["content_obj"] = Json::array({prize("金币", 5)});
        const std::string text = reply.dump();
        EXPECT_EQ(Gift::is_response_success(text), c.success);
        EXPECT_EQ(Gift::parse_prize_entries(text).size(), c.success ? 1u : 0u);
        // A failure always has a text to show; a success has none.
        EXPECT_EQ(Gift::get_error_message(text, "F").empty(), c.success);
    }
}

TEST(TapGiftReply, AReplyHoldsAtMostTheBoundedNumberOfPrizes) {
    // Created before the call, as it has to be listening when the refusal is logged.
    LogCapture log;
    Json many = Json::array();
    for (int i = 0; i < 5000; ++i) many.push_back(prize("金币", 1000000000));
    const std::string text = Json{{"error", 0}, {"content_obj", many}}.dump();
    const Json prizes = Gift::parse_prize_entries(text);
    // The bound is 100, as the log text says: of 5000 entries the first 100 stay and 4900 are
    // refused.
    ASSERT_EQ(prizes.size(), size_t(Gift::MAX_PRIZES_PER_REPLY));
    EXPECT_TRUE(log.contains("only the first 100 are granted, the other 4900 are refused"));
    // The same list as text inside `content`.
    const std::string as_text = Json{{"error", 0}, {"content", many.dump()}}.dump();
    EXPECT_EQ(Gift::parse_prize_entries(as_text).size(), size_t(Gift::MAX_PRIZES_PER_REPLY));
}

TEST_F(GiftTest, NamesResolveThroughAliasesNormalisingPathsAndTheCatalog) {
    struct Case {
        const char* name;
        const char* target;
    };
    // Blanks around a name and upper or lower case do not matter. A target is a keyword such as
    // "coins" or the path of an item template, and an empty one means not recognised. A name that
    // is already a path still has to lead to an item template, and one climbing out with ".." is
    // refused.
    const Case cases[] = {{"金币", "coins"},
                          {" Coins ", "coins"},
                          {"COIN", "coins"},
                          {"铜钱", "coins"},
                          {"背包扩容", "backpack_expand"},
                          {"钻石", DIAMOND},
                          {"res://resources/items/wood", WOOD},
                          {"木材", WOOD},
                          {"res://scenes/ui/main_menu/main_menu", ""}, // a path, but no item template
                          {"res://resources/items/../../secret", ""},
                          {"完全不存在的东西", ""}};
    for (const Case& c : cases) EXPECT_EQ(Gift::_resolve_reward_target(c.name).target, c.target) << c.name;
}

TEST_F(GiftTest, GrantsGoToTheBackpackThenTheWarehouseAndKeepPartialGrants) {
    // A full backpack pushes the diamonds on to the warehouse, where just one slot is empty.
    auto backpack = filled_with_wood(4, 0);
    auto warehouse = filled_with_wood(4, 1); // room for one stack of 99... less than 500 diamonds
    // The profile may hold coins already, so the grant is measured as a difference.
    const int64_t coins_before = manager()->coins;
    // Seven entries, three of which leave no trace in the result: the amount 0, the empty name and
    // the entry that is not an object. Coins are granted whole, the diamonds appear in both lists,
    // and the unknown name and the ad-free uses only among the failed: two granted, three failed.
    const Json prizes = Json::array({prize("金币", 250), prize("钻石", 500), prize("谁也不认识", 2), prize("金币", 0),
                                     prize("", 3), Json("junk"), prize("免广告", 5)});
    const Gift::GrantResult result = Gift::grant_prizes(prizes, backpack, warehouse);
    EXPECT_EQ(manager()->coins, coins_before + 250);
    // The exact number depends on the stack limit of the diamond template, so the test bounds it
    // and then uses it to check the two texts.
    const int64_t placed = diamonds(backpack) + diamonds(warehouse);
    EXPECT_GT(placed, 0);
    EXPECT_LT(placed, 500); // what fitted stays
    // The diamonds fitted in part: what was placed is listed as granted, the rest as not granted.
    ASSERT_EQ(result.granted.size(), 2u);
    // The expected text is made from the translated pattern by replacing the two characters "%d",
    // so the check does not depend on the language in use.
    EXPECT_EQ(result.granted[0],
              LocaleManager::tr("金币 x%d").replace(LocaleManager::tr("金币 x%d").find("%d"), 2, "250"));
    EXPECT_NE(result.granted[1].find(" x" + std::to_string(placed)), std::string::npos) << result.granted[1];
    ASSERT_EQ(result.failed.size(), 3u);
    EXPECT_NE(result.failed[0].find(" x" + std::to_string(500 - placed)), std::string::npos) << result.failed[0];
    EXPECT_NE(result.failed[1].find("谁也不认识"), std::string::npos);
    // No advert service: ad-free uses are not granted, so they are listed as not given.
    EXPECT_NE(result.failed[2].find("5"), std::string::npos);
    const std::string summary = Gift::build_summary(result);
    // rfind with position 0 tests whether the summary begins with this heading. The heading for
    // what was not granted begins a line of its own.
    EXPECT_EQ(summary.rfind(LocaleManager::tr("获得："), 0), 0u);
    EXPECT_NE(summary.find(std::string("\n").append(LocaleManager::tr("未发放："))), std::string::npos);
    EXPECT_EQ(Gift::build_summary({}), LocaleManager::tr(Gift::SUMMARY_NOTHING));
}

TEST_F(GiftTest, FiveHundredDiamondsIntoRoomForThreeHundred) {
    auto backpack = inventory(3);
    auto warehouse = filled_with_wood(2, 0);
    const auto diamond = ItemTemplates::load_item(DIAMOND, "test");
    // Slot 0 has room for three more and the two other slots are empty, so the room is 3 + 2
    // stacks. With a stack limit of 99 that would be 201 places for a prize of 401, leaving 200
    // over. The warehouse is full and takes none of them.
    backpack->slot_datas[0] = std::make_shared<SlotData>(diamond, diamond->max_stack_size - 3);
    const int64_t room = 3 + 2 * diamond->max_stack_size;
    const Gift::GrantResult result = Gift::grant_prizes(Json::array({prize("钻石", room + 200)}), backpack, warehouse);
    // Three full stacks show that the started stack was topped up as well as the empty slots
    // filled.
    EXPECT_EQ(diamonds(backpack), diamond->max_stack_size * 3);
    // Said as it happened: the room's worth granted, the 200 beyond it not.
    const std::string shown = ItemDisplay::get_item_name(diamond.get());
    ASSERT_EQ(result.granted.size(), 1u);
    EXPECT_EQ(result.granted[0], TextFormat::fill(LocaleManager::tr("%s x%d"), {shown, std::to_string(room)}));
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0], TextFormat::fill(LocaleManager::tr(Gift::FAIL_FULL), {shown, "200"}));
}

TEST_F(GiftTest, NoRoomAtAllListsTheWholePrizeAsNotGranted) {
    auto backpack = filled_with_wood(2, 0);
    // A null warehouse is allowed: the backpack is then the only place for items.
    const Gift::GrantResult result = Gift::grant_prizes(Json::array({prize("钻石", 7)}), backpack, nullptr);
    EXPECT_TRUE(result.granted.empty());
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_NE(result.failed[0].find(" x7"), std::string::npos) << result.failed[0];
}

TEST_F(GiftTest, ExpansionsStopAtTheLargestInventory) {
    auto backpack = inventory(manager()->get_backpack_size());
    Gift::GrantResult ok = Gift::grant_prizes(Json::array({prize("背包扩容", 8)}), backpack, nullptr);
    EXPECT_EQ(ok.granted.size(), 1u);
    // Read after the first grant, so the comparison at the end shows that the refused expansion
    // added no slot at all. Unlike items, an expansion beyond the largest size is not granted in
    // part.
    const int64_t size = manager()->get_backpack_size();
    Gift::GrantResult huge = Gift::grant_prizes(
        Json::array({prize("背包扩容", 1000000), prize("仓库扩容", K::MAX_INVENTORY_SLOTS)}), backpack, nullptr);
    EXPECT_TRUE(huge.granted.empty());
    EXPECT_EQ(huge.failed.size(), 2u);
    EXPECT_EQ(manager()->get_backpack_size(), size);
}

TEST_F(GiftTest, RandomGearWithoutItsTemplatesFailsWholeAndHugeEggAmountsStopAtAFullBackpackWithoutHanging) {
    auto backpack = inventory(8);
    // A thousand million eggs must not mean as many rounds of work: granting has to stop once an
    // egg finds no place. The one granted line is the eggs that fitted. The three failed ones are
    // the weapon, the rest of the eggs and the ad-free prize.
    const Gift::GrantResult result = Gift::grant_prizes(
        Json::array({prize("随机武器", 1000000000), prize("随机宠物蛋", 1000000000), prize("永久免广告", 3)}), backpack,
        nullptr);
    // The eggs are packaged: the backpack fills with them (8 slots of 99) and the rest is reported.
    int64_t eggs = 0;
    // Slots that are still empty hold null and have to be skipped before the quantity is read.
    for (const auto& slot : backpack->slot_datas)
        if (slot != nullptr) eggs += slot->get_quantity();
    EXPECT_GT(eggs, 0);
    EXPECT_LE(eggs, 8 * 99);
    EXPECT_EQ(result.granted.size(), 1u);
    EXPECT_EQ(result.failed.size(), 3u);
}

// ---------------------------------------------------------------------------------------------- the panel

class GiftPanelTest : public GiftTest {
protected:
    GiftRedeemPanel* panel = nullptr;
    // The inventories belong to the fixture and not to the panel, so their contents stay when a
    // test makes a second panel.
    std::shared_ptr<InventoryData> backpack = inventory(8);
    std::shared_ptr<InventoryData> warehouse = inventory(8);
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    // Texts of the rewards_granted signal, one entry for each announcement, so its size tells how
    // often the panel announced a grant.
    std::vector<std::string> granted;

    void make_panel(const char* os) {
        // The platform name and the fake store are in place before the panel is created, so the
        // panel meets the faked values from its first frame on.
        OS::set_name_override(os);
        install_fake_store().set_account(Json{{"unionid", "union-a"}});
        equip->ensure_slot_count();
        panel = tree->get_root()->make_child<GiftRedeemPanel>();
        tree->step(1);
        panel->set_inventories(backpack, warehouse, equip);
        // Connected before the panel opens, so no announcement can be missed. The handler writes
        // into the fixture, which outlives the use of the panel in a test.
        panel->rewards_granted.connect([this](const std::string& s) { granted.push_back(s); });
        panel->open();
    }
    void redeem(const std::string& code) {
        panel->code_input->set_text(code);
        // Calls the button's handler directly, without a frame in between, which lets a test press
        // twice within the same frame.
        panel->_on_redeem_pressed();
    }
    std::string status() const { return panel->status_label->get_text(); }
    static std::string success_reply() {
        return Json{{"error", 0}, {"content_obj", Json::array({prize("钻石", 4)})}}.dump();
    }
};

TEST_F(GiftPanelTest, OnDesktopEveryCodeButTheTestCodeIsRefusedWithoutAStoreCall) {
    make_panel("Linux");
    redeem("  ANYCODE  ");
    // The refusal is decided in the panel: the text is the one for an invalid code, yet the store
    // was not asked.
    EXPECT_EQ(status(), Gift::INVALID_GIFT_CODE_MESSAGE);
    EXPECT_EQ(fake_store->count_calls("submit_gift_code"), 0);
    // Blanks alone are trimmed to nothing and count as an empty code, not as an invalid one.
    redeem("   ");
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_EMPTY_CODE));
}

TEST_F(GiftPanelTest, TwoQuickPressesSubmitOnceTrimmedAndTheSuccessIsGranted) {
    make_panel("Android");
    redeem("  CODE1 ");
    // The second press comes while the first code still waits for its reply, so it must not submit
    // again. Otherwise one code would be sent to the store twice.
    redeem("CODE1");
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_WAITING));
    ASSERT_EQ(fake_store->count_calls("submit_gift_code"), 1);
    EXPECT_EQ(fake_store->calls().back().args["code"], "CODE1");
    // The handlers run inside emit, so the results can be checked at once without a frame.
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, success_reply());
    EXPECT_EQ(diamonds(backpack), 4);
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_TRUE(panel->reward_scroll->is_visible());
    EXPECT_EQ(panel->code_input->get_text(), "");
    // The wait has to end with the reply, or the next code could not be submitted.
    EXPECT_FALSE(panel->is_awaiting_submit());
}

TEST_F(GiftPanelTest, ASuccessAfterTheTimeoutOrAfterClosingIsStillGranted) {
    // Both turns use the same backpack with a new panel each. The announcements are cleared at the
    // start of a turn, while the diamonds of the first turn remain.
    for (bool close_first : {false, true}) {
        granted.clear();
        make_panel("Android");
        redeem("LATE");
        if (close_first) {
            panel->close();
        } else {
            // Half a second beyond the limit, so that the timeout has surely run. It ends the
            // visible wait and frees the button, but the submitted code is still remembered for a
            // late reply.
            tree->advance(GiftRedeemPanel::REDEEM_TIMEOUT_SEC + 0.5);
            EXPECT_EQ(status(), Gift::INVALID_GIFT_CODE_MESSAGE);
            EXPECT_FALSE(panel->redeem_button->is_disabled());
        }
        // 0 in the first turn and 4 in the second, hence the comparison with before + 4 instead of
        // a fixed number.
        const int64_t before = diamonds(backpack);
        fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, success_reply());
        EXPECT_EQ(diamonds(backpack), before + 4) << close_first;
        EXPECT_EQ(granted.size(), 1u) << close_first;
        // A second reply for the same code, or one nobody asked for, grants nothing.
        fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, success_reply());
        EXPECT_EQ(diamonds(backpack), before + 4) << close_first;
        // queue_free removes the panel at the end of a frame, so one step is needed before the
        // next turn makes another.
        panel->queue_free();
        tree->step(1);
    }
}

TEST_F(GiftPanelTest, RefusalsShowTheirTexts) {
    make_panel("Android");
    redeem("BAD");
    // A failure reply with an empty text still needs something to show, and the panel uses the
    // text for an invalid code.
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_FAIL, "");
    EXPECT_EQ(status(), Gift::INVALID_GIFT_CODE_MESSAGE);
    redeem("USED");
    // The store delivered this reply as submitted, but the error inside it makes it a refusal, and
    // its hint comes before the panel's own texts.
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, "{\"error\":9,\"info\":{\"hint\":\"已被使用\"}}");
    EXPECT_EQ(status(), "已被使用");
    redeem("EMPTY");
    // A success without any prize gets its own text instead of an empty reward list, and nothing
    // is announced.
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, "{\"error\":0}");
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_NO_PRIZES));
    // No reply is emitted after this redeem: a missing login is refused at the press itself.
    fake_store->set_logged_in(false);
    redeem("NOLOGIN");
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_LOGIN_FIRST));
    EXPECT_TRUE(granted.empty());
}

TEST_F(GiftPanelTest, AReplyWithThousandsOfPrizesGrantsAndListsOnlyTheBoundedNumber) {
    make_panel("Android");
    Json many = Json::array();
    for (int i = 0; i < 5000; ++i) many.push_back(prize("金币", 1000000000));
    const int64_t coins_before = manager()->coins;
    redeem("MANY");
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, Json{{"error", 0}, {"content_obj", many}}.dump());
    // 100 prizes of 1000000000 come to 100000000000, more than 32 bits can hold.
    EXPECT_EQ(manager()->coins, coins_before + Gift::MAX_PRIZES_PER_REPLY * 1000000000);
    // A reply is announced once as a whole, not once for each prize.
    ASSERT_EQ(granted.size(), 1u);
    tree->step(1);
    // One section title and one row per granted prize.
    EXPECT_EQ(int64_t(panel->reward_list->get_child_count()), 1 + Gift::MAX_PRIZES_PER_REPLY);
}

TEST_F(GiftPanelTest, AnErrorCodeGivenAsTextIsARefusalThatGrantsNothing) {
    make_panel("Android");
    redeem("TEXTCODE");
    // The reply carries a valid prize, so the code given as text is the only thing that keeps the
    // diamonds out of the backpack.
    fake_store->gift_reply.emit(
        StoreReplyCode::GIFT_CODE_SUBMITTED,
        Json{{"error", "40001"}, {"message", "已过期"}, {"content_obj", Json::array({prize("钻石", 4)})}}.dump());
    EXPECT_EQ(diamonds(backpack), 0);
    EXPECT_TRUE(granted.empty());
    EXPECT_EQ(status(), "已过期");
}

TEST_F(GiftPanelTest, WithoutTheEquipmentNothingIsPersistedOrAnnounced) {
    make_panel("Android");
    // Replaces the equipment that make_panel passed in, while the panel is already open.
    panel->set_inventories(backpack, warehouse, nullptr);
    redeem("NOEQUIP");
    fake_store->gift_reply.emit(StoreReplyCode::GIFT_CODE_SUBMITTED, success_reply());
    // Rewards are placed first and persisted afterwards, and a failure to persist does not take
    // them back. The announcement depends on persisting, so listeners hear nothing here.
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_PERSIST_FAILED));
    EXPECT_EQ(diamonds(backpack), 4); // the rewards stay
    EXPECT_TRUE(granted.empty());
}

TEST_F(GiftPanelTest, TheTestCodeIsForTheConfiguredAccountOnly) {
    make_panel("Android");
    int opened = 0;
    panel->test_container_open_requested.connect([&] { ++opened; });
    // The first try runs with a profile that does not hold the permitted id, so the code is
    // recognised but refused.
    redeem(GiftRedeemPanel::test_items_gift_code());
    EXPECT_EQ(status(), LocaleManager::tr(GiftRedeemPanel::MSG_NOT_PERMITTED));
    EXPECT_EQ(opened, 0);
    // Only the id in the profile changes, while the fake store's account remains "union-a". The
    // permission therefore follows the profile.
    manager()->merge_profile_and_save(Json{{K::SAVE_UNIONID, GiftRedeemPanel::test_items_allowed_unionid()}});
    redeem(GiftRedeemPanel::test_items_gift_code());
    EXPECT_EQ(opened, 1);
    // The panel hides itself when it asks for the container to be opened.
    EXPECT_FALSE(panel->is_visible());
    // The test code is handled by the panel in both tries and must not reach the store as a gift
    // code.
    EXPECT_EQ(fake_store->count_calls("submit_gift_code"), 0);
}
