#pragma once
// The pet item kinds register their template class names with the item loader at start-up. That pet
// food counts as pet food for display and value is the game's one set of item kinds' answer
// (GameItemKinds).

namespace PetItemKinds {
// Idempotent; also run once at start-up.
void register_all();
} // namespace PetItemKinds
