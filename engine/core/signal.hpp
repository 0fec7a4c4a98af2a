#pragma once
// Signals: synchronous calls in connection order, owner-bound connections that die with their owner,
// one-shot and deferred connections. Handlers may connect, disconnect or free the emitter mid-emission.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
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
struct StateBase {
    virtual ~StateBase() = default;
    virtual bool disconnect(uint64_t id) = 0;
    virtual bool is_connected(uint64_t id) const = 0;
};
} // namespace signal_detail

// A handle to one connection; it outlives the signal safely.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<signal_detail::StateBase> state, uint64_t id) : _state(std::move(state)), _id(id) {}
    bool is_connected() const {
        auto s = _state.lock();
        return s && s->is_connected(_id);
    }
    bool disconnect() {
        auto s = _state.lock();
        return s && s->disconnect(_id);
    }
    bool is_valid() const { return _id != 0; }

private:
    std::weak_ptr<signal_detail::StateBase> _state;
    uint64_t _id = 0;
};

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // Nothing is allocated until the first connection.
    Signal() = default;
    ~Signal() {
        if (_state) _state->destroyed = true;
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Handler fn, const Object* owner = nullptr, uint32_t flags = CONNECT_DEFAULT) {
        if (!_state) _state = std::make_shared<State>();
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
        (_state->emitting > 0 ? _state->pending : _state->slots).push_back(std::move(s));
        ++_state->live;
        return Connection(_state, id);
    }

    bool disconnect(Connection& c) { return c.disconnect(); }
    bool is_connected(const Connection& c) const { return c.is_connected(); }

    void disconnect_all() {
        if (!_state) return;
        for (auto& s : _state->slots) _state->kill(s);
        for (auto& s : _state->pending) _state->kill(s);
        _state->compact(true);
    }

    // Drops every connection owned by `owner`.
    void disconnect_owner(const Object* owner) {
        if (!owner || !_state) return;
        ObjectID id = owner->get_instance_id();
        for (auto& s : _state->slots)
            if (s.alive && s.has_owner && s.owner == id) _state->kill(s);
        for (auto& s : _state->pending)
            if (s.alive && s.has_owner && s.owner == id) _state->kill(s);
        _state->compact();
    }

    int get_connection_count() const {
        if (!_state) return 0;
        int n = 0;
        for (const auto& s : _state->slots)
            if (s.alive && (!s.has_owner || ObjectDB::is_valid(s.owner))) ++n;
        for (const auto& s : _state->pending)
            if (s.alive && (!s.has_owner || ObjectDB::is_valid(s.owner))) ++n;
        return n;
    }
    bool has_connections() const { return get_connection_count() > 0; }

    void emit(Args... args) const {
        if (!_state || _state->live == 0) return;
        std::shared_ptr<State> state = _state; // keeps the slots alive if the signal dies mid-emission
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

    struct State : signal_detail::StateBase {
        std::vector<Slot> slots;   // ids ascend; never grows while an emission walks it
        std::vector<Slot> pending; // connected during an emission; joins `slots` when the last one ends
        uint64_t next_id = 0;
        int emitting = 0;
        int live = 0;
        size_t dead = 0; // slots marked dead but not yet erased
        bool destroyed = false;

        Slot* find(uint64_t id) {
            for (std::vector<Slot>* list : {&slots, &pending}) {
                auto it = std::lower_bound(list->begin(), list->end(), id,
                                           [](const Slot& s, uint64_t v) { return s.id < v; });
                if (it != list->end() && it->id == id) return &*it;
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
        // Erases dead slots once they are a good share of the list, so mass disconnects stay linear.
        void compact(bool force = false) {
            if (emitting > 0) return;
            if (!pending.empty()) {
                for (Slot& s : pending) slots.push_back(std::move(s));
                pending.clear();
            }
            if (dead == 0) return;
            if (!force && dead < 16 && dead * 4 < slots.size()) return;
            slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.alive; }),
                        slots.end());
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

    std::shared_ptr<State> _state;
};
