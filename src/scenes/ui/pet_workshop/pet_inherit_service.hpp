#pragma once
// PetInheritService: passes one pet's XP on to another pet of the player's choice (any species or star
// level, active or not, below its level cap). It opens the item chooser over the workshop with one cell
// per eligible target, checks the choice again on confirm, moves the XP (PetCollectionData::
// inherit_pet_xp), saves at once and reports the outcome as a 2.6 s toast. No state of its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/pets/pet_records.hpp"

class Node;
class PetCollectionData;
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

class PetInheritService {
public:
    static constexpr double TOAST_SEC = 2.6;

    // True when the chooser opened; false, without a message, for a missing argument, a source without XP
    // or no target.
    static bool try_begin_from_workshop(Node* parent, const std::shared_ptr<PetCollectionData>& collection,
                                        const PetRef& source, std::function<void()> on_done = {});
    // Whether build_inherit_entries would find at least one target (without building the cells).
    static bool has_inherit_target(const PetCollectionData* collection, const PetInstanceData* source);
    static std::vector<ItemSelectEntry> build_inherit_entries(const PetCollectionData* collection,
                                                              const PetInstanceData* source);
    // The confirm step (the chooser's `confirmed`); answers the toast it showed.
    static std::string confirm(const std::shared_ptr<PetCollectionData>& collection, const PetRef& source,
                               const std::vector<SelectionEntry>& selected, const std::function<void()>& on_done);
};
