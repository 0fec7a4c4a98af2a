#pragma once
// DecorationCollection: a weighted list of decoration scenes (data under resources/world/), from which
// the island streamer draws one scene per decorated cell with the cell's own seeded generator. An entry
// counts only with a scene and a finite weight above 0.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class RandomNumberGenerator;

struct DecorationCollectionEntry {
    std::string id;
    std::string scene;
    double weight = 1.0;
};

class DecorationCollection {
public:
    static constexpr const char* GRASSLAND_PATH = "res://resources/world/grassland_deco_collection";

    std::vector<DecorationCollectionEntry> entries;

    // The collection of a packaged file (each streamer reads it once); an empty one when it cannot be read.
    static std::shared_ptr<const DecorationCollection> load(const std::string& path);
    // Reads the rows of a JSON object {"entries": [{"id", "scene", "weight"}]}; bad rows are skipped.
    static DecorationCollection from_json(const Json& data);

    bool is_empty() const;
    // One draw of `rng` over the counting entries; "" when there is nothing to pick (the entry's own text:
    // the streamer draws one per decorated cell and copies nothing).
    const std::string& pick_scene(RandomNumberGenerator& rng) const;

private:
    static bool counts(const DecorationCollectionEntry& e);
};
