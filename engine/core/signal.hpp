#pragma once
// Signals: synchronous calls in connection order, owner-bound connections that die with their owner,
// one-shot and deferred connections. Handlers may connect, disconnect or free the emitter mid-emission.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/deferred.hpp"
#include "engine/core/object.hpp"

enum ConnectFlags : uint32_t {
    CONNECT_DEFAULT = 0,
    CONNECT_DEFERRED = 1,
    CONNECT_ONE_SHOT = 4,
};

namespace signal_detail {
// A signal's connections, made at its first connection and shared by the handles given out for them. It
// lives while the signal or a running emission holds it (`_refs`) and, as an empty shell once those are
// gone, while a handle still names it (`_handles`): a handle outlives its signal safely. Signals are made,
// connected and emitted on the main thread, so the counts are plain integers.
struct StateBase {
    virtual ~StateBase() = default;
    virtual bool disconnect(uint64_t id) = 0;
    virtual bool is_connected(uint64_t id) const = 0;
    // The signal and its emissions are gone: the connections are dropped, the handles stay valid.
    virtual void drop_connections() = 0;

    bool alive() const { return _refs > 0; }
    void retain() { ++_refs; }
    void release() {
        if (--_refs > 0) return;
        // A handler going with its slot may hold a handle to this very state: hold the shell meanwhile.
        ++_handles;
        drop_connections();
        if (--_handles == 0) delete this;
    }
    void retain_handle() { ++_handles; }
    void release_handle() {
        if (--_handles == 0 && _refs == 0) delete this;
    }

private:
    uint32_t _refs = 1; // the signal's own
    uint32_t _handles = 0;
};
} // namespace signal_detail

// A handle to one connection; it outlives the signal safely.
class Connection {
public:
    Connection() = default;
    Connection(signal_detail::StateBase* state, uint64_t id) : _state(state), _id(id) {
        if (_state) _state->retain_handle();
    }
    Connection(const Connection& o) : _state(o._state), _id(o._id) {
        if (_state) _state->retain_handle();
    }
    Connection(Connection&& o) noexcept : _state(o._state), _id(o._id) { o._state = nullptr; }
    Connection& operator=(const Connection& o) {
        if (this != &o) {
            if (o._state) o._state->retain_handle();
            _drop();
            _state = o._state;
            _id = o._id;
        }
        return *this;
    }
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            _drop();
            _state = o._state;
            _id = o._id;
            o._state = nullptr;
        }
        return *this;
    }
    ~Connection() { _drop(); }

    bool is_connected() const { return _state && _state->alive() && _state->is_connected(_id); }
    bool disconnect() { return _state && _state->alive() && _state->disconnect(_id); }
    bool is_valid() const { return _id != 0; }

