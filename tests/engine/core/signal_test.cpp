/*
 * Connects handlers that append to a local list or count their runs, emits, and compares the
 * record with the exact expected order, so both a missing call and an extra one show up. The cases
 * cover changes made while an emission runs: handlers that connect, disconnect, emit again or free
 * the signal itself. Owners tie a connection's life to an object, and handles are asked about
 * connections that have already ended. Deferred connections go through MessageQueue, which is
 * static and shared with other code, so the test that uses it empties it first and flushes it by
 * hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/deferred.hpp"
#include "engine/core/signal.hpp"

namespace {
struct Owner : Object {};

// Freeing the owner takes its connection along with no explicit disconnect: the second emission
// gives a2 and c2 without owned2, and the count falls from 3 to 2.
TEST(Signal, CallsInConnectionOrderAndStopsForDeadOwners) {
    Signal<int> s;
    std::vector<std::string> calls;
    auto owner = std::make_unique<Owner>();
    s.connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
    s.connect([&](int v) { calls.push_back("owned" + std::to_string(v)); }, owner.get());
    s.connect([&](int v) { calls.push_back("c" + std::to_string(v)); });
    s.emit(1);
    owner.reset();
    s.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "owned1", "c1", "a2", "c2"}));
    EXPECT_EQ(s.get_connection_count(), 2);
}

TEST(Signal, HandlersMayDisconnectAndConnectDuringEmission) {
    Signal<> s;
    std::vector<std::string> calls;
    // Declared before the first handler because that handler captures it by reference. It is still
    // an empty handle when the first connection is made and is filled in before the emission reads
    // it.
    Connection second;
    Connection first = s.connect([&] {
        calls.push_back("first");
        first.disconnect();  // itself
        second.disconnect(); // a later one: must not run in this emission
        s.connect([&] { calls.push_back("late"); });
    });
    second = s.connect([&] { calls.push_back("second"); });
    s.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    s.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
    EXPECT_FALSE(first.is_connected());
    EXPECT_FALSE(second.is_connected());
}

// Connections made while an emission runs wait beside the running list: they can be counted,
// disconnected, dropped with their owner or by disconnect_all before they ever run, and they keep
// their place in connection order, also through nested emissions.
TEST(Signal, ConnectionsMadeDuringEmissionKeepOrderAndCanBeUndoneBeforeTheyRun) {
    Signal<int> s;
    std::vector<std::string> calls;
    auto owner = std::make_unique<Owner>();
    Connection dropped;
    bool nested = false;
    s.connect([&](int v) {
        calls.push_back("a" + std::to_string(v));
        // Without this flag the emission of 10 below would enter this handler again and emit
        // without end. It also makes sure the extra connections are made only once.
        if (nested) return;
        nested = true;
        s.connect([&](int w) { calls.push_back("late" + std::to_string(w)); });
        dropped = s.connect([&](int w) { calls.push_back("dropped" + std::to_string(w)); });
        s.connect([&](int w) { calls.push_back("owned" + std::to_string(w)); }, owner.get());
        // Five are the two connected outside, a and b, plus the three made just above, which count
        // although they have not run yet.
        EXPECT_EQ(s.get_connection_count(), 5);
        EXPECT_TRUE(dropped.is_connected());
        EXPECT_TRUE(dropped.disconnect());
        EXPECT_FALSE(dropped.is_connected());
        s.disconnect_owner(owner.get());
        // One went by its handle and one with its owner, which leaves a, b and late.
        EXPECT_EQ(s.get_connection_count(), 3);
        s.emit(10); // nested: a and b only, the new ones wait for the next emission
    });
    s.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
    s.emit(1);
    // The outer emission calls a with 1, which emits 10 to a and b before returning; only then
    // does the outer one reach b with 1. That is why b10 stands before b1.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a10", "b10", "b1"}));
    calls.clear();
    s.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2", "late2"}));
    EXPECT_EQ(s.get_connection_count(), 3);
    s.disconnect_all();
    EXPECT_EQ(s.get_connection_count(), 0);
    calls.clear();
    s.emit(3);
    EXPECT_TRUE(calls.empty());
}

// A signal that was never connected answers every question without having built anything.
TEST(Signal, UnconnectedSignalAnswersEverything) {
    Signal<int> s;
    auto owner = std::make_unique<Owner>();
    s.emit(1);
    EXPECT_EQ(s.get_connection_count(), 0);
    EXPECT_FALSE(s.has_connections());
    s.disconnect_owner(owner.get());
    s.disconnect_all();
    Connection none;
    // A handle made by default names no connection, so both questions about it answer false.
    EXPECT_FALSE(s.is_connected(none));
    EXPECT_FALSE(s.disconnect(none));
    int got = 0;
    Connection c = s.connect([&](int v) { got = v; });
    s.emit(7);
    EXPECT_EQ(got, 7);
    EXPECT_TRUE(c.is_connected());
}

TEST(Signal, EmitterFreedByItsOwnHandlerIsSafe) {
    auto s = std::make_unique<Signal<>>();
    int after = 0;
    // The signal is destroyed while its own emission is still on the stack. The emission has to
    // notice this after the handler returns and stop, so the second handler must not run.
    s->connect([&] { s.reset(); });
    s->connect([&] { ++after; });
    s->emit();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(s, nullptr);
}

TEST(Signal, OneShotRunsOnceEvenWhenReemittedFromItself) {
    Signal<> s;
    int n = 0;
    s.connect(
        [&] {
            ++n;
            // The connection must already be spent when its handler starts. If it were removed
            // only after the handler returned, this nested emission would call the handler again
            // and recurse without end.
            s.emit();
        },
        nullptr, CONNECT_ONE_SHOT);
    s.emit();
    s.emit();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s.get_connection_count(), 0);
}

TEST(Signal, DeferredConnectionsRunAtFlushInOrderWithCopiedArguments) {
    // Calls left in the shared queue by earlier code would run at the flush below and could
    // disturb the expected order.
    MessageQueue::clear();
    Signal<const std::string&> s;
    std::vector<std::string> calls;
    auto owner = std::make_unique<Owner>();
    s.connect([&](const std::string& v) { calls.push_back("deferred:" + v); }, nullptr, CONNECT_DEFERRED);
    s.connect([&](const std::string& v) { calls.push_back("dead:" + v); }, owner.get(), CONNECT_DEFERRED);
    s.connect([&](const std::string& v) { calls.push_back("now:" + v); });
    {
        std::string temp = "x";
        s.emit(temp);
        // The parameter type is a reference, and the string changes here and then leaves its scope
        // before the flush. Only a copy taken at the emission can still give "deferred:x".
        temp = "changed";
    }
    owner.reset(); // dies before the flush: its deferred call is dropped
    // Queued after the emission, so it has to run after the signal's deferred call: both share one
    // queue and keep its order.
    call_deferred([&] { calls.push_back("queued-after"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"now:x"}));
    MessageQueue::flush();
    EXPECT_EQ(calls, (std::vector<std::string>{"now:x", "deferred:x", "queued-after"}));
}

TEST(Signal, ConnectionHandleOutlivesTheSignal) {
    Connection c;
    {
        Signal<> s;
        c = s.connect([] {});
        EXPECT_TRUE(c.is_connected());
    }
    EXPECT_FALSE(c.is_connected());
    EXPECT_FALSE(c.disconnect());
}
} // namespace

namespace {
TEST(Signal, MassDisconnectKeepsTheRestInOrderAndCountsRight) {
    Signal<> s;
    std::vector<int> calls;
    std::vector<Connection> conns;
    for (int i = 0; i < 1000; ++i) conns.push_back(s.connect([&calls, i] { calls.push_back(i); }));
    // Drops the even numbers, which leaves gaps all through the list instead of one run at an end.
    for (int i = 0; i < 1000; i += 2) EXPECT_TRUE(conns[size_t(i)].disconnect());
    EXPECT_FALSE(conns[0].disconnect()); // twice is a no-op
    EXPECT_EQ(s.get_connection_count(), 500);
    EXPECT_FALSE(conns[10].is_connected());
    EXPECT_TRUE(conns[11].is_connected());
    s.emit();
    ASSERT_EQ(calls.size(), 500u);
    // Only odd numbers are left, so the k-th call is 2k + 1: the first is 1 and the last, at k =
    // 499, is 999.
    for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k], int(2 * k + 1));
    s.disconnect_all();
    EXPECT_EQ(s.get_connection_count(), 0);
    EXPECT_FALSE(conns[11].is_connected());
}
} // namespace
