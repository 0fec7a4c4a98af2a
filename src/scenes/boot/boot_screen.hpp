#pragma once
// The first screen: shown while start-up finishes, then hands over to the game's opening screen.

#include "engine/scene/node.hpp"

class BootScreen : public Node {
    QM_CLASS(BootScreen, Node)
public:
    BootScreen();
    void _ready() override;
};
