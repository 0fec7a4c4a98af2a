#pragma once
// The line of state a dev scene writes in its top-left corner: a label of small text on a canvas layer
// above the game's own HUD, its text shown as it is written (never translated).

#include <string>

#include "engine/core/math.hpp"

class Label;
class Node;

// Adds the layer `hud_name` to `scene` and on it the label `label_name` at `position`; returns the label.
Label* add_dev_status_label(Node* scene, const std::string& hud_name, const std::string& label_name,
                            Vector2 position = {4.0f, 4.0f});
