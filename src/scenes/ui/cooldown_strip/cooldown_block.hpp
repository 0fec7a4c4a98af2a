#pragma once
// CooldownBlock: one running cooldown in the strip: its icon over a bar that drains as it runs out. It
// starts on its own timer and is driven by the strip's poll from the end of the frame it was made in.

#include "engine/ui/container.hpp"

class ProgressBar;
class TextureRect;
class Timer;

class CooldownBlock : public Control {
    QM_CLASS(CooldownBlock, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/cooldown_strip/cooldown_block";
    static constexpr float BLOCK_SIZE = 16.0f;

    CooldownBlock();

    double cooldown = 1.0;

    void start_external_cooldown(double remaining_sec, double total_sec);
    void update_external_progress(double remaining_sec, double total_sec);
    bool is_poll_driven() const { return _external_mode; }
    void set_icon_path(const std::string& path);
    const std::string& get_icon_path() const { return _icon_path; }

    ProgressBar* get_bar() const { return _bar; }
    TextureRect* get_icon() const { return _icon; }
    Timer* get_timer() const { return _timer; }

    void _enter_tree() override;
    void _process(double delta) override;
    void _on_timeout();

private:
    ProgressBar* _bar = nullptr;
    TextureRect* _icon = nullptr;
    Timer* _timer = nullptr;
    bool _external_mode = false;
    bool _started = false;
    std::string _icon_path;
};
