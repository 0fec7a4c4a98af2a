#pragma once

#include <memory>
// PopupPauseGuard: the counted pause that every modal popup shares. The first popup that asks pauses the
// game; the last one that gives its count back ends the pause, but only when the guard set that pause:
// a popup opened over a screen that had already paused the game (the pause menu, a level's confirm
// dialog) leaves the game paused when it closes.

class Node;

class PopupPauseGuard {
public:
    // Asks for a pause on behalf of `node`; a node outside the scene tree is not counted.
    static void push_pause(Node* node);
    // Gives one count back; beyond the number of pushes nothing happens.
    static void pop_pause(Node* node);
    // `root` and every node below it keep running while the game is paused.
    static void apply_process_always(Node* root);
    // Opens a self-owned popup: a canvas layer `layer_name` at `layer_order` under `parent` that keeps
    // running while paused, with `popup` inside it; the layer goes away with the popup.
    static Node* open_on_own_layer(Node* parent, std::unique_ptr<Node> popup, const char* layer_name,
                                   int layer_order);

    static int get_depth();
    // Whether the guard itself paused the game (the tree was running at the first push).
    static bool owns_tree_pause();
    // Forgets every count (tests).
    static void reset();
};
