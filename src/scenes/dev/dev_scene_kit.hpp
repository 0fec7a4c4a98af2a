#pragma once
// What the dev scenes share: the line of state in their top-left corner, the function keys that drive
// them, and the sample stacks they fill their inventories with.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"

class Label;
class SlotData;

// Adds the layer `hud_name` to `scene` and on it the label `label_name` at `position`: small text above
// the game's own HUD, shown as it is written (never translated). Returns the label.
Label* add_dev_status_label(Node* scene, const std::string& hud_name, const std::string& label_name,
                            Vector2 position = {4.0f, 4.0f});

// Passes a press of F1 to F`count` to `on_press` with its number (1 for F1), taking the key from the game.
// With `while_paused` it also listens while the tree is paused (a workshop panel is open).
class DevFunctionKeys : public Node {
public:
    DevFunctionKeys(int count, std::function<void(int)> on_press, bool while_paused);
    void _unhandled_input(InputEvent& event) override;

private:
    int _count;
    std::function<void(int)> _on_press;
};

// A stack of `quantity` of the packaged item at `path`; null when it does not load.
std::shared_ptr<SlotData> dev_sample_stack(const char* path, int64_t quantity = 1);
// A run-time copy of the packaged piece at `path` with `stars` and an `enhance` level, as a stack of one;
// null when it does not load.
std::shared_ptr<SlotData> dev_forged_piece(const char* path, int64_t stars, int64_t enhance);
