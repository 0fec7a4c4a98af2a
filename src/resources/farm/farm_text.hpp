#pragma once
// The farm's refusals that carry numbers: the template is translated first, then filled in, so the toast
// hub shows the player's language (a filled text is no translation key).

#include <string>
#include <vector>

#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace FarmText {
inline std::string fmt(const char* text, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(text), args);
}
} // namespace FarmText
