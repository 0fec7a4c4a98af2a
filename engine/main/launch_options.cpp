/*
 * Reads the arguments in one pass and stops at the first bad one, keeping the options set before
 * it. A repeated option takes its last value. engine_main tests show_help before `error`, so
 * `--help --bogus` prints the usage while `--bogus --help` fails.
 */
#include "engine/main/launch_options.hpp"

#include <cstdlib>

namespace {
// Writes `out` only on success. Trailing text ("12x") fails, and a number too big for long comes
// back as LONG_MAX, which the range check rejects.
bool parse_int(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < 0 || v > 100000000) return false;
    out = int(v);
    return true;
}
} // namespace

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& args) {
    LaunchOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value so the loop doesn't read it again as an option.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                o.error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (!v) return o;
            if (!parse_int(*v, o.frames)) {
                o.error = "--frames needs a whole number, got '" + *v + "'";
                return o;
            }
        } else if (a == "--screenshot") {
            const std::string* v = value("--screenshot");
            if (!v) return o;
            o.screenshot = *v;
        } else if (a == "--scene") {
            const std::string* v = value("--scene");
            if (!v) return o;
            o.scene = *v;
        } else if (a == "--help" || a == "-h") {
            o.show_help = true;
        } else {
            o.error = "unknown option '" + a + "'";
            return o;
        }
    }
    // At -1 the run would have no frame limit before the picture is saved. Done after the loop, so
    // option order doesn't matter; an explicit `--frames 0` stays 0.
    if (!o.screenshot.empty() && o.frames < 0) o.frames = 1;
    return o;
}

std::string LaunchOptions::usage() {
    return "usage: quelmor [--headless] [--frames N] [--screenshot FILE] [--scene res://PATH]\n"
           "  --headless         run without a window or sound device\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  draw offscreen and save the last frame as a PNG (a BMP when FILE ends in .bmp)\n"
           "  --scene PATH       start in a registered scene (e.g. res://scenes/dev/ui_gallery)\n";
}
