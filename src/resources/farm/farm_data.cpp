/*
 * Reads the farm's state from JSON, repairs it, applies changes to it and writes it back.
 * load_from_dict resets the fields, fills them through small tolerant readers and ends in
 * ensure_defaults, which clamps the counts, adds missing hens and filters the livestock. The
 * changing methods edit the fields and row vectors and report through mark_changed, which stays
 * silent while a batch is open. On writing, a plot or pen row is compared with its own saved form,
 * so plot_values and pen_values serve loading and saving alike.
 */
#include "src/resources/farm/farm_data.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"

namespace {
// Whole seconds and counts as far as a save can sensibly hold them; beyond that a value counts as
// missing rather than overflowing.
constexpr double MAX_STORED_NUMBER = 9.0e15;

// The member `key` of an object, nullptr when `obj` is no object or has none.
const Json* member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it != obj.end() ? &*it : nullptr;
}

// Gives nullopt for a missing or non-numeric member and for a number that is not finite or too
// large, so callers choose the default themselves.
std::optional<double> read_number(const Json& obj, const char* key) {
    const Json* m = member(obj, key);
    if (m == nullptr || !JsonUtil::is_number(*m)) return std::nullopt;
    const double v = m->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > MAX_STORED_NUMBER) return std::nullopt;
    return v;
}

std::optional<int64_t> read_int(const Json& obj, const char* key) {
    const Json* m = member(obj, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_number_integer()) {
        const int64_t v = m->get<int64_t>();
        if (v > int64_t(MAX_STORED_NUMBER) || v < -int64_t(MAX_STORED_NUMBER)) return std::nullopt;
        return v;
    }
    // A number saved as a real goes through read_number, whose bound keeps the cast to int64_t
    // defined. The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    const auto real = read_number(obj, key);
    if (!real) return std::nullopt;
    return int64_t(std::trunc(*real));
}

// A row's place (a plot's index, a slot) through integer conversion: a number as read_int reads it, or a
// text that holds a whole number and nothing else ("2"), as that number.
std::optional<int64_t> read_place(const Json& obj, const char* key) {
    if (const auto number = read_int(obj, key)) return number;
    const Json* m = member(obj, key);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    const std::string& text = m->get_ref<const std::string&>();
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that does not fit, so "2x" parses as 2 but leaves
    // end short of the text's end and is refused. " 2" and "+2" fail as well, since it skips
    // neither blanks nor a plus sign.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    if (v > int64_t(MAX_STORED_NUMBER) || v < -int64_t(MAX_STORED_NUMBER)) return std::nullopt;
    return v;
}

// Missing and negative stamps both come out as 0, so a caller cannot tell them apart; where that
// matters, as for last_growth_tick, read_int is used directly.
int64_t read_time(const Json& obj, const char* key) { return std::max<int64_t>(0, read_int(obj, key).value_or(0)); }

// A number also counts, 0 as false and anything else as true; a text such as "true" reads as
// false.
bool read_bool(const Json& obj, const char* key) {
    const Json* m = member(obj, key);
    if (m == nullptr) return false;
    if (m->is_boolean()) return m->get<bool>();
    if (const auto v = read_number(obj, key)) return *v != 0.0;
    return false;
}

std::string read_string(const Json& obj, const char* key) {
    const Json* m = member(obj, key);
    return m != nullptr && m->is_string() ? m->get<std::string>() : std::string();
}

// A plot row's values as loading reads them (the index -1 when the row has none that is a whole number).
FarmPlotEntry plot_values(const Json& e) {
    FarmPlotEntry out;
    out.index = read_place(e, "index").value_or(-1);
    out.crop_id = read_string(e, "crop_id");
    out.planted_at = read_time(e, "planted_at");
    return out;
}

// A pen row's values as loading reads them (the slot -1 when the row has none that is a whole number); the eggs
// as saved.
FarmPenEntry pen_values(const Json& e) {
    FarmPenEntry out;
    out.pen_id = read_string(e, "pen_id");
    out.slot = read_place(e, "slot").value_or(-1);
    out.fed_until = read_time(e, "fed_until");
    out.last_produce_at = read_time(e, "last_produce_at");
    out.pending_qty = read_int(e, "pending_qty").value_or(0);
    return out;
}

