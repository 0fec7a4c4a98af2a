#pragma once
// ComboFinisher: the finisher rules that the katana and the shadow knife each carry (the knife keeps its
// own copy of the katana's members): the short cooldown of the third stage, and what the end of "slash3"
// does — combo stage 0, the cooldown timer restarted with finisher / max(0.1, effective attack speed),
// and a player wielder's attack state ended at once.

class ToolScene;

namespace ComboFinisher {
// `finisher` for stage 3 and above, else `base`.
double cooldown_for_stage(int stage, double finisher, double base);
// Nothing without a cooldown timer.
void apply_cooldown(ToolScene& tool, double finisher);
void finish(ToolScene& tool, double finisher);
} // namespace ComboFinisher
