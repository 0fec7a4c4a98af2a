#pragma once
// What the island's props (the rocks) share of their animations: one empty "idle", not one each.
#include <memory>

#include "engine/scene/animation_player.hpp"

inline const std::shared_ptr<Animation>& shared_empty_idle_animation() {
    static const std::shared_ptr<Animation> idle = [] {
        auto a = std::make_shared<Animation>();
        a->set_length(0.1);
        return a;
    }();
    return idle;
}
