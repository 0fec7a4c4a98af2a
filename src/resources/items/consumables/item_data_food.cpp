/*
 * Food can heal in three ways during one use: a share of maximum health at once, the inherited
 * fixed heal, then a heal each second from a timer. The inherited step also starts the buff, if
 * there is one. The cooldown and the full-health rule are widened to take these extra effects into
 * account.
 */
#include "src/resources/items/consumables/item_data_food.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/timer.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/rare/special_item_use.hpp"
#include "src/scenes/entities/player/player_body.hpp"

void ItemDataFood::read_template(const Json& data) {
    ItemDataConsumableBuff::read_template(data);
    heal_percent = JsonUtil::get_float(data, "heal_percent", heal_percent);
    heal_per_sec = JsonUtil::get_int(data, "heal_per_sec", heal_per_sec);
    hot_duration_sec = JsonUtil::get_float(data, "hot_duration_sec", hot_duration_sec);
    permanent_attack_flat = JsonUtil::get_int(data, "permanent_attack_flat", permanent_attack_flat);
    permanent_attack_bonus = JsonUtil::get_float(data, "permanent_attack_bonus", permanent_attack_bonus);
    permanent_max_health_flat = JsonUtil::get_int(data, "permanent_max_health_flat", permanent_max_health_flat);
}

bool ItemDataFood::has_permanent_gain() const {
    return permanent_attack_flat != 0 || permanent_attack_bonus != 0.0 || permanent_max_health_flat != 0;
}

bool ItemDataFood::is_healing_consumable() const { return heal_value > 0 || heal_percent > 0.0 || heals_over_time(); }

bool ItemDataFood::blocks_use_at_full_hp() const {
    // A permanent gain or a buff is worth having at full health, so such food stays usable even if
    // it also heals.
    if (has_permanent_gain() || !buff_id.empty()) return false;
    return is_healing_consumable();
}

double ItemDataFood::get_effective_use_cooldown_sec() const {
    const double hot = heals_over_time() ? hot_duration_sec : 0.0;
    // The longest time wins: a cooldown of 5, no buff and 12 seconds of healing give 12.
    return std::max(ItemDataConsumableBuff::get_effective_use_cooldown_sec(), hot);
}

void ItemDataFood::use(ItemUseTarget* target) {
    PlayerBody* player = SpecialItemUse::player_of(target);
    if (heal_percent > 0.0 && std::isfinite(heal_percent) && player != nullptr && player->has_health_component()) {
        // heal_percent is a fraction: 0.25 of 200 health heals 50. A result that rounds to 0 still
        // heals 1, and the 1e15 cap keeps the cast within int64_t.
        const double amount = std::round(double(player->get_max_health()) * heal_percent);
        player->heal(std::max<int64_t>(1, int64_t(std::min(amount, 1e15))));
    }
    ItemDataConsumableBuff::use(target);
    if (!heals_over_time() || player == nullptr || !std::isfinite(hot_duration_sec)) return;
    // One tick per whole second, for at most a day: 5.7 seconds give 5 ticks, and anything under
    // one second starts no timer.
    const int64_t ticks = int64_t(std::floor(std::min(hot_duration_sec, 86400.0)));
    if (ticks <= 0) return;
    // One timer per meal, a child of the player: each timeout heals once, the last frees it.
    auto timer = std::make_unique<Timer>();
    timer->set_name(HOT_TIMER_NAME);
    timer->set_wait_time(1.0);
    timer->set_one_shot(false);
    Timer* added = static_cast<Timer*>(player->add_child(std::move(timer)));
    const int64_t per_tick = heal_per_sec;
    // The count outlives this call and is shared by copies of the callback; the pointer also lets
    // a non-mutable lambda decrease it.
    auto left = std::make_shared<int64_t>(ticks);
    // The timer callback checks this weak reference on each tick instead of trusting a raw player
    // pointer.
    WeakRef<PlayerBody> owner(player);
    added->timeout.connect(
        [owner, added, per_tick, left] {
            PlayerBody* body = owner.get();
            if (body == nullptr || *left <= 0) return;
            body->heal(per_tick);
            if (--*left <= 0) {
                // Stopped before the queued free, so no further tick is due while the timer waits
                // to be removed.
                added->stop();
                added->queue_free();
            }
        },
        added);
    added->start();
}
