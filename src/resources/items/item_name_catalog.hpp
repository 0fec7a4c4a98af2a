#pragma once

#include <map>
#include <memory>
#include <string>

class ItemData;
class Resource;

// Finds an item template by a name typed or sent as text (gift-code prizes). The index maps
// normalised names to template paths; it is built once, on first use, by walking the packaged
// item folders, and entered under each item's raw name, display name and file name.
class ItemNameCatalog {
public:
    static constexpr const char* SCAN_ROOTS[] = {"res://resources/items/", "res://resources/tools/",
                                                 "res://resources/equip/"};

    static void ensure_loaded();
    static std::string find_item_path_by_name(const std::string& name);
    static std::string normalize_name(const std::string& text);
    static std::shared_ptr<ItemData> as_item_data(const std::shared_ptr<Resource>& data);

    // Forgets the index (tests).
    static void reset();

private:
    static void _walk(const std::string& folder);
    static void _register_path(const std::string& path);
    static void _enter(const std::string& name, const std::string& path);
    static std::map<std::string, std::string>& _index();
    static bool _built;
    static std::string _built_from; // the packaged folder the index was read from
};
