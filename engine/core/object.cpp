#include "engine/core/object.hpp"

#include <cstdint>
#include <vector>

// Slot table: an id holds a serial number (never reused) and a slot index, so a lookup is one array
// access and a comparison.
namespace {
constexpr int SLOT_BITS = 24;
using object_detail::Slot;
using object_detail::SLOT_MASK;
static_assert(SLOT_MASK == (uint64_t(1) << SLOT_BITS) - 1);

// The live objects by address, for `is_instance_valid` on a pointer that may dangle: open addressing
// with linear probing in a power-of-two table at most half full, and backward-shift deletion, so a
// new or freed object costs no allocation of its own and a lookup touches one or two slots.
class PointerSet {
public:
    void insert(const Object* p) {
        if ((_count + 1) * 2 > _slots.size()) _grow();
        size_t i = _home(p);
        while (_slots[i] != nullptr) {
            if (_slots[i] == p) return;
            i = (i + 1) & _mask;
        }
        _slots[i] = p;
        ++_count;
    }
    bool contains(const Object* p) const {
        if (_count == 0) return false;
        for (size_t i = _home(p);; i = (i + 1) & _mask) {
            if (_slots[i] == p) return true;
            if (_slots[i] == nullptr) return false;
        }
    }
    void erase(const Object* p) {
        if (_count == 0) return;
        size_t i = _home(p);
        while (_slots[i] != p) {
            if (_slots[i] == nullptr) return;
            i = (i + 1) & _mask;
        }
        // Pull later entries of the probe run back into the hole while their home allows it.
        for (size_t j = (i + 1) & _mask; _slots[j] != nullptr; j = (j + 1) & _mask) {
            const size_t home = _home(_slots[j]);
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (stays) continue;
            _slots[i] = _slots[j];
            i = j;
        }
        _slots[i] = nullptr;
        --_count;
    }

private:
    size_t _home(const Object* p) const {
        uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return size_t(x) & _mask;
    }
    void _grow() {
        std::vector<const Object*> old;
        old.swap(_slots);
        _slots.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
        _mask = _slots.size() - 1;
        _count = 0;
        for (const Object* p : old)
            if (p != nullptr) insert(p);
    }

    std::vector<const Object*> _slots;
    size_t _mask = 0;
    size_t _count = 0;
};

struct Registry {
    std::vector<Slot> slots;
    std::vector<uint32_t> free_slots;
    PointerSet by_pointer;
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
    r.by_pointer.insert(this);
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
    return r.by_pointer.contains(object);
}