// Every dictionary row of `rows` goes to `out`, read by `values`, with its saved form.
template <typename Entry, typename Values>
void keep_rows(const Json& rows, std::vector<Entry>& out, Values values) {
    for (const Json& e : rows) {
        if (!e.is_object()) continue;
        Entry entry = values(e);
        // The saved row is const and shared, so copies of an entry point to the same JSON; the
        // writers copy it before laying changes over it.
        entry.saved_row = std::make_shared<const Json>(e);
        out.push_back(std::move(entry));
    }
}

// The saved row with the game's changes laid over it: a value is written only where it differs from what
// loading read from the row, so the rest stays as the save holds it.
template <class T>
void lay_over(Json& out, const char* key, const T& now, const T& read) {
    // An index saved as the text "2" reads as 2, so while the plot's index is still 2 the text
    // stays in the file; a change to 3 writes the number 3.
    if (now != read) out[key] = now;
}

// fed_until stays 0, so the hen starts hungry, and last_produce_at starts at the present so that
// no time before her creation counts as time since the last product.
FarmPenEntry unfed_hen(const std::string& pen_id, int64_t slot) {
    FarmPenEntry hen;
    hen.pen_id = pen_id;
    hen.slot = slot;
    hen.last_produce_at = FarmTrustedTime::now_unix();
    return hen;
}
} // namespace

// Puts every saved field back to its default, so a key absent from the new save cannot keep its
// old value. The batch depth and the listeners of farm_changed are left alone.
void FarmData::_reset_fields() {
    unlocked_plot_count = DEFAULT_PLOT_COUNT;
    unlocked_pen_slots.clear();
    unlocked_livestock_slots = DEFAULT_LIVESTOCK_SLOTS;
    starter_granted = false;
    time_anchor_unix = 0;
    time_cheat_blocked = false;
    plots.clear();
    animals.clear();
    livestock.clear();
}

// Brings the state within its limits. The counts are clamped first because the hen and livestock
// steps below rely on them. It gives a change notice even when nothing needed repair.
void FarmData::ensure_defaults() {
    unlocked_plot_count = std::clamp<int64_t>(unlocked_plot_count, DEFAULT_PLOT_COUNT, MAX_PLOT_COUNT);
    for (const auto& pen : FarmCatalog::get_all_pens()) {
        const int64_t defaults = FarmCatalog::get_default_pen_slots(pen->pen_id);
        auto it = unlocked_pen_slots.find(pen->pen_id);
        const int64_t stored = it == unlocked_pen_slots.end() ? defaults : it->second;
        // The upper bound is at least the default, since std::clamp needs its low bound not above
        // its high one. Counts stored under ids outside the catalog are left untouched and are
        // written back by to_dict.
        unlocked_pen_slots[pen->pen_id] = std::clamp<int64_t>(stored, defaults, std::max(defaults, pen->max_slots));
    }
    unlocked_livestock_slots =
        std::clamp<int64_t>(unlocked_livestock_slots, DEFAULT_LIVESTOCK_SLOTS, MAX_LIVESTOCK_SLOTS);
    for (const auto& pen : FarmCatalog::get_all_pens()) {
        const int64_t count = get_unlocked_pen_slots(pen->pen_id);
        for (int64_t slot = 0; slot < count; ++slot) {
            // Only gaps are filled: with three slots unlocked and rows for 0 and 2, one hen is
            // added in slot 1. A row with slot -1 fills no gap.
            if (get_animal_slot(pen->pen_id, slot) != nullptr) continue;
            animals.push_back(unfed_hen(pen->pen_id, slot));
        }
    }
    // Keeps the first valid entry of each slot, in saved order. An entry of an unknown species is
    // skipped before the slot check, so it does not block a later valid one in the same slot. What
    // is dropped here is gone from the next to_dict.
    std::vector<FarmLivestockEntry> kept;
    for (const FarmLivestockEntry& entry : livestock) {
        if (entry.slot < 0 || entry.slot >= unlocked_livestock_slots) continue;
        if (!FarmLivestockCatalog::is_valid_species(entry.species)) continue;
        const bool taken =
            std::any_of(kept.begin(), kept.end(), [&](const FarmLivestockEntry& k) { return k.slot == entry.slot; });
        if (!taken) kept.push_back(entry);
    }
    livestock = std::move(kept);
    mark_changed();
}

