// How a signal keeps its connections: nothing for a signal nobody listens to, the first connection in the
// signal's own block, more in a block of their own, and handles that outlive it all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"

namespace {
struct Owner : Object {};

std::string tag(const std::string& name, int v) {
    std::string t = name;
    t += '@';
    t += std::to_string(v);
    return t;
}

// A node carries a dozen signals and a streamed forest some hundred thousand nodes: a signal without
// listeners must stay one pointer.
TEST(SignalStorage, ASignalNobodyListensToIsOnePointer) {
    EXPECT_EQ(sizeof(Signal<>), sizeof(void*));
    EXPECT_EQ(sizeof(Signal<int, const std::string&>), sizeof(void*));
}

// The first slot lives in the signal's block; the second, third... move every slot to a block of their
// own. Order, owners, one-shots and disconnects must come through each move, also when the moves happen
// from inside an emission.
TEST(SignalStorage, OrderSurvivesTheMoveFromOneSlotToMany) {
    Signal<int> s;
    std::vector<std::string> calls;
    auto owner = std::make_unique<Owner>();
    Connection first = s.connect([&](int v) {
        calls.push_back(tag("first", v));
        if (v == 1) {
            // Made while the single slot is being walked: they run from the next emission, in this order.
            s.connect([&](int w) { calls.push_back(tag("owned", w)); }, owner.get());
            s.connect([&](int w) { calls.push_back(tag("once", w)); }, nullptr, CONNECT_ONE_SHOT);
            for (int i = 0; i < 5; ++i) s.connect([&calls, i](int w) { calls.push_back(tag("n", i * 10 + w)); });
        }
    });
    s.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first@1"}));
    calls.clear();
    s.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first@2", "owned@2", "once@2", "n@2", "n@12", "n@22", "n@32", "n@42"}));
    calls.clear();
    owner.reset();
    EXPECT_TRUE(first.disconnect());
    s.emit(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"n@3", "n@13", "n@23", "n@33", "n@43"}));
    EXPECT_EQ(s.get_connection_count(), 5);
    EXPECT_FALSE(first.is_connected());
}

// A handler that holds a handle to its own connection goes with the signal: the handle it held is the
// last one, and the state must be let go once, after the handlers are gone.
TEST(SignalStorage, HandlerHoldingItsOwnHandleGoesWithTheSignal) {
    auto calls = std::make_shared<int>(0);
    Connection kept;
    {
        Signal<> s;
        auto self = std::make_shared<Connection>();
        *self = s.connect([self, calls] { ++*calls; }); // a cycle the signal's end breaks
        s.connect([calls] { ++*calls; });
        kept = *self;
        s.emit();
        EXPECT_TRUE(kept.is_connected());
    }
    EXPECT_EQ(*calls, 2);
    EXPECT_FALSE(kept.is_connected());
    EXPECT_FALSE(kept.disconnect());
    EXPECT_EQ(calls.use_count(), 1); // every handler and what it captured are gone
    // The handle inside the handler is the only one left when the signal goes.
    {
        Signal<> s;
        auto self = std::make_shared<Connection>();
        *self = s.connect([self, calls] { ++*calls; });
        s.emit();
    }
    EXPECT_EQ(*calls, 3);
    EXPECT_EQ(calls.use_count(), 1);
}

// A handle copied, moved and assigned keeps naming its connection, before and after the signal ends.
TEST(SignalStorage, HandlesCopiedAndMovedNameTheirConnection) {
    Connection a, b, c;
    {
        Signal<> s;
        int runs = 0;
        a = s.connect([&] { ++runs; });
        b = a;
        Connection moved = std::move(b);
        c = s.connect([&] { ++runs; });
        EXPECT_TRUE(moved.is_connected());
        EXPECT_TRUE(moved.disconnect());
        EXPECT_FALSE(a.is_connected());
        EXPECT_TRUE(c.is_connected());
        s.emit();
        EXPECT_EQ(runs, 1);
        b = c;
        c = Connection();
        EXPECT_TRUE(b.is_connected());
    }
    EXPECT_FALSE(a.is_connected());
    EXPECT_FALSE(b.is_connected());
    EXPECT_TRUE(a.is_valid());
}

// The emitter dies inside its only handler, which connects again first: nothing after it runs, and the
// connection made meanwhile goes with it.
TEST(SignalStorage, EmitterDyingInsideItsSingleHandler) {
    auto s = std::make_unique<Signal<>>();
    int runs = 0;
    Connection late;
    s->connect([&] {
        ++runs;
        late = s->connect([&] { ++runs; });
        s.reset();
    });
    s->emit();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(late.is_connected());
}
} // namespace
