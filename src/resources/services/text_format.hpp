#pragma once
// TextFormat: the one placeholder formatter of the game's texts. The translation table holds two kinds of
// rows, and both read through it:
//   - "{0}", "{1}", ...: the argument of that index (the plain form only: "{01}" stays as it is);
//   - "%s", "%d", "%.1f", "%.2f": the next argument in turn (the older rows), "%%": one percent sign.
// Arguments are texts already formatted by the caller; a placeholder without an argument stays as it is,
// and a filled-in argument is never searched again (an argument holding "{1}" or "%s" stays as typed).

#include <string>
#include <string_view>
#include <vector>

namespace TextFormat {
std::string fill(std::string_view text, const std::vector<std::string>& args);
// The mark that ends a text cut short, chosen by what is kept: "..." after a Latin letter, digit or sign
// (an English name), "…" after anything else (a Chinese one). The two are about as wide on the screen.
std::string_view ellipsis_after(std::string_view kept);
// `kept`, the start of a text cut short, without the blanks it ends in, followed by its ellipsis.
std::string cut_short(std::string_view kept);
} // namespace TextFormat
