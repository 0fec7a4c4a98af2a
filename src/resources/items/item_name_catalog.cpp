/*
 * Finds an item template's path from a name by means of an index filled on the first lookup. The
 * walk goes through the scan roots, loads each template and enters it under several names, all
 * passed through normalize_name, as the searched name is too. The index and its two state fields
 * are shared by the whole process; a change of resource root or a cleared package cache makes the
 * next lookup build it again.
 */
#include "src/resources/items/item_name_catalog.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"

bool ItemNameCatalog::_built = false;
std::string ItemNameCatalog::_built_from;

// A function-local static is created at first use, so the index does not depend on the start-up
// order of other files.
std::map<std::string, std::string>& ItemNameCatalog::_index() {
    static std::map<std::string, std::string> index;
    return index;
}

void ItemNameCatalog::reset() {
    _index().clear();
    _built = false;
}

namespace {

// Removes white space and control characters at both ends (ASCII; the ideographic space is
// turned into a plain space before the second trim).
std::string trim_ends(const std::string& text) {
    // Bytes from 0x80 up are never skipped, so multi-byte UTF-8 characters stay whole.
    auto skip = [](unsigned char c) { return c <= 0x20 || c == 0x7f; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && skip(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && skip(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Moves past the inserted text so that it is not searched again. The searched text must
        // not be empty, or it would match at every position.
        at += to.size();
    }
}

} // namespace

std::string ItemNameCatalog::normalize_name(const std::string& text) {
    std::string out = trim_ends(text);
    replace_all(out, "\u200B", "");
    replace_all(out, "\uFEFF", "");
    replace_all(out, "\u3000", " ");
    // The second trim catches spaces that the replacements laid bare or created: an ideographic
    // space before "Iron" ends up as plain "iron".
    out = trim_ends(out);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Only ASCII letters are lowered; changing other bytes could break UTF-8 sequences.
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

std::shared_ptr<ItemData> ItemNameCatalog::as_item_data(const std::shared_ptr<Resource>& data) {
    return std::dynamic_pointer_cast<ItemData>(data);
}

void ItemNameCatalog::ensure_loaded() {
    // The static initializer registers the callback once, however often this is called.
    static const bool forgets = PackagedCache::on_clear([] { reset(); });
    (void)forgets;
    // Read once per packaged folder; a walk that found no template (the folder could not be read) is not
    // kept, so the next ask walks again.
    const std::string res_root = FileAccess::get_res_root();
    if (_built && _built_from == res_root) return;
    _index().clear();
    ItemTemplates::ensure_kinds_registered();
    for (const char* root : SCAN_ROOTS) {
        _walk(root);
    }
    _built = !_index().empty();
    _built_from = res_root;
}

void ItemNameCatalog::_walk(const std::string& given) {
    std::string folder = given;
    if (folder.empty() || folder.back() != '/') folder += "/";
    if (!FileAccess::dir_exists(folder)) {
        if (FileAccess::exists(folder.substr(0, folder.size() - 1))) {
            push_warning("ItemNameCatalog: cannot open directory " + folder);
        }
        return;
    }
    for (const std::string& entry : FileAccess::list_dir(folder, false)) {
        if (entry.empty() || entry[0] == '.') continue;
        std::string full = folder + entry;
        if (FileAccess::dir_exists(full)) {
            _walk(full);
            continue;
        }
        const std::string ext = ".json";
        if (entry.size() > ext.size() && entry.compare(entry.size() - ext.size(), ext.size(), ext) == 0) {
            // The extension is cut off because resources are loaded by their bare path:
            // "a/sword.json" is registered as "a/sword".
            _register_path(full.substr(0, full.size() - ext.size()));
        }
    }
}

void ItemNameCatalog::_register_path(const std::string& path) {
    if (!ResourceLoader::exists(path)) return;
    std::shared_ptr<ItemData> item = as_item_data(ResourceLoader::load(path));
    if (!item) return;
    // Stored name, display name and file name all lead to the same path, so a lookup may use any
    // of them.
    _enter(item->name, path);
    _enter(ItemServices::gear().get_item_name(*item), path);
    _enter(path.substr(path.rfind('/') + 1), path);
}

void ItemNameCatalog::_enter(const std::string& name, const std::string& path) {
    std::string key = normalize_name(name);
    if (key.empty()) return;
    auto& index = _index();
    auto found = index.find(key);
    // The first template to claim a name keeps it. The same path coming again is no conflict, as
    // happens when an item's stored and display names are equal.
    if (found != index.end() && found->second != path) {
        push_warning("ItemNameCatalog: duplicate item name '" + name + "' (" + found->second + " vs " + path + ")");
        return;
    }
    index[key] = path;
}

std::string ItemNameCatalog::find_item_path_by_name(const std::string& name) {
    ensure_loaded();
    std::string key = normalize_name(name);
    if (key.empty()) return "";
    auto found = _index().find(key);
    return found != _index().end() ? found->second : std::string();
}
