/*
 * Registers the four species scenes and builds each one as an Animal with its catalog species and
 * its own node name.
 */
#include "src/scenes/entities/animal/farm_animals.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"

QM_REGISTER_SCENE(PigAnimal::SCENE_PATH, PigAnimal)
QM_REGISTER_SCENE(CowAnimal::SCENE_PATH, CowAnimal)
QM_REGISTER_SCENE(SheepAnimal::SCENE_PATH, SheepAnimal)
QM_REGISTER_SCENE(ChickenAnimal::SCENE_PATH, ChickenAnimal)

PigAnimal::PigAnimal() : Animal(FarmLivestockCatalog::SPECIES_PIG) { set_name("Pig"); }
// The base constructor has already named the node "Animal"; the name set here replaces it.
CowAnimal::CowAnimal() : Animal(FarmLivestockCatalog::SPECIES_COW) { set_name("Cow"); }
SheepAnimal::SheepAnimal() : Animal(FarmLivestockCatalog::SPECIES_SHEEP) { set_name("Sheep"); }
ChickenAnimal::ChickenAnimal() : Animal(FarmLivestockCatalog::SPECIES_CHICKEN) { set_name("Chicken"); }
