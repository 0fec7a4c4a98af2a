#pragma once
// GameplayGuideContent: the gameplay guide's pages (a desktop set of 9 and a phone set of 11, chosen by
// the operating system) and its dismissed flag, a compact {"dismissed":true} in the user folder. A flag
// file that is missing, unreadable, larger than a small object or not a JSON object counts as not
// dismissed.

#include <string>
#include <vector>

#include "engine/core/json.hpp"

class GameplayGuideContent {
public:
    GameplayGuideContent() = delete;
    static constexpr const char* FLAG_PATH = "user://gameplay_guide_intro_dismissed.json";
    static constexpr int64_t FLAG_MAX_BYTES = 4096;

    struct PageText {
        const char* title;
        const char* body;
    };
    static const std::vector<PageText>& pages_pc_table();
    static const std::vector<PageText>& pages_mobile_table();

    static bool is_mobile_platform();
    // The set of this platform, each title and body trimmed and translated: [{title, body}, ...].
    static Json get_pages();
    static bool should_auto_show_intro();
    static void mark_intro_dismissed();
};
