#pragma once
// CloudSaveLoadingOverlay: a full-screen wait with one status line whose trailing dots cycle every 0.45 s,
// shown while a cloud save upload or download runs. While shown it swallows pointer input. The message
// passes through the translator, so the main menu's Chinese source texts show in the player's language.

#include <string>

#include "engine/ui/control.hpp"

class Label;
class Timer;

class CloudSaveLoadingOverlay : public Control {
    QM_CLASS(CloudSaveLoadingOverlay, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/cloud_save_loading_overlay/cloud_save_loading_overlay";
    static constexpr double DOT_INTERVAL_SEC = 0.45;

    CloudSaveLoadingOverlay();
    void show_loading(const std::string& message);
    void hide_loading();
    std::string get_status_text() const;
    // The message without its ending, as shown before the dots.
    static std::string base_message(const std::string& message);

    void _ready() override;

private:
    void _tick();
    Label* _status = nullptr;
    Timer* _timer = nullptr;
    std::string _base;
    int _dots = 0;
};
