// Children by name, on both sides of the count where a node starts to keep an index of them (a few are
// looked up along the list): every child is found by its name and path, clashes are renamed with the next
// free suffix, renames and removals leave no stale name behind; and metadata and the scene file of a node
// that never had any.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/node.hpp"

namespace {

// "A" with a suffix: "A2", "A3", ...
std::string a_name(int suffix) {
    std::string name = "A";
    name += std::to_string(suffix);
    return name;
}

TEST(NodeNames, ChildrenAreFoundAndRenamedTheSameWithFewOrManySiblings) {
    for (const int count : {3, 15, 16, 17, 40}) {
        SCOPED_TRACE(::testing::Message() << count << " children");
        Node parent;
        std::vector<Node*> kids;
        for (int i = 0; i < count; ++i) {
            auto child = std::make_unique<Node>();
            child->set_name("A");
            kids.push_back(parent.add_child(std::move(child)));
        }
        // A clash takes the next free suffix: A, A2, A3, ...
        for (int i = 0; i < count; ++i) {
            const std::string want = i == 0 ? "A" : a_name(i + 1);
            ASSERT_EQ(kids[size_t(i)]->get_name(), want);
            EXPECT_EQ(parent.get_node_or_null(want), kids[size_t(i)]);
            EXPECT_EQ(parent.find_child(want, false), kids[size_t(i)]);
        }
        // Renamed: found by the new name only; a rename onto a sibling's name is moved on past the names used.
        Node* last = kids.back();
        last->set_name("Z");
        EXPECT_EQ(parent.get_node_or_null("Z"), last);
        const std::string old_last = a_name(count);
        EXPECT_EQ(parent.get_node_or_null(old_last), nullptr);
        last->set_name("A");
        EXPECT_EQ(last->get_name(), a_name(count + 1));
        EXPECT_EQ(parent.get_node_or_null(last->get_name()), last);
        // Taken away: not found any more; a new "A" does not take a name again that was handed out.
        std::unique_ptr<Node> gone = parent.remove_child(kids[1]);
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(parent.get_node_or_null("A2"), nullptr);
        auto again = std::make_unique<Node>();
        again->set_name("A");
        Node* added = parent.add_child(std::move(again));
        EXPECT_EQ(added->get_name(), a_name(count + 2));
        EXPECT_EQ(parent.get_node_or_null(added->get_name()), added);
        // A grandchild by path and by a search below.
        auto grand = std::make_unique<Node>();
        grand->set_name("Leaf");
        Node* leaf = kids[0]->add_child(std::move(grand));
        EXPECT_EQ(parent.get_node_or_null("A/Leaf"), leaf);
        EXPECT_EQ(parent.find_child("Leaf", true), leaf);
        EXPECT_EQ(leaf->get_node_or_null(std::string("../../").append(added->get_name())), added);
    }
}

TEST(NodeNames, MetadataAndTheSceneFileOfANodeWithoutAny) {
    Node n;
    EXPECT_EQ(n.get_scene_file_path(), "");
    EXPECT_FALSE(n.has_meta("cell"));
    n.remove_meta("cell"); // nothing to remove
    EXPECT_FALSE(n.has_meta("cell"));
    n.set_meta("cell", Variant(int64_t(7)));
    n.set_meta("kind", Variant(std::string("tree")));
    EXPECT_EQ(n.get_meta("cell").as_int(), 7);
    n.set_meta("cell", Variant(int64_t(9)));
    EXPECT_EQ(n.get_meta("cell").as_int(), 9);
    n.remove_meta("cell");
    EXPECT_FALSE(n.has_meta("cell"));
    EXPECT_EQ(n.get_meta("kind").as_string(), "tree");
    n.set_scene_file_path("res://scenes/entities/tree/tree");
    EXPECT_EQ(n.get_scene_file_path(), "res://scenes/entities/tree/tree");
}

} // namespace
