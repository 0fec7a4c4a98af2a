/*
 * Reads weighted entries from JSON and picks a scene by walking running totals of the weights.
 * load warns and returns an empty collection when the file cannot be read, so its result is not
 * null. The entry list is public and may change after loading, so is_empty and pick_scene apply
 * the counts test again.
 */
#include "src/scenes/levels/procedural_island/decoration_collection.hpp"

#include <cmath>
#include <map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"

bool DecorationCollection::counts(const DecorationCollectionEntry& e) {
    return !e.scene.empty() && std::isfinite(e.weight) && e.weight > 0.0;
}

DecorationCollection DecorationCollection::from_json(const Json& data) {
    DecorationCollection c;
    if (!data.is_object() || !data.contains("entries") || !data["entries"].is_array()) return c;
    for (const Json& row : data["entries"]) {
        if (!row.is_object()) continue;
        DecorationCollectionEntry e;
        e.id = JsonUtil::get_string(row, "id");
        e.scene = JsonUtil::get_string(row, "scene");
        e.weight = JsonUtil::get_float(row, "weight", 1.0);
        if (counts(e)) c.entries.push_back(std::move(e));
    }
    return c;
}

std::shared_ptr<const DecorationCollection> DecorationCollection::load(const std::string& path) {
    std::string text;
    Json data;
    DecorationCollection c;
    if (FileAccess::read_text(path + ".json", text, nullptr, 1 << 20) && JsonUtil::parse(text, data))
        c = from_json(data);
    else
        push_warning("DecorationCollection: cannot read " + path);
    return std::make_shared<const DecorationCollection>(std::move(c));
}

bool DecorationCollection::is_empty() const {
    for (const auto& e : entries)
        if (counts(e)) return false;
    return true;
}

const std::string& DecorationCollection::pick_scene(RandomNumberGenerator& rng) const {
    // Static because a reference to it is returned.
    static const std::string none;
    double total = 0.0;
    for (const auto& e : entries)
        if (counts(e)) total += e.weight;
    if (!(total > 0.0)) return none;
    // Example: weights 1 and 3 total 4; a draw of 0.2 gives 0.8 and picks the first, 0.5 gives 2
    // and picks the second. With a total of 0 nothing is drawn.
    const double r = rng.randf() * total;
    double sum = 0.0;
    for (const auto& e : entries) {
        if (!counts(e)) continue;
        sum += e.weight;
        if (r <= sum) return e.scene;
    }
    return none;
}
