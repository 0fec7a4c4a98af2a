/*
 * Passes the raw tier name, fallback included, through the translation lookup.
 */
#include "src/resources/fishing/fish_rarity.hpp"

#include "src/resources/services/locale_manager.hpp"

std::string FishRarity::display_name(int64_t tier) { return LocaleManager::tr(raw_display_name(tier)); }
