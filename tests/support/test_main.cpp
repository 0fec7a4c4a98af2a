// Every test process runs headless in a fresh temporary user folder, on the virtual clock, with the
// process singletons reset around every test.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/time.hpp"
#include "process_reset_listener.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "quelmor-test-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    if (!made) return 1;
    std::string user_dir = made;
    setenv("QUELMOR_USER_DIR", user_dir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FileAccess::set_user_root(user_dir);
    Time::use_virtual_clock(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessResetListener);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(user_dir, ec);
    return rc;
}
