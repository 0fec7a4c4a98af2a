#pragma once
// PetStarUpgradeService: fuses three capped pets of one species and star level into one with a star
// more. It refuses with the star rules' reason (PetStarUtil::get_star_upgrade_block_reason), opens the
// chooser over the workshop with the candidates (the anchor chosen at start), checks every chosen pet
// again on confirm, fuses (PetCollectionData::fuse_pets_for_star_upgrade), saves at once, plays the
// forge hammer and reports "升星成功：…" as a 2.6 s toast. The workshop follows through the collection's
// change signal. No state of its own.

#include <memory>
#include <string>
#include <vector>

#include "src/resources/pets/pet_records.hpp"

class Node;
class PetCollectionData;
struct SelectionEntry;

class PetStarUpgradeService {
public:
    static constexpr double TOAST_SEC = 2.6;

    static bool try_begin_from_workshop(Node* parent, const std::shared_ptr<PetCollectionData>& collection,
                                        const PetRef& anchor);
    // The confirm step; answers the toast it showed.
    static std::string confirm(const std::shared_ptr<PetCollectionData>& collection, const PetRef& anchor,
                               const std::vector<SelectionEntry>& selected);
    // The pet an entry names: its id, else the id after "pet:" in its key; none when gone.
    static PetRef resolve_entry_pet(const PetCollectionData& collection, const SelectionEntry& entry);
};
