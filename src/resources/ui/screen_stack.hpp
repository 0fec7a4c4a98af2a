#pragma once
// ScreenStack: the one owner of the game's overlay layers, of which screen is on top, of the back button
// and of the pause. It is a global service under the root (start-up adds it; `ScreenStack::of(node)` makes
// it on first use in a tree that has none, so a test or a dev scene needs no set-up for it).
//
// How a panel uses it
// - A popup that opens itself (a dialog, a list of operations, a confirm) calls `open_popup`: the popup
//   gets its own canvas layer at the order of its `Layer`, above every older popup of that order, keeps
//   running while the game is paused, and goes away when it is freed (the layer with it) or when the node
//   that opened it leaves the tree (a popup never outlives the screen it belongs to).
// - A panel that stays in the scene and is shown and hidden (the pause menu, the death menu, the touch
//   layout editor, an inventory screen) calls `push_screen(this, options)` when it shows and
//   `pop_screen(this)` when it hides. Leaving the tree pops it too, so a panel freed with its parent
//   never leaves a pause behind.
// - `ScreenOptions::pause_reason` names why the game is paused while the screen is up (empty: the game
//   keeps running). The pause is a stack of reasons: the first reason pauses the tree, the last one to go
//   lifts the pause, and only when the stack set it (a pause that was there before stays). Code that
//   pauses without a screen (a cut-scene, a level's transition) uses `push_pause` / `pop_pause` with its
//   own reason and holder; the holder leaving the tree gives its reasons back. Nobody else calls
//   `SceneTree::set_paused`.
// - `ScreenOptions::on_back` is what the back button (the phone's back key, the system's go-back request)
//   does while the screen is on top: usually the panel's own cancel or close. A screen without it
//   swallows the back press. With no screen open, `back_unclaimed` is emitted for the game to decide
//   (open the pause menu, leave a level). While a popup of the stack is the top screen, Escape and the
//   back key are its back press and reach nothing beneath (the pause menu never opens under a popup).
// - A popup is drawn and hit above the screen that opened it and above the top screen, whatever layer
//   they sit on: its order is lifted over theirs when its own kind's order is not above them.
// - A panel only builds its content; `get_layer_root(layer)` hands out the full-screen root of a fixed
//   layer (the HUD, the monster info ...) for content that is not a popup. Every layer root and every
//   popup carries GameTheme, so the content needs no style calls (see game_theme.hpp and ui_kit.hpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class CanvasLayer;
class Control;
class InputEvent;
class SceneTree;

class ScreenStack : public Node {
    QM_CLASS(ScreenStack, Node)
public:
    static constexpr const char* NODE_NAME = "ScreenStack";

    // The screen layers, low to high. Several kinds share an order; among them the list order holds.
    enum class Layer {
        HUD,
        INTENSITY_HUD,
        BUTCHERY,
        ACTION_LIST,
        MONSTER_INFO,
        CHOOSERS,
        TEXT_INPUT,
        CONFIRMS,
        PHONE,
        ROULETTE,
        DIALOGS,
        CLOUD_SAVE,
    };
    static constexpr int LAYER_COUNT = int(Layer::CLOUD_SAVE) + 1;
    // The canvas layer order of a kind.
    static int layer_order(Layer layer);
    // The name of a fixed layer's canvas node ("HudLayer", "DialogsLayer" ...).
    static const char* layer_name(Layer layer);

    struct ScreenOptions {
        std::string pause_reason;      // empty: the game keeps running under this screen
        std::function<void()> on_back; // the back button while this screen is on top; none: swallowed
        // A question that must be answered before anything else (the damaged save's restore): screens
        // pushed while it is up go beneath it, so it stays the top screen until it leaves.
        bool stays_on_top = false;
    };

    ScreenStack();
    ~ScreenStack() override;

    // The tree's screen stack; made under the root when the tree has none. Null outside a tree.
    static ScreenStack* of(const Node* context);
    static ScreenStack* of(SceneTree* tree);

    // ---- Layers ------------------------------------------------------------------------------------
    // The fixed canvas layer of a kind (made on first use) and its full-screen root control, which lets
    // the pointer through where it has no content.
    CanvasLayer* get_layer(Layer layer);
    Control* get_layer_root(Layer layer);

