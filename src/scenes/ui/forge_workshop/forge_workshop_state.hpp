#pragma once
// ForgeWorkshopState: the forge session behind the forge workshop panel, without any view. It holds the
// backpack, the phase (choosing a recipe, hammering, right after a quench), the chosen recipe or the
// owned item being reforged, the strike and quench counters, the rolled and the committed affix, and
// it runs every step the panel's buttons ask for: starting (paying a recipe's materials, or taking an
// owned item into the session), hammer strikes paid strike by strike in coins, quenches, continuing,
// finishing into the backpack and abandoning. The session is mirrored into the saved forge record
// (ForgeSessionStore) after each step, so it outlives the panel, a scene change and a restart, and it
// is restored from that record when the panel opens again.
//
// A strike is two calls: `press_hammer` settles the coins, the counts and the affix roll and marks the
// strike busy; the view plays the blacksmith's work animation (or waits 0.35 s) and then calls
// `finish_strike`, which writes the status, clears the busy mark and saves. Tests call both in turn.
//
// Texts: `status` and the information lines carry colour tags (ForgeTextFormat); every template is
// translated before it is filled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"

class InventoryData;
class ItemData;
class SlotData;

class ForgeWorkshopState {
public:
    enum class Phase : int64_t { SETUP = 0, FORGING = 1, POST_QUENCH = 2 };
    enum class Strike { NONE, QUICK, SINGLE };
    // What the abandon button leads to: nothing, the notice that the backpack cannot take the item back,
    // or the question whether to abandon.
    enum class AbandonAsk { NONE, NOTICE_FULL, CONFIRM };
    // What a confirmed abandon did.
    enum class AbandonResult { NONE, DONE, NOTICE_FULL };

    using InventoryRef = std::shared_ptr<InventoryData>;

    static constexpr double STRIKE_WAIT_SEC = 0.35;
    static constexpr double CLOSE_AFTER_COMPLETE_SEC = 0.8;

    ForgeWorkshopState() = default;

    // ---- the backpack and the setup view -----------------------------------------------------------
    void set_inventory(InventoryRef inventory) { _inventory = std::move(inventory); }
    const InventoryRef& inventory() const { return _inventory; }
    // Chooses a recipe of the new-forge view (none clears the choice).
    void choose_recipe(ForgeRecipeRef recipe) { _recipe = std::move(recipe); }
    const ForgeRecipeRef& recipe() const { return _recipe; }
    bool can_pay_recipe() const;
    // Pays the chosen recipe and begins forging; false with the status saying why.
    bool start_new_forge();

    // ---- reforge mode --------------------------------------------------------------------------------
    static bool is_reforge_eligible(const ItemData* item);
    // Backpack slots in order that hold an eligible item.
    std::vector<int64_t> eligible_reforge_slots() const;
    void set_reforge_mode(bool on) { _reforge_mode = on; }
    bool reforge_mode() const { return _reforge_mode; }
    // Chooses the owned item in backpack slot `slot_idx`; a negative, out-of-range or empty slot clears it.
    void choose_reforge_slot(int64_t slot_idx);
    int64_t reforge_slot_idx() const { return _reforge_slot_idx; }
    const std::shared_ptr<ItemData>& reforge_source() const { return _reforge_source; }
    // Takes the chosen item into the session; false with the status saying why (the item stays).
    bool start_reforge();

    // ---- forging ---------------------------------------------------------------------------------------
    Strike press_hammer();
    void finish_strike(Strike kind);
    bool quench();
    void continue_forging();
    // True when the item was placed in the backpack (the panel closes 0.8 s later).
    bool complete();
    AbandonAsk request_abandon();
    // Carries out an abandon that was asked for, testing again that the returned item fits.
    AbandonResult confirm_abandon();
    void cancel_abandon() { _abandon_confirm_pending = false; }
    bool abandon_pending() const { return _abandon_confirm_pending; }

