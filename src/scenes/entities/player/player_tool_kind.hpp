#pragma once
// PlayerToolKind: which family a wielded tool scene belongs to, as the player's attack state drives it:
// slash melee (swords and spears: combos, parry, skill strikes), chop melee (axe, pickaxe, fishing rod,
// spawn tool: one swing per press, repeated while held), the three ranged kinds (bow, gun, staff), and
// the rest (the bare hand and any tool that only plays its "attack"). The answer is worked out once per
// wield and kept on the body; a class derived from a tool class answers as that class too.

#include <cstdint>

class Node;

// The bits are those of ToolSceneIdentity::ClassBit.
namespace PlayerToolKind {
using Bits = uint32_t;
inline constexpr Bits HAND = 1u << 0;
inline constexpr Bits AXE = 1u << 1;
inline constexpr Bits PICKAXE = 1u << 2;
inline constexpr Bits FISHING_ROD = 1u << 3;
inline constexpr Bits SPAWN_TOOL = 1u << 4;
inline constexpr Bits SWORD = 1u << 5;
inline constexpr Bits SPEAR = 1u << 6;
inline constexpr Bits BOW = 1u << 7;
inline constexpr Bits GUN = 1u << 8;
inline constexpr Bits STAFF = 1u << 9;

inline constexpr Bits SLASH = SWORD | SPEAR;
inline constexpr Bits CHOP = AXE | PICKAXE | FISHING_ROD | SPAWN_TOOL;
inline constexpr Bits RANGED = BOW | GUN | STAFF;

// The class bits of a tool scene's root; 0 for none or an unknown tool.
Bits of(const Node* tool);
} // namespace PlayerToolKind
