/*
 * Lets a livestock animal be made from a scene path alone: each class fixes the species that
 * Animal's constructor takes and adds no state or override, so wandering and growth run entirely
 * in the base.
 */
#pragma once
// The four livestock species scenes, each registered at its scene path; each only names its species.

#include "src/scenes/entities/animal/animal.hpp"

class PigAnimal : public Animal {
    QM_CLASS(PigAnimal, Animal)
public:
    // Key under which farm_animals.cpp registers the class.
    static constexpr const char* SCENE_PATH = "res://scenes/entities/animal/pig/pig";
    PigAnimal();
};

class CowAnimal : public Animal {
    QM_CLASS(CowAnimal, Animal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/animal/cow/cow";
    CowAnimal();
};

class SheepAnimal : public Animal {
    QM_CLASS(SheepAnimal, Animal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/animal/sheep/sheep";
    SheepAnimal();
};

class ChickenAnimal : public Animal {
    QM_CLASS(ChickenAnimal, Animal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/animal/chicken/chicken";
    ChickenAnimal();
};
