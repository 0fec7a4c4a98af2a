/*
 * Runs the rules of one forging session as a state machine that goes from SETUP to FORGING and,
 * with each quench, to POST_QUENCH and back. Starting takes the materials or the chosen item,
 * strikes cost coins and fill a segment of S, and a quench turns a full segment into a bonus and
 * fixes the affix. Completing or abandoning puts an item into the backpack where one is due, and
 * then clears the stored record and the fields in memory. The record is rewritten as the session
 * advances, so try_restore_session() can resume it. press_hammer() holds the hammer until
 * finish_strike() releases it, and the two must be called in that order.
 */
#include "src/scenes/ui/forge_workshop/forge_workshop_state.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_economy.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/forge/forge_text_format.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// S strikes fill a segment and open the quench. CAP bounds the quenches of the whole item, those
// it brought along included.
constexpr int64_t S = ForgeQuality::STRIKES_PER_QUENCH;
constexpr int64_t CAP = ForgeQuality::MAX_QUENCH_COUNT;

std::string num(int64_t v) { return std::to_string(v); }

PlayerManager* manager() { return autoload<PlayerManager>(); }
// Without a player manager the purse reads as 0, so a strike with a price cannot be afforded.
int64_t coins() {
    PlayerManager* pm = manager();
    return pm ? pm->coins : 0;
}
// A missing manager counts as a failed payment. Callers change the session only after this returns
// true.
bool spend(int64_t amount) {
    PlayerManager* pm = manager();
    return pm != nullptr && pm->try_spend_coins(amount);
}
void hammer_sound() {
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_forge_hammer_sfx();
}

// A missing key or a value of another type gives the fallback, so one damaged field does not stop
// a restore. The range is not checked here: callers clamp negatives themselves.
int64_t json_int(const Json& record, const char* key, int64_t fallback = 0) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return fallback;
    return it->get<int64_t>();
}
std::string json_text(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Entries that are not numbers are dropped and the rest clamped, so the result can be shorter than
// the stored array: two numbers with a text between them give two entries. The restore code evens
// out its counters against this length.
std::vector<double> json_reals(const Json& record, const char* key) {
    std::vector<double> out;
    auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return out;
    for (const Json& v : *it)
        if (v.is_number()) out.push_back(ForgeQuality::clamp_quench_bonus(v.get<double>()));
    return out;
}

// Weapons and equipment have separate affix tables, so is_weapon must be settled before an id is
// judged. An empty id counts as unknown.
bool known_affix(const std::string& affix_id, bool is_weapon) {
    if (affix_id.empty()) return false;
    return is_weapon ? ToolAffix::has_affix(affix_id) : EquipAffix::has_affix(affix_id);
}

// An item whose slot index matches none of the cases is treated as ARMOR.
ForgeRecipe::Category category_for_equip(const ItemData* item) {
    switch (InventoryDataEquip::slot_index_for_item(item)) {
    case InventoryDataEquip::HELMET: return ForgeRecipe::HELMET;
    case InventoryDataEquip::NECKLACE: return ForgeRecipe::NECKLACE;
    case InventoryDataEquip::GLOVES: return ForgeRecipe::GLOVES;
    case InventoryDataEquip::PANTS: return ForgeRecipe::PANTS;
    case InventoryDataEquip::SHOES: return ForgeRecipe::SHOES;
    default: return ForgeRecipe::ARMOR;
    }
}

} // namespace

// The key is the Chinese source text itself. The translation is looked up at each call, so a
// closure that calls this follows a change of language.
std::string ForgeWorkshopState::_tr_fill(const char* key, const std::vector<std::string>& args) const {
    return TextFormat::fill(LocaleManager::tr(key), args);
}

// The listener may be unset. Callers notify once their fields are settled, since a listener may
// read the state back at once.
void ForgeWorkshopState::_notify() const {
    if (changed) changed();
}

// Keeps a maker instead of a finished text: status() runs it on each read. Numbers that may change
// later must be captured as values, as the args vectors do, or an old message would start showing
// new figures.
void ForgeWorkshopState::_set_status_later(std::function<std::string()> make) {
    _status_text = [make = std::move(make)] { return ForgeTextFormat::enrich_text(make()); };
}

std::string ForgeWorkshopState::status() const { return _status_text ? _status_text() : std::string(); }

std::string ForgeWorkshopState::title() const { return _title_text ? _title_text() : std::string(); }

// Read by the title closures each time the title is asked for, so it reflects the current source
// or recipe. A reforge source wins over a recipe.
std::string ForgeWorkshopState::_forging_name() const {
    if (_reforge_source) return ItemDisplay::get_item_name(_reforge_source.get());
    return _recipe ? _recipe->get_localized_display_name() : std::string();
}

// ================================================================================ derived values

int64_t ForgeWorkshopState::total_quench_count() const {
    // Counts the bonus lists, not the two counter fields, so the lists decide the cap and the
    // strike price. An item that brought 2 quenches and got 1 in this session counts 3.
    return int64_t(_base_quench_bonuses.size() + _quench_bonuses.size());
}

bool ForgeWorkshopState::at_quench_cap() const { return total_quench_count() >= CAP; }

std::vector<double> ForgeWorkshopState::combined_bonuses() const {
    return ForgeQuality::merge_quench_bonuses(_base_quench_bonuses, _quench_bonuses);
}