    // ---- lifecycle -------------------------------------------------------------------------------------
    // Restores the saved record when one is active; false when there is none or it cannot be read back.
    bool try_restore_session();
    // Saves the session when one is in progress.
    void persist_session() const;
    // Forgets the session in memory (the phase and the record stay).
    void reset_session();
    // Closing the panel: an in-progress session is saved and kept, anything else reset to SETUP.
    void on_close();

    // ---- derived values ----------------------------------------------------------------------------
    Phase phase() const { return _phase; }
    void set_phase(Phase phase) { _phase = phase; }
    int64_t total_strikes() const { return _total_strikes; }
    int64_t strikes_since_quench() const { return _strikes_since_quench; }
    int64_t session_quench_count() const { return _quench_count; }
    const std::vector<double>& session_bonuses() const { return _quench_bonuses; }
    const std::vector<double>& base_bonuses() const { return _base_quench_bonuses; }
    const std::string& rolled_affix() const { return _rolled_affix_id; }
    const std::string& committed_affix() const { return _committed_affix_id; }
    bool hammer_busy() const { return _hammer_busy; }
    int64_t total_quench_count() const;
    bool at_quench_cap() const;
    std::vector<double> combined_bonuses() const;
    // The recipe the affix pools and the strike price read: the chosen recipe, or in reforge mode the
    // transient recipe made from the source item.
    const ForgeRecipe* affix_recipe() const;
    int64_t strike_cost() const;
    bool is_weapon() const;
    bool completion_offered() const;
    bool in_progress() const;
    std::string result_affix() const;
    bool result_fits() const;
    std::shared_ptr<SlotData> make_result_slot() const;
    std::shared_ptr<SlotData> make_abandon_return_slot() const;
    // The session's product name ("正在锻造：%s").
    std::string display_name() const;

    // ---- texts for the view ---------------------------------------------------------------------------
    // The status line and the title, built in the current language each time they are asked.
    std::string status() const;
    std::string title() const;
    std::string strike_line() const;
    std::string quality_text() const;
    // The hammer button: text and whether it is enabled.
    std::string hammer_text() const;
    bool hammer_enabled() const;
    bool quench_shown() const;
    std::string complete_text() const;
    bool complete_enabled() const;
    bool abandon_enabled() const;

    // Called after every step that changes what the view shows.
    std::function<void()> changed;

private:
    void _init_forging(bool save);
    // The status line from `make` (its numbers coloured), built again whenever it is asked.
    void _set_status_later(std::function<std::string()> make);
    // The recipe's name, or the piece's being forged again.
    std::string _forging_name() const;
    void _restore_common_data(const Json& record);
    bool _try_restore_reforge(const Json& record);
    void _resolve_restore_phase(int64_t stored_phase);
    void _rebuild_reforge_recipe();
    void _notify() const;
    std::shared_ptr<SlotData> _source_return_slot() const;
    std::string _tr_fill(const char* key, const std::vector<std::string>& args) const;
    void _do_abandon(const std::shared_ptr<SlotData>& returned);

    InventoryRef _inventory;
    Phase _phase = Phase::SETUP;
    ForgeRecipeRef _recipe;
    int64_t _total_strikes = 0;
    int64_t _strikes_since_quench = 0;
    int64_t _quench_count = 0;
    std::vector<double> _quench_bonuses;
    std::string _rolled_affix_id;
    std::string _committed_affix_id;
    bool _hammer_busy = false;
    std::vector<double> _base_quench_bonuses;
    bool _reforge_mode = false;
    int64_t _reforge_slot_idx = -1;
    std::shared_ptr<ItemData> _reforge_source;
    bool _reforge_source_was_locked = false;
    int64_t _base_quench_count = 0;
    bool _abandon_confirm_pending = false;
    std::shared_ptr<ForgeRecipe> _reforge_recipe;
    std::function<std::string()> _status_text;
    std::function<std::string()> _title_text;
};
