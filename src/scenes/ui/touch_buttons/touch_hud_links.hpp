#pragma once
// What the phone's touch buttons ask of the player body, its wielded tool and the things it can
// interact with. Each side implements the interface that applies to it on its node.

#include <memory>

#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"

class ItemData;
class Node;

// The player body as the attack and skill buttons see it.
class TouchHudPlayer {
public:
    virtual ~TouchHudPlayer() = default;
    // The item the body holds as its tool; null for bare hands.
    virtual std::shared_ptr<ItemData> get_equipped_tool_data() const = 0;
    // The wielded weapon scene; null for none.
    virtual Node* get_current_tool_node() const = 0;
    // Raised with the new tool data (null for bare hands) whenever the wielded tool changes.
    virtual Signal<std::shared_ptr<ItemData>>& wielded_tool_changed_signal() = 0;
};

// An interactable object that picks its own touch icon (farm plots, pens, NPCs). A null texture lets
// the general rule decide.
class MobileInteractIconSource {
public:
    virtual ~MobileInteractIconSource() = default;
    virtual Ref<Texture2D> get_mobile_interact_icon() const = 0;
};

// Objects that one talks to or opens rather than picks up (NPCs, farm buildings, cooking pots): the
// interact button shows the speech bubble for them.
class MobileInteractTalkTarget {
public:
    virtual ~MobileInteractTalkTarget() = default;
};
