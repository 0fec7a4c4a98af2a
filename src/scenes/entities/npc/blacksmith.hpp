#pragma once
// BlacksmithNpc: the blacksmith ("blacksmith") of the home island: the shop (the container service's
// blacksmith stock, not a stock of its own), the forge and seven quests; his lines follow the rescues of
// the island lord and of his brother the butcher.

#include "src/scenes/entities/npc/npc.hpp"

class BlacksmithNpc : public Npc {
    QM_CLASS(BlacksmithNpc, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/blacksmith";
    BlacksmithNpc();
    void _ready() override;

protected:
    void _refresh_lines();
    void _open_trade() override;

private:
    bool _connected = false;
};
