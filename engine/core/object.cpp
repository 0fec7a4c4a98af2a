#include "engine/core/object.hpp"

#include <unordered_map>
#include <vector>

// Slot table: an id holds a serial number (never reused) and a slot index, so a lookup is one array
// access and a comparison.
namespace {
constexpr int SLOT_BITS = 24;
using object_detail::Slot;
using object_detail::SLOT_MASK;
static_assert(SLOT_MASK == (uint64_t(1) << SLOT_BITS) - 1);

struct Registry {
    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;
    std::unordered_map<const Object*, uint64_t> by_pointer;
    uint64_t next_serial = 1;
    size_t live = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}
} // namespace

Object::Object() {
    Registry& r = registry();
    uint32_t slot;
    if (!r.free_slots.empty()) {
        slot = r.free_slots.back();
        r.free_slots.pop_back();
    } else {
        slot = uint32_t(r.slots.size());
        r.slots.push_back({});
        object_detail::g_slots = r.slots.data();
        object_detail::g_slot_count = r.slots.size();
    }
    uint64_t id = (r.next_serial++ << SLOT_BITS) | slot;
    r.slots[slot] = {id, this};
    r.by_pointer[this] = id;
    ++r.live;
    _id = ObjectID(id);
}

Object::~Object() {
    Registry& r = registry();
    uint32_t slot = uint32_t(_id.value & SLOT_MASK);
    if (slot < r.slots.size() && r.slots[slot].id == _id.value) {
        r.slots[slot] = {};
        r.free_slots.push_back(slot);
    }
    r.by_pointer.erase(this);
    --r.live;
}

size_t ObjectDB::live_count() { return registry().live; }

bool is_instance_valid(const Object* object) {
    if (!object) return false;
    const Registry& r = registry();
    return r.by_pointer.count(object) != 0;
}
