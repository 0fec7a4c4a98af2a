#pragma once
// ShadyMerchant: the deep jungle's shady merchant ("shady_merchant"). Talking opens its menu: small talk,
// four collectible exchanges (ShadyMerchantTradeService) and a paid passage to the other world that needs
// no quest. The passage asks the game scene first and spends nothing when the entry would be refused (a
// level change, a clone challenge, no other world built); only then it spends the coins, saves and sends
// the paid entry request.

#include "src/scenes/entities/npc/npc.hpp"

class ActionSelectPopup;

class ShadyMerchant : public Npc {
    QM_CLASS(ShadyMerchant, Npc)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/npc/shady_merchant";
    static constexpr int64_t OTHER_WORLD_TELEPORT_COST = 120000;
    static constexpr const char* MSG_ENTRY_REFUSED = "现在无法前往异界";

    ShadyMerchant();
    void _ready() override;
    void interact() override;

    ActionSelectPopup* open_menu();
    ActionSelectPopup* get_open_menu() const { return _menu.get(); }
    // The passage; true when the coins were spent and the entry requested.
    bool try_teleport_other_world();

private:
    WeakRef<ActionSelectPopup> _menu;
};
