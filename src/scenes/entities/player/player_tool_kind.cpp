#include "src/scenes/entities/player/player_tool_kind.hpp"

#include <string>

#include "engine/scene/node.hpp"

namespace PlayerToolKind {

Bits of(const Node* tool) {
    if (tool == nullptr) return 0;
    // Tool classes by their class name; a tool whose class is not listed plays the generic attack.
    struct Row {
        const char* cls;
        Bits bits;
    };
    static const Row rows[] = {
        {"Hand", HAND},   {"Axe", AXE},       {"Pickaxe", PICKAXE}, {"FishingRod", FISHING_ROD},
        {"SpawnTool", SPAWN_TOOL}, {"Sword", SWORD}, {"Spear", SPEAR}, {"Bow", BOW},
        {"Gun", GUN},     {"Staff", STAFF},   {"TrainingBlade", SWORD},
    };
    const std::string cls = tool->get_class();
    for (const Row& r : rows)
        if (cls == r.cls) return r.bits;
    return 0;
}

} // namespace PlayerToolKind
