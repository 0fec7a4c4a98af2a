// A user folder as a fault leaves it, then the game's own start on it: a save gone beside its backup, a
// backup beside a save written fewer times, a restore declined or stopped at any file call, a save or a
// backup the system will not hand over, a write forced before the services have read the profile, a
// folder lock undone by a deletion, a write on its way when the folder goes, versions a number short of
// equal, and the start's day roll-over, written at once. The phone's keys and the store account switch
// are in save_start_phone_faults_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/game_boot.hpp"
#include "src/resources/adverts/daily_ad_time_guard.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/resources/butchery/butchery_service.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/game_version.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/save_start_test_support.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {

using namespace save_start_test;

// ------------------------------------------------------------------------------------------------ 1

// The save is gone, its good backup beside it: the start offers the backup (and says so) instead of a
// blank profile, nothing replaces the backup meanwhile, and the player's "恢复备份" brings it all back.
TEST_F(SaveStartFaults, AMissingSaveBesideABackupOffersTheBackupAndNeverReplacesIt) {
    write_profile(K::BACKUP_SAVE_PATH, long_profile());
    const std::string backup_before = read_real(real(K::BACKUP_SAVE_PATH));
    LogCapture log;
    ASSERT_EQ(boot(), "");
    tree->step(10);
    store()->wait_for_pending_writes();
    EXPECT_TRUE(log.contains("is missing while the backup user://player_inventory_save_backup.json can be read"));
    EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_before) << "the blank start replaced the backup";
    auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
    ASSERT_NE(menu, nullptr);
    PanelConfirmDialog* offer = menu->get_backup_dialog();
    ASSERT_NE(offer, nullptr) << "no restore was offered";
    ASSERT_TRUE(offer->is_visible());
    click(shown_button(offer, LocaleManager::tr(MainMenu::BACKUP_CONFIRM)));
    EXPECT_FALSE(store()->is_corruption_fallback());
    EXPECT_EQ(autoload<PlayerManager>()->coins, 98765);
    quit();
    const Json saved = read_profile(K::SAVE_PATH);
    EXPECT_EQ(saved[K::COINS], 98765);
    EXPECT_EQ(saved[PetManager::PROFILE_KEY]["pets"].size(), 12u);
    EXPECT_EQ(read_profile(K::BACKUP_SAVE_PATH)[K::COINS], 98765);
}

// A first start with only the backup: the guide greets the player as on every first start, and the restore
// question ("存档恢复") stays the top screen over it. Escape does not answer it, twice over, nor does a
// click beside it (on the guide's own button, beneath it); only a click on one of its buttons does, and
// then the guide is the top screen.
TEST_F(SaveStartFaults, TheRestoreQuestionIsTheTopScreenAndOnlyAClickAnswersIt) {
    write_profile(K::BACKUP_SAVE_PATH, long_profile());
    const std::string backup_before = read_real(real(K::BACKUP_SAVE_PATH));
    PanelConfirmDialog* offer = boot_to_restore_question();
    ASSERT_NE(offer, nullptr);
    GameplayGuidePanel* guide = dynamic_cast<MainMenu*>(tree->get_current_scene())->get_guide_panel();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->is_visible()) << "the guide did not greet the first start";
    ScreenStack* stack = ScreenStack::of(tree.get());
    EXPECT_EQ(stack->get_top_screen(), offer);
    for (int press = 0; press < 2; ++press) {
        InputEventKey down(Key::ESCAPE, true);
        tree->push_input(down);
        InputEventKey up(Key::ESCAPE, false);
        tree->push_input(up);
        tree->step(2);
        EXPECT_TRUE(offer->is_visible()) << "Escape " << press + 1 << " answered the restore question";
    }
    EXPECT_TRUE(guide->is_visible());
    click(guide->close_button);
    EXPECT_TRUE(offer->is_visible()) << "a click beside the question answered it";
    EXPECT_TRUE(guide->is_visible()) << "a click beside the question reached the guide beneath it";
    EXPECT_TRUE(store()->is_corruption_fallback());
    store()->wait_for_pending_writes();
    EXPECT_FALSE(fs::exists(real(K::SAVE_PATH))) << "something was written before the question was answered";
    EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_before);
    click(shown_button(offer, LocaleManager::tr(MainMenu::BACKUP_CONFIRM)));
    EXPECT_FALSE(offer->is_visible());
    EXPECT_FALSE(store()->is_corruption_fallback());
    EXPECT_EQ(autoload<PlayerManager>()->coins, 98765);
    EXPECT_EQ(stack->get_top_screen(), guide);
    quit();
    EXPECT_EQ(read_profile(K::SAVE_PATH)[K::COINS], 98765);
}

