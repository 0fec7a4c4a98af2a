/*
 * Supplies the guide's translated pages for the running platform and remembers, through a small
 * JSON flag file, whether the intro should still open by itself.
 */
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    // Cannot fail here, since a non-blank character was found above; for " a b " a is 1 and b is
    // 3, giving "a b".
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
} // namespace

bool GameplayGuideContent::is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

Json GameplayGuideContent::get_pages() {
    Json out = Json::array();
    // Trimming comes before translation, so the lookup key has no outer whitespace.
    for (const PageText& p : is_mobile_platform() ? pages_mobile_table() : pages_pc_table())
        out.push_back(Json{{"title", LocaleManager::tr(trim(p.title))}, {"body", LocaleManager::tr(trim(p.body))}});
    return out;
}

bool GameplayGuideContent::should_auto_show_intro() {
    if (!FileAccess::exists(FLAG_PATH)) return true;
    std::string text;
    if (!FileAccess::read_text(FLAG_PATH, text, nullptr, FLAG_MAX_BYTES)) return true;
    Json data;
    if (!JsonUtil::parse(text, data, nullptr, 4) || !data.is_object()) return true;
    auto it = data.find("dismissed");
    // A missing key or a non-boolean value, such as 1, also leaves the intro showing.
    return !(it != data.end() && it->is_boolean() && it->get<bool>());
}

void GameplayGuideContent::mark_intro_dismissed() {
    if (!FileAccess::write_text(FLAG_PATH, JsonUtil::stringify(Json{{"dismissed", true}}, false)))
        push_warning("Failed to write gameplay guide intro flag: " + std::string(FLAG_PATH));
}
