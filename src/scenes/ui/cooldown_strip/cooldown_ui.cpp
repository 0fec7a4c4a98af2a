/*
 * Keeps a row of blocks in step with cooldowns that other objects own. Signals from the player
 * manager add a block for a roll, a weapon skill or a consumable unless one with the same key
 * still runs, while equipment affix blocks are added by the poll. The key is stored on the block
 * as metadata and is the link back to its source, so lookup, polling and removal all go through
 * it. The affix prefix in the key divides the blocks between the two polls, so neither frees the
 * other's. Connections are made on entering the tree and dropped on leaving it.
 */
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/deferred.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/tools/tool_scene.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_block.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"

namespace {
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Null when there is no manager and when the object it gives as the player is not a Node, so
// callers need a single check.
Node* live_player_node(PlayerManager* pm) {
    if (pm == nullptr) return nullptr;
    return dynamic_cast<Node*>(pm->get_player());
}
} // namespace

CooldownUi::CooldownUi() {
    set_name("CooldownUi");
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _box = make_child<HBoxContainer>();
    _box->set_name("Blocks");
    _box->set_separation(3);
    _box->set_mouse_filter(MOUSE_FILTER_IGNORE);
}

namespace {
constexpr const char* AFFIX_TOOLTIP_FORMAT = "%s · %s 秒";
} // namespace

// Whole values print without a decimal and others with one: 5.0 gives "5" and 4.26 gives "4.3". A
// value such as 9.96 is not close enough to a whole number, so it rounds to one decimal and prints
// "10.0".
std::string CooldownUi::affix_tooltip(const std::string& name, double remaining_sec) {
    char seconds[32];
    const double whole = std::round(remaining_sec);
    // The tolerance grows with the value and has a floor of 0.00001 for values below 1. At 200
    // seconds, anything less than 0.002 from a whole number counts as whole.
    if (std::fabs(remaining_sec - whole) < std::max(0.00001, 0.00001 * std::fabs(remaining_sec)))
        std::snprintf(seconds, sizeof seconds, "%lld", static_cast<long long>(whole));
    else
        std::snprintf(seconds, sizeof seconds, "%.1f", std::round(remaining_sec * 10.0) / 10.0);
    // Shown to the player, so the pattern goes through the translator like every other text.
    return LocaleManager::tr_fmt(AFFIX_TOOLTIP_FORMAT, {name, std::string(seconds)});
}

void CooldownUi::_enter_tree() {
    PlayerManager* pm = autoload<PlayerManager>();
    // A strip already bound to this manager stops here, because connecting again would run every
    // handler twice for one signal.
    if (pm == nullptr || pm->get_instance_id() == _manager_id) return;
    _manager_id = pm->get_instance_id();
    _skill_conn = pm->tool_skill_cooldown.connect([this](Node* tool) { _on_tool_skill_cooldown(tool); }, this);
    _roll_conn = pm->roll_cooldown_started.connect([this](double d) { _on_roll_cooldown_started(d); }, this);
    _consumable_conn = pm->consumable_cooldown_started.connect(
        [this](double d, const ItemDataConsumable* c) { _on_consumable_cooldown_started(d, c); }, this);
    set_process(true);
}

void CooldownUi::_exit_tree() {
    // The manager is found again by its id instead of through a kept pointer, since it may be gone
    // before the strip. The lookup then gives null and there is nothing to disconnect.
    if (auto* pm = dynamic_cast<PlayerManager*>(ObjectDB::get_instance(_manager_id))) {
        pm->tool_skill_cooldown.disconnect(_skill_conn);
        pm->roll_cooldown_started.disconnect(_roll_conn);
        pm->consumable_cooldown_started.disconnect(_consumable_conn);
    }
    // Clearing the id lets the next _enter_tree connect again. With the old id kept it would
    // return early and the strip would receive no signals.
    _manager_id = ObjectID();
}

// Walks the row and returns the first block with this key. Children without a string key are
// passed over.
CooldownBlock* CooldownUi::find_block(const std::string& key) const {
    for (Node* child : _box->get_children()) {
        const Variant meta = child->get_meta(_COOLDOWN_KIND_META);
        if (!meta.is<std::string>() || meta.get<std::string>() != key) continue;
        if (auto* block = dynamic_cast<CooldownBlock*>(child)) return block;
    }
    return nullptr;
}

