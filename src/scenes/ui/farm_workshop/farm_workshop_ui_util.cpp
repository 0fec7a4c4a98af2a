/*
 * Stateless helpers that turn an elapsed time and a duration into a bar value, a remaining time
 * and its text. Both times must be in seconds; the results can go straight to `format_time` and
 * `set_progress_if_changed`.
 */
#include "src/scenes/ui/farm_workshop/farm_workshop_ui_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

std::string FarmWorkshopUiUtil::format_time(double seconds) {
    int64_t total = 0;
    // NaN and infinity are kept out because converting them to an integer is undefined. Rounding
    // up gives 59.2 as 60, shown as 1 minute 0 seconds, and keeps 0 for when no time is left.
    if (std::isfinite(seconds) && seconds > 0.0) total = int64_t(std::ceil(seconds));
    const int64_t minutes = total / 60, secs = total % 60;
    if (autoload<LocaleManager>() != nullptr) {
        if (minutes > 0) return LocaleManager::tr_fmt("{0}m {1}s", {std::to_string(minutes), std::to_string(secs)});
        return LocaleManager::tr_fmt("{0}s", {std::to_string(secs)});
    }
    // Used only beside minutes: 65 gives "1分05秒", while 5 gives "5秒".
    const std::string two_digits = std::string(secs < 10 ? "0" : "").append(std::to_string(secs));
    if (minutes > 0) return TextFormat::fill("%s分%s秒", {std::to_string(minutes), two_digits});
    return TextFormat::fill("%s秒", {std::to_string(secs)});
}

double FarmWorkshopUiUtil::now_unix() { return double(FarmTrustedTime::now_unix()); }

double FarmWorkshopUiUtil::progress_from_elapsed(double elapsed, double duration) {
    // Written as a negation so that a NaN duration also returns 0.
    if (!(duration > 0.0)) return 0.0;
    return std::clamp(elapsed / duration, 0.0, 1.0);
}

double FarmWorkshopUiUtil::remaining_from_elapsed(double elapsed, double duration) {
    if (!(duration > 0.0)) return 0.0;
    return std::max(0.0, duration - std::max(0.0, elapsed));
}

void FarmWorkshopUiUtil::set_progress_if_changed(Range* bar, double value) {
    if (bar == nullptr) return;
    // 0.237 becomes 0.24, so small steps of time often leave the bar untouched.
    double snapped = std::round(value * 100.0) / 100.0;
    snapped = std::clamp(snapped, bar->get_min(), bar->get_max());
    const double current = bar->get_value();
    const double tolerance = 0.00001 * std::max({1.0, std::fabs(current), std::fabs(snapped)});
    if (std::fabs(current - snapped) <= tolerance) return;
    bar->set_value(snapped);
}
