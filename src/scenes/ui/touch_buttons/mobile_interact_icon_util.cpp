/*
 * Chooses the interact button's picture by runtime type: the object's own icon first, then the
 * speech bubble, then the closed hand, which also stands in for a target that is gone.
 */
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"

#include "engine/scene/node.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

namespace MobileInteractIconUtil {

Ref<Texture2D> load_icon(const char* path) { return TextureLoader::load(path, {ICON_SIZE, ICON_SIZE}); }

Ref<Texture2D> resolve(const Node* target) {
    // These tests come first because the casts below read the object itself.
    if (target == nullptr || !is_instance_valid(target) || target->is_queued_for_deletion())
        return load_icon(HAND_ICON);
    if (const auto* source = dynamic_cast<const MobileInteractIconSource*>(target)) {
        if (Ref<Texture2D> own = source->get_mobile_interact_icon()) return own;
    }
    if (dynamic_cast<const MobileInteractTalkTarget*>(target) != nullptr) return load_icon(BUBBLE_ICON);
    return load_icon(HAND_ICON);
}

} // namespace MobileInteractIconUtil
