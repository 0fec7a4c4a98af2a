#pragma once
// TextFilter: every text a label, a rich-text label or a button is handed passes through this one filter
// before the control keeps it, so the game's translator sees each text a control is given (its source
// recorded, the text shown in the player's language) and can give it again when the language changes.
// A slot, not a call: the engine must not see the game's translation service, which installs the
// filter. None installed: texts are kept as given.

#include <string>

class Control;

namespace TextFilter {
using Filter = std::string (*)(Control* control, const std::string& text);
void set(Filter filter);
Filter get();
// `text` as the filter gives it for `control`.
std::string apply(Control* control, const std::string& text);
} // namespace TextFilter
