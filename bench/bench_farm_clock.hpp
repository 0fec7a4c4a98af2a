#pragma once
// What the farm, workbench and kitchen benchmarks share: a farm clock that moves only when told to, and an
// empty inventory of a given size.

#include <cstdint>
#include <memory>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"

namespace bench_farm {

class BenchClock final : public FarmClockSource {
public:
    int64_t sys = 1'800'000'000;
    int64_t ticks = 1'000'000;
    int64_t system_unix() override { return sys; }
    int64_t monotonic_msec() override { return ticks; }
    bool counts_through_sleep() const override { return true; }
    void pass(int64_t seconds) {
        sys += seconds;
        ticks += seconds * 1000;
    }
};

inline std::shared_ptr<InventoryData> inventory(int64_t slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->resize_slot_count(slots);
    return inv;
}

} // namespace bench_farm
