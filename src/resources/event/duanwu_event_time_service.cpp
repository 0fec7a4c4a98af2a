/*
 * Polls the schedule with a repeating timer and emits a signal when the answer differs from the
 * remembered one. Drop rolls bypass that memory: they pass the enemy's rank on to the drop rules,
 * which read the window afresh.
 */
#include "src/resources/event/duanwu_event_time_service.hpp"

#include "engine/scene/timer.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

DuanwuEventTimeService::DuanwuEventTimeService() {
    set_name(NODE_NAME);
    _timer = make_child<Timer>();
    _timer->set_name("PollTimer");
    _timer->set_wait_time(POLL_INTERVAL_SEC);
    _timer->set_one_shot(false);
    _timer->set_autostart(true);
    _timer->timeout.connect([this] { poll(); }, this);
}

bool DuanwuEventTimeService::is_active() const { return DuanwuEventSchedule::is_active(); }

std::string DuanwuEventTimeService::get_period_display_text() const {
    return DuanwuEventSchedule::get_period_display_text();
}

// Takes the current state without emitting, so a listener has to ask is_active() for the state it
// starts in.
void DuanwuEventTimeService::_enter_tree() { _was_active = DuanwuEventSchedule::is_active(); }

void DuanwuEventTimeService::poll() {
    const bool active = DuanwuEventSchedule::is_active();
    if (active == _was_active) return;
    // Stored before the emit, so a handler that calls poll() again finds no change and does not
    // signal twice.
    _was_active = active;
    active_changed.emit(active);
}

std::shared_ptr<ItemData> DuanwuEventTimeService::roll_zongzi(Enemy* enemy) {
    if (enemy == nullptr) return nullptr;
    const DuanwuZongziDrops::Victim victim{enemy->is_boss(), enemy->is_elite()};
    return DuanwuZongziDrops::roll_zongzi(&victim, _draw);
}