// A level-40 backup written 30 times, beside a save that is missing or damaged: the question says which,
// and "取消", clicked, starts the blank profile with the backup kept aside under a name of its own, which
// the player is shown at once. Short sessions then write the blank profile more often than the backup
// ever was; the menu's refresh makes a new backup of it, and the kept one stays byte for byte: there is
// always a file with level 40 in it.
TEST_F(SaveStartFaults, DecliningTheRestoreKeepsTheBackupAsideForGood) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "the save missing" : "the save damaged");
        fresh_folder();
        Json backup = long_profile();
        backup[K::SAVE_WRITE_COUNT] = 30;
        write_profile(K::BACKUP_SAVE_PATH, backup);
        const std::string backup_bytes = read_real(real(K::BACKUP_SAVE_PATH));
        if (!missing)
            std::ofstream(real(K::SAVE_PATH), std::ios::binary) << "{\"coins\": 12, \"inventory_slots\": [nul";
        PanelConfirmDialog* offer = boot_to_restore_question();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->message_label->get_text(),
                  LocaleManager::tr(missing ? MainMenu::BACKUP_MESSAGE_MISSING : MainMenu::BACKUP_MESSAGE));
        click(shown_button(offer, LocaleManager::tr("取消")));
        EXPECT_FALSE(offer->is_visible());
        EXPECT_FALSE(store()->is_corruption_fallback());
        const std::vector<std::string> shown = test_toasts::texts();
        quit();
        // Short sessions: a menu start, four saves (the level swaps') and the shutdown's.
        for (int session = 0; session < 8; ++session) {
            ASSERT_EQ(boot(), "");
            tree->step(5);
            for (int swap = 0; swap < 4; ++swap) {
                autoload<PlayerManager>()->add_coins(1);
                ASSERT_TRUE(store()->flush_full_sync());
            }
            quit();
        }
        ASSERT_GT(ProfileStorageManager::saved_write_count(read_profile(K::SAVE_PATH)), 30)
            << "the sessions never wrote the blank profile more often than the backup";
        std::vector<std::string> level_40;
        for (const std::string& name : FileAccess::list_dir("user://"))
            if (JsonUtil::get_int(read_profile(("user://" + name).c_str()), "player_level", 0) == 40)
                level_40.push_back(name);
        ASSERT_EQ(level_40.size(), 1u) << "no file holds level 40 any more";
        EXPECT_EQ(read_real(user->real(level_40[0])), backup_bytes);
        EXPECT_EQ(level_40[0].rfind(K::DECLINED_BACKUP_PREFIX, 0), 0u) << level_40[0];
        const std::string said = TextFormat::fill(LocaleManager::tr(MainMenu::MSG_BACKUP_KEPT_ASIDE),
                                                  {FileAccess::globalize("user://" + level_40[0])});
        EXPECT_NE(std::find(shown.begin(), shown.end(), said), shown.end()) << "the player was not told where";
        // The menu keeps a backup of the new profile again.
        EXPECT_GT(ProfileStorageManager::saved_write_count(read_profile(K::BACKUP_SAVE_PATH)), 30);
        if (HasFailure()) return;
    }
}

