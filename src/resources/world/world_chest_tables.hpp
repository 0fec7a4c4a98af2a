#pragma once
// The deep jungle's and the other world's chest tables as the worlds' treasure-chest spawners ask for them
// (WorldChestLoot). The sky realm's chests roll from the other world's table (its spawner is the other
// world's, with the realm "heaven"). The loot service installs both when it enters the tree and takes them back when it
// leaves, so a world without the service places no chests.

namespace WorldChestTables {
void install();
void uninstall();
} // namespace WorldChestTables