    // Puts `popup` on a new canvas layer `layer_name` at the order of `layer`, above older popups of that
    // order. The layer and the popup keep running while paused; the layer is freed with the popup, and the
    // popup is freed when `opener` (may be null) leaves the tree. When `options` is given the popup is
    // pushed as a screen with them. Answers the popup, or null when `popup` is null.
    Control* open_popup(Node* opener, std::unique_ptr<Control> popup, Layer layer, const char* layer_name,
                        const ScreenOptions* options = nullptr);
    // Static form for code without a service at hand: the stack of `opener`'s tree (null when outside one).
    static Control* open_popup_for(Node* opener, std::unique_ptr<Control> popup, Layer layer, const char* layer_name,
                                   const ScreenOptions* options = nullptr);
    // `root` and every node below it keep running while the game is paused.
    static void apply_process_always(Node* root);

    // ---- Screens -----------------------------------------------------------------------------------
    // Puts `screen` on top (again, when it is already in the stack, with the new options); beneath the
    // screens that stay on top, unless it is one of them.
    void push_screen(Control* screen, ScreenOptions options);
    void push_screen(Control* screen);
    // Takes `screen` out of the stack (wherever it is) and gives back its pause reason.
    void pop_screen(const Control* screen);
    bool has_screen(const Control* screen) const;
    // The newest screen still in the tree; null when none is open.
    Control* get_top_screen() const;
    int get_screen_count() const;
    // What the back button does: the top screen's on_back (true), or back_unclaimed (false).
    bool go_back();
    // The boxes (in view pixels) of every screen that shows: its outermost shown panel boxes, leaving out
    // full-window ones (a dim). What lies over the screens without being one of them (the pickup feed)
    // keeps clear of these; the toasts keep clear of the topmost one's (see keep_clear.hpp).
    std::vector<Rect2> get_open_boxes() const;
    // Whether `c` lies in the topmost screen, or in no screen at all. A control of a screen with another
    // opened over it shows no tooltip (the stack tells the interface so while it is in the tree).
    bool is_on_top_screen(const Control* c) const;

    // ---- Pause ---------------------------------------------------------------------------------------
    // Adds `reason` on behalf of `holder`; the first reason pauses the tree. A holder outside the tree is
    // not counted. The holder leaving the tree gives back every reason it still holds.
    void push_pause(std::string_view reason, Node* holder);
    // Gives back the newest `reason` of `holder`; nothing when it holds none.
    void pop_pause(std::string_view reason, const Node* holder);
    bool holds_pause(const Node* holder) const;
    int get_pause_depth() const { return int(_pauses.size()); }
    // The reasons, oldest first.
    std::vector<std::string> get_pause_reasons() const;
    // Whether the stack itself paused the tree (it was running at the first reason).
    bool owns_tree_pause() const { return !_pauses.empty() && _paused_by_stack; }

    // The back button found no screen on top.
    Signal<> back_unclaimed;
    // The top screen changed (opened, closed or freed); null when none is left.
    Signal<Control*> top_screen_changed;

    void _enter_tree() override;
    void _exit_tree() override;
    void _input(InputEvent& event) override;

private:
    struct Pause {
        std::string reason;
        ObjectID holder;
    };
    struct Screen {
        WeakRef<Control> control;
        ObjectID id;
        ScreenOptions options;
    };

    void _watch(Node* holder);
    void _holder_left(ObjectID holder);
    void _lift_if_empty();
    void _erase_screen_at(size_t index);
    void _emit_top_if_changed(Control* before);
    void _place_layer(CanvasLayer* layer, Layer kind, int order);
    int _order_above_opener(Node* opener, Layer kind) const;

    std::vector<Pause> _pauses;
    std::vector<Screen> _screens;
    std::vector<ObjectID> _watched;
    WeakRef<CanvasLayer> _fixed_layers[LAYER_COUNT];
    WeakRef<Control> _fixed_roots[LAYER_COUNT];
    bool _paused_by_stack = false;
    uint64_t _back_spent_frame = 0; // the frame whose back press closed a popup (0: none)
    uint64_t _frame_now() const;
};
