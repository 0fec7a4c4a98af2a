#pragma once
// OptionPopupUtil: the one look and filling of the game's drop-down lists (the settings panel's lists,
// the forge's filters): translated entries, icons fitted to a 16 px square, no check or radio marks.

#include <string>

#include "engine/render/texture.hpp"

class OptionButton;

class OptionPopupUtil {
public:
    static constexpr int ICON_MAX_WIDTH = 16;
    static constexpr int ICON_MAX_HEIGHT = 16;

    static void configure_option_button(OptionButton* option);
    // Appends the translated `label` with `id` (and the icon fitted to 16 x 16 when given).
    static void add_entry(OptionButton* option, const std::string& label, int id, const Ref<Texture2D>& icon = nullptr);
    // No entry shows a check or radio mark.
    static void finalize_entries(OptionButton* option);
};
