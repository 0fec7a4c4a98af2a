#pragma once
// FarmData: the whole saved state of the home island's farm (profile key "farm_data"): unlocked plots,
// chicken-pen slots and livestock slots, the starter flag, the farm clock's anchor and block flag, and
// the planted plots, the pen's hens and the livestock. The farm service owns one, changes it in place
// and saves it after every change notice (`farm_changed`; batched changes give one notice).
//
// Loading treats the save as outside input: a boolean, a text, a non-finite or out-of-range number where
// a number belongs counts as missing; counts are clamped, times below 0 read as 0, growth is finite and at
// least 0, and a plot of a crop this version does not know is kept (it shows as empty).
//
// Plot and pen rows are kept as the save holds them: each remembers its saved row, and writing lays over
// it only the values the game changed, so a row nobody worked goes back to the file byte for byte. Every
// row is read the same way, whatever its index or slot: a missing or unreadable index or slot reads as -1.
// A row whose place the farm does not show (-1, past the unlocked plots or slots) is still scanned for
// stamps in the future, and a hen's row still lays, is counted by a whole-pen collection and is reset by
// the time fix. A hen's waiting eggs are kept as saved, also above the pen's most: only laying stops at
// the most, and a collection lowers the count by what the player got.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"

struct FarmPlotEntry {
    int64_t index = 0;
    std::string crop_id;
    int64_t planted_at = 0;
    std::shared_ptr<const Json> saved_row; // the row as read; null for a plot planted in play
};

struct FarmPenEntry {
    std::string pen_id;
    int64_t slot = 0;
    int64_t fed_until = 0;
    int64_t last_produce_at = 0;
    int64_t pending_qty = 0; // as saved; use pending_count
    std::shared_ptr<const Json> saved_row;

    // The waiting eggs (products), a negative saved count read as none.
    int64_t pending_count() const { return pending_qty > 0 ? pending_qty : 0; }
};

struct FarmLivestockEntry {
    int64_t slot = 0;
    std::string species;
    int64_t born_at = 0;
    int64_t fed_until = 0;
    double growth_elapsed = 0.0;
    int64_t last_growth_tick = 0;
    bool has_last_growth_tick = true; // false for an entry saved before the key existed
};

class FarmData {
public:
    static constexpr int64_t DEFAULT_PLOT_COUNT = 3;
    static constexpr int64_t MAX_PLOT_COUNT = 16;
    static constexpr int64_t DEFAULT_LIVESTOCK_SLOTS = 2;
    static constexpr int64_t MAX_LIVESTOCK_SLOTS = 8;

    int64_t unlocked_plot_count = DEFAULT_PLOT_COUNT;
    std::map<std::string, int64_t> unlocked_pen_slots;
    int64_t unlocked_livestock_slots = DEFAULT_LIVESTOCK_SLOTS;
    bool starter_granted = false;
    int64_t time_anchor_unix = 0;
    bool time_cheat_blocked = false;
    std::vector<FarmPlotEntry> plots;
    std::vector<FarmPenEntry> animals;
    std::vector<FarmLivestockEntry> livestock;

    Signal<> farm_changed;

    void ensure_defaults();
    int64_t get_unlocked_pen_slots(const std::string& pen_id) const;
    bool can_expand_plot() const { return unlocked_plot_count < MAX_PLOT_COUNT; }
    bool try_expand_plot();
    bool can_expand_pen(const std::string& pen_id) const;
    bool try_expand_pen(const std::string& pen_id);
    int64_t get_unlocked_livestock_slots() const;
    bool can_expand_livestock() const { return get_unlocked_livestock_slots() < MAX_LIVESTOCK_SLOTS; }
    bool try_expand_livestock();

    // The first entry with that index / slot, or null.
    FarmPlotEntry* get_plot(int64_t index);
    const FarmPlotEntry* get_plot(int64_t index) const;
    bool is_plot_empty(int64_t index) const { return get_plot(index) == nullptr; }
    void set_plot(int64_t index, const std::string& crop_id, int64_t planted_at);
    void clear_plot(int64_t index);
    FarmPenEntry* get_animal_slot(const std::string& pen_id, int64_t slot);
    const FarmPenEntry* get_animal_slot(const std::string& pen_id, int64_t slot) const;
    FarmLivestockEntry* get_livestock_entry(int64_t slot);
    const FarmLivestockEntry* get_livestock_entry(int64_t slot) const;
    bool is_livestock_slot_empty(int64_t slot) const { return get_livestock_entry(slot) == nullptr; }
    int64_t count_livestock() const { return int64_t(livestock.size()); }
    // The eggs (products) waiting in all rows of the pen, whatever their slot.
    int64_t pending_products(const std::string& pen_id) const;
    void add_livestock(const FarmLivestockEntry& entry);
    bool remove_livestock(int64_t slot);
    int64_t find_first_empty_livestock_slot(int64_t capacity) const;

    void mark_changed();
    void begin_batch_mutations() { ++_batch_mutations; }
    void end_batch_mutations();
    bool is_batch_open() const { return _batch_mutations > 0; }

    Json to_dict() const;
    // Reading keeps every plot and pen row the save holds that is a dictionary (a plot is read from its
    // first row, a repeated index goes with the plot's next planting or clearing); livestock keeps, per
    // slot, the first row of a known species within the unlocked slots (ensure_defaults).
    void load_from_dict(const Json& value);
    static std::unique_ptr<FarmData> from_dict(const Json& value);

    static Json plot_to_json(const FarmPlotEntry& entry);
    static Json pen_to_json(const FarmPenEntry& entry);
    static Json livestock_to_json(const FarmLivestockEntry& entry);

private:
    void _reset_fields();
    int64_t _batch_mutations = 0;
};