private:
    void _drop() {
        if (_state) _state->release_handle();
        _state = nullptr;
    }
    signal_detail::StateBase* _state = nullptr;
    uint64_t _id = 0;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // Nothing is allocated until the first connection: a signal nobody listens to is one pointer.
    Signal() = default;
    ~Signal() {
        if (_state) {
            _state->destroyed = true;
            _state->release();
        }
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Handler fn, const Object* owner = nullptr, uint32_t flags = CONNECT_DEFAULT) {
        if (!_state) _state = new State();
        Slot s;
        s.id = ++_state->next_id;
        s.fn = std::move(fn);
        s.flags = flags;
        if (owner) {
            s.owner = owner->get_instance_id();
            s.has_owner = true;
        }
        const uint64_t id = s.id;
        // While an emission walks the slots they must not move: new connections wait beside them.
        if (_state->emitting > 0) {
            if (!_state->pending) _state->pending = std::make_unique<std::vector<Slot>>();
            _state->pending->push_back(std::move(s));
        } else {
            _state->slots.push_back(std::move(s));
        }
        ++_state->live;
        return Connection(_state, id);
    }

    bool disconnect(Connection& c) { return c.disconnect(); }
    bool is_connected(const Connection& c) const { return c.is_connected(); }

    void disconnect_all() {
        if (!_state) return;
        for (auto& s : _state->slots) _state->kill(s);
        if (_state->pending)
            for (auto& s : *_state->pending) _state->kill(s);
        _state->compact(true);
    }

    // Drops every connection owned by `owner`.
    void disconnect_owner(const Object* owner) {
        if (!owner || !_state) return;
        ObjectID id = owner->get_instance_id();
        for (auto& s : _state->slots)
            if (s.alive && s.has_owner && s.owner == id) _state->kill(s);
        if (_state->pending)
            for (auto& s : *_state->pending)
                if (s.alive && s.has_owner && s.owner == id) _state->kill(s);
        _state->compact();
    }

    int get_connection_count() const {
        if (!_state) return 0;
        int n = 0;
        for (const auto& s : _state->slots)
            if (s.alive && (!s.has_owner || ObjectDB::is_valid(s.owner))) ++n;
        if (_state->pending)
            for (const auto& s : *_state->pending)
                if (s.alive && (!s.has_owner || ObjectDB::is_valid(s.owner))) ++n;
        return n;
    }
    bool has_connections() const { return get_connection_count() > 0; }

    void emit(Args... args) const {
        if (!_state || _state->live == 0) return;
        State* state = _state;
        state->retain(); // keeps the slots alive if the signal dies mid-emission
        ++state->emitting;
        const size_t count = state->slots.size(); // connections made during emission wait for the next one
        for (size_t i = 0; i < count && !state->destroyed; ++i) {
            Slot& s = state->slots[i];
            if (!s.alive) continue;
            if (s.has_owner && !ObjectDB::is_valid(s.owner)) {
                state->kill(s);
                continue;
            }
            if (s.flags & CONNECT_ONE_SHOT) state->kill(s);
            if (s.flags & CONNECT_DEFERRED) {
                queue_deferred(s, args...);
                continue;
            }
            if (s.flags & CONNECT_ONE_SHOT) {
                Handler fn = std::move(s.fn); // the slot is dead now; keep the handler for this call
                fn(args...);
            } else {
                s.fn(args...);
            }
        }
        --state->emitting;
        state->compact();
        state->release();
    }

    void operator()(Args... args) const { emit(args...); }

