#pragma once

#include <cstdint>
#include <string>

// What the gear rules read of the root of a tool scene. `ToolScene`, the base of every tool scene,
// implements it: each tool class adds its own class bit to the bits of its base class, so a class
// derived from `Sword` answers as a sword too. The item layer cannot see the tool scenes, which are
// built on the items, so it asks through this interface.
class ToolSceneIdentity {
public:
    enum ClassBit : uint32_t {
        HAND = 1u << 0,
        AXE = 1u << 1,
        PICKAXE = 1u << 2,
        FISHING_ROD = 1u << 3,
        SPAWN_TOOL = 1u << 4,
        SWORD = 1u << 5,
        SPEAR = 1u << 6,
        BOW = 1u << 7,
        GUN = 1u << 8,
        STAFF = 1u << 9,
    };

    virtual ~ToolSceneIdentity() = default;
    // The class bits of this tool and of every tool class it derives from.
    virtual uint32_t get_tool_class_bits() const { return 0; }
    // A gun's own projectile scene (its `projectile_scene`), empty for none.
    virtual std::string get_projectile_scene_path() const { return ""; }
};

// What the gear rules read of the root of a projectile scene: whether it is the standard bullet
// (`GunProjectile`, or a class derived from it).
class ProjectileSceneIdentity {
public:
    virtual ~ProjectileSceneIdentity() = default;
    virtual bool is_gun_projectile() const { return false; }
};

// The class of a scene's root, found by making one instance and remembered per scene path (a
// path's factory never changes while the game runs).
class ToolSceneClassCache {
public:
    struct Info {
        bool exists = false;
        uint32_t tool_class_bits = 0;
        std::string projectile_scene_path;
        bool is_gun_projectile = false;
    };
    // The facts of the scene registered at `path`; a path without a scene gives `exists` false.
    static const Info& lookup(const std::string& path);
    // Forgets every answer (tests that register scenes of their own).
    static void reset();
};
