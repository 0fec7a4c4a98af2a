/*
 * Builds small scene trees, lets a cached service lookup find its node once, changes the tree, and
 * then compares the cached answer with a fresh `autoload` lookup and with an expected tag. The
 * first test drives a `CachedAutoload` object that is given a name, the second the free function
 * `cached_autoload`, which also falls back to a search by type. The last keeps one cache across
 * the lives of two trees. The lookups take no tree argument, so a case depends on its own
 * `SceneTree` being the live one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/cached_autoload.hpp"

namespace {

constexpr const char* SERVICE_NAME = "ALongServiceNameForTheCache";

struct Service : Node {
    // Tells a replacement from the first service: a new node may be allocated at the freed one's
    // address, so equal pointers alone would prove nothing.
    int tag = 0;
};
struct OtherService : Node {};

// The tree owns the node; the returned pointer is valid only until the node is removed or freed.
Service* add_service(Node* root, int tag) {
    auto made = std::make_unique<Service>();
    made->set_name(SERVICE_NAME);
    made->tag = tag;
    return root->add_child(std::move(made));
}

// After the cache has found the service once, something happens to the tree; the cache must then answer
// what a fresh lookup by name answers, never the node it kept.
TEST(CachedAutoloadTest, AKeptServiceThatChangesIsFoundAgain) {
    struct Case {
        const char* what;
        std::function<void(SceneTree&, Service*)> change;
        std::optional<int> want_tag; // none: nullptr
    };
    const Case cases[] = {
        {"left alone", [](SceneTree&, Service*) {}, 1},
        {"freed", [](SceneTree&, Service* s) { s->get_parent()->remove_child(s).reset(); }, std::nullopt},
        {"freed and replaced under the name",
         [](SceneTree& tree, Service* s) {
             // `remove_child` hands back ownership and `reset` destroys the node at once, so from
             // here the pointer the cache saw is dangling.
             s->get_parent()->remove_child(s).reset();
             add_service(tree.get_root(), 2);
         },
         2},
        {"renamed and replaced under the name",
         [](SceneTree& tree, Service* s) {
             s->set_name("Retired");
             add_service(tree.get_root(), 3);
         },
         3},
        {"renamed only", [](SceneTree&, Service* s) { s->set_name("Retired"); }, std::nullopt},
        {"moved below another node",
         [](SceneTree& tree, Service* s) {
             // The service stays alive under its own name but is no longer a direct child of the
             // root, which is enough for the lookup by name to miss it.
             Node* holder = tree.get_root()->make_child<Node>();
             s->reparent(holder);
         },
         std::nullopt},
        {"queued for deletion", [](SceneTree&, Service* s) { s->queue_free(); }, std::nullopt},
        {"queued for deletion and gone after the frame",
         [](SceneTree& tree, Service* s) {
             s->queue_free();
             // One frame carries out the queued deletion, so the old node is gone before its
             // successor takes the name.
             tree.step(1);
             add_service(tree.get_root(), 4);
         },
         4},
        {"its name taken by a node of another type",
         [](SceneTree& tree, Service* s) {
             s->get_parent()->remove_child(s).reset();
             tree.get_root()->make_child<OtherService>()->set_name(SERVICE_NAME);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTree tree;
        const CachedAutoload<Service> cache(SERVICE_NAME);
        Service* first = add_service(tree.get_root(), 1);
        // This first hit is what gives the cache a node to keep; without it the later call would
        // be a plain first lookup.
        ASSERT_EQ(cache.get(), first);
        c.change(tree, first);
        Service* looked_up = autoload<Service>(SERVICE_NAME);
        Service* cached = cache.get();
        // Agreement alone could mean both lookups are wrong in the same way, so the expected tag
        // is checked as well.
        EXPECT_EQ(cached, looked_up);
        if (c.want_tag) {
            ASSERT_NE(cached, nullptr);
            EXPECT_EQ(cached->tag, *c.want_tag);
        } else {
            EXPECT_EQ(cached, nullptr);
        }
    }
}

// A service of its own NODE_NAME.
struct NamedService : Node {
    static constexpr const char* NODE_NAME = "ANamedServiceOfItsOwnName";
    int tag = 0;
};

NamedService* add_named(Node* root, int tag, const char* name = NamedService::NODE_NAME) {
    auto made = std::make_unique<NamedService>();
    made->set_name(name);
    made->tag = tag;
    return root->add_child(std::move(made));
}

// cached_autoload<T>() answers what autoload<T>() answers: the service under its name, else the first
// child of its type, after the kept one has changed in each of these ways.
TEST(CachedAutoloadTest, TheKeptFormAnswersAsTheNamedLookupWithItsSearchByType) {
    struct Case {
        const char* what;
        std::function<void(SceneTree&, NamedService*)> change;
        std::optional<int> want_tag; // none: nullptr
    };
    const Case cases[] = {
        {"left alone", [](SceneTree&, NamedService*) {}, 1},
        {"renamed: found by its type", [](SceneTree&, NamedService* s) { s->set_name("Elsewhere"); }, 1},
        {"its name taken by a node of another type, the service under another name",
         [](SceneTree& tree, NamedService* s) {
             s->set_name("Elsewhere");
             tree.get_root()->make_child<OtherService>()->set_name(NamedService::NODE_NAME);
         },
         1},
        {"freed, another of its type under another name",
         [](SceneTree& tree, NamedService* s) {
             s->get_parent()->remove_child(s).reset();
             add_named(tree.get_root(), 2, "Spare");
         },
         2},
        {"freed and replaced under the name",
         [](SceneTree& tree, NamedService* s) {
             s->get_parent()->remove_child(s).reset();
             add_named(tree.get_root(), 3);
         },
         3},
        {"queued for deletion", [](SceneTree&, NamedService* s) { s->queue_free(); }, std::nullopt},
        {"freed", [](SceneTree&, NamedService* s) { s->get_parent()->remove_child(s).reset(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTree tree;
        NamedService* first = add_named(tree.get_root(), 1);
        // No cache object is passed in and nothing is reset between cases, so after the first case
        // this also checks that a node of the previous tree is not returned.
        ASSERT_EQ(cached_autoload<NamedService>(), first);
        c.change(tree, first);
        NamedService* looked_up = autoload<NamedService>();
        NamedService* kept = cached_autoload<NamedService>();
        EXPECT_EQ(kept, looked_up);
        if (c.want_tag) {
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->tag, *c.want_tag);
        } else {
            EXPECT_EQ(kept, nullptr);
        }
    }
}

TEST(CachedAutoloadTest, ATreeMadeLaterHasItsOwnService) {
    // Declared outside the inner block so that it outlives the first tree and still has that
    // tree's lookup behind it when the second is made.
    const CachedAutoload<Service> cache(SERVICE_NAME);
    EXPECT_EQ(cache.get(), nullptr) << "no tree";
    {
        SceneTree first;
        add_service(first.get_root(), 1);
        ASSERT_NE(cache.get(), nullptr);
        EXPECT_EQ(cache.get()->tag, 1);
    }
    SceneTree second;
    EXPECT_EQ(cache.get(), nullptr) << "the first tree's service went with it";
    add_service(second.get_root(), 2);
    ASSERT_NE(cache.get(), nullptr) << "a service added after a miss is found";
    EXPECT_EQ(cache.get()->tag, 2);
}

} // namespace
