// The coin-collect flight: batches, limits, queue and drains; every coin credited exactly once.
#include <gtest/gtest.h>

#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "player_test_support.hpp"

using namespace player_test;

namespace {

// One flying icon: it credits its amount when it lands (the test lands it) and then frees itself.
class FakeFly : public Node, public CoinFlyWidget {
    QM_CLASS(FakeFly, Node)
public:
    int64_t amount = 0;
    bool started = false;
    // Only records the amount; nothing is credited until the test lands the icon, so coins in
    // flight can be told apart from coins already paid.
    void start_fly(Vector2, Vector2, int64_t a) override {
        amount = a;
        started = true;
    }
};

class FakeCounter : public Node, public CoinCounterTarget {
    QM_CLASS(FakeCounter, Node)
public:
    Rect2 rect;
    // Joining the "coin_ui" group in the constructor makes each counter a candidate target as soon
    // as it is in the tree.
    explicit FakeCounter(Rect2 r = Rect2(0, 0, 40, 20)) : rect(r) { add_to_group("coin_ui"); }
    bool is_coin_counter_usable() const override { return true; }
    Rect2 get_coin_counter_screen_rect() const override { return rect; }
    Vector2 get_collect_global_position() const override { return rect.get_center(); }
};

class FakeSettings : public Node, public CoinFlySetting {
    QM_CLASS(FakeSettings, Node)
public:
    bool enabled = true;
    FakeSettings() { set_name(PlayerServiceNames::SETTINGS); }
    bool is_coin_fly_enabled() const override { return enabled; }
};

class FakeAudio : public Node, public CoinGainSound {
    QM_CLASS(FakeAudio, Node)
public:
    int plays = 0;
    FakeAudio() { set_name(PlayerServiceNames::AUDIO); }
    void play_coin_gain_sfx() override { ++plays; }
};

constexpr const char* FAKE_FLY_SCENE = "res://scenes/test/fake_coin_fly";

// Initialising this constant registers the fake scene before any test body runs, so the flight
// code can create icons from the path alone.
const bool fly_registered = [] {
    SceneRegistry::register_scene(FAKE_FLY_SCENE, [] { return std::unique_ptr<Node>(std::make_unique<FakeFly>()); });
    return true;
}();

class CoinFlight : public PlayerWorld {
protected:
    FakeSettings* settings = nullptr;
    FakeAudio* audio = nullptr;
    Node* layer = nullptr;

    // The base setup and start come first because the lines after them use manager and tree. Coins
    // are zeroed so the tests can compare exact totals.
    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        manager->coins = 0;
        manager->get_coin_flight().set_fly_scene_path(FAKE_FLY_SCENE);
        settings = tree->get_root()->make_child<FakeSettings>();
        audio = tree->get_root()->make_child<FakeAudio>();
        layer = tree->get_root()->make_child<CanvasLayer>();
        layer->make_child<FakeCounter>();
    }

    std::vector<FakeFly*> flying() const {
        std::vector<FakeFly*> out;
        for (Node* child : layer->get_children()) {
            // A landed icon stays a child until the tree steps; skipping those queued for deletion
            // keeps land_all from crediting one twice.
            if (auto* fly = dynamic_cast<FakeFly*>(child); fly && !fly->is_queued_for_deletion()) out.push_back(fly);
        }
        return out;
    }

    // Lands every icon on screen, frame after frame, until none is left.
    void land_all() {
        // The guard ends the loop after 100 rounds, so a flight that never drains fails the test
        // instead of hanging it.
        for (int guard = 0; guard < 100 && !flying().empty(); ++guard) {
            for (FakeFly* fly : flying()) {
                manager->add_coins(fly->amount);
                fly->queue_free();
            }
            // The step removes the landed icons and lets queued coins take their places before the
            // next round.
            tree->step(1);
        }
    }

    void pick_up(int n) {
        for (int i = 0; i < n; ++i) manager->play_coin_collect_fx({float(i), 0.0f}, 1);
    }
};

} // namespace

// Pick-ups only wait as pending until the next step. That step launches 3 of the 6 and queues the
// other 3, with nothing credited yet.
TEST_F(CoinFlight, SixCoinsAllFlyThreeAtATime) {
    pick_up(6);
    EXPECT_EQ(manager->get_coin_flight().get_pending_count(), 6u);
    tree->step(1);
    EXPECT_EQ(flying().size(), 3u);
    EXPECT_EQ(manager->get_coin_flight().get_queue_count(), 3u);
    EXPECT_EQ(manager->coins, 0);
    land_all();
    EXPECT_EQ(manager->coins, 6);
    EXPECT_EQ(manager->get_coin_flight().get_active_fly_count(), 0);
}

// Of 20 coins, 10 are credited in the first step and 10 go to the flight: 3 on screen and 7
// queued. Landing those 10 brings the total to 20, so no coin is lost or paid twice.
TEST_F(CoinFlight, TwentyCoinsHalfFlyHalfCreditedAtOnce) {
    pick_up(20);
    tree->step(1);
    EXPECT_EQ(manager->coins, 10);
    EXPECT_EQ(flying().size(), 3u);
    EXPECT_EQ(manager->get_coin_flight().get_queue_count(), 7u);
    land_all();
    EXPECT_EQ(manager->coins, 20);
}

TEST_F(CoinFlight, EffectOffOrNoCounterCreditsAtOnce) {
    settings->enabled = false;
    pick_up(3);
    tree->step(1);
    EXPECT_TRUE(flying().empty());
    EXPECT_EQ(manager->coins, 3);
    // With the effect switched off, three coins share one sound; without a counter, two coins add
    // two more, which gives the 3 checked below.
    EXPECT_EQ(audio->plays, 1);

    settings->enabled = true;
    layer->queue_free();
    tree->step(1);
    // The plain node replaces the freed layer, so the pointer stays valid while the tree holds no
    // counter at all.
    layer = tree->get_root()->make_child<Node>();
    pick_up(2);
    tree->step(1);
    EXPECT_EQ(manager->coins, 5);
    EXPECT_EQ(audio->plays, 3); // unthrottled, one per coin
}

TEST_F(CoinFlight, PendingCoinsAreCreditedBeforeASave) {
    pick_up(6);
    tree->step(1);
    // No step follows this pick-up, so the flush has to empty both the queue and the pending list.
    pick_up(2);
    manager->flush_pending_coin_credits();
    // 3 queued + 2 waiting are credited now; the 3 on screen credit themselves.
    EXPECT_EQ(manager->coins, 5);
    land_all();
    EXPECT_EQ(manager->coins, 8);
}

TEST_F(CoinFlight, TargetPrefersTheHudCounter) {
    // This counter covers 3600 units against 800 for the one in the canvas layer, so area alone
    // would choose the wrong target.
    auto* world_counter = tree->get_root()->make_child<FakeCounter>(Rect2(0, 0, 60, 60));
    Node* hud = layer->get_child(0);
    EXPECT_EQ(manager->get_coin_flight()._get_cached_coin_ui(), hud);
    // The cached target is kept while usable; once it is gone the best remaining one is taken.
    world_counter->rect = Rect2(0, 0, 100, 100);
    EXPECT_EQ(manager->get_coin_flight()._get_cached_coin_ui(), hud);
    hud->queue_free();
    tree->step(1);
    EXPECT_EQ(manager->get_coin_flight()._get_cached_coin_ui(), world_counter);
    // A 100 by 100 counter outside a canvas layer scores 20000, twice its area.
    EXPECT_DOUBLE_EQ(CoinCollectFlight::_coin_ui_pick_score(world_counter), 20000.0);
}
