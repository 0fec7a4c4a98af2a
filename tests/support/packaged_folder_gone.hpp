#pragma once
// While alive, the packaged folder cannot be read (res:// points to an empty temporary folder) and
// everything read from it so far is forgotten; at the end the real folder is back, again with nothing
// kept, so a test can fail a read, put the data back and ask again.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/resource_loader.hpp"

class PackagedFolderGone {
public:
    PackagedFolderGone() : _real(FileAccess::get_res_root()) {
        namespace fs = std::filesystem;
        std::string templ = (fs::temp_directory_path() / "quelmor-no-data-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
        _empty = templ;
        FileAccess::set_res_root(_empty);
        forget();
    }
    ~PackagedFolderGone() { back(); }
    PackagedFolderGone(const PackagedFolderGone&) = delete;
    PackagedFolderGone& operator=(const PackagedFolderGone&) = delete;

    // The real packaged folder again. Kept reads stay kept: what failed must come back by asking again.
    void back() {
        if (_empty.empty()) return;
        FileAccess::set_res_root(_real);
        std::error_code ec;
        std::filesystem::remove_all(_empty, ec);
        _empty.clear();
    }
    // Everything read so far is let go (the loader, every keeper of packaged data, the pictures).
    static void forget() {
        ResourceLoader::clear_cache();
        TextureLoader::clear_cache();
    }

private:
    std::string _real;
    std::string _empty;
};