// A player that is absent or offers no roll timer reads as 0, and a timer that has run below zero
// is clamped to 0.
double CooldownUi::_roll_remaining() const {
    auto* roll = dynamic_cast<RollReloadTimerSource*>(live_player_node(autoload<PlayerManager>()));
    return roll ? std::max(0.0, roll->get_roll_reload_timer()) : 0.0;
}

// The roll's time is kept by the player, every other key is answered by the manager. Without a
// manager the result is 0, which the poll takes as a finished cooldown.
double CooldownUi::_read_remaining(const std::string& key) const {
    if (key == _ROLL_KIND_KEY) return _roll_remaining();
    PlayerManager* pm = autoload<PlayerManager>();
    return pm ? pm->get_managed_cooldown_remaining_by_key(key) : 0.0;
}

// A block in the row counts as showing only while its cooldown runs. A poll-driven block is judged
// by its source, with the same 0.01 limit at which _poll_player_manager frees it; any other block
// is judged by its own timer.
bool CooldownUi::is_already_showing(const std::string& key) const {
    CooldownBlock* block = find_block(key);
    if (block == nullptr) return false;
    if (block->is_poll_driven()) return _read_remaining(key) > 0.01;
    return !block->get_timer()->is_stopped() && block->get_timer()->get_time_left() > 0.0;
}

// Returns null when the total is not positive, when no scene is set or when the scene's root is
// not a CooldownBlock, so a caller that uses the result must check it. A negative remaining, the
// default, adds the block without starting an external cooldown.
CooldownBlock* CooldownUi::_make_block(double cd, const std::string& icon, const std::string& key, double remaining) {
    if (cd <= 0.0 || block_scene.empty()) return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(block_scene);
    if (dynamic_cast<CooldownBlock*>(made.get()) == nullptr) return nullptr;
    // The check above has proved the type, so release and the static_cast cannot lose or mistake
    // the node. add_child then takes ownership, and the returned pointer is only borrowed from the
    // row.
    std::unique_ptr<CooldownBlock> owned(static_cast<CooldownBlock*>(made.release()));
    owned->cooldown = cd;
    if (!key.empty()) owned->set_meta(_COOLDOWN_KIND_META, Variant(key));
    auto* block = static_cast<CooldownBlock*>(_box->add_child(std::move(owned)));
    if (!icon.empty()) block->set_icon_path(icon);
    if (remaining >= 0.0) {
        // The start runs later and the block may be freed before then, so the callback holds a
        // weak reference. The remaining time and total are copied as they stand now.
        WeakRef<CooldownBlock> weak(block);
        call_deferred([weak, remaining, cd] {
            if (CooldownBlock* b = weak.get()) b->start_external_cooldown(remaining, cd);
        });
    }
    return block;
}

void CooldownUi::_on_tool_skill_cooldown(Node* tool) {
    auto* source = dynamic_cast<ToolSkillCooldownSource*>(tool);
    if (source == nullptr || !source->has_skill_cooldown()) return;
    PlayerManager* pm = autoload<PlayerManager>();
    double cd = source->get_skill_cooldown();
    // The total shown is scaled by the player's multiplier: 8 seconds at 0.75 becomes 6. The time
    // left is not scaled here, as it is read from the manager.
    if (pm && pm->get_player_body()) cd *= pm->get_player_body()->get_skill_cooldown_multiplier();
    auto* wielded = dynamic_cast<ToolScene*>(tool);
    std::shared_ptr<ItemData> data = wielded ? wielded->get_current_tool_data() : nullptr;
    auto tool_data = std::dynamic_pointer_cast<ItemDataTool>(data);
    if (!tool_data) return;
    const std::string key = PlayerManager::weapon_skill_lock_key(tool_data.get());
    // An empty key must not reach _make_block: the block would carry no metadata, so neither poll
    // would update or free it.
    if (key.empty() || is_already_showing(key)) return;
    const double remaining = pm ? pm->get_weapon_skill_cooldown_remaining_sec(tool_data.get()) : 0.0;
    _make_block(cd, tool_data->texture, key, remaining);
}

void CooldownUi::_on_roll_cooldown_started(double duration_sec) {
    if (is_already_showing(_ROLL_KIND_KEY)) return;
    const bool bound = live_player_node(autoload<PlayerManager>()) != nullptr;
    // With a live player the time left comes from its own timer; otherwise the signalled duration
    // is taken as the full time left.
    const double remaining = bound ? _roll_remaining() : duration_sec;
    _make_block(duration_sec, roll_skill_icon.empty() ? std::string(DEFAULT_ROLL_ICON) : roll_skill_icon,
                _ROLL_KIND_KEY, remaining);
}