// Prices and affix rolls need a recipe in both modes. For a reforge it is the one
// _rebuild_reforge_recipe() makes from the item.
const ForgeRecipe* ForgeWorkshopState::affix_recipe() const {
    if (_reforge_mode) return _reforge_recipe.get();
    return _recipe.get();
}

// Quenches the item brought along count towards the price too, so a reforge need not start at the
// price of a new forge.
int64_t ForgeWorkshopState::strike_cost() const {
    return ForgeEconomy::get_strike_coin_cost(total_quench_count(), affix_recipe());
}

bool ForgeWorkshopState::is_weapon() const {
    if (_reforge_mode) return _reforge_source && ItemDisplay::is_tool_item(_reforge_source.get());
    return _recipe && _recipe->is_weapon;
}

// Finishing is possible right after a quench, or at the cap once the segment is full, where no
// further quench can lead to POST_QUENCH. At the cap with S - 1 strikes it is still refused.
bool ForgeWorkshopState::completion_offered() const {
    return _phase == Phase::POST_QUENCH || (_phase == Phase::FORGING && at_quench_cap() && _strikes_since_quench >= S);
}

// A recipe or item merely chosen in SETUP is not a session yet. The mode decides which of the two
// must be present, so it has to be set before this is asked.
bool ForgeWorkshopState::in_progress() const {
    if (_phase == Phase::SETUP) return false;
    return _reforge_mode ? _reforge_source != nullptr : _recipe != nullptr;
}

// Below the cap, a quench fixes the affix and later rolls do not count until the next quench. At
// the cap no quench can follow, so the latest roll wins. Example: quenched with A, then rolled B
// gives A below the cap and B at it. Without a quench in this session the latest roll is used.
std::string ForgeWorkshopState::result_affix() const {
    if (at_quench_cap() && !_rolled_affix_id.empty()) return _rolled_affix_id;
    if (_quench_count >= 1 && !_committed_affix_id.empty()) return _committed_affix_id;
    return _rolled_affix_id;
}

// Builds a new slot on each call and leaves the session untouched, so it serves for the room test
// as well as for the final item. A reforge carries the old and new bonuses, a new forge just its
// own. Null means nothing could be built.
std::shared_ptr<SlotData> ForgeWorkshopState::make_result_slot() const {
    if (_reforge_mode) {
        if (!_reforge_source) return nullptr;
        const std::vector<double> bonuses = combined_bonuses();
        std::shared_ptr<ItemData> item =
            ForgeQuality::build_reforge_item(_reforge_source.get(), result_affix(), bonuses);
        // A source that cannot be rebuilt comes back as itself, so the player never loses it.
        if (!item) item = _reforge_source->duplicate_item(true);
        if (!item) return nullptr;
        // Runs after the fallback above, so a plain copy of the source receives the quench bonuses
        // as well.
        ForgeQuality::apply_quench_metadata(item.get(), bonuses);
        auto slot = std::make_shared<SlotData>(item, 1);
        // The source's backpack slot was emptied when the reforge began, so its lock comes from
        // the flag saved at that moment.
        slot->is_locked = _reforge_source_was_locked;
        return slot;
    }
    if (!_recipe) return nullptr;
    std::shared_ptr<ItemData> item = ForgeQuality::build_result_item(_recipe.get(), result_affix(), _quench_bonuses);
    if (!item) return nullptr;
    ForgeQuality::apply_quench_metadata(item.get(), _quench_bonuses);
    return std::make_shared<SlotData>(item, 1);
}

// Hands back the source item itself, not a rebuilt one, with the lock it had in the backpack.
std::shared_ptr<SlotData> ForgeWorkshopState::_source_return_slot() const {
    if (!_reforge_source) return nullptr;
    auto slot = std::make_shared<SlotData>(_reforge_source, 1);
    slot->is_locked = _reforge_source_was_locked;
    return slot;
}

// One quench in this session is enough to keep the forged result. Before that a reforge gives back
// its untouched source, and a new forge gives back nothing, which is what null stands for.
std::shared_ptr<SlotData> ForgeWorkshopState::make_abandon_return_slot() const {
    if (_quench_count >= 1) return make_result_slot();
    if (_reforge_mode) return _source_return_slot();
    return nullptr;
}

// No backpack or no buildable result counts as not fitting.
bool ForgeWorkshopState::result_fits() const {
    if (!_inventory) return false;
    std::shared_ptr<SlotData> slot = make_result_slot();
    return slot && _inventory->can_pick_up_slot_data(slot);
}

// Goes by the mode, unlike _forging_name(): a source chosen while the mode is off is ignored here.
std::string ForgeWorkshopState::display_name() const {
    if (_reforge_mode) return _reforge_source ? ItemDisplay::get_item_name(_reforge_source.get()) : std::string();
    return _recipe ? _recipe->get_localized_display_name() : std::string();
}

// ================================================================================ setup

bool ForgeWorkshopState::can_pay_recipe() const {
    return _recipe && ForgeInventoryUtil::can_pay_recipe(_inventory, _recipe.get());
}

