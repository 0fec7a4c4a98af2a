/*
 * Maps fixed scene paths to factories that build bare nodes with chosen tool class bits or a
 * chosen projectile answer, so class lookups run without real scene content. A tool root names a
 * projectile path, and following it leads to a second registered root that says whether the shot
 * is a standard gun projectile. Tests call register_test_scenes() before they ask about an item's
 * class. The cache is cleared last, once the factories are in place.
 */
#pragma once
// Small tool and projectile scenes for the kind tests: roots that answer the tool classes the way the
// real tool scenes do, registered under paths in the folders the tests look at.

#include <string>

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/tool_scene_identity.hpp"

namespace gear_test {

inline constexpr const char* GUN_SCENE = "res://scenes/tools/gun_scene/test_gun";
inline constexpr const char* ORB_GUN_SCENE = "res://scenes/tools/gun_scene/test_orb_gun";
inline constexpr const char* BARE_GUN_SCENE = "res://scenes/tools/gun_scene/test_bare_gun";
inline constexpr const char* BOW_SCENE = "res://scenes/tools/bow_scene/test_bow";
inline constexpr const char* SWORD_SCENE = "res://scenes/tools/sword_scene/test_sword";
inline constexpr const char* KATANA_SCENE = "res://scenes/tools/sword_scene/test_katana";
inline constexpr const char* SPEAR_SCENE = "res://scenes/tools/spear_scene/test_spear";
inline constexpr const char* STAFF_SCENE = "res://scenes/tools/staff_scene/test_staff";
inline constexpr const char* PICKAXE_SCENE = "res://scenes/tools/pickaxe_scene/test_pickaxe";
inline constexpr const char* AXE_SCENE = "res://scenes/tools/axe_scene/test_axe";
// This gun lies directly under the tools folder, so its path and its class bits disagree about
// where it belongs.
inline constexpr const char* MISPLACED_GUN_SCENE = "res://scenes/tools/test_misplaced_gun";
inline constexpr const char* BULLET_SCENE = "res://scenes/tools/gun_scene/gun_projectile/test_bullet";
inline constexpr const char* ORB_SCENE = "res://scenes/effects/test_orb";

// Deriving from both bases lets one object serve as the scene root and answer the identity
// questions.
class FakeTool : public Node2D, public ToolSceneIdentity {
public:
    FakeTool(uint32_t bits, std::string projectile) : _bits(bits), _projectile(std::move(projectile)) {}
    uint32_t get_tool_class_bits() const override { return _bits; }
    std::string get_projectile_scene_path() const override { return _projectile; }

private:
    uint32_t _bits;
    std::string _projectile;
};

class FakeShot : public Node2D, public ProjectileSceneIdentity {
public:
    explicit FakeShot(bool standard) : _standard(standard) {}
    bool is_gun_projectile() const override { return _standard; }

private:
    bool _standard;
};

inline void register_tool(const char* path, uint32_t bits, std::string projectile = "") {
    // The lambda copies both values because the registry calls it after this function has
    // returned; each call builds a new node.
    SceneRegistry::register_scene(path, [bits, projectile] { return std::make_unique<FakeTool>(bits, projectile); });
}

// Registers every test scene (idempotent) and forgets cached class answers.
inline void register_test_scenes() {
    using T = ToolSceneIdentity;
    // The three guns in the gun folder share one class bit and differ in their projectile, so
    // lookups that go beyond the class can be told apart.
    register_tool(GUN_SCENE, T::GUN, BULLET_SCENE);
    register_tool(ORB_GUN_SCENE, T::GUN, ORB_SCENE);
    register_tool(BARE_GUN_SCENE, T::GUN);
    register_tool(MISPLACED_GUN_SCENE, T::GUN, BULLET_SCENE);
    register_tool(BOW_SCENE, T::BOW);
    register_tool(SWORD_SCENE, T::SWORD);
    // Two bits at once: the katana answers as a sword and as a hand tool.
    register_tool(KATANA_SCENE, T::SWORD | T::HAND);
    register_tool(SPEAR_SCENE, T::SPEAR);
    register_tool(STAFF_SCENE, T::STAFF);
    register_tool(PICKAXE_SCENE, T::PICKAXE);
    register_tool(AXE_SCENE, T::AXE);
    SceneRegistry::register_scene(BULLET_SCENE, [] { return std::make_unique<FakeShot>(true); });
    SceneRegistry::register_scene(ORB_SCENE, [] { return std::make_unique<FakeShot>(false); });
    ToolSceneClassCache::reset();
}

} // namespace gear_test