// "取消" when the backup cannot be renamed aside (the system refuses the rename): no blank start begins, since
// it would in time write over the backup; the player is told and the question stands again, nothing is
// written, and "恢复备份" still brings the whole profile back.
TEST_F(SaveStartFaults, ADeclineThatCannotKeepTheBackupAsideStartsNothing) {
    write_profile(K::BACKUP_SAVE_PATH, long_profile());
    const std::string backup_bytes = read_real(real(K::BACKUP_SAVE_PATH));
    PanelConfirmDialog* offer = boot_to_restore_question();
    ASSERT_NE(offer, nullptr);
    fail_step_of_names_beginning(K::DECLINED_BACKUP_PREFIX, "rename", EACCES);
    click(shown_button(offer, LocaleManager::tr("取消")));
    FileSafety::set_step_hook_for_tests(nullptr);
    EXPECT_TRUE(offer->is_visible()) << "the question did not stand again";
    EXPECT_TRUE(store()->is_corruption_fallback());
    const std::vector<std::string> shown = test_toasts::texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), LocaleManager::tr(MainMenu::MSG_BACKUP_NOT_KEPT)), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), LocaleManager::tr(MainMenu::MSG_BACKUP_DECLINED)), shown.end());
    store()->wait_for_pending_writes();
    EXPECT_FALSE(fs::exists(real(K::SAVE_PATH))) << "a blank profile was written";
    EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_bytes);
    click(shown_button(offer, LocaleManager::tr(MainMenu::BACKUP_CONFIRM)));
    EXPECT_EQ(autoload<PlayerManager>()->coins, 98765);
}

// A readable save written fewer times than the backup never replaces it, however new its file is.
TEST_F(SaveStartFaults, ABackupIsNeverReplacedByASaveWrittenFewerTimes) {
    write_profile(K::BACKUP_SAVE_PATH, long_profile());
    const std::string backup_before = read_real(real(K::BACKUP_SAVE_PATH));
    write_profile(K::SAVE_PATH, Json{{K::VERSION, 1}, {K::COINS, 300}, {K::SAVE_WRITE_COUNT, 3}});
    fs::last_write_time(real(K::SAVE_PATH), fs::last_write_time(real(K::BACKUP_SAVE_PATH)) + std::chrono::hours(1));
    ASSERT_EQ(boot(), "");
    tree->step(5);
    store()->wait_for_pending_writes();
    EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_before);
    quit();
    EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_before);
    // Once the save has been written more often, the backup follows it.
    write_profile(K::SAVE_PATH, Json{{K::VERSION, 1}, {K::COINS, 301}, {K::SAVE_WRITE_COUNT, 501}});
    ASSERT_EQ(boot(), "");
    tree->step(5);
    store()->wait_for_pending_writes();
    EXPECT_EQ(read_profile(K::BACKUP_SAVE_PATH)[K::COINS], 301);
}

// The restore stopped at every one of its file calls in turn (the process killed there): the next start
// on the folder always gets the backup's progress back, at once or through the offer again, and the
// damaged bytes are never lost on the way.
std::atomic<int> g_steps_left{-1};
int kill_at_step(const char* /*step*/, const char* /*path*/) {
    if (g_steps_left.load() >= 0 && g_steps_left.fetch_sub(1) == 0) ::raise(SIGKILL);
    return 0;
}

TEST_F(SaveStartFaults, ARestoreKilledAtAnyFileCallLeavesTheProgressReadable) {
    const std::string damaged = "{\"coins\": 12, \"inventory_slots\": [nul";
    for (const bool save_missing : {false, true}) {
        SCOPED_TRACE(save_missing ? "the save missing" : "the save damaged");
        int completed_at = -1;
        for (int step = 0; step < 200 && completed_at < 0; ++step) {
            SCOPED_TRACE("killed at file call " + std::to_string(step));
            fresh_folder(); // no game runs here: the restores run in children
            write_profile(K::BACKUP_SAVE_PATH, long_profile());
            const std::string backup_bytes = read_real(real(K::BACKUP_SAVE_PATH));
            if (!save_missing) {
                std::ofstream(real(K::SAVE_PATH), std::ios::binary) << damaged;
            }
            const int code = run_in_child([&]() -> int {
                SceneTree child_tree;
                auto* child = child_tree.get_root()->make_child<ProfileStorageManager>();
                child->set_toast_handler([](const std::string&) {});
                child->ensure_loaded();
                if (!child->is_corruption_fallback()) return 3;
                g_steps_left = step;
                FileSafety::set_step_hook_for_tests(kill_at_step);
                return child->restore_from_backup() ? 0 : 4;
            });
            if (code == 0) completed_at = step;
            ASSERT_TRUE(code == 0 || code == -1) << "the restore failed by itself: " << code;
            EXPECT_EQ(read_real(real(K::BACKUP_SAVE_PATH)), backup_bytes);
            if (!save_missing) {
                bool kept = read_real(real(K::SAVE_PATH)) == damaged;
                for (const std::string& name : damaged_saves()) kept = kept || read_real(user->real(name)) == damaged;
                EXPECT_TRUE(kept) << "the damaged bytes were lost";
            }
            // The next start: the restored save, or the backup offered again and taken.
            SceneTree next_tree;
            auto* next = next_tree.get_root()->make_child<ProfileStorageManager>();
            next->set_toast_handler([](const std::string&) {});
            next->ensure_loaded();
            if (next->is_corruption_fallback()) {
                EXPECT_TRUE(next->restore_from_backup());
            }
            EXPECT_EQ(next->get_profile()[K::COINS], 98765);
            if (HasFailure()) return;
        }
        EXPECT_GT(completed_at, 5) << "the restore made too few file calls to have been stopped in each";
    }
}

