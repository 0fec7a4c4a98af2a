#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LocaleManager;

// Texts of the gear rules: keys go through the translation service when it runs and stay as they are
// otherwise (the rules are also evaluated by tools without a running game).
namespace GearText {

// The running translation service, none without one.
const LocaleManager* locale();
// The key's text in the current language; the key itself without the service; empty for empty.
std::string tr(const std::string& key);
// `tr` of the key with "{0}", "{1}", ... filled.
std::string tr_fmt(const std::string& key, const std::vector<std::string>& args);
// The text without surrounding blanks.
std::string trim(const std::string& text);
// A whole number as text.
std::string int_text(int64_t n);

} // namespace GearText