// Payment comes after the other checks and is the last step that can refuse, so a refused start
// costs no materials.
bool ForgeWorkshopState::start_new_forge() {
    if (!_recipe) return false;
    // The store is asked too, because a saved session may exist while this object is idle, and
    // starting would overwrite its record.
    if (in_progress() || ForgeSessionStore::has_active_session()) {
        _set_status_later([] { return LocaleManager::tr("已有进行中的锻造，请先完成或继续"); });
        _notify();
        return false;
    }
    if (!ForgeInventoryUtil::pay_recipe(_inventory, _recipe.get())) {
        _set_status_later([] { return LocaleManager::tr("材料不足，无法开始锻造"); });
        _notify();
        return false;
    }
    // Must precede _init_forging(), which reads the mode through strike_cost() and through
    // in_progress() when it saves.
    _reforge_mode = false;
    _init_forging(true);
    return true;
}

// Clears the counters of this session but leaves the base bonuses alone: start_reforge() has
// filled them by now, and the strike price below depends on them. save is false for a reforge,
// which writes its record itself.
void ForgeWorkshopState::_init_forging(bool save) {
    _total_strikes = 0;
    _strikes_since_quench = 0;
    _quench_count = 0;
    _quench_bonuses.clear();
    _rolled_affix_id.clear();
    _committed_affix_id.clear();
    _hammer_busy = false;
    _title_text = [this] { return _tr_fill("正在锻造：%s", {_forging_name()}); };
    // The price is worked out now and kept as text, so the message holds the opening price even
    // after quenches change it.
    _set_status_later([this, args = std::vector<std::string>{num(strike_cost()), num(S)}] {
        return _tr_fill("每次敲击消耗 %d 金，敲满 %d 次后每次敲击可随机获得词条", args);
    });
    // The phase must leave SETUP before the save, because persist_session() writes nothing while
    // in_progress() is false.
    _phase = Phase::FORGING;
    if (save) persist_session();
    _notify();
}

// ================================================================================ reforge mode

bool ForgeWorkshopState::is_reforge_eligible(const ItemData* item) {
    if (item == nullptr) return false;
    if (ItemDisplay::is_tool_item(item)) {
        if (auto* wrapper = dynamic_cast<const ItemDataAffixedTool*>(item))
            return wrapper->base_tool && wrapper->base_tool->has_tool_scene();
        if (auto* tool = dynamic_cast<const ItemDataTool*>(item)) return tool->has_tool_scene();
        return false;
    }
    if (ItemDisplay::is_equip_item(item)) {
        if (auto* wrapper = dynamic_cast<const ItemDataAffixedEquip*>(item)) return wrapper->base_equip != nullptr;
        return dynamic_cast<const ItemDataEquip*>(item) != nullptr;
    }
    return false;
}

// Returns backpack indexes, not items, in ascending order: eligible items in slots 0 and 3 give
// {0, 3}. These are the indexes choose_reforge_slot() takes.
std::vector<int64_t> ForgeWorkshopState::eligible_reforge_slots() const {
    std::vector<int64_t> out;
    if (!_inventory) return out;
    for (size_t i = 0; i < _inventory->slot_datas.size(); ++i) {
        const SlotRef& slot = _inventory->slot_datas[i];
        if (slot && slot->has_item() && slot->get_quantity() > 0 && is_reforge_eligible(slot->get_item_data().get()))
            out.push_back(int64_t(i));
    }
    return out;
}

// The old choice is dropped before the new index is tested, so an invalid index such as -1, or an
// empty slot, leaves nothing chosen. During a session the call does nothing, since the source then
// belongs to the forge.
void ForgeWorkshopState::choose_reforge_slot(int64_t slot_idx) {
    if (in_progress()) return;
    _reforge_source = nullptr;
    _reforge_slot_idx = -1;
    _reforge_recipe = nullptr;
    if (!_inventory || slot_idx < 0 || slot_idx >= _inventory->get_slot_count()) return;
    const SlotRef& slot = _inventory->slot_datas[size_t(slot_idx)];
    if (!slot || !slot->has_item()) return;
    _reforge_slot_idx = slot_idx;
    // The item stays in the backpack for now. start_reforge() is what takes it out.
    _reforge_source = slot->get_item_data();
    _rebuild_reforge_recipe();
}

// Describes the source item as a recipe, so that strike prices and affix rolls work as they do for
// a catalog recipe. It must run again whenever the source changes. Its id is not saved:
// persist_session() writes an empty one for a reforge.
void ForgeWorkshopState::_rebuild_reforge_recipe() {
    _reforge_recipe = nullptr;
    if (!_reforge_source) return;
    auto recipe = std::make_shared<ForgeRecipe>();
    recipe->id = "_reforge_";
    recipe->is_weapon = ItemDisplay::is_tool_item(_reforge_source.get());
    recipe->base_item_path = ForgeQuality::get_reforge_template_path(_reforge_source.get());
    recipe->display_name = ItemDisplay::get_item_name(_reforge_source.get());
    recipe->category = recipe->is_weapon ? ForgeRecipe::WEAPON : category_for_equip(_reforge_source.get());
    _reforge_recipe = std::move(recipe);
}