// ------------------------------------------------------------------------------------------------ 3

// The save is intact but the system refuses to hand it over: the start stops, saying which file and
// which error, and nothing in the folder is moved, made or written.
TEST_F(SaveStartFaults, ASaveThatCannotBeReadStopsTheStartAndIsLeftAsItIs) {
    for (const int error : {EACCES, EMFILE, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        fresh_folder();
        write_profile(K::SAVE_PATH, long_profile());
        write_profile(K::BACKUP_SAVE_PATH, long_profile());
        const std::string save_before = read_real(real(K::SAVE_PATH));
        const auto before = folder();
        fail_opens_of("player_inventory_save.json", error);
        const std::string answer = boot();
        if (tree) tree->step(3);
        quit();
        FileSafety::set_step_hook_for_tests(nullptr);
        // The file, the error in the player's words and what to do; the file layer's own line stays in the log.
        expect_stop_message(answer, K::SAVE_PATH, error);
        EXPECT_NE(answer.find("再启动"), std::string::npos) << answer;
        EXPECT_EQ(read_real(real(K::SAVE_PATH)), save_before);
        EXPECT_TRUE(damaged_saves().empty());
        EXPECT_TRUE(folder() == before) << "the folder changed";
    }
}

// The save missing or damaged, its good backup beside it, and the system refusing the backup's first open
// (no right to it, too many open files, an I/O error): the start stops, naming the backup and the error,
// and nothing in the folder is moved, made or written. The next start, with the backup readable again,
// offers it, and it holds the whole profile. On the desktop and on the phone alike.

TEST_F(SaveStartFaults, ABackupThatCannotBeReadStopsTheStartAndNothingIsWritten) {
    const std::string damaged = "{\"coins\": 12, \"inventory_slots\": [nul";
    for (const bool phone : {false, true}) {
        for (const bool save_missing : {true, false}) {
            for (const int error : {EACCES, EMFILE, EIO}) {
                SCOPED_TRACE(std::string(phone ? "phone, " : "desktop, ") +
                             (save_missing ? "the save missing, " : "the save damaged, ") + std::strerror(error));
                fresh_folder();
                std::unique_ptr<PhoneProfile> phone_profile;
                if (phone) phone_profile = std::make_unique<PhoneProfile>();
                write_profile(K::BACKUP_SAVE_PATH, long_profile());
                if (!save_missing) std::ofstream(real(K::SAVE_PATH), std::ios::binary) << damaged;
                const auto before = folder();
                fail_opens_of("player_inventory_save_backup.json", error, 1);
                const std::string answer = boot();
                if (tree) tree->step(5);
                quit();
                FileSafety::set_step_hook_for_tests(nullptr);
                // The backup is named as the backup, the error in the player's words, nothing of the file
                // layer's own line; and it says that the save and the backup are both left as they are.
                expect_stop_message(answer, K::BACKUP_SAVE_PATH, error);
                EXPECT_NE(answer.find("存档和备份都保持原样"), std::string::npos) << answer;
                EXPECT_TRUE(folder() == before) << "the folder changed";
                // The next start reads the backup and offers it.
                ASSERT_EQ(boot(), "");
                tree->step(5);
                EXPECT_TRUE(store()->is_corruption_fallback());
                auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
                ASSERT_NE(menu, nullptr);
                ASSERT_NE(menu->get_backup_dialog(), nullptr) << "no restore was offered";
                EXPECT_TRUE(menu->get_backup_dialog()->is_visible());
                EXPECT_TRUE(store()->restore_from_backup());
                EXPECT_EQ(autoload<PlayerManager>()->coins, 98765);
                quit();
                if (HasFailure()) return;
            }
        }
    }
}

// ------------------------------------------------------------------------------------------------ 2

// Every service that lays its state over the profile before a write holds saved state (the farm, the
// pets, the placed objects and a running butchery job): a write forced at the start, before any of them
// has read its part, writes each part back as it was saved.
TEST_F(SaveStartFaults, AWriteBeforeTheServicesReadKeepsWhatEachOneSaved) {
    // A first run leaves the parts saved: a fish job running with two fish waiting, a chest, the pets.
    Json first = long_profile();
    first[K::SELECTED_START_LEVEL] = int64_t(PlayerManager::MY_ISLAND);
    first[K::STARTER_SWORD_GRANTED] = true;
    first[K::INVENTORY_SLOTS] = Json::array({nullptr,
                                             Json{{"item_path", "res://resources/items/fish/三文鱼"},
                                                  {"quantity", 1},
                                                  {"fish_weight_kg", 2.0},
                                                  {"fish_length_cm", 40.0}},
                                             Json{{"item_path", "res://resources/items/fish/三文鱼"},
                                                  {"quantity", 1},
                                                  {"fish_weight_kg", 3.0},
                                                  {"fish_length_cm", 50.0}},
                                             nullptr,
                                             Json{{"item_path", "res://resources/items/fish/三文鱼"},
                                                  {"quantity", 1},
                                                  {"fish_weight_kg", 1.5},
                                                  {"fish_length_cm", 35.0}}});
    write_profile(K::SAVE_PATH, first);
    ASSERT_EQ(boot(Game::SCENE_PATH), "");
    for (int i = 0; i < 900 && PlayerBody::live_player() == nullptr; ++i) tree->step(1);
    ASSERT_NE(PlayerBody::live_player(), nullptr);
    std::vector<ButcheryQueueManager::Entry> entries;
    for (const ButcheryFishEntry& f :
         ButcheryService::list_fish_entries(PlayerBody::live_player()->get_inventory_data())) {
        ButcheryQueueManager::Entry e;
        e.fish = f;
        entries.push_back(e);
    }
    ASSERT_EQ(entries.size(), 3u);
    autoload<ButcheryQueueManager>()->enqueue_fish(entries);
    ASSERT_FALSE(autoload<PlacedObjectManager>()->add_object("storage_chest", {300, 300}).empty());
    tree->step(60);
    ASSERT_TRUE(autoload<ButcheryQueueManager>()->get_active_job().active);
    quit();
    const Json saved = read_profile(K::SAVE_PATH);
    const char* parts[] = {"farm_data", PetManager::PROFILE_KEY, PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS,
                           ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB, ButcheryQueueManager::PROFILE_KEY_FISH_QUEUE};
    for (const char* part : parts) ASSERT_TRUE(saved.contains(part)) << part;
    ASSERT_TRUE(saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB].value("active", false) ||
                saved[ButcheryQueueManager::PROFILE_KEY_ACTIVE_JOB].contains("entry"));

    // The next start forces a write before its first frame ends, as a day's roll-over of the daily
    // adverts does from the start itself: before the services' deferred reads of the profile.
    ASSERT_EQ(boot(Game::SCENE_PATH), "");
    ASSERT_TRUE(store()->flush_full_sync());
    Json after = read_profile(K::SAVE_PATH);
    // The farm's trusted clock is committed at every write, whoever reads: its anchor is the wall clock's.
    after["farm_data"].erase("time_anchor_unix");
    Json expected = saved;
    expected["farm_data"].erase("time_anchor_unix");
    for (const char* part : parts) EXPECT_EQ(after[part], expected[part]) << part << " was written before it was read";
    // And the services then hold what was saved.
    tree->step(2);
    EXPECT_TRUE(autoload<ButcheryQueueManager>()->get_active_job().active);
    EXPECT_EQ(autoload<ButcheryQueueManager>()->get_fish_queue().size(), 2u);
    EXPECT_EQ(autoload<PetManager>()->get_collection().pets.size(), 12u);
}

