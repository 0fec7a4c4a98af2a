#pragma once
// LocaleText: texts built by code, kept in the player's language. While the translation service
// (LocaleManager) is in the tree it sees every text a label, rich-text label or button is handed: a
// source text is shown translated and a text already translated finds its source again, so both come
// back in the new language when the locale changes. A text built by code (a pattern filled with names
// and numbers, joined names) has no one source; `bind` hands the control the function that builds it,
// and every change of locale builds it again. The change of locale is thus the one place that refreshes
// every shown text.

#include <functional>
#include <string>

class Control;

namespace LocaleText {
// Shows `make()` on `control` (a label, rich-text label, button or text field's placeholder) now and
// again after every change of locale, until code hands the control another text. `make` builds the text
// in the current language each time (LocaleManager::tr and tr_fmt inside). Without the service in the
// tree, shows `make()` once.
void bind(Control* control, std::function<std::string()> make);
// Whether `control`'s text is bound (tests).
bool is_bound(const Control* control);
} // namespace LocaleText
