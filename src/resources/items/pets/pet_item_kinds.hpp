#pragma once
// The pet item kinds register their template class names with the item loader at start-up, and pet
// foods answer the display facade (ItemDisplayKinds): they count as pet food and are valued as such.
// The display answers of the kinds installed before (fishing, cooking) are kept: every other question
// goes on to them.

namespace PetItemKinds {
// Idempotent; also run once at start-up.
void register_all();
} // namespace PetItemKinds