// Clamps on reading without changing the map, so it gives a usable count even before
// ensure_defaults has run; an unknown pen has 0 slots.
int64_t FarmData::get_unlocked_pen_slots(const std::string& pen_id) const {
    if (!FarmCatalog::is_known_pen(pen_id)) return 0;
    const int64_t defaults = FarmCatalog::get_default_pen_slots(pen_id);
    auto it = unlocked_pen_slots.find(pen_id);
    const int64_t stored = it == unlocked_pen_slots.end() ? defaults : it->second;
    return std::clamp<int64_t>(stored, defaults, FarmCatalog::MAX_CHICKEN_SLOTS);
}

bool FarmData::try_expand_plot() {
    if (!can_expand_plot()) return false;
    ++unlocked_plot_count;
    mark_changed();
    return true;
}

bool FarmData::can_expand_pen(const std::string& pen_id) const {
    return FarmCatalog::is_known_pen(pen_id) && get_unlocked_pen_slots(pen_id) < FarmCatalog::MAX_CHICKEN_SLOTS;
}

bool FarmData::try_expand_pen(const std::string& pen_id) {
    if (!can_expand_pen(pen_id)) return false;
    // Slots count from 0, so the present count is the number of the slot being opened: with 2
    // unlocked, slot 2 is new.
    const int64_t slot = get_unlocked_pen_slots(pen_id);
    unlocked_pen_slots[pen_id] = slot + 1;
    // The save may already hold a row for this slot from beyond the unlocked range; that hen is
    // kept instead of adding a second one.
    if (get_animal_slot(pen_id, slot) == nullptr) animals.push_back(unfed_hen(pen_id, slot));
    mark_changed();
    return true;
}

int64_t FarmData::get_unlocked_livestock_slots() const {
    return std::clamp<int64_t>(unlocked_livestock_slots, DEFAULT_LIVESTOCK_SLOTS, MAX_LIVESTOCK_SLOTS);
}

bool FarmData::try_expand_livestock() {
    if (!can_expand_livestock()) return false;
    // Counts on from the clamped value, so an out-of-range field is corrected by the same step.
    unlocked_livestock_slots = get_unlocked_livestock_slots() + 1;
    mark_changed();
    return true;
}

// The pointer leads into the plots vector and is valid only until rows are added or removed, as
// set_plot, clear_plot and a load do.
FarmPlotEntry* FarmData::get_plot(int64_t index) {
    for (auto& p : plots)
        if (p.index == index) return &p;
    return nullptr;
}
// The cast is harmless because the non-const overload only searches; the result is const again for
// the caller.
const FarmPlotEntry* FarmData::get_plot(int64_t index) const { return const_cast<FarmData*>(this)->get_plot(index); }

// Removes every row with this index, repeated ones included, before adding the new one. The new
// row has no saved_row, so it is written from its fields alone and extra keys of the old row are
// not carried over.
void FarmData::set_plot(int64_t index, const std::string& crop_id, int64_t planted_at) {
    std::erase_if(plots, [index](const FarmPlotEntry& p) { return p.index == index; });
    FarmPlotEntry plot;
    plot.index = index;
    plot.crop_id = crop_id;
    plot.planted_at = planted_at;
    plots.push_back(std::move(plot));
    mark_changed();
}

void FarmData::clear_plot(int64_t index) {
    // Clearing a plot that has no row gives no change notice.
    if (std::erase_if(plots, [index](const FarmPlotEntry& p) { return p.index == index; }) > 0) mark_changed();
}

// The pointer is valid until animals grows or is reloaded, for example by try_expand_pen. Writing
// through it sends no notice, so the caller has to call mark_changed.
FarmPenEntry* FarmData::get_animal_slot(const std::string& pen_id, int64_t slot) {
    for (auto& a : animals)
        if (a.slot == slot && a.pen_id == pen_id) return &a;
    return nullptr;
}
const FarmPenEntry* FarmData::get_animal_slot(const std::string& pen_id, int64_t slot) const {
    return const_cast<FarmData*>(this)->get_animal_slot(pen_id, slot);
}

