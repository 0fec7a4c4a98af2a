#pragma once
// What the talking characters ask of the services that run their assists and challenges. Each service
// implements its interface on its node under the root (the node name given with it); a character finds
// it with autoload<Interface>(NAME) and, without it, falls back as documented at each use.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"

struct ItemSelectEntry;

// The butchery queue (node "ButcheryQueueManager"): the butcher's two assists.
class ButcheryAssistLink {
public:
    static constexpr const char* NODE_NAME = "ButcheryQueueManager";
    virtual ~ButcheryAssistLink() = default;
    virtual bool is_butchery_assist_unlocked() const = 0;
    virtual bool is_livestock_slaughter_assist_requested() const = 0;
    virtual void set_livestock_slaughter_assist_requested(bool requested) = 0;
    virtual bool is_fish_slaughter_assist_requested() const = 0;
    virtual void set_fish_slaughter_assist_requested(bool requested) = 0;
    virtual void run_fish_auto_slaughter() = 0;
    virtual Signal<>& slaughter_assist_preference_changed_signal() = 0;
};

// The farm (node "FarmManager"): the lady's livestock assist and the daughter's planting and livestock.
class FarmAssistLink {
public:
    static constexpr const char* NODE_NAME = "FarmManager";
    virtual ~FarmAssistLink() = default;
    virtual bool is_lady_livestock_assist_unlocked() const = 0;
    virtual bool is_lady_livestock_assist_requested() const = 0;
    virtual void set_lady_livestock_assist_requested(bool requested) = 0;
    // The chosen species ids (all species when none was chosen).
    virtual std::vector<std::string> get_lady_livestock_assist_species() const = 0;
    virtual void set_lady_livestock_assist_species(const std::vector<std::string>& species) = 0;
    // One chooser entry per species that has a meat item, keyed by the species id.
    virtual std::vector<ItemSelectEntry> list_lady_assist_species_select_entries() const = 0;
    virtual std::string get_species_display_name(const std::string& species_id) const = 0;
    virtual bool is_daughter_farm_assist_unlocked() const = 0;
    virtual bool is_daughter_planting_assist_requested() const = 0;
    virtual void set_daughter_planting_assist_requested(bool requested) = 0;
    virtual bool is_daughter_livestock_assist_requested() const = 0;
    virtual void set_daughter_livestock_assist_requested(bool requested) = 0;
    virtual Signal<>& lady_livestock_assist_preference_changed_signal() = 0;
    virtual Signal<>& daughter_farm_assist_preference_changed_signal() = 0;
};

// The island-lord challenge service (node "RaidManager") as the island lord's menu uses it.
class IslandLordChallengeLink {
public:
    static constexpr const char* NODE_NAME = "RaidManager";
    struct Challenge {
        std::string save_file;
        std::string display_name;
    };
    virtual ~IslandLordChallengeLink() = default;
    virtual bool is_challenge_unlocked() const = 0;
    virtual bool is_active() const = 0;
    virtual void start_challenge_by_save_file(const std::string& save_file) = 0;
    // The packaged saves that can be challenged, in their order (only saves that load).
    virtual std::vector<Challenge> get_island_lord_challenges() const = 0;
};