// ------------------------------------------------------------------------------------------------ 4

// The lock file deleted while a copy runs: a second copy still refuses to start, and says why.
TEST_F(SaveStartFaults, DeletingTheLockFileDoesNotLetASecondCopyStart) {
    ASSERT_EQ(boot(), "");
    ASSERT_TRUE(FileAccess::remove(K::USER_FOLDER_LOCK_PATH));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const int code = run_in_child([&]() -> int {
        ::close(pipe_fds[0]);
        const std::string message = claim_user_folder();
        if (::write(pipe_fds[1], message.data(), message.size()) != ssize_t(message.size())) return 2;
        return message.empty() ? 1 : 0;
    });
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(n));
    ::close(pipe_fds[0]);
    EXPECT_EQ(code, 0) << "a second copy started on the folder";
    EXPECT_TRUE(message.find("已经在这个存档文件夹上运行") != std::string::npos ||
                message.find("already running on this save folder") != std::string::npos)
        << message;
}

// The whole folder deleted while a copy runs, and a second copy started on the path and saved there: the
// first copy says its folder is gone and writes nothing over the second one's progress.
TEST_F(SaveStartFaults, ACopyWhoseFolderWasDeletedWritesNothingOverAnotherCopysSave) {
    write_profile(K::SAVE_PATH, Json{{K::VERSION, 1}, {K::COINS, 1000}});
    ASSERT_EQ(boot(), "");
    tree->step(3);
    store()->wait_for_pending_writes();
    fs::remove_all(user->real(""));
    const int code = run_in_child([&]() -> int {
        if (!claim_user_folder().empty()) return 1;
        return ProfileSaveCodec::write_file_text(K::SAVE_PATH, "{\"coins\": 77, \"version\": 1}") ? 0 : 2;
    });
    ASSERT_EQ(code, 0) << "the second copy could not start on the new folder";
    LogCapture log;
    autoload<PlayerManager>()->add_coins(5);
    EXPECT_FALSE(store()->flush_full_sync());
    quit();
    EXPECT_TRUE(log.contains("was deleted or replaced while the game ran; nothing more is written"));
    EXPECT_EQ(Json::parse(read_real(real(K::SAVE_PATH)))[K::COINS], 77);
}