private:
    struct Slot {
        uint64_t id = 0;
        Handler fn;
        ObjectID owner;
        bool has_owner = false;
        bool alive = true;
        uint32_t flags = 0;
    };

    // The slots in connection order. Most signals that have a listener have just one (a node's own
    // tree_entered, a tree's hurt area): it is kept inside the state, in the same block; a second one
    // moves them all to a block of their own.
    class SlotList {
    public:
        SlotList() = default;
        SlotList(const SlotList&) = delete;
        SlotList& operator=(const SlotList&) = delete;
        ~SlotList() { clear(); }

        Slot* begin() { return _data(); }
        Slot* end() { return _data() + _size; }
        const Slot* begin() const { return _data(); }
        const Slot* end() const { return _data() + _size; }
        size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        Slot& operator[](size_t i) { return _data()[i]; }

        void push_back(Slot&& s) {
            if (_size == _capacity()) _grow();
            new (_data() + _size) Slot(std::move(s));
            ++_size;
        }
        // Keeps the slots `keep` says yes to, in their order.
        template <class Pred>
        void keep_if(Pred keep) {
            Slot* d = _data();
            uint32_t out = 0;
            for (uint32_t i = 0; i < _size; ++i) {
                if (!keep(d[i])) continue;
                if (out != i) d[out] = std::move(d[i]);
                ++out;
            }
            for (uint32_t i = out; i < _size; ++i) d[i].~Slot();
            _size = out;
        }
        void clear() {
            Slot* d = _data();
            for (uint32_t i = 0; i < _size; ++i) d[i].~Slot();
            _size = 0;
            if (_heap) {
                ::operator delete(static_cast<void*>(_heap));
                _heap = nullptr;
                _heap_capacity = 0;
            }
        }

    private:
        Slot* _data() { return _heap ? _heap : reinterpret_cast<Slot*>(_inline); }
        const Slot* _data() const { return _heap ? _heap : reinterpret_cast<const Slot*>(_inline); }
        uint32_t _capacity() const { return _heap ? _heap_capacity : 1u; }
        void _grow() {
            const uint32_t capacity = _capacity() * 2u;
            Slot* fresh = static_cast<Slot*>(::operator new(sizeof(Slot) * capacity));
            Slot* old = _data();
            for (uint32_t i = 0; i < _size; ++i) {
                new (fresh + i) Slot(std::move(old[i]));
                old[i].~Slot();
            }
            if (_heap) ::operator delete(static_cast<void*>(_heap));
            _heap = fresh;
            _heap_capacity = capacity;
        }

        Slot* _heap = nullptr;
        uint32_t _size = 0;
        uint32_t _heap_capacity = 0;
        alignas(Slot) unsigned char _inline[sizeof(Slot)];
    };

    struct State : signal_detail::StateBase {
        SlotList slots; // ids ascend; never grows while an emission walks it
        // Connected during an emission; joins `slots` when the last one ends (made the first time).
        std::unique_ptr<std::vector<Slot>> pending;
        uint64_t next_id = 0;
        int emitting = 0;
        int live = 0;
        uint32_t dead = 0; // slots marked dead but not yet erased
        bool destroyed = false;

        Slot* find(uint64_t id) {
            auto by_id = [](const Slot& s, uint64_t v) { return s.id < v; };
            Slot* it = std::lower_bound(slots.begin(), slots.end(), id, by_id);
            if (it != slots.end() && it->id == id) return it;
            if (pending) {
                auto p = std::lower_bound(pending->begin(), pending->end(), id, by_id);
                if (p != pending->end() && p->id == id) return &*p;
            }
            return nullptr;
        }
        void kill(Slot& s) {
            if (!s.alive) return;
            s.alive = false;
            --live;
            ++dead;
        }
        bool disconnect(uint64_t id) override {
            Slot* s = find(id);
            if (!s || !s->alive) return false;
            kill(*s);
            compact();
            return true;
        }
        bool is_connected(uint64_t id) const override {
            auto* self = const_cast<State*>(this);
            const Slot* s = self->find(id);
            return s && s->alive && (!s->has_owner || ObjectDB::is_valid(s->owner));
        }
        void drop_connections() override {
            slots.clear();
            pending.reset();
            live = 0;
            dead = 0;
        }
        // Erases dead slots once they are a good share of the list, so mass disconnects stay linear.
        void compact(bool force = false) {
            if (emitting > 0) return;
            if (pending && !pending->empty()) {
                for (Slot& s : *pending) slots.push_back(std::move(s));
                pending->clear(); // its room stays: a signal connected to while it emits is so every frame
            }
            if (dead == 0) return;
            if (!force && dead < 16 && dead * 4 < slots.size()) return;
            slots.keep_if([](const Slot& s) { return s.alive; });
            dead = 0;
        }
    };

    // Deferred calls keep copies of their arguments, so a handler never sees a value that changed or died
    // after the emission. Only arguments that cannot be copied (abstract input events) stay references:
    // deferred handlers of such signals must not outlive the emitter's argument.
    template <class A>
    using Stored = std::conditional_t<std::is_reference_v<A> && !(std::is_copy_constructible_v<std::decay_t<A>> &&
                                                                  !std::is_abstract_v<std::decay_t<A>>),
                                      A, std::decay_t<A>>;

    static void queue_deferred(const Slot& s, Args... args) {
        Handler fn = s.fn;
        ObjectID owner = s.owner;
        bool has_owner = s.has_owner;
        MessageQueue::push(
            [fn = std::move(fn), owner, has_owner, tup = std::tuple<Stored<Args>...>(args...)]() mutable {
                if (has_owner && !ObjectDB::is_valid(owner)) return;
                std::apply(fn, tup);
            });
    }

    State* _state = nullptr;
};