// Moves the item from the backpack into the session in a fixed order: read the slot, save the
// record, read the item back from it, and then empty the slot.
bool ForgeWorkshopState::start_reforge() {
    if (!_reforge_source || _reforge_slot_idx < 0) {
        _set_status_later([] { return LocaleManager::tr("请选择要强化的装备"); });
        _notify();
        return false;
    }
    if (in_progress() || ForgeSessionStore::has_active_session()) {
        _set_status_later([] { return LocaleManager::tr("已有进行中的锻造，请先完成或继续"); });
        _notify();
        return false;
    }
    // The slot is read afresh because the backpack may have changed since the choice was made. A
    // missing backpack is reported as a missing item.
    SlotRef slot = _inventory ? _inventory->get_slot(_reforge_slot_idx) : nullptr;
    if (!slot || !slot->has_item()) {
        _set_status_later([] { return LocaleManager::tr("该装备已不存在"); });
        _notify();
        return false;
    }
    _reforge_source = slot->get_item_data();
    // The lock must be read before the slot is emptied below, as it cannot be recovered from the
    // item's place afterwards.
    _reforge_source_was_locked = ItemLockUtil::is_locked(slot.get());
    // Earlier quenches take up room under the cap. An item that already has CAP of them can still
    // be hammered for a new affix and completed after S strikes, but quench() refuses it.
    _base_quench_bonuses = ForgeQuality::resolve_item_quench_bonuses(_reforge_source.get());
    _base_quench_count = int64_t(_base_quench_bonuses.size());
    _reforge_mode = true;
    _rebuild_reforge_recipe();
    // Set before the save, which is skipped in SETUP.
    _phase = Phase::FORGING;
    persist_session();
    // The slot is emptied only once the record holds the item: an item that cannot be written stays
    // where it is.
    if (!ForgeSessionStore::read_reforge_source(ForgeSessionStore::load_session())) {
        // Back in SETUP the session no longer counts as in progress. The base bonuses go too, so
        // they do not raise the quench count of whatever is started next.
        _phase = Phase::SETUP;
        _base_quench_bonuses.clear();
        _base_quench_count = 0;
        _set_status_later([] { return LocaleManager::tr("该装备无法保存到锻造记录，已留在背包中"); });
        _notify();
        return false;
    }
    // The item is removed from the slot object first, so another holder of the same slot does not
    // keep seeing it, and then the backpack drops the slot.
    slot->set_item_data(nullptr);
    _inventory->slot_datas[size_t(_reforge_slot_idx)] = nullptr;
    _inventory->emit_inventory_updated();
    persist_session();
    _init_forging(false);
    return true;
}

// ================================================================================ forging

ForgeWorkshopState::Strike ForgeWorkshopState::press_hammer() {
    if (_phase != Phase::FORGING || !in_progress() || _hammer_busy) return Strike::NONE;
    const int64_t c = strike_cost();
    if (_strikes_since_quench < S) {
        // The last missing strike also takes this path when it can be paid: the rest is 1, the
        // total is c and the result is QUICK.
        const int64_t rest = S - _strikes_since_quench;
        const int64_t total = c * rest;
        if (coins() >= total) {
            // The payment can still be refused although the purse looked full enough. No counter
            // has moved yet, so there is nothing to undo.
            if (!spend(total)) {
                _notify();
                return Strike::NONE;
            }
            _strikes_since_quench += rest;
            _total_strikes += rest;
            _hammer_busy = true;
            // A quick run rolls once, not once per strike. The roll sees the strike total after
            // the run and the affix held so far.
            _rolled_affix_id = ForgeQuality::roll_affix_on_strike(_total_strikes, total_quench_count(), affix_recipe(),
                                                                  _rolled_affix_id);
            hammer_sound();
            _notify();
            return Strike::QUICK;
        }
    }
    // Reached when the segment is already full, where each press buys one more roll, or when the
    // coins do not cover the whole rest.
    if (!spend(c)) {
        _set_status_later(
            [this, args = std::vector<std::string>{num(c)}] { return _tr_fill("金币不足，敲击需要 %d 金币", args); });
        _notify();
        return Strike::NONE;
    }
    // Blocks further presses and abandoning until finish_strike(), and is set only after the
    // payment went through.
    _hammer_busy = true;
    _strikes_since_quench += 1;
    _total_strikes += 1;
    // Strikes short of S bring no affix. The count keeps rising past S, so two more rolls on a
    // full segment leave S + 2; that is why the tests compare with >= and not with ==.
    if (_strikes_since_quench >= S)
        _rolled_affix_id =
            ForgeQuality::roll_affix_on_strike(_total_strikes, total_quench_count(), affix_recipe(), _rolled_affix_id);
    hammer_sound();
    _notify();
    return Strike::SINGLE;
}

