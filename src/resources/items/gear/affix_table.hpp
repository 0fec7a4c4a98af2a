#pragma once
// What the armour and the tool affix catalogs look up the same way in their tables of definitions (each
// with an `id`, a name `prefix` and a `legendary` flag).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AffixTable {

// The entry of `table` whose id is `affix_id`, through an index made on first use (the tables are
// constant for the whole run); null for an empty or unknown id.
template <class Definition>
const Definition* find(const std::vector<Definition>& table, std::string_view affix_id) {
    static const std::unordered_map<std::string_view, const Definition*> index = [&table] {
        std::unordered_map<std::string_view, const Definition*> m;
        for (const Definition& d : table) m.emplace(d.id, &d);
        return m;
    }();
    if (affix_id.empty()) return nullptr;
    auto it = index.find(affix_id);
    return it != index.end() ? it->second : nullptr;
}

template <class Definition>
bool is_legendary(const Definition* d) {
    return d != nullptr && d->legendary;
}

template <class Definition>
std::string prefix(const Definition* d) {
    return d != nullptr ? d->prefix : "";
}

// `base_name` with the affix's prefix in front; as it is without an affix.
template <class Definition>
std::string item_name(const Definition* d, const std::string& base_name) {
    return d != nullptr ? std::string(d->prefix) + base_name : base_name;
}

} // namespace AffixTable
