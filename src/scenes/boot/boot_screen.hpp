#pragma once
// The first screen: the game's name and version on a dark backdrop, shown once start-up has finished.
// It stays up; it hands over to no other screen yet.

#include "engine/scene/node.hpp"

class BootScreen : public Node {
    QM_CLASS(BootScreen, Node)
public:
    // The screen after the boot screen.
    static constexpr const char* NEXT_SCENE = "res://scenes/ui/login/login";
    static constexpr double HANDOVER_DELAY_SEC = 0.6;

    BootScreen();
    void _ready() override;
    // Changes to NEXT_SCENE (once).
    void hand_over();

private:
    bool _handed_over = false;
};