// Ends the blow that press_hammer() began: picks the message from the counters and the roll,
// releases the hammer and saves. The kind matters just for the wording of a full segment.
void ForgeWorkshopState::finish_strike(Strike kind) {
    if (kind == Strike::NONE) return;
    const bool weapon = is_weapon();
    const int64_t s = _strikes_since_quench;
    // The segment is still open, so the message gives the strikes left: at S - 2 it says 2. At the
    // cap it also says that finishing has to wait for a full segment.
    if (s < S) {
        if (at_quench_cap())
            _set_status_later([this, args = std::vector<std::string>{num(CAP), num(S - s)}] {
                return _tr_fill("淬火已达上限（%d 次），再敲 %d 次后可随机获得词条，敲满后才能完成收工", args);
            });
        else
            _set_status_later([this, args = std::vector<std::string>{num(s), num(S), num(S - s)}] {
                return _tr_fill("本段 %d/%d，再敲 %d 次后可随机获得词条", args);
            });
    } else if (kind == Strike::QUICK) {
        // The affix and the weapon flag are copied into the closure, so a later roll or a reset
        // does not alter the message on display.
        if (at_quench_cap())
            _status_text = [key = "快速敲击完成！获得 %s，淬火已满（%d 次），可继续敲击重抽词条或完成收工",
                            affix = _rolled_affix_id, weapon, extra = std::vector<std::string>{num(CAP)}] {
                return ForgeTextFormat::format_status_with_affix(LocaleManager::tr(key), affix, weapon, extra);
            };
        else
            _status_text = [key = "快速敲击完成！获得 %s，可淬火，继续敲击可重抽词条", affix = _rolled_affix_id, weapon,
                            extra = std::vector<std::string>{}] {
                return ForgeTextFormat::format_status_with_affix(LocaleManager::tr(key), affix, weapon, extra);
            };
    } else if (_rolled_affix_id.empty()) {
        _set_status_later([] { return LocaleManager::tr("本次敲击未出词条，再敲一次试试"); });
    } else if (at_quench_cap()) {
        _status_text = [key = "获得 %s，淬火已满（%d 次），可继续敲击重抽词条或完成收工", affix = _rolled_affix_id,
                        weapon, extra = std::vector<std::string>{num(CAP)}] {
            return ForgeTextFormat::format_status_with_affix(LocaleManager::tr(key), affix, weapon, extra);
        };
    } else {
        _status_text = [key = "获得 %s，已敲满本段可淬火，继续敲击可重抽词条", affix = _rolled_affix_id, weapon,
                        extra = std::vector<std::string>{}] {
            return ForgeTextFormat::format_status_with_affix(LocaleManager::tr(key), affix, weapon, extra);
        };
    }
    // From here press_hammer() and request_abandon() accept calls again.
    _hammer_busy = false;
    persist_session();
    _notify();
}

// Turns a full segment into one bonus, commits the affix and offers completion. With an open
// segment it returns false without a message; at the cap it says why and leaves the session as it
// was.
bool ForgeWorkshopState::quench() {
    if (_phase != Phase::FORGING || !in_progress() || _strikes_since_quench < S) return false;
    if (at_quench_cap()) {
        _set_status_later([this, args = std::vector<std::string>{num(CAP)}] {
            return _tr_fill("已达最大淬火次数（%d 次），无法继续淬火，请完成收工", args);
        });
        _notify();
        return false;
    }
    const double bonus = ForgeQuality::roll_quench_power_bonus();
    // The list and the counter must grow together: the cap and the price read the list, while
    // result_affix() and the abandon rules read the counter.
    _quench_bonuses.push_back(bonus);
    _quench_count += 1;
    // An empty roll keeps the affix committed by an earlier quench instead of erasing it.
    if (!_rolled_affix_id.empty()) _committed_affix_id = _rolled_affix_id;
    _strikes_since_quench = 0;
    const std::string b = ForgeTextFormat::format_quench_bonus(bonus);
    // Asked after the bonus and affix are stored, so the test covers the item as it now stands,
    // and the price in the message is that of the next strike. A full backpack changes just the
    // message: the quench stays valid.
    if (result_fits()) {
        _status_text = [this, b, capped = at_quench_cap(), cost = num(strike_cost())] {
            const std::string tail =
                capped ? ForgeTextFormat::enrich_text(_tr_fill("，已达上限（%d 次），继续锻造或完成收工", {num(CAP)}))
                       : ForgeTextFormat::enrich_text(_tr_fill("，继续锻造每次 %d 金，或收工", {cost}));
            return _tr_fill("淬火完成！本次词条强化%s%s", {b, tail});
        };
    } else {
        _status_text = [this, b] { return _tr_fill("淬火完成！本次词条强化%s，背包已满，请整理后再收工", {b}); };
    }
    _phase = Phase::POST_QUENCH;
    persist_session();
    _notify();
    return true;
}

// Goes back to the hammer after a quench, which left the segment empty. At the cap this also
// withdraws the offer to complete until S more strikes are made.
void ForgeWorkshopState::continue_forging() {
    if (_phase != Phase::POST_QUENCH || !in_progress()) return;
    if (at_quench_cap())
        _set_status_later([this, args = std::vector<std::string>{num(strike_cost()), num(S)}] {
            return _tr_fill("继续敲击（%d 金/次），敲满 %d 次后可重抽词条，或完成收工", args);
        });
    else
        _set_status_later([this, args = std::vector<std::string>{num(strike_cost()), num(S)}] {
            return _tr_fill("继续锻造（%d 金/次），敲满 %d 次后每次敲击可随机获得词条", args);
        });
    _phase = Phase::FORGING;
    persist_session();
    _notify();
}

