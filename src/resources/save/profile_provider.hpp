#pragma once
// What the profile store asks of the services that own parts of the profile. A service implements the
// interfaces that apply to it on its node; the store finds the node by its name under the scene tree's
// root and tests for the interface with a dynamic_cast. A missing node or interface gives an empty patch
// and a reload that does nothing.

#include <string>

#include "engine/core/json.hpp"

// A service that owns top-level profile keys (quests, placed objects, daily adverts, advert milestones,
// pets, farm, workbench, cooking, butchery, achievements).
class ProfileDataProvider {
public:
    virtual ~ProfileDataProvider() = default;
    // The service's own top-level keys as an object (an empty object when it has nothing to add). At an
    // assembled write only keys the profile does not hold yet are taken: services change their keys through
    // ProfileStorageManager::patch_keys.
    virtual Json get_profile_patch() = 0;
    // Re-reads the service's state from the profile (ProfileStorageManager::get_profile).
    virtual void reload_from_profile() = 0;
    // Whether the service has read its part of the profile since it started (its own start reads it);
    // false when it cannot tell: the store then counts it as read once the store has run its reload.
    virtual bool has_read_saved_part() const { return false; }
};

// The player progression and the skill tree: the same contract, with the patch getter under its own name.
class ProgressionProfileProvider {
public:
    virtual ~ProgressionProfileProvider() = default;
    virtual Json get_progression_profile_patch() = 0;
    virtual void reload_from_profile() = 0;
    // As ProfileDataProvider::has_read_saved_part.
    virtual bool has_read_saved_part() const { return false; }
};

// The placed-object service's pre-write step, run at every assembled write before any patch getter: the
// contents of its live containers go into their records.
class PlacedObjectsProfileSync {
public:
    virtual ~PlacedObjectsProfileSync() = default;
    virtual void sync_runtime_inventories_to_profile() = 0;
    // Whether the records were read from the profile (the store runs the step only then).
    virtual bool has_read_profile() const { return true; }
};

// The placed-object service: forgets that its records were read, so the next reload reads them again.
class PlacedObjectsLoadedFlag {
public:
    virtual ~PlacedObjectsLoadedFlag() = default;
    virtual void reset_profile_objects_loaded() = 0;
};

// The container service (node "InventoryContainerManager"): the four persistent inventories count as not
// filled from the profile again.
class ProfileHydrationFlag {
public:
    virtual ~ProfileHydrationFlag() = default;
    virtual void reset_global_profile_hydration() = 0;
};

// The daily-advert and advert-milestone services prepare a downloaded profile before it is imported.
class CloudProfileImportPreparer {
public:
    virtual ~CloudProfileImportPreparer() = default;
    // A deep copy of `profile` with the service's keys brought into range.
    virtual Json prepare_profile_for_cloud_import(const Json& profile) = 0;
};

// The Steam service's cloud file as the store uses it (node "SteamIntegration").
class ProfileCloudFile {
public:
    virtual ~ProfileCloudFile() = default;
    // The client session started and cloud saving is on for this build.
    virtual bool cloud_save_enabled() = 0;
    virtual bool cloud_file_exists() = 0;
    // The whole file as UTF-8 text; "" when cloud saving is off or the file is absent.
    virtual std::string cloud_file_read() = 0;
    // Writes the text as the user's cloud file; refuses empty text.
    virtual bool cloud_file_write(const std::string& content) = 0;
};

// Node names of the services above, under the scene tree's root.
namespace ProfileServiceNames {
inline constexpr const char* STORE = "ProfileStorageManager";
inline constexpr const char* PLAYER_PROGRESSION = "PlayerProgression";
inline constexpr const char* SKILL_TREE = "SkillTreeManager";
inline constexpr const char* QUEST = "QuestManager";
inline constexpr const char* PLACED_OBJECTS = "PlacedObjectManager";
inline constexpr const char* DAILY_AD = "DailyAdManager";
inline constexpr const char* AD_MILESTONE = "AdMilestoneManager";
inline constexpr const char* PET = "PetManager";
inline constexpr const char* FARM = "FarmManager";
inline constexpr const char* WORKBENCH = "WorkbenchManager";
inline constexpr const char* COOKING = "CookingManager";
inline constexpr const char* BUTCHERY = "ButcheryQueueManager";
inline constexpr const char* ACHIEVEMENT = "AchievementManager";
inline constexpr const char* CONTAINERS = "InventoryContainerManager";
inline constexpr const char* STEAM = "SteamIntegration";
inline constexpr const char* NOTIFICATIONS = "NotificationHub";
} // namespace ProfileServiceNames
