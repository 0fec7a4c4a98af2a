#include "src/scenes/entities/player/player_tool_kind.hpp"

#include <string>

#include "engine/scene/node.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"

namespace PlayerToolKind {

Bits of(const Node* tool) {
    if (tool == nullptr) return 0;
    // A tool scene names its own class bits (the bits of its base classes included).
    if (const auto* identity = dynamic_cast<const ToolSceneIdentity*>(tool)) {
        if (const Bits bits = identity->get_tool_class_bits(); bits != 0) return bits;
    }
    // Otherwise by the class name; a tool whose class is not listed plays the generic attack.
    struct Row {
        const char* cls;
        Bits bits;
    };
    static const Row rows[] = {
        {"Hand", HAND},
        {"Axe", AXE},
        {"Pickaxe", PICKAXE},
        {"FishingRod", FISHING_ROD},
        {"SpawnTool", SPAWN_TOOL},
        {"Sword", SWORD},
        {"Spear", SPEAR},
        {"Bow", BOW},
        {"Gun", GUN},
        {"Staff", STAFF},
        {"TrainingBlade", SWORD},
    };
    const std::string cls = tool->get_class();
    for (const Row& r : rows)
        if (cls == r.cls) return r.bits;
    return 0;
}

} // namespace PlayerToolKind