// Builds the item, tests the room, places it and then clears the session. Each refusal returns
// before anything is cleared, so the player can make room and try again.
bool ForgeWorkshopState::complete() {
    if (!completion_offered()) return false;
    if (!_inventory) {
        _set_status_later([] { return LocaleManager::tr("错误：锻造数据丢失，请关闭锻造界面重新打开"); });
        _notify();
        return false;
    }
    if (!_reforge_mode && !_recipe) {
        _set_status_later([] { return LocaleManager::tr("错误：配方数据丢失，请重新选择配方开始锻造"); });
        _notify();
        return false;
    }
    std::shared_ptr<SlotData> slot = make_result_slot();
    if (!slot) {
        _set_status_later([] { return LocaleManager::tr("锻造失败：无法生成物品，请尝试放弃后重新锻造"); });
        _notify();
        return false;
    }
    if (!_inventory->can_pick_up_slot_data(slot)) {
        _set_status_later([] { return LocaleManager::tr("背包已满，请先整理背包再收工"); });
        _notify();
        return false;
    }
    // Placing must succeed before the clearing below, because until then the item exists just as
    // session data.
    if (!_inventory->pick_up_slot_data(slot)) {
        _set_status_later([] { return LocaleManager::tr("背包已满，请先整理背包"); });
        _notify();
        return false;
    }
    // The tier counts this session's quenches only (the quality line counts the item's earlier ones too).
    const std::string tier =
        ForgeTextFormat::format_tier_label(ForgeQuality::get_tier_label(_total_strikes, _quench_count));
    _set_status_later([this, args = std::vector<std::string>{ItemDisplay::get_item_name(slot->get_item_data().get()),
                                                             tier}] { return _tr_fill("锻造完成：%s（%s）", args); });
    ForgeSessionStore::clear_session();
    reset_session();
    _notify();
    return true;
}

// Changes nothing in the session; it arms the flag that confirm_abandon() needs. Nothing to return
// means no room is needed, so the question is asked at once. A blow in progress refuses the
// request.
ForgeWorkshopState::AbandonAsk ForgeWorkshopState::request_abandon() {
    if (!in_progress() || _hammer_busy) return AbandonAsk::NONE;
    std::shared_ptr<SlotData> returned = make_abandon_return_slot();
    if (returned && !(_inventory && _inventory->can_pick_up_slot_data(returned))) {
        _abandon_confirm_pending = false;
        return AbandonAsk::NOTICE_FULL;
    }
    _abandon_confirm_pending = true;
    return AbandonAsk::CONFIRM;
}

// The flag is used up at once, so a second confirmation does nothing. After NOTICE_FULL a new
// request_abandon() is needed as well.
ForgeWorkshopState::AbandonResult ForgeWorkshopState::confirm_abandon() {
    if (!_abandon_confirm_pending) return AbandonResult::NONE;
    _abandon_confirm_pending = false;
    if (!in_progress()) return AbandonResult::NONE;
    // The backpack may have filled while the question was up: the room is tested again, and an item
    // that does not fit keeps the session (and the record, the only other copy of a reforged item).
    std::shared_ptr<SlotData> returned = make_abandon_return_slot();
    if (returned && !(_inventory && _inventory->can_pick_up_slot_data(returned))) return AbandonResult::NOTICE_FULL;
    _do_abandon(returned);
    return AbandonResult::DONE;
}

// Expects the caller to have tested the room, and with it that a backpack exists whenever there is
// an item to return.
void ForgeWorkshopState::_do_abandon(const std::shared_ptr<SlotData>& returned) {
    // Settled before reset_session() zeroes the quench count. It tells a kept forging result from
    // an untouched reforge source, which is returned too but not announced as kept.
    const bool kept = _quench_count >= 1 && returned && returned->has_item();
    const std::string name = kept ? ItemDisplay::get_item_name(returned->get_item_data().get()) : std::string();
    if (returned) {
        if (!_inventory->pick_up_slot_data(returned)) {
            // The room was there a moment ago; should placing still fail, nothing is cleared.
            _set_status_later([] { return LocaleManager::tr("背包已满，请先整理背包"); });
            _notify();
            return;
        }
        _inventory->emit_inventory_updated();
    }
    // The record goes only after the item is in the backpack.
    ForgeSessionStore::clear_session();
    reset_session();
    _title_text = nullptr;
    if (kept)
        _set_status_later(
            [this, args = std::vector<std::string>{name}] { return _tr_fill("已放弃锻造，保留淬火词条：%s", args); });
    else
        _set_status_later([] { return LocaleManager::tr("已放弃锻造（材料与已付金币不退还）"); });
    _phase = Phase::SETUP;
    _notify();
}

// ================================================================================ lifecycle

void ForgeWorkshopState::persist_session() const {
    if (!in_progress()) return;
    ForgeSessionStore::SessionState s;
    s.recipe_id = _recipe && !_reforge_mode ? _recipe->id : std::string();
    // The phase is stored as its number and compared again in _resolve_restore_phase(), so
    // renumbering the enum would change the meaning of saved records.
    s.phase = int64_t(_phase);
    s.total_strikes = _total_strikes;
    s.strikes_since_quench = _strikes_since_quench;
    s.quench_count = _quench_count;
    s.rolled_affix_id = _rolled_affix_id;
    s.quench_bonuses = _quench_bonuses;
    s.reforge_mode = _reforge_mode;
    s.reforge_slot_idx = _reforge_slot_idx;
    // The item travels in the record because its backpack slot is empty during a reforge.
    s.reforge_source = _reforge_source;
    s.base_quench_count = _base_quench_count;
    s.base_quench_bonuses = _base_quench_bonuses;
    s.committed_affix_id = _committed_affix_id;
    s.reforge_source_was_locked = _reforge_source_was_locked;
    ForgeSessionStore::save_session(s);
}

