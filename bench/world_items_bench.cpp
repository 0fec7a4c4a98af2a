// World pickups and the pickup feed. One iteration of the first case is one frame of a level holding 200
// item pickups (20 of them hopping, 30 lying as piles of several units), everything the pickups do in a
// frame: their process step and the physics step that checks their areas (target < 0.1 ms a frame). The
// second is one nearest-first gathering over the 200 with a backpack to test against (target < 20 us).
// The third is one frame of the feed with five rows fading (target < 0.02 ms a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/rng.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

namespace {

constexpr const char* LOOT[] = {"res://resources/items/wood", "res://resources/items/iron",
                                "res://resources/items/coal", "res://resources/items/gold",
                                "res://resources/items/diamond"};

SlotRef loot(int i, int64_t quantity) {
    return ItemPersistence::deserialize_slot(Json{{"item_path", LOOT[i % 5]}, {"quantity", quantity}});
}

struct PickupField {
    SceneTree tree;
    Node2D* level = nullptr;
    std::vector<PickUp*> hopping;
    std::shared_ptr<InventoryData> backpack = std::make_shared<InventoryData>();

    PickupField() {
        Node* root = tree.get_root();
        root->make_child<PickupRegistry>()->set_name(PickupRegistry::NODE_NAME);
        level = root->make_child<Node2D>();
        RandomNumberGenerator rng;
        rng.set_seed(5);
        for (int i = 0; i < 200; ++i) {
            auto pickup = std::make_unique<PickUp>();
            // 30 piles of several units, the rest single items.
            pickup->set_slot_data(loot(i, i < 30 ? 3 + i % 4 : 1));
            // The frame is measured, not the expiry: the pickups outlive the run.
            pickup->max_lifetime_sec = 1.0e9;
            pickup->set_position({float(rng.randf_range(-400.0, 400.0)), float(rng.randf_range(-300.0, 300.0))});
            PickUp* placed = level->add_child(std::move(pickup));
            if (i >= 180) hopping.push_back(placed);
        }
        backpack->slot_datas.resize(32);
        for (int i = 0; i < 20; ++i) backpack->slot_datas[size_t(i)] = loot(i, 1);
        tree.step(90); // every pickup landed and at rest
        relaunch();
    }
    void relaunch() {
        for (size_t i = 0; i < hopping.size(); ++i) {
            const float a = float(i) * 0.7f;
            hopping[i]->launch({std::cos(a), std::sin(a)}, 120.0);
        }
    }
};

void BM_TwoHundredPickupsFrame(benchmark::State& state) {
    PickupField field;
    int frame = 0;
    for (auto _ : state) {
        // The twenty hop again before they land (a hop lasts about 0.65 s), so twenty are always in flight.
        if (++frame % 30 == 0) {
            state.PauseTiming();
            field.relaunch();
            state.ResumeTiming();
        }
        field.tree.step(1);
    }
    state.SetLabel("200 pickups, 20 hopping, 30 piles; target < 0.1 ms a frame");
}
BENCHMARK(BM_TwoHundredPickupsFrame)->Unit(benchmark::kMicrosecond);

void BM_GatherItemsNearbyOverTwoHundred(benchmark::State& state) {
    PickupField field;
    for (auto _ : state) {
        auto found = PickupRegistry::gather_items_nearby({0.0f, 0.0f}, 300.0 * 300.0, 40, field.backpack.get());
        benchmark::DoNotOptimize(found.data());
    }
    state.SetLabel("gather_items_nearby over 200 with a backpack; target < 20 us");
}
BENCHMARK(BM_GatherItemsNearbyOverTwoHundred)->Unit(benchmark::kMicrosecond);

void BM_FeedFrameWithFiveFadingRows(benchmark::State& state) {
    SceneTree tree;
    auto* feed = tree.get_root()->make_child<CanvasLayer>()->make_child<PickupFeedUi>();
    auto item = loot(0, 1)->get_item_data();
    auto refill = [&] {
        for (int i = 0; i < PickupFeedUi::MAX_VISIBLE; ++i) feed->push_pickup(item, 1 + i);
    };
    tree.step(1);
    refill();
    int frame = 0;
    for (auto _ : state) {
        // Rows live 2.6 s; five new ones come in before the old ones are gone.
        if (++frame % 120 == 0) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        tree.step(1);
    }
    state.SetLabel("pickup feed, five rows fading; target < 0.02 ms a frame");
}
BENCHMARK(BM_FeedFrameWithFiveFadingRows)->Unit(benchmark::kMicrosecond);

} // namespace
