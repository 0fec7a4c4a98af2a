#pragma once

// Links the game's own pictures (`assets`) and one folder of its packaged resources (`resources/<folder>`)
// from the packaged tree `packaged_root` into a fixture's resource tree `fixture_root`, so a level built
// there draws its real art and reads its real tables. Returns "" or what went wrong.
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

inline std::string link_packaged_art(const std::string& packaged_root, const std::string& fixture_root,
                                     const std::string& resources_folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directory_symlink(fs::path(packaged_root) / "assets", fs::path(fixture_root) / "assets", ec);
    if (ec) return "assets: " + ec.message();
    fs::create_directories(fs::path(fixture_root) / "resources", ec);
    if (ec) return "resources: " + ec.message();
    fs::create_directory_symlink(fs::path(packaged_root) / "resources" / resources_folder,
                                 fs::path(fixture_root) / "resources" / resources_folder, ec);
    if (ec) return "resources/" + resources_folder + ": " + ec.message();
    return "";
}

} // namespace test_support
