#pragma once
// Facts about the machine the game runs on.

#include <string>

class OS {
public:
    // "Linux", "Windows", "macOS"...; QUELMOR_OS_NAME overrides it ("Android", "iOS" for the phone profile).
    static std::string get_name();
    static void set_name_override(std::string name); // tests; "" clears
    static bool is_phone();
    static std::string get_environment(const std::string& name);
    static bool has_environment(const std::string& name);
    // "v" + the project's version, else "v1.0.0".
    static std::string get_version_text();
    static std::string get_version();
    // Handheld vibration; nothing happens on desktop.
    static void vibrate_handheld(int duration_ms, double amplitude = -1.0);
    static int get_vibration_count(); // how many vibrations were asked for (tests)
    static std::string get_clipboard();
    static void set_clipboard(const std::string& text);
    static bool is_debug_build();
    // The folder of the running executable ("" when it cannot be found).
    static std::string get_executable_dir();
};