// Saves handed to the writer thread while the folder was still this copy's, the first held on a stalled
// disk while the folder is deleted (and made again, with a second copy's save): when the disk goes on, the
// writes land nowhere. They never put this copy's save over the second one's, and never make the folder anew.
std::atomic<bool> g_stall_temp_open{false};
std::atomic<bool> g_temp_open_stalled{false};
int stall_temp_open(const char* step, const char* path) {
    if (std::strcmp(step, "open") != 0 || !names_file(path, "player_inventory_save.json.tmp")) return 0;
    g_temp_open_stalled = true;
    while (g_stall_temp_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
}

TEST_F(SaveStartFaults, AWriteOnItsWayNeverLandsInAFolderThisCopyNoLongerHolds) {
    const std::string second_copys = "{\"coins\": 36036, \"save_write_count\": 36, \"version\": 1}";
    for (const bool made_again : {true, false}) {
        SCOPED_TRACE(made_again ? "the folder deleted and made again by a second copy" : "the folder deleted");
        fresh_folder();
        write_profile(K::SAVE_PATH, Json{{K::VERSION, 1}, {K::COINS, 1000}, {K::SAVE_WRITE_COUNT, 33}});
        ASSERT_EQ(boot(), "");
        tree->step(3);
        store()->wait_for_pending_writes();
        // An ordinary save, handed to the writer at the end of its frame; its temporary file's open stalls.
        g_temp_open_stalled = false;
        g_stall_temp_open = true;
        FileSafety::set_step_hook_for_tests(stall_temp_open);
        autoload<PlayerManager>()->add_coins(7);
        {
            ProfileStorageManager::BackgroundWrites background([](bool) {});
            ASSERT_TRUE(store()->flush_full_sync());
        }
        for (int i = 0; i < 5000 && !g_temp_open_stalled.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(g_temp_open_stalled.load()) << "the write never reached the disk";
        // A second save waits behind it, handed over while the folder still stood.
        autoload<PlayerManager>()->add_coins(7);
        {
            ProfileStorageManager::BackgroundWrites background([](bool) {});
            ASSERT_TRUE(store()->flush_full_sync());
        }
        fs::remove_all(user->real(""));
        if (made_again) {
            fs::create_directories(user->real(""));
            std::ofstream(real(K::SAVE_PATH), std::ios::binary) << second_copys;
        }
        g_stall_temp_open = false; // the disk goes on
        store()->wait_for_pending_writes();
        FileSafety::set_step_hook_for_tests(nullptr);
        // The player is told once that this run saves no more, and not that a save failed for the storage.
        tree->step(2);
        const std::vector<std::string> shown = test_toasts::texts();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), LocaleManager::tr(ProfileStorageManager::MSG_FOLDER_LOST)), 1);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), LocaleManager::tr(ProfileStorageManager::MSG_WRITE_FAILED)),
                  0);
        quit();
        if (made_again) {
            EXPECT_EQ(read_real(real(K::SAVE_PATH)), second_copys) << "the first copy's save landed over the second's";
            std::vector<std::string> files;
            for (const auto& entry : fs::directory_iterator(user->real("")))
                files.push_back(entry.path().filename().string());
            EXPECT_EQ(files, std::vector<std::string>{"player_inventory_save.json"});
        } else {
            EXPECT_FALSE(fs::exists(user->real(""))) << "the write made the deleted folder anew";
            fs::create_directories(user->real("")); // for the folder's own clean-up
        }
    }
}

