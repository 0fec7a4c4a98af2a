#pragma once
// What the player manager's parts need of the saved profile: the live object and the one channel for
// changes. The player manager implements it over the profile store; tests use a dictionary in memory.
// The readers below load the profile first and read it on every call, each with its own default for a
// missing or wrongly typed value.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class PlayerProfileAccess {
public:
    virtual ~PlayerProfileAccess() = default;

    // Loads the profile once; later calls do nothing.
    virtual void ensure_persisted_profile_loaded() = 0;
    // The live profile (loaded first). Fetch it anew for each use: a load or a write replaces it.
    virtual Json& profile_data() = 0;
    // Stores the patch's keys and marks the profile for a write; forced, writes now and answers the result.
    virtual bool merge_profile_and_save(const Json& patch, bool force_sync = false) = 0;
    virtual void schedule_profile_autosave() = 0;
    // True while the store assembles the profile for a write: nothing may schedule another write then.
    virtual bool is_profile_assembling_for_write() const = 0;

    // An unforced patch.
    void store_patch(const Json& patch) { merge_profile_and_save(patch, false); }
    // The value under `key` (null when absent or when the profile is not an object).
    const Json& profile_value(const char* key);
    // A number clamped to lo..hi; `def` (clamped too) when missing or not a number.
    int64_t clamped_int(const char* key, int64_t lo, int64_t hi, int64_t def);
    // A finite number raised to at least `lo`; `def` when missing, not a number or not finite.
    double floor_float(const char* key, double lo, double def);
    // A flag; `def` when missing or not a bool.
    bool flag(const char* key, bool def);
    // A list of integers, each at least 1; empty when the value is not a list.
    std::vector<int64_t> int_list(const char* key);
    // A list of trimmed, non-empty texts (numbers written as text); empty when the value is not a list.
    std::vector<std::string> text_list(const char* key);

    static std::string trim(const std::string& text);
    static Json to_json_list(const std::vector<std::string>& list);
    static Json to_json_list(const std::vector<int64_t>& list);
    // The largest whole number a profile holds exactly (2^53).
    static constexpr int64_t INT_MAXISH = int64_t(1) << 53;
};
