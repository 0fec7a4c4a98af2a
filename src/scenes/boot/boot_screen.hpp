#pragma once
// The first screen: the game's name and version on a dark backdrop, shown once start-up has finished.
// It stays up; it hands over to no other screen yet.

#include "engine/scene/node.hpp"

class BootScreen : public Node {
    QM_CLASS(BootScreen, Node)
public:
    BootScreen();
    void _ready() override;
};
