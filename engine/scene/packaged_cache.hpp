#pragma once
// Packaged data kept for the run outside the resource loader (tables, tile sets and sheets read once and
// shared) goes with the loader's cache: each keeper says how to forget what it holds, and
// ResourceLoader::clear_cache() runs every one of them, so a cleared loader reads every packaged file
// again (the tests point the packaged folder elsewhere and back this way).
//
// A keeper registers the first time it keeps something:
//     static Ref<TileSet> kept;
//     static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });

#include <functional>

namespace PackagedCache {
// Adds `forget` to what a cleared loader runs (in the order added); answers true.
bool on_clear(std::function<void()> forget);
} // namespace PackagedCache