// Forgets the session in memory along with the chosen recipe or item. The phase, the title, the
// status and the stored record are left alone; callers that need them changed do so themselves.
void ForgeWorkshopState::reset_session() {
    _recipe = nullptr;
    _total_strikes = 0;
    _strikes_since_quench = 0;
    _quench_count = 0;
    _quench_bonuses.clear();
    _rolled_affix_id.clear();
    _committed_affix_id.clear();
    _hammer_busy = false;
    _reforge_mode = false;
    _reforge_slot_idx = -1;
    _reforge_source = nullptr;
    _reforge_source_was_locked = false;
    _base_quench_count = 0;
    _base_quench_bonuses.clear();
    _reforge_recipe = nullptr;
    _abandon_confirm_pending = false;
}

// A running session is saved and also stays in memory. Otherwise the choices made in setup are
// dropped, and the phase returns to SETUP even after a completed forge, which leaves it where it
// was.
void ForgeWorkshopState::on_close() {
    if (in_progress()) {
        persist_session();
        return;
    }
    reset_session();
    _phase = Phase::SETUP;
}

// Needs the bonus lists and the strike count restored first, since both decide the case at the
// cap.
void ForgeWorkshopState::_resolve_restore_phase(int64_t stored_phase) {
    // Anything but a stored 2 resumes the hammering; at the cap with an empty segment only finishing or
    // continuing is left.
    _phase = stored_phase == int64_t(Phase::POST_QUENCH) ? Phase::POST_QUENCH : Phase::FORGING;
    if (_phase == Phase::FORGING && at_quench_cap() && _strikes_since_quench == 0) _phase = Phase::POST_QUENCH;
}