// ------------------------------------------------------------------------------------------------ 5

// A save from a version a fourth part newer, or with a format version written as text, is refused at
// start and left byte for byte as it is.
TEST_F(SaveStartFaults, ANewerOrUnknownVersionIsRefusedAndLeftAsItIs) {
    const std::string running = GameVersion::get_current();
    ASSERT_FALSE(running.empty());
    const struct {
        const char* name;
        Json profile;
    } cases[] = {
        {"a fourth part newer", Json{{K::VERSION, 1}, {K::COINS, 5}, {K::GAME_VERSION, running + ".1"}}},
        {"the format as text", Json{{K::VERSION, "2"}, {K::COINS, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_folder();
        write_profile(K::SAVE_PATH, c.profile);
        const std::string before = read_real(real(K::SAVE_PATH));
        const std::string answer = boot();
        if (tree) tree->step(3);
        quit();
        EXPECT_FALSE(answer.empty()) << "the game started on the save";
        EXPECT_EQ(read_real(real(K::SAVE_PATH)), before);
    }
}

// ------------------------------------------------------------------------------------------------ 80

// A start on a new day writes the roll-over at once (a forced write), before the first frame: the day's
// counters are reset on disk, and the rest of the save is as it was.
TEST_F(SaveStartFaults, ANewDayIsWrittenAtOnceAtStart) {
    Json profile{{K::VERSION, 1}, {K::COINS, 50}};
    profile[K::DAILY_AD_LAST_UTC_DAY] = "2000-01-01";
    profile[K::DAILY_AD_XP_WATCH_COUNT] = 2;
    write_profile(K::SAVE_PATH, profile);
    ASSERT_EQ(boot(), "");
    // No frame has run: the file holds the start's own forced write.
    Json at_start = read_profile(K::SAVE_PATH);
    EXPECT_EQ(at_start[K::DAILY_AD_LAST_UTC_DAY], DailyAdTimeGuard::get_local_day_key());
    EXPECT_EQ(at_start[K::DAILY_AD_XP_WATCH_COUNT], 0);
    EXPECT_EQ(at_start[K::COINS], 50);
    quit();
    Json after = read_profile(K::SAVE_PATH);
    EXPECT_EQ(after[K::DAILY_AD_LAST_UTC_DAY], DailyAdTimeGuard::get_local_day_key());
    EXPECT_EQ(after[K::DAILY_AD_XP_WATCH_COUNT], 0);
    EXPECT_EQ(after[K::COINS], 50);
}

} // namespace
