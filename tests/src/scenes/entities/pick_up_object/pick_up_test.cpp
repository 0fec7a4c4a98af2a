/*
 * Checks the life of a pickup: its hop after a drop, its collection into coins or the backpack,
 * the registry that caps and finds the pickups lying about, their sprites and lifetime, and the
 * feed rows shown to the player. The hop is first stepped alone on a bare node at several frame
 * rates. The other tests run in a world with a registry, a walker in the player group and a feed,
 * all added before the first drop. Collected coins are read from the manager a few frames after
 * the call, while items show up in the feed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/pick_up_object/coin_pick_up.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "tests/src/scenes/entities/player/player_test_support.hpp"

using namespace player_test;

namespace {

constexpr const char* COIN = "res://resources/items/coin";

// The hop alone, frame by frame, away from any world (no walls to test against).
struct HopRun {
    // A time of -1 means it never happened, so a hop that never lands or rests fails the range
    // checks instead of passing for an early one. The landing speed is kept positive for downward
    // motion.
    double first_landing_sec = -1.0, landing_speed = 0.0, rest_sec = -1.0;
};
// Steps one hop for at most two seconds of frames, 60 steps at 30 fps, so a hop that never came to
// rest would still end the loop. The hop's fields are read directly after each step.
HopRun run_hop(double fps) {
    Node2D body;
    PickupHop hop;
    hop.launch({1.0f, 0.0f}, 40.0, 20.0);
    HopRun run;
    const double dt = 1.0 / fps;
    double t = 0.0;
    for (int i = 0; i < int(fps * 2) && hop.bouncing; ++i) {
        // The step may turn the vertical speed around at a landing, so the speed of impact is
        // worked out beforehand, as the current speed less one frame of gravity. Up is positive,
        // hence the sign change when it is stored.
        const double before = hop.vertical_speed - PickupHop::GRAVITY * dt;
        hop.step(dt, body);
        t += dt;
        // Comparing with exactly 0.0 relies on the step putting the height at zero on a landing
        // and not a little below it. The first test keeps later landings from replacing the first.
        if (run.first_landing_sec < 0.0 && hop.height == 0.0) {
            run.first_landing_sec = t;
            run.landing_speed = -before;
        }
    }
    // A hop still bouncing when the two seconds ran out has no rest time.
    run.rest_sec = hop.bouncing ? -1.0 : t;
    return run;
}

TEST(PickupHop, LandsNearAThirdOfASecondAndRestsAtItsSecondLandingAtAnyFrameRate) {
    // One frame at 30 fps lasts 0.033 s, and a landing is only seen at the end of a frame. The
    // 0.035 s tolerance on the rest time leaves room for that one late frame.
    for (double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        const HopRun run = run_hop(fps);
        EXPECT_NEAR(run.first_landing_sec, 0.37, 0.02);
        EXPECT_NEAR(run.landing_speed, 234.0, 4.0);
        EXPECT_NEAR(run.rest_sec, 0.65, 0.035);
    }
}

TEST(PickupHop, NonFiniteLaunchValuesGiveNoMotion) {
    PickupHop hop;
    // A bad direction and a bad speed are tried one at a time, so each has to be caught on its
    // own.
    hop.launch({std::numeric_limits<float>::quiet_NaN(), 0.0f}, 100.0, 20.0);
    EXPECT_FALSE(hop.bouncing);
    hop.launch({1.0f, 0.0f}, std::numeric_limits<double>::infinity(), 20.0);
    EXPECT_FALSE(hop.bouncing);
    // Not bouncing is not enough: an infinite value left in the ground velocity would spoil the
    // position in a later step.
    EXPECT_EQ(hop.ground_velocity.x, 0.0f);
}

// A player body as the pickups see it: a node in the player group with a backpack.
class Walker : public Node2D, public PlayerInventoryHolder {
public:
    // The backpack is null until the fixture or a test sets one, while the equipment exists from
    // the start.
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    std::shared_ptr<InventoryData> get_inventory_data() const override { return backpack; }
    void set_inventory_data(std::shared_ptr<InventoryData> inv) override { backpack = std::move(inv); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return equip; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip> inv) override { equip = std::move(inv); }
};

// The fixture writes the templates and icons first, then starts the world and adds registry,
// walker and feed. The three pointers are not owned here; the tree frees the nodes.
class Pickups : public PlayerWorld {
protected:
    Walker* walker = nullptr;
    PickupRegistry* registry = nullptr;
    PickupFeedUi* feed = nullptr;

    void SetUp() override {
        PlayerWorld::SetUp();
        // The files must exist before the first drop, which names its item by template path. Both
        // items stack, and the backpack tests depend on that for the wood.
        write(COIN, {{"class", "ItemData"},
                     {"name", "金币"},
                     {"stackable", true},
                     {"texture", "res://assets/Icons/items/coin"}});
        write(WOOD, {{"class", "ItemData"},
                     {"name", "木材"},
                     {"stackable", true},
                     {"texture", "res://assets/Icons/items/wood"}});
        // Real image files give the sprites a texture, which the pile test needs to tell copies of
        // the icon from the shadow.
        for (const char* icon : {"assets/Icons/items/coin.svg", "assets/Icons/items/wood.svg"}) {
            std::filesystem::path f = std::filesystem::path(res_dir) / icon;
            std::filesystem::create_directories(f.parent_path());
            std::ofstream(f) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                             << R"(<rect x="2" y="2" width="12" height="12" fill="#8B5A2B"/></svg>)";
        }
        start(false);
        manager->coins = 0;
        // The registry is in the tree before any pickup, so the drops of a test can be counted and
        // found from the first one on.
        registry = tree->get_root()->make_child<PickupRegistry>();
        walker = tree->get_root()->make_child<Walker>();
        walker->add_to_group(GameGroups::PLAYER);
        // Four empty slots: small enough for a test to fill with four gems.
        walker->backpack = inventory({}, 4);
        auto* layer = tree->get_root()->make_child<CanvasLayer>();
        feed = layer->make_child<PickupFeedUi>();
    }

    // Contents and position are set before the pickup enters the tree. The returned pointer
    // dangles once the pickup is freed, so tests that expect that keep the instance id instead.
    PickUp* drop(const char* path, int64_t quantity, Vector2 at = {}) {
        auto p = std::make_unique<PickUp>();
        p->set_slot_data(slot(path, quantity));
        p->set_position(at);
        return tree->get_root()->add_child(std::move(p));
    }
};

TEST_F(Pickups, CoinPilesCreditTheirCreditAmountElseTheirQuantity) {
    struct Case {
        int64_t credit, quantity, coins;
    };
    // A credit above zero wins over the quantity: 7 with a pile of 3 pays 7. Without a credit the
    // pile of 4 pays 4.
    for (const Case c : {Case{7, 3, 7}, Case{0, 4, 4}}) {
        manager->coins = 0;
        auto p = std::make_unique<PickUp>();
        p->set_slot_data(slot(COIN, c.quantity));
        p->coin_credit_amount = c.credit;
        PickUp* coin = tree->get_root()->add_child(std::move(p));
        EXPECT_TRUE(coin->is_coin_pickup());
        EXPECT_TRUE(coin->try_auto_collect(walker));
        EXPECT_FALSE(coin->try_auto_collect(walker)); // a collection under way takes no second one
        // The credit is read a few frames later, after the collection has run its course. One
        // payment is expected although two collections were tried.
        tree->step(3);
        EXPECT_EQ(manager->coins, c.coins);
        EXPECT_EQ(feed->get_entry_count(), 0); // coins never get a feed row
    }
}

TEST_F(Pickups, AnItemGoesIntoTheBackpackWithAFeedRowAndAFullBackpackKeepsItWithAThrottledNotice) {
    PickUp* wood = drop(WOOD, 3);
    tree->step(1);
    ASSERT_TRUE(wood->try_collect(walker, true));
    tree->step(1);
    ASSERT_EQ(feed->get_entry_count(), 1);
    EXPECT_EQ(feed->get_entry_text(0), "木材 x3");
    // Fill the backpack with gems (not stackable): the next wood finds no room.
    walker->backpack = inventory({slot(GEM), slot(GEM), slot(GEM), slot(GEM)}, 4);
    // Four gems hold all four slots and there is no wood stack to join, so this pile has nowhere
    // to go.
    PickUp* more = drop(WOOD, 2);
    tree->step(1);
    EXPECT_FALSE(more->try_collect(walker, true));
    EXPECT_FALSE(more->try_collect(walker, true)); // within 1.5 s: no second notice
    // One row for the wood collected earlier and one notice, although the collection was tried
    // twice.
    EXPECT_EQ(feed->get_entry_count(), 2);
    EXPECT_EQ(feed->get_entry_text(1), "背包已满，无法拾取物品。");
    // This is past the 1.5 s between notices but short enough for the older rows to be on show
    // still, so the count below goes from 2 to 3.
    tree->advance(1.6);
    EXPECT_FALSE(more->try_collect(walker, true));
    EXPECT_FALSE(more->try_auto_collect(walker)); // auto-collect stays silent
    ASSERT_EQ(feed->get_entry_count(), 3);        // past 1.5 s the notice shows again
    EXPECT_EQ(feed->get_entry_text(2), "背包已满，无法拾取物品。");
    // A refused collection leaves the pickup in the world with its whole quantity.
    EXPECT_TRUE(is_instance_valid(more));
    EXPECT_EQ(more->get_slot_data()->get_quantity(), 2);
}

TEST_F(Pickups, TheTwoHundredAndFirstPickupFreesTheOldestStillAlive) {
    // Ids are kept because the pickups get freed; looking up the id of a freed object gives null,
    // where a kept pointer would dangle.
    std::vector<ObjectID> ids;
    for (int i = 0; i < PickupRegistry::MAX_ACTIVE_PICKUPS; ++i) ids.push_back(drop(WOOD, 1)->get_instance_id());
    // The first one is gone already: the second becomes the oldest live one.
    tree->get_root()->remove_child(dynamic_cast<Node*>(ObjectDB::get_instance(ids[0])));
    // With the first one gone 199 are live, so this drop only brings the number back to the cap of
    // 200. A registry still counting the removed pickup would evict here.
    drop(WOOD, 1);
    EXPECT_TRUE(ObjectDB::get_instance(ids[1]) != nullptr); // 200 live: nobody evicted yet
    // This is the 201st live pickup, and ids[1], now the oldest, has to make way. The frame after
    // it gives a deferred free time to happen.
    drop(WOOD, 1);
    tree->step(1);
    EXPECT_EQ(ObjectDB::get_instance(ids[1]), nullptr);
    EXPECT_TRUE(ObjectDB::get_instance(ids[2]) != nullptr);
    // One in and one out: the count stays at the cap.
    EXPECT_EQ(registry->live_count(), PickupRegistry::MAX_ACTIVE_PICKUPS);
}

TEST_F(Pickups, GatheringFiltersByKindAndFillsWithBlockedPickupsNearestFirst) {
    PickUp* near_wood = drop(WOOD, 1, {10, 0});
    PickUp* far_wood = drop(WOOD, 1, {40, 0});
    PickUp* gem = drop(GEM, 1, {5, 0});
    PickUp* coin = drop(COIN, 2, {1, 0});
    drop(WOOD, 1, {500, 0}); // out of range
    tree->step(1);
    // The gather calls take the squared radius, so 10000 stands for 100 units and the wood at 500
    // is left out.
    const double r2 = 100.0 * 100.0;
    auto items = PickupRegistry::gather_items_nearby({0, 0}, r2, 10);
    ASSERT_EQ(items.size(), 3u);
    // Nearest first: the gem at 5, then the wood at 10 and at 40. The coin at 1 is the nearest of
    // all but is not an item.
    EXPECT_EQ(items[0]->as_node(), gem);
    EXPECT_EQ(items[1]->as_node(), near_wood);
    auto coins = PickupRegistry::gather_coins_nearby({0, 0}, r2, 10);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0]->as_node(), coin);
    // A backpack holding wood with one free slot... none free: only wood can stack, gems cannot.
    auto bag = inventory({slot(WOOD, 5), slot(GEM), slot(GEM), slot(GEM)}, 4);
    // The wood can join the stack of 5, while the gem finds no slot. The two piles of wood
    // therefore come first, by distance, and the gem goes last although it lies nearest.
    auto with_bag = PickupRegistry::gather_items_nearby({0, 0}, r2, 10, bag.get());
    ASSERT_EQ(with_bag.size(), 3u);
    EXPECT_EQ(with_bag[0]->as_node(), near_wood); // takeable first
    EXPECT_EQ(with_bag[1]->as_node(), far_wood);
    EXPECT_EQ(with_bag[2]->as_node(), gem); // the blocked one fills the last place
    // The limit cuts the list after sorting, and a limit of zero gives an empty list.
    EXPECT_EQ(PickupRegistry::gather_items_nearby({0, 0}, r2, 1, bag.get()).size(), 1u);
    EXPECT_TRUE(PickupRegistry::gather_nearby({0, 0}, r2, 0).empty());
    // Without a filter by kind the coin joins the three items.
    EXPECT_EQ(PickupRegistry::gather_nearby({0, 0}, r2, 10).size(), 4u);
}

TEST_F(Pickups, PickupsAtOneDistanceAreGatheredInTheOrderTheyWereDropped) {
    // Forty lying at one distance, on both sides of the player: they come in the order they were dropped,
    // so the collector's pick does not hop between them from scan to scan.
    std::vector<PickUp*> dropped;
    // An x of 32 and one of -32 have the same squared distance, 1024, so only the order of
    // dropping can decide. Every third one is a gem, which mixes the kinds as well.
    for (int i = 0; i < 40; ++i) dropped.push_back(drop(i % 3 == 0 ? GEM : WOOD, 1, {i % 2 == 0 ? 32.0f : -32.0f, 0}));
    tree->step(1);
    // A handful of equal entries may keep their order even under an unstable sort; forty make such
    // a sort show itself. The limit equals the number dropped, so none is cut off.
    auto found = PickupRegistry::gather_items_nearby({0, 0}, 100.0 * 100.0, 40);
    ASSERT_EQ(found.size(), dropped.size());
    for (size_t i = 0; i < dropped.size(); ++i) EXPECT_EQ(found[i]->as_node(), dropped[i]) << i;
}

TEST_F(Pickups, APileShowsUpToThreeSprites) {
    struct Case {
        int64_t quantity;
        int sprites;
    };
    // One sprite for each piece up to three: a pile of 50 shows no more than three.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{50, 3}}) {
        PickUp* p = drop(WOOD, c.quantity);
        tree->step(1);
        EXPECT_EQ(p->get_visible_sprite_count(), c.sprites) << c.quantity;
    }
}

TEST_F(Pickups, APileFollowsItsMainSpriteThroughTheHopAndTheFloat) {
    PickUp* p = drop(WOOD, 50);
    tree->step(1);
    p->apply_pickup_quality_visuals(); // the pile built again and the float started
    auto* main = dynamic_cast<Sprite2D*>(p->get_node_or_null("Sprite"));
    ASSERT_NE(main, nullptr);
    std::vector<Sprite2D*> pile;
    for (Node* c : p->get_children())
        if (auto* s = dynamic_cast<Sprite2D*>(c); s != nullptr && s != main && s->get_texture() == main->get_texture())
            pile.push_back(s); // the pile's copies of the icon, not the shadow
    ASSERT_EQ(pile.size(), 2u);
    std::vector<Vector2> apart;
    // The distances to the main sprite are noted before the launch, and every later frame must
    // give exactly the same ones.
    for (Sprite2D* s : pile) apart.push_back(s->get_position() - main->get_position());
    p->launch({1.0f, 0.0f}, 40.0);
    const float rest_y = main->get_position().y;
    // These flags prove that the sprites moved. On a pile that never stirred, the comparisons in
    // the loop would hold without testing anything.
    bool lifted = false, floated = false;
    const Vector2 first_offset = main->get_offset();
    for (int frame = 0; frame < 150; ++frame) {
        tree->step(1);
        lifted = lifted || main->get_position().y != rest_y;
        floated = floated || main->get_offset() != first_offset;
        for (size_t i = 0; i < pile.size(); ++i) {
            // The hop moves the position and the float moves the offset, so both have to match in
            // each frame.
            EXPECT_EQ(pile[i]->get_position() - main->get_position(), apart[i])
                << "frame " << frame << ", sprite " << i;
            EXPECT_EQ(pile[i]->get_offset(), main->get_offset()) << "frame " << frame << ", sprite " << i;
        }
        // Ends at the first bad frame, so one slip does not print the same failure up to 150
        // times.
        if (HasFailure()) break;
    }
    EXPECT_TRUE(lifted) << "the hop lifts the pile";
    EXPECT_TRUE(floated) << "the float moves the offsets";
    EXPECT_FALSE(p->get_hop().bouncing);
}

TEST_F(Pickups, AStarredPiecesMarksFloatWithItsSprite) {
    // The piece is built in code and not from a template, so its star and enhance levels are set
    // right here.
    auto sword = std::make_shared<ItemDataTool>();
    sword->name = "长剑";
    sword->texture = "res://assets/Icons/items/wood";
    sword->star_level = 2;
    sword->enhance_level = 7;
    auto p = std::make_unique<PickUp>();
    p->set_slot_data(std::make_shared<SlotData>(sword, 1));
    PickUp* pickup = tree->get_root()->add_child(std::move(p));
    auto* sprite = dynamic_cast<Sprite2D*>(pickup->get_node_or_null("Sprite"));
    ASSERT_NE(sprite, nullptr);
    int rims = 0, glows = 0;
    // Rim and glow copies are both children of the sprite and are told apart by the prefix of
    // their names.
    for (Node* c : sprite->get_children()) {
        rims += c->get_name().starts_with(EquipStarOutlineUtil::OUTLINE_LAYER_PREFIX) ? 1 : 0;
        glows += c->get_name().starts_with(EnhanceGlowUtil::GLOW_COPY_PREFIX) ? 1 : 0;
    }
    EXPECT_EQ(rims, 8);
    EXPECT_EQ(glows, 16);
    pickup->apply_pickup_quality_visuals(); // marks applied again, reused, and the float starts
    // The second call must reuse the 8 + 16 = 24 copies. Adding them again would give 48.
    EXPECT_EQ(sprite->get_child_count(), rims + glows);
    // Through the idle float the copies keep the sprite's offset, so the rim never slides off the piece.
    bool floated = false;
    for (int frame = 0; frame < 90; ++frame) {
        tree->step(1);
        // Without a real float the offsets would match trivially, so the motion itself is checked
        // after the loop.
        floated = floated || sprite->get_offset().y != 0.0f;
        for (Node* c : sprite->get_children())
            ASSERT_EQ(dynamic_cast<Sprite2D*>(c)->get_offset(), sprite->get_offset()) << frame << c->get_name();
    }
    EXPECT_TRUE(floated);
}

TEST_F(Pickups, ALaunchAgainstAWallStopsSlidingButFinishesTheHopInPlace) {
    auto* wall = tree->get_root()->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    // At a steady 200 units a second the pickup would reach the wall's centre at x 30 in 0.15 s,
    // well inside the hop. It has to end short of 27, stopped by the wall, and beyond 10, having
    // slid at all.
    wall->set_position({30, 0});
    wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{8, 64}));
    PickUp* p = drop(WOOD, 1);
    tree->step(1);
    p->launch({1.0f, 0.0f}, 200.0);
    for (int i = 0; i < 60; ++i) tree->step(1);
    // Losing the slide must not cut the hop short: it still has to come to its rest.
    EXPECT_FALSE(p->get_hop().bouncing);
    EXPECT_LT(p->get_global_position().x, 27.0f);
    EXPECT_GT(p->get_global_position().x, 10.0f);
}

TEST_F(Pickups, ALifetimeOfZeroNeverExpiresAndTheLifetimeRunsWhilePaused) {
    auto forever = std::make_unique<PickUp>();
    forever->set_slot_data(slot(WOOD, 1));
    // The lifetime is set before the pickup enters the tree. Zero means no limit, not an immediate
    // end.
    forever->max_lifetime_sec = 0.0;
    const ObjectID keep = tree->get_root()->add_child(std::move(forever))->get_instance_id();
    auto brief = std::make_unique<PickUp>();
    brief->set_slot_data(slot(WOOD, 1));
    brief->max_lifetime_sec = 1.0;
    const ObjectID gone = tree->get_root()->add_child(std::move(brief))->get_instance_id();
    tree->step(1);
    tree->set_paused(true);
    // Only one frame ran before the pause, so the 1.0 s lifetime can run out only if paused time
    // counts.
    tree->advance(1.2);
    EXPECT_EQ(ObjectDB::get_instance(gone), nullptr);
    EXPECT_TRUE(ObjectDB::get_instance(keep) != nullptr);
}

TEST_F(Pickups, TheFeedKeepsFiveRowsThatFadeOutEvenWhilePaused) {
    auto item = slot(WOOD, 1)->get_item_data();
    // Six pushes with quantities 1 to 6 for five rows: the first goes, and the rows read x2 to x6
    // from the oldest to the newest.
    for (int i = 1; i <= 6; ++i) feed->push_pickup(item, i);
    ASSERT_EQ(feed->get_entry_count(), PickupFeedUi::MAX_VISIBLE);
    EXPECT_EQ(feed->get_entry_text(0), "木材 x2"); // the first (a single wood) was pushed out at once
    EXPECT_EQ(feed->get_entry_text(4), "木材 x6");
    feed->push_pickup(slot(COIN, 3)->get_item_data(), 3);
    feed->push_pickup(item, 0);
    EXPECT_EQ(feed->get_entry_count(), PickupFeedUi::MAX_VISIBLE);
    tree->set_paused(true);
    // The tree is paused for all of these 2.7 s, so the rows can vanish only if their timers
    // ignore the pause.
    tree->advance(2.7);
    EXPECT_EQ(feed->get_entry_count(), 0);
}

TEST_F(Pickups, CoinPickUpCreditsOneCoinOnce) {
    CoinPickUp* c = tree->get_root()->make_child<CoinPickUp>();
    EXPECT_TRUE(c->try_auto_collect(walker));
    // Once taken it refuses a second collection, so the total ends at 1 and not 2. No slot data is
    // needed for this coin.
    EXPECT_FALSE(c->try_auto_collect(walker));
    tree->step(3);
    EXPECT_EQ(manager->coins, 1);
}

} // namespace