// Rebuilds the counters and affixes from a record whose fields may be missing or disagree. The
// mode, the source or recipe and the base bonuses must be set before the call: the affix table,
// the room under the cap and the roll at the end depend on them.
void ForgeWorkshopState::_restore_common_data(const Json& record) {
    _total_strikes = std::max<int64_t>(0, json_int(record, "total_strikes"));
    _strikes_since_quench = std::max<int64_t>(0, json_int(record, "strikes_since_quench"));
    _quench_count = std::max<int64_t>(0, json_int(record, "quench_count"));
    const bool weapon = is_weapon();
    _rolled_affix_id = json_text(record, "rolled_affix_id");
    _committed_affix_id = json_text(record, "committed_affix_id");
    // An id the matching table does not know is cleared, so it cannot reach the result item.
    if (!known_affix(_rolled_affix_id, weapon)) _rolled_affix_id.clear();
    if (!known_affix(_committed_affix_id, weapon)) _committed_affix_id.clear();
    // A quenched session without a committed affix takes over the last roll.
    if (_committed_affix_id.empty() && _quench_count >= 1) _committed_affix_id = _rolled_affix_id;
    _quench_bonuses = json_reals(record, "quench_bonuses");
    // A record may hold a quench count without bonuses. Each quench then gets the fixed legacy
    // bonus: a count of 2 gives two entries, with CAP as the upper limit.
    if (_quench_bonuses.empty() && _quench_count >= 1)
        _quench_bonuses.assign(size_t(std::min<int64_t>(_quench_count, CAP)),
                               ForgeQuality::LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
    // No more quenches than the cap, counting those the item brought along.
    const size_t room = size_t(std::max<int64_t>(0, CAP - int64_t(_base_quench_bonuses.size())));
    if (_quench_bonuses.size() > room) _quench_bonuses.resize(room);
    // Together these two lines make the counter equal the list's length: a count of 3 with 2
    // bonuses becomes 2, and so does a count of 1 with 2 bonuses.
    _quench_count = std::min<int64_t>(_quench_count, int64_t(_quench_bonuses.size()));
    if (_quench_count < int64_t(_quench_bonuses.size())) _quench_count = int64_t(_quench_bonuses.size());
    // A full segment restored without an affix gets a roll free of charge. It comes after the
    // lists are trimmed, because the quench count goes into the roll.
    if (_rolled_affix_id.empty() && _strikes_since_quench >= S && _total_strikes > 0)
        _rolled_affix_id = ForgeQuality::roll_affix_on_strike(_total_strikes, total_quench_count(), affix_recipe());
    _hammer_busy = false;
}

// Reads the item before touching any field. If it cannot be read, the record is left in the store.
bool ForgeWorkshopState::_try_restore_reforge(const Json& record) {
    std::shared_ptr<ItemData> source = ForgeSessionStore::read_reforge_source(record);
    if (!source) {
        push_warning("Reforge forge session restore failed; session preserved for retry");
        return false;
    }
    _reforge_mode = true;
    _reforge_source = source;
    _reforge_slot_idx = json_int(record, "reforge_slot_idx", -1);
    auto locked = record.find("reforge_source_was_locked");
    _reforge_source_was_locked = locked != record.end() && locked->is_boolean() && locked->get<bool>();
    _base_quench_count = std::max<int64_t>(0, json_int(record, "base_quench_count"));
    _base_quench_bonuses = json_reals(record, "base_quench_bonuses");
    // Fills up a list shorter than the stored count: a count of 3 with one bonus gains two legacy
    // entries, as far as CAP allows. A longer list is kept up to CAP, and the count then follows
    // the list.
    while (int64_t(_base_quench_bonuses.size()) < std::min<int64_t>(_base_quench_count, CAP))
        _base_quench_bonuses.push_back(ForgeQuality::LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
    if (_base_quench_bonuses.size() > size_t(CAP)) _base_quench_bonuses.resize(size_t(CAP));
    _base_quench_count = int64_t(_base_quench_bonuses.size());
    // The order matters from here on: the recipe feeds the roll in _restore_common_data(), and the
    // restored counters then decide the phase.
    _rebuild_reforge_recipe();
    _restore_common_data(record);
    _resolve_restore_phase(json_int(record, "phase"));
    _title_text = [this] { return _tr_fill("正在锻造：%s", {_forging_name()}); };
    _set_status_later([] { return LocaleManager::tr("强化进行中，关闭后可随时继续"); });
    return true;
}

// Returns true when a session is running again. An unreadable reforge item leaves its record in
// place, while a new forge whose recipe is unknown loses its record.
bool ForgeWorkshopState::try_restore_session() {
    const Json record = ForgeSessionStore::load_session();
    if (record.empty()) return false;
    auto reforge = record.find("reforge_mode");
    if (reforge != record.end() && reforge->is_boolean() && reforge->get<bool>()) {
        if (!_try_restore_reforge(record)) {
            reset_session();
            _phase = Phase::SETUP;
            return false;
        }
        _notify();
        return true;
    }
    ForgeRecipeRef recipe = ForgeCatalog::get_recipe_by_id(json_text(record, "recipe_id"));
    if (!recipe) {
        // The recipe is gone from the catalog: nothing can be made of the record any more.
        ForgeSessionStore::clear_session();
        return false;
    }
    // Has to come before the recipe is set, since it clears that field. It also switches off the
    // reforge mode and empties the base bonuses, which would otherwise count towards the cap of
    // this forge.
    reset_session();
    _recipe = recipe;
    _restore_common_data(record);
    _resolve_restore_phase(json_int(record, "phase"));
    _title_text = [this] { return _tr_fill("正在锻造：%s", {_forging_name()}); };
    _set_status_later([] { return LocaleManager::tr("锻造进行中，关闭后可随时继续"); });
    _notify();
    return true;
}

// ================================================================================ texts

std::string ForgeWorkshopState::strike_line() const {
    return ForgeTextFormat::enrich_text(_tr_fill(
        "敲击 %d 次 · 淬火 %d 次 · 本段 %d/%d · 每次 %d 金",
        {num(_total_strikes), num(total_quench_count()), num(_strikes_since_quench), num(S), num(strike_cost())}));
}

std::string ForgeWorkshopState::quality_text() const {
    const std::string tier =
        ForgeTextFormat::format_tier_label(ForgeQuality::get_tier_label(_total_strikes, total_quench_count()));
    return _tr_fill("预计品质：%s\n%s", {tier, ForgeTextFormat::format_affix_hint_bbcode(_rolled_affix_id, is_weapon(),
                                                                                         combined_bonuses())});
}

// Uses the same test as press_hammer(), so the label shows what the next press will cost; change
// both together. At 5 coins a strike with 3 missing, 15 coins show a price of 15 and 14 coins show
// 5. The count on the quick label is the segment size S, not the strikes left.
std::string ForgeWorkshopState::hammer_text() const {
    const int64_t c = strike_cost();
    if (_strikes_since_quench < S && coins() >= c * (S - _strikes_since_quench))
        return _tr_fill("快速敲击→%d次 (-%d金)", {num(S), num(c * (S - _strikes_since_quench))});
    return _tr_fill("敲击 (-%d金)", {num(c)});
}

// The price of one strike is enough, as press_hammer() falls back to a single blow when the rest
// of the segment is too dear.
bool ForgeWorkshopState::hammer_enabled() const {
    if (_phase != Phase::FORGING || _hammer_busy || !in_progress()) return false;
    const int64_t c = strike_cost();
    if (_strikes_since_quench < S && coins() >= c * (S - _strikes_since_quench)) return true;
    return coins() >= c;
}

// In FORGING with a full segment either this or completion_offered() holds, depending on the cap,
// so the player has one way forward besides more strikes.
bool ForgeWorkshopState::quench_shown() const {
    return _phase == Phase::FORGING && _strikes_since_quench >= S && !at_quench_cap();
}

std::string ForgeWorkshopState::complete_text() const {
    if (completion_offered() && !result_fits()) return LocaleManager::tr("背包已满");
    return LocaleManager::tr("完成收工");
}

// Stays true while completion is not offered; what turns it off is an offered result that does not
// fit.
bool ForgeWorkshopState::complete_enabled() const { return !completion_offered() || result_fits(); }

// Matches the first test in request_abandon(), so the button is off exactly when a request would
// return NONE.
bool ForgeWorkshopState::abandon_enabled() const { return !_hammer_busy && in_progress(); }