// Works like the roll's handler, but the time left comes from the manager under the consumable,
// and the signalled duration is used only when there is no manager.
void CooldownUi::_on_consumable_cooldown_started(double duration_sec, const ItemDataConsumable* consumable) {
    if (consumable == nullptr) return;
    const std::string key = PlayerManager::consumable_cooldown_key(consumable);
    if (key.empty() || is_already_showing(key)) return;
    PlayerManager* pm = autoload<PlayerManager>();
    const double remaining = pm ? pm->get_consumable_cooldown_remaining_sec(consumable) : duration_sec;
    _make_block(duration_sec, consumable->texture, key, remaining);
}

void CooldownUi::_process(double delta) {
    _poll_accum += delta;
    if (_poll_accum < _POLL_INTERVAL_SEC) return;
    // The accumulator restarts at zero instead of keeping the excess, so a long frame causes one
    // poll and not several. With frames of 0.06 seconds a poll comes every 0.12 seconds.
    _poll_accum = 0.0;
    poll_now();
}

void CooldownUi::poll_now() {
    _poll_equip_affixes();
    _poll_player_manager();
}

// Works in two passes: the first creates or updates a block for each running entry and notes its
// key in live, the second frees affix blocks whose key was not noted. Entries that are not an
// array leave live empty, so all affix blocks go.
void CooldownUi::_poll_equip_affixes() {
    // Every frame: the service kept under its name; the search by type only when it is not there.
    static const CachedAutoload<EquipAffixCooldownSource> named(EquipAffixCooldownSource::NODE_NAME);
    EquipAffixCooldownSource* service = nullptr;
    if (is_inside_tree()) {
        service = named.get();
        if (service == nullptr) service = autoload<EquipAffixCooldownSource>();
    }
    if (service == nullptr) return;
    std::vector<std::string> live;
    const Json& entries = service->get_cooldown_display_entries();
    if (entries.is_array()) {
        for (const Json& entry : entries) {
            if (!entry.is_object()) continue;
            const std::string id = JsonUtil::get_string(entry, "affix_id", "");
            const double remaining = JsonUtil::get_float(entry, "remaining_sec", 0.0);
            const double total = JsonUtil::get_float(entry, "total_sec", 0.0);
            const std::string icon = JsonUtil::get_string(entry, "icon", "");
            // A skipped entry never reaches live, so a recharge the service still lists at 0.01
            // seconds or less loses its block in the second pass.
            if (id.empty() || remaining <= 0.01 || total <= 0.0) continue;
            const std::string key = _EQUIP_AFFIX_KIND_PREFIX + id;
            live.push_back(key);
            CooldownBlock* block = find_block(key);
            if (block == nullptr) {
                block = _make_block(total, icon, key, remaining);
                if (block == nullptr) continue;
            } else {
                // An entry without an icon leaves the block's present icon in place.
                if (!icon.empty()) block->set_icon_path(icon);
                block->update_external_progress(remaining, total);
            }
            std::string name = service->get_skill_display_name(id);
            if (name.empty()) name = id;
            block->set_tooltip_text(affix_tooltip(name, remaining));
        }
    }
    for (Node* child : _box->get_children()) {
        const Variant meta = child->get_meta(_COOLDOWN_KIND_META);
        if (!meta.is<std::string>() || !starts_with(meta.get<std::string>(), _EQUIP_AFFIX_KIND_PREFIX)) continue;
        if (std::find(live.begin(), live.end(), meta.get<std::string>()) == live.end()) child->queue_free();
    }
}

// Handles the keyed blocks without the affix prefix, which are the roll, weapon skills and
// consumables.
void CooldownUi::_poll_player_manager() {
    for (Node* child : _box->get_children()) {
        const Variant meta = child->get_meta(_COOLDOWN_KIND_META);
        if (!meta.is<std::string>() || starts_with(meta.get<std::string>(), _EQUIP_AFFIX_KIND_PREFIX)) continue;
        auto* block = dynamic_cast<CooldownBlock*>(child);
        // A block marked for deletion can still be among the children, and it must not be updated
        // again.
        if (block == nullptr || block->is_queued_for_deletion()) continue;
        const double remaining = _read_remaining(meta.get<std::string>());
        // The total passed on below is held at 0.001 or more, so it stays positive whatever the
        // block's own cooldown says.
        if (remaining <= 0.01)
            block->queue_free();
        else
            block->update_external_progress(remaining, std::max(0.001, block->cooldown));
    }
}
