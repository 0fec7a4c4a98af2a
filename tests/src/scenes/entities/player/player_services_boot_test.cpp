/*
 * Starts the player services over a local save and a cloud copy that disagree, then checks the
 * child order, the first load, a later write and a repeated registration. The factories in the
 * options build the cloud node and a reader that loads the profile while it is being added to the
 * tree. That early load gives the right coins only if the store, the cloud node, the manager and
 * its hooks are in place before the reader enters.
 */
#include <gtest/gtest.h>

#include "engine/scene/autoload.hpp"
#include "player_test_support.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

using namespace player_test;
using K = ProfileKeys;

namespace {

// A cloud copy held in memory, under the Steam service's node name.
class MemoryCloud : public Node, public ProfileCloudFile {
    QM_CLASS(MemoryCloud, Node)
public:
    std::string text;
    MemoryCloud() { set_name(ProfileServiceNames::STEAM); }
    bool cloud_save_enabled() override { return true; }
    bool cloud_file_exists() override { return !text.empty(); }
    std::string cloud_file_read() override { return text; }
    bool cloud_file_write(const std::string& content) override {
        text = content;
        return !content.empty();
    }
};

// A service that reads the profile as soon as it enters the tree.
class EagerReader : public Node {
    QM_CLASS(EagerReader, Node)
public:
    // -1 tells a reader that found no manager from one that saw an empty wallet.
    int64_t coins_seen = -1;
    EagerReader() { set_name("EagerReader"); }
    void _enter_tree() override {
        if (auto* manager = autoload<PlayerManager>()) {
            manager->ensure_persisted_profile_loaded();
            coins_seen = manager->coins;
        }
    }
};

class Boot : public PlayerWorld {};

} // namespace

TEST_F(Boot, ServicesStartInOrderAndTheFirstLoadSeesHooksAndTheCloudCopy) {
    // The two saves differ in coins (10 against 500) and in write count (1 against 5). The cloud
    // copy is the one expected to win, and only it holds the wood.
    write_save({{K::VERSION, 1}, {K::COINS, 10}, {K::SAVE_WRITE_COUNT, 1}});
    std::string cloud_text = ProfileSaveCodec::stringify_profile(Json{
        {K::VERSION, 1}, {K::COINS, 500}, {K::SAVE_WRITE_COUNT, 5}, {K::INVENTORY_SLOTS, Json::array({entry(WOOD)})}});
    // The factory fills this pointer during registration and the tree owns the node. Both
    // factories capture locals by reference, so they may only run while this test is in scope.
    EagerReader* reader = nullptr;
    PlayerServicesOptions options;
    options.make_steam_service = [&cloud_text] {
        auto cloud = std::make_unique<MemoryCloud>();
        cloud->text = cloud_text;
        return std::unique_ptr<Node>(std::move(cloud));
    };
    options.make_profile_readers.push_back([&reader] {
        auto node = std::make_unique<EagerReader>();
        reader = node.get();
        return std::unique_ptr<Node>(std::move(node));
    });
    register_player_services(tree->get_root(), options);

    std::vector<std::string> names;
    for (Node* child : tree->get_root()->get_children()) names.push_back(child->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"ProfileStorageManager", "SteamIntegration", "PlayerManager",
                                               "InventoryContainerManager", "EagerReader"}));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->coins_seen, 500); // the cloud copy, applied by the after-load hook

    // The hooks are in: a write carries the wallet and the inventories.
    auto* pm = autoload<PlayerManager>();
    auto* icm = autoload<InventoryContainerManager>();
    // A container session is opened and the manager synced to it before saving, so that the write
    // has inventories to carry. The file must then hold 500 + 1 coins and the wood that came from
    // the cloud copy.
    icm->begin_session(InventoryContainerManager::SessionContext::MAIN_MENU);
    pm->sync_session_after_scene_enter();
    pm->add_coins(1);
    ASSERT_TRUE(pm->save_complete_profile_before_scene_change());
    EXPECT_EQ(read_save()[K::COINS], 501);
    EXPECT_EQ(paths(read_save()[K::INVENTORY_SLOTS]), std::vector<std::string>{WOOD});

    // Calling it again adds nothing twice.
    register_player_services(tree->get_root(), options);
    // The same five children as in the list of names above.
    EXPECT_EQ(tree->get_root()->get_child_count(), 5);
}
