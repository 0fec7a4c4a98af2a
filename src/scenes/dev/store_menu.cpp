/*
 * Puts the login screen, the main menu or the ranking board over a store that answers from memory.
 * _ready replaces the process-wide state first (system name, store, festival clock), then looks at
 * the player's level, and changes scene last, so the scene it opens finds everything in place. The
 * store's overrides share one pattern: queue the scripted reply, then let the base class carry out
 * the call.
 */
#include "src/scenes/dev/store_menu.hpp"
#include "src/resources/services/player_progression.hpp"

#include <ctime>

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/ranking/ranking.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

QM_REGISTER_SCENE(StoreMenuDevScene::SCENE_PATH, StoreMenuDevScene)

namespace {
// The fake store with replies made from its own state: one archive, an account, gift codes.
class DevScriptedStore : public FakeStoreServices {
public:
    DevScriptedStore() {
        set_plugin_present(true);
        set_login_record(Json{{"unionid", "dev-store-account-0001"}, {"name", "dev"}});
        // Two other players on the coin board; the other boards hold only what this account submits.
        set_board_rows(LeaderboardCatalog::COINS(), {{"Ayla", 12800}, {"Bram", 3400}});
    }
    // The reply is queued before the base call so that it is already waiting when the base class
    // deals with the request; the overrides below keep this order.
    bool login() override {
        queue_reply(ReplyChannel::LOGIN, StoreReplyCode::LOGIN_SUCCESS, "");
        return FakeStoreServices::login();
    }
    bool cloud_list_archives() override {
        Json list = Json::array();
        // Before the first upload _data is empty, so the reply still reports success but with an
        // empty list.
        if (!_data.empty())
            list.push_back(Json{{"uuid", "dev-archive"}, {"fileId", "dev-file"}, {"createdAt", _saved_at}});
        queue_reply(ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_LIST_SUCCESS,
                    Json{{"list", list}}.dump());
        return FakeStoreServices::cloud_list_archives();
    }
    bool cloud_create_archive(const StoreCloudArchive& archive) override {
        queue_reply(ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_CREATE_ARCHIVE_SUCCESS, "");
        // The base call has to come before _keep, which copies last_archive_data() and would
        // otherwise miss the archive just passed in.
        const bool ok = FakeStoreServices::cloud_create_archive(archive);
        _keep();
        return ok;
    }
    bool cloud_update_archive(const std::string& uuid, const StoreCloudArchive& archive) override {
        queue_reply(ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_UPDATE_ARCHIVE_SUCCESS, "");
        const bool ok = FakeStoreServices::cloud_update_archive(uuid, archive);
        // The uuid isn't compared with dev-archive: an update under another uuid replaces the same
        // single copy.
        _keep();
        return ok;
    }
    bool cloud_get_archive_data(const std::string& uuid, const std::string& file_id) override {
        queue_reply(ReplyChannel::CLOUD, StoreReplyCode::CLOUD_SAVE_GET_ARCHIVE_DATA_SUCCESS, _data);
        return FakeStoreServices::cloud_get_archive_data(uuid, file_id);
    }
    bool submit_gift_code(const std::string& code) override {
        if (code == StoreMenuDevScene::GIFT_CODE) {
            const Json prizes =
                Json::array({Json{{"name", "金币"}, {"number", 500}}, Json{{"name", "钻石"}, {"number", 3}},
                             Json{{"name", "神秘宝箱"}, {"number", 1}}});
            // Both outcomes carry GIFT_CODE_SUBMITTED; the reader tells them apart by error, 0
            // here with the prizes and 40001 below with a hint.
            queue_reply(ReplyChannel::GIFT, StoreReplyCode::GIFT_CODE_SUBMITTED,
                        Json{{"error", 0}, {"content_obj", prizes}}.dump());
        } else {
            queue_reply(ReplyChannel::GIFT, StoreReplyCode::GIFT_CODE_SUBMITTED,
                        Json{{"error", 40001}, {"info", {{"hint", "兑换码无效或已被使用"}}}}.dump());
        }
        return FakeStoreServices::submit_gift_code(code);
    }

private:
    void _keep() {
        _data = last_archive_data();
        _saved_at = int64_t(std::time(nullptr));
    }
    std::string _data;
    int64_t _saved_at = 0;
};
} // namespace

StoreMenuDevScene::StoreMenuDevScene() { set_name("StoreMenuDevScene"); }

void StoreMenuDevScene::_ready() {
    // The phone profile: the menu and the login read the system's name.
    if (!OS::is_phone()) OS::set_name_override("Android");
    StoreServices::set(std::make_shared<DevScriptedStore>());
    // The clock returns the same moment at each call, so for code that asks it no time passes.
    DuanwuEventSchedule::set_clock([] { return LocalDateTime{2026, 6, 20, 10, 30, 0}; });
    // The gift button shows from level 3: raised only in a throwaway user folder, never in a real save.
    PlayerManager* manager = autoload<PlayerManager>();
    // Without the variable the profile is left as it is and only a hint is printed. If there is no
    // PlayerManager, both branches are skipped.
    if (manager != nullptr && !OS::has_environment("QUELMOR_USER_DIR")) {
        print_line(
            "StoreMenuDevScene: the gift button needs player level 3; run with QUELMOR_USER_DIR set to raise it");
    } else if (manager != nullptr) {
        // A profile already at or above the minimum isn't written, so a higher level is never
        // lowered.
        if (PlayerProgression::level_in(manager->persisted_profile()) < MainMenu::GIFT_REDEEM_MIN_LEVEL)
            manager->merge_profile_and_save(Json{{ProfileKeys::PLAYER_LEVEL, MainMenu::GIFT_REDEEM_MIN_LEVEL}});
    }
    print_line("StoreMenuDevScene: scripted store on " + OS::get_name() + "; gift code " + GIFT_CODE);
    const std::string page = OS::get_environment(PAGE_ENV);
    if (page == "3") {
        // The ranking board as it stands in a level, its list of boards open.
        auto* world = make_child<Node2D>();
        world->make_child<Camera2D>()->set_position({0, -20});
        auto* board = world->make_child<Ranking>();
        board->can_interact = true;
        WeakRef<Ranking> weak(board);
        // interact waits until the current _ready work is done; the weak reference covers a board
        // freed before then.
        get_tree()->call_deferred([weak] {
            if (Ranking* r = weak.get()) r->interact();
        });
        // Page 3 stays in this scene, so the scene change below must not run.
        return;
    }
    // An unset variable or another value leads to the login screen.
    const bool menu_first = page == "2";
    if (SceneTree* tree = get_tree()) {
        std::string error;
        if (!tree->change_scene_to_file(menu_first ? MainMenu::SCENE_PATH : LoginScreen::SCENE_PATH, &error))
            push_warning("StoreMenuDevScene: " + error);
    }
}
