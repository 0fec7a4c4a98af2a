/*
 * Holds the combo-ending rules as free functions that act on whichever ToolScene is passed in,
 * keeping no state of their own; finish resets the combo, then restarts the cooldown through
 * apply_cooldown.
 */
#include "src/scenes/tools/sword_scene/combo_finisher.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/timer.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace ComboFinisher {

double cooldown_for_stage(int stage, double finisher, double base) { return stage >= 3 ? finisher : base; }

void apply_cooldown(ToolScene& tool, double finisher) {
    Timer* timer = tool.get_cooldown_timer();
    if (timer == nullptr) return;
    double speed = tool.get_effective_attack_speed();
    if (!std::isfinite(speed)) speed = 1.0;
    // With finisher 0.1, speed 2 waits 0.05 s; speed 0 is raised to 0.1 and waits 1 s.
    const double wait = (std::isfinite(finisher) ? std::max(0.0, finisher) : 0.1) / std::max(0.1, speed);
    // The floor keeps the wait above zero even for a finisher of 0.
    timer->start(std::max(0.0001, wait));
}

void finish(ToolScene& tool, double finisher) {
    tool.combo_stage = 0;
    apply_cooldown(tool, finisher);
    // Wielders that are not a PlayerBody skip this step.
    if (auto* player = dynamic_cast<PlayerBody*>(tool.get_wielder())) player->complete_sword_combo_finisher();
}

} // namespace ComboFinisher