FarmLivestockEntry* FarmData::get_livestock_entry(int64_t slot) {
    for (auto& l : livestock)
        if (l.slot == slot) return &l;
    return nullptr;
}
const FarmLivestockEntry* FarmData::get_livestock_entry(int64_t slot) const {
    return const_cast<FarmData*>(this)->get_livestock_entry(slot);
}

int64_t FarmData::pending_products(const std::string& pen_id) const {
    int64_t total = 0;
    // A negative saved count adds nothing: rows holding 4, -2 and 3 give 7.
    for (const FarmPenEntry& a : animals)
        if (a.pen_id == pen_id) total += a.pending_count();
    return total;
}

// The slot is not checked here, so the caller picks a free one first, for example with
// find_first_empty_livestock_slot. Of two entries in one slot, the next ensure_defaults keeps only
// the first.
void FarmData::add_livestock(const FarmLivestockEntry& entry) {
    livestock.push_back(entry);
    mark_changed();
}

bool FarmData::remove_livestock(int64_t slot) {
    // Runs from the back, so of two entries in one slot the later one goes. Testing i before
    // lowering it lets the unsigned counter stop at 0.
    for (size_t i = livestock.size(); i-- > 0;) {
        if (livestock[i].slot != slot) continue;
        livestock.erase(livestock.begin() + std::ptrdiff_t(i));
        mark_changed();
        return true;
    }
    return false;
}

int64_t FarmData::find_first_empty_livestock_slot(int64_t capacity) const {
    // A capacity below 1 counts as 1, so slot 0 is tried in any case.
    const int64_t limit = std::max<int64_t>(1, capacity);
    for (int64_t slot = 0; slot < limit; ++slot)
        if (is_livestock_slot_empty(slot)) return slot;
    return -1;
}

void FarmData::mark_changed() {
    if (_batch_mutations > 0) return;
    farm_changed.emit();
}

// Batches nest: after two begins, the first end leaves the depth at 1 and is silent, the second
// reaches 0 and emits. The notice comes even if nothing changed in between, and the floor at 0
// keeps an extra end from making the depth negative.
void FarmData::end_batch_mutations() {
    _batch_mutations = std::max<int64_t>(0, _batch_mutations - 1);
    if (_batch_mutations == 0) farm_changed.emit();
}

// The saved form is built key by key (an initializer list would build every entry twice): it is made on
// every farm save, once a second while the home island is shown.
Json FarmData::plot_to_json(const FarmPlotEntry& e) {
    if (e.saved_row) {
        Json out = *e.saved_row;
        // Reads the saved row again with the loader's own rules, so defaults match: a row without
        // planted_at reads as 0 and gains no such key while the value is still 0.
        const FarmPlotEntry read = plot_values(out);
        lay_over(out, "index", e.index, read.index);
        lay_over(out, "crop_id", e.crop_id, read.crop_id);
        lay_over(out, "planted_at", e.planted_at, read.planted_at);
        return out;
    }
    Json out = Json::object();
    out["index"] = e.index;
    out["crop_id"] = e.crop_id;
    out["planted_at"] = e.planted_at;
    return out;
}

Json FarmData::pen_to_json(const FarmPenEntry& e) {
    if (e.saved_row) {
        Json out = *e.saved_row;
        const FarmPenEntry read = pen_values(out);
        lay_over(out, "pen_id", e.pen_id, read.pen_id);
        lay_over(out, "slot", e.slot, read.slot);
        lay_over(out, "fed_until", e.fed_until, read.fed_until);
        lay_over(out, "last_produce_at", e.last_produce_at, read.last_produce_at);
        // Compares the raw count, not pending_count, so a negative saved value stays in the file
        // until the game changes it.
        lay_over(out, "pending_qty", e.pending_qty, read.pending_qty);
        return out;
    }
    Json out = Json::object();
    out["pen_id"] = e.pen_id;
    out["slot"] = e.slot;
    out["fed_until"] = e.fed_until;
    out["last_produce_at"] = e.last_produce_at;
    out["pending_qty"] = e.pending_qty;
    return out;
}

