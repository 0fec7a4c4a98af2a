/*
 * Finds or creates service characters under a parent node and sets their positions. Both public
 * functions go through place_one(), which uses the child's name to recognise a character placed
 * earlier.
 */
#include "src/scenes/entities/npc/hub_service_characters.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/npc/blacksmith.hpp"
#include "src/scenes/entities/npc/enhancer_npc.hpp"
#include "src/scenes/entities/npc/fishing_guy.hpp"

namespace HubServiceCharacters {
namespace {
// The name is only used for the search and is not given to a new node. It must therefore equal the
// name the character sets for itself, as "FishingGuy" and "Enhancer" do in their constructors;
// otherwise a repeated call would add a duplicate.
Npc* place_one(Node* parent, const char* scene, const char* name, Vector2 at) {
    auto* npc = dynamic_cast<Npc*>(parent->find_child(name, false));
    if (npc == nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        // The type is checked while the unique_ptr still owns the node, so a scene of another type
        // is destroyed here and never joins the parent.
        if (!dynamic_cast<Npc*>(made.get())) return nullptr;
        // Ownership moves to the parent; the returned pointer is a plain, non-owning one.
        npc = static_cast<Npc*>(parent->add_child(std::move(made)));
    }
    npc->set_position(at);
    return npc;
}
} // namespace

// The two placements are independent: if one scene fails, its pointer stays null and the other is
// still filled. A null parent gives two null pointers.
Placed place(Node* parent, Vector2 blacksmith_at, Vector2 fishing_guy_at) {
    Placed out;
    if (parent == nullptr) return out;
    out.blacksmith = place_one(parent, BlacksmithNpc::SCENE_PATH, "Blacksmith", blacksmith_at);
    out.fishing_guy = place_one(parent, FishingGuyNpc::SCENE_PATH, "FishingGuy", fishing_guy_at);
    return out;
}

Npc* place_enhancer(Node* parent, Vector2 at) {
    return parent == nullptr ? nullptr : place_one(parent, EnhancerNpc::SCENE_PATH, "Enhancer", at);
}
} // namespace HubServiceCharacters