// Livestock entries hold no saved row, so they are rebuilt from their fields and any other keys of
// the loaded row are not written back.
Json FarmData::livestock_to_json(const FarmLivestockEntry& e) {
    Json out = Json::object();
    out["slot"] = e.slot;
    out["species"] = e.species;
    out["born_at"] = e.born_at;
    out["fed_until"] = e.fed_until;
    out["growth_elapsed"] = e.growth_elapsed;
    // Leaving the key out keeps its absence visible to the next load, which sets
    // has_last_growth_tick from it.
    if (e.has_last_growth_tick) out["last_growth_tick"] = e.last_growth_tick;
    return out;
}

Json FarmData::to_dict() const {
    Json out = Json::object();
    out["unlocked_plot_count"] = unlocked_plot_count;
    // The reference is used only until the next key is added to out; the lists below are filled in
    // the same way.
    Json& pens = out["unlocked_pen_slots"] = Json::object();
    for (const auto& [id, count] : unlocked_pen_slots) pens[id] = count;
    out["unlocked_livestock_slots"] = unlocked_livestock_slots;
    out["starter_granted"] = starter_granted;
    out["time_anchor_unix"] = time_anchor_unix;
    out["time_cheat_blocked"] = time_cheat_blocked;
    Json& plot_list = out["plots"] = Json::array();
    for (const auto& p : plots) plot_list.push_back(plot_to_json(p));
    Json& animal_list = out["animals"] = Json::array();
    for (const auto& a : animals) animal_list.push_back(pen_to_json(a));
    Json& livestock_list = out["livestock"] = Json::array();
    for (const auto& l : livestock) livestock_list.push_back(livestock_to_json(l));
    return out;
}

// Replaces the whole state. A value that is not an object gives a default farm, and listeners hear
// of the load only through ensure_defaults at the end.
void FarmData::load_from_dict(const Json& value) {
    _reset_fields();
    if (value.is_object()) {
        unlocked_plot_count = std::max<int64_t>(DEFAULT_PLOT_COUNT, read_int(value, "unlocked_plot_count").value_or(3));
        starter_granted = read_bool(value, "starter_granted");
        time_cheat_blocked = read_bool(value, "time_cheat_blocked");
        time_anchor_unix = read_time(value, "time_anchor_unix");
        const Json& pens = JsonUtil::get_object(value, "unlocked_pen_slots");
        for (auto it = pens.begin(); it != pens.end(); ++it) {
            // read_int takes an object and a key, so the bare count is wrapped in one. An
            // unreadable count is skipped, and ensure_defaults then gives a known pen its default.
            const Json holder{{"v", *it}};
            if (const auto count = read_int(holder, "v")) unlocked_pen_slots[it.key()] = *count;
        }
        unlocked_livestock_slots = read_int(value, "unlocked_livestock_slots").value_or(DEFAULT_LIVESTOCK_SLOTS);
        keep_rows(JsonUtil::get_array(value, "plots"), plots, plot_values);
        keep_rows(JsonUtil::get_array(value, "animals"), animals, pen_values);
        for (const Json& e : JsonUtil::get_array(value, "livestock")) {
            if (!e.is_object()) continue;
            const auto slot = read_place(e, "slot");
            // Unlike plot and pen rows, a livestock row without a readable slot is dropped at once
            // instead of being kept as -1.
            if (!slot) continue;
            FarmLivestockEntry entry;
            entry.slot = *slot;
            entry.species = read_string(e, "species");
            entry.born_at = read_time(e, "born_at");
            entry.fed_until = read_time(e, "fed_until");
            entry.growth_elapsed = std::max(0.0, read_number(e, "growth_elapsed").value_or(0.0));
            // Presence is recorded apart from the value: a saved -5 counts as present and reads as
            // 0, while a missing key also reads as 0 but is marked absent.
            const auto tick = read_int(e, "last_growth_tick");
            entry.has_last_growth_tick = tick.has_value();
            entry.last_growth_tick = std::max<int64_t>(0, tick.value_or(0));
            livestock.push_back(entry);
        }
    }
    // Has to come last, since it adds hens only for slots that the loaded rows leave open.
    ensure_defaults();
}

std::unique_ptr<FarmData> FarmData::from_dict(const Json& value) {
    auto data = std::make_unique<FarmData>();
    data->load_from_dict(value);
    return data;
}
