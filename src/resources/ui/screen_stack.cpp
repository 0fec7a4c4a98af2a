/*
 * Keeps the list of open screens, puts popups on canvas layers in the right draw order and shares
 * one tree pause among everyone who asks for it. open_popup builds the layer and, given options,
 * hands the popup to push_screen, which enters it in `_screens` and takes its pause. Escape or a
 * go-back request runs the top screen's on_back, and closing is left to that handler. Entries are
 * matched by object id, and `_watch` drops those of a node that leaves the tree without a pop.
 */
#include "src/resources/ui/screen_stack.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"

namespace {
constexpr const char* KIND_META = "_screen_layer_kind";
// The order a layer was given when it was placed. `_input` compares it with the layer's present
// order to notice a popup that has stepped back.
constexpr const char* ORDER_META = "_screen_layer_order";

// The table below is indexed by the value of ScreenStack::Layer, so a new kind needs its row at
// the same position. Kinds may share an order; _place_layer then settles by kind which one draws
// above.
struct LayerInfo {
    int order;
    const char* name;
};
// The draw order of the screen layers, low to high (the same order as ScreenStack::Layer).
constexpr LayerInfo LAYERS[ScreenStack::LAYER_COUNT] = {
    {1, "HudLayer"},          {60, "IntensityHudLayer"}, {75, "ButcheryLayer"},  {90, "ActionListLayer"},
    {91, "MonsterInfoLayer"}, {95, "ChoosersLayer"},     {95, "TextInputLayer"}, {95, "ConfirmsLayer"},
    {95, "PhoneLayer"},       {95, "RouletteLayer"},     {100, "DialogsLayer"},  {101, "CloudSaveLayer"},
};

// A node queued for deletion is still inside the tree until it is freed, so it is ruled out
// separately. Otherwise a screen that is closing would go on counting as the top one.
bool live(const Node* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }
} // namespace

int ScreenStack::layer_order(Layer layer) { return LAYERS[int(layer)].order; }

const char* ScreenStack::layer_name(Layer layer) { return LAYERS[int(layer)].name; }

ScreenStack::ScreenStack() {
    set_name(NODE_NAME);
    // It hears Escape and the back key while a popup pauses the game; the fixed layers pause as before.
    set_process_mode(PROCESS_MODE_ALWAYS);
}

ScreenStack::~ScreenStack() = default;

// The stack is made under the root on first use and found there by name afterwards, so callers
// need no setup of their own.
ScreenStack* ScreenStack::of(SceneTree* tree) {
    if (!tree || !tree->get_root()) return nullptr;
    Node* root = tree->get_root();
    if (auto* found = dynamic_cast<ScreenStack*>(root->get_node_or_null(NODE_NAME))) return found;
    return root->add_child(std::make_unique<ScreenStack>());
}

ScreenStack* ScreenStack::of(const Node* context) {
    if (!context || !context->is_inside_tree()) return nullptr;
    return of(context->get_tree());
}

// Climbs from `c` to the nearest control that is a registered screen and compares that one with
// the top. A control inside no screen, and null, give true.
bool ScreenStack::is_on_top_screen(const Control* c) const {
    for (const Node* n = c; n != nullptr; n = n->get_parent()) {
        if (!n->is_kind(KIND_CONTROL)) continue;
        const auto* screen = static_cast<const Control*>(n);
        if (has_screen(screen)) return screen == get_top_screen();
    }
    return true;
}

void ScreenStack::_enter_tree() {
    WeakRef<ScreenStack> weak(this);
    // The gate is held by the Gui singleton and may be asked when this node is gone, so it keeps a
    // weak reference and answers true without a stack.
    Gui::get().set_tooltip_gate([weak](const Control* owner) {
        const ScreenStack* stack = weak.get();
        return stack == nullptr || !stack->is_inside_tree() || stack->is_on_top_screen(owner);
    });
    // The phone's back key and the system's go-back request close the top screen. The back key is also a
    // key press, which _input or a popup's own cancel handler may have spent already: then the request
    // that comes with it closes nothing more (not the screen beneath, nor does it open the pause menu).
    Input::get_singleton().go_back_requested.connect(
        [this] {
            if (_back_spent_frame == _frame_now() || Input::get_singleton().is_back_press_spent()) return;
            go_back();
        },
        this);
}

// The added 1 keeps 0 apart as the answer outside a tree: a frame count of 0 gives 1, so no real
// frame is mistaken for it.
uint64_t ScreenStack::_frame_now() const { return is_inside_tree() ? get_tree()->get_process_frames() + 1 : 0; }

void ScreenStack::_input(InputEvent& event) {
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("escape")) return;
    // Escape and the back key close the popup on top before anything beneath hears them: the screen
    // that opened it, the pause menu, a level's own escape. Screens that live in their own scenes
    // answer the key themselves.
    Control* top = get_top_screen();
    if (!top || !is_ancestor_of(top)) return;
    // A popup that stepped back under a screen of its own (the roulette under its deposit's inventory)
    // leaves the key to what is shown over it.
    for (const Node* n = top; n != nullptr && n != this; n = n->get_parent()) {
        if (!n->is_kind(KIND_CANVAS_LAYER)) continue;
        const auto* layer = static_cast<const CanvasLayer*>(n);
        // A popup placed at 95 whose layer now stands at 90 does not take the key, and the event
        // goes on unhandled. Only the nearest layer above the screen is looked at.
        if (layer->has_meta(ORDER_META) && layer->get_layer() < int(layer->get_meta(ORDER_META).as_int())) return;
        break;
    }
    // The key is spent before the handler runs and whatever it does. A top screen without on_back
    // therefore stays open and still keeps Escape from what lies beneath.
    event.set_handled(true);
    _back_spent_frame = _frame_now();
    go_back();
}

void ScreenStack::_exit_tree() {
    // Both hooks sit in singletons that live on without this node, so they are taken back here;
    // _enter_tree sets them again.
    Input::get_singleton().go_back_requested.disconnect_owner(this);
    Gui::get().set_tooltip_gate(nullptr);
}

// ---- Layers ------------------------------------------------------------------------------------------

void ScreenStack::_place_layer(CanvasLayer* layer, Layer kind, int order) {
    layer->set_layer(order);
    layer->set_meta(KIND_META, Variant(int64_t(kind)));
    layer->set_meta(ORDER_META, Variant(int64_t(order)));
    // Below the first layer that draws above this one: higher order, or the same order and a later kind.
    const std::vector<Node*> children = get_children();
    // Siblings are compared by order first and kind second. A ConfirmsLayer at 95 goes before a
    // PhoneLayer at 95 and before anything at 100, but after a ChoosersLayer at 95. With equal
    // order and kind the newer layer ends up later, so a second popup of one kind covers the
    // first.
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == layer) continue;
        const auto* other = dynamic_cast<const CanvasLayer*>(children[i]);
        if (!other || !other->has_meta(KIND_META)) continue;
        const int other_kind = int(other->get_meta(KIND_META).as_int());
        const int other_order = int(other->get_meta(ORDER_META).as_int());
        if (other_order > order || (other_order == order && other_kind > int(kind))) {
            move_child(layer, int(i));
            return;
        }
    }
    move_child(layer, get_child_count() - 1);
}

int ScreenStack::_order_above_opener(Node* opener, Layer kind) const {
    // A popup belongs above the screen it was opened from and above the screen on top, whatever layer
    // those sit on (a menu panel sits above the stock popup layers).
    int order = layer_order(kind);
    // Only the nearest canvas layer above the node counts, and an equal order is lifted too. A
    // popup of an order 95 kind, opened from a screen at 95, gets 96; if the top screen sits at
    // 101, the second call raises it to 102.
    auto lift_over = [&order](const Node* n) {
        for (; n; n = n->get_parent()) {
            if (!n->is_kind(KIND_CANVAS_LAYER)) continue;
            const int below = static_cast<const CanvasLayer*>(n)->get_layer();
            if (below >= order) order = below + 1;
            return;
        }
    };
    if (live(opener)) lift_over(opener);
    if (Control* top = get_top_screen()) lift_over(top);
    return order;
}

CanvasLayer* ScreenStack::get_layer(Layer layer) {
    const int i = int(layer);
    // The cache holds weak references, so a layer that was freed or is about to be is replaced by
    // a new one and never handed out.
    if (CanvasLayer* found = _fixed_layers[i].get(); found && !found->is_queued_for_deletion()) return found;
    CanvasLayer* made = make_child<CanvasLayer>();
    made->set_name(layer_name(layer));
    made->set_process_mode(PROCESS_MODE_PAUSABLE);
    _place_layer(made, layer, layer_order(layer));
    _fixed_layers[i] = WeakRef<CanvasLayer>(made);
    return made;
}

Control* ScreenStack::get_layer_root(Layer layer) {
    const int i = int(layer);
    if (Control* found = _fixed_roots[i].get(); found && !found->is_queued_for_deletion()) return found;
    // get_layer runs first and makes the layer if needed, so a root can be asked for before its
    // layer exists.
    auto* root = get_layer(layer)->make_child<Control>();
    root->set_name("Root");
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    // The root covers the whole view; if it took mouse events, it would swallow the clicks meant
    // for whatever lies under its empty parts.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    _fixed_roots[i] = WeakRef<Control>(root);
    return root;
}

// The new layer owns the popup and the returned pointer is only a view of it. Without `options`
// the popup is shown but not registered: Escape does not close it from here and no pause is taken
// until push_screen is called for it.
Control* ScreenStack::open_popup(Node* opener, std::unique_ptr<Control> popup, Layer layer, const char* layer_name,
                                 const ScreenOptions* options) {
    if (!popup) return nullptr;
    CanvasLayer* canvas = make_child<CanvasLayer>();
    canvas->set_name(layer_name ? layer_name : "PopupLayer");
    canvas->set_process_mode(PROCESS_MODE_ALWAYS);
    _place_layer(canvas, layer, _order_above_opener(opener, layer));
    Control* shown = canvas->add_child(std::move(popup));
    // A popup that brings its own theme keeps it.
    if (!shown->get_theme()) GameTheme::apply(shown);
    apply_process_always(shown);
    // The layer lives exactly as long as the popup.
    WeakRef<CanvasLayer> weak_layer(canvas);
    shown->tree_exiting.connect(
        [weak_layer] {
            if (CanvasLayer* l = weak_layer.get(); l && !l->is_queued_for_deletion()) l->queue_free();
        },
        canvas);
    // The popup goes with the screen that opened it; its pause is given back at once.
    if (live(opener)) {
        WeakRef<Control> weak_popup(shown);
        opener->tree_exiting.connect(
            [this, weak_popup] {
                // The popup may have been closed and freed long before its opener leaves, hence
                // the weak reference.
                Control* p = weak_popup.get();
                if (!p) return;
                // The pop has to come first. queue_free leaves the popup in the tree for a while,
                // and until it left, its pause would go on holding the game.
                pop_screen(p);
                if (!p->is_queued_for_deletion()) p->queue_free();
            },
            shown, CONNECT_ONE_SHOT);
    }
    if (options) push_screen(shown, *options);
    return shown;
}

Control* ScreenStack::open_popup_for(Node* opener, std::unique_ptr<Control> popup, Layer layer, const char* layer_name,
                                     const ScreenOptions* options) {
    // Without an opener the running tree's stack is used. An opener outside the tree has no stack:
    // the call returns null and the popup is destroyed along with its unique_ptr.
    ScreenStack* stack = opener ? of(opener) : of(SceneTree::get_singleton());
    if (!stack) return nullptr;
    return stack->open_popup(opener, std::move(popup), layer, layer_name, options);
}

// Visits the nodes that are there now; children added later are not reached.
void ScreenStack::apply_process_always(Node* root) {
    if (!root) return;
    root->set_process_mode(PROCESS_MODE_ALWAYS);
    for (Node* child : root->get_children()) apply_process_always(child);
}

// ---- Screens -----------------------------------------------------------------------------------------

void ScreenStack::push_screen(Control* screen) { push_screen(screen, ScreenOptions()); }

// Pushing a screen again moves it: the old entry and its pause go first, then it enters under the
// new options. If it held the only pause, the tree may run and pause again within this one call. A
// screen outside the tree or queued for deletion is ignored.
void ScreenStack::push_screen(Control* screen, ScreenOptions options) {
    if (!live(screen)) return;
    Control* before = get_top_screen();
    for (size_t i = 0; i < _screens.size(); ++i) {
        if (_screens[i].id == screen->get_instance_id()) {
            _erase_screen_at(i);
            break;
        }
    }
    // Copied here because `options` is moved into the entry before the pause is taken.
    const std::string reason = options.pause_reason;
    // Below the first live screen that stays on top, when this one does not.
    auto at = _screens.end();
    // With A and B open and B staying on top, pushing C gives A, C, B, and B remains the top
    // screen. A screen that itself stays on top goes to the very end.
    if (!options.stays_on_top) {
        at = std::find_if(_screens.begin(), _screens.end(),
                          [](const Screen& s) { return s.options.stays_on_top && live(s.control.get()); });
    }
    _screens.insert(at, {WeakRef<Control>(screen), screen->get_instance_id(), std::move(options)});
    _watch(screen);
    if (!reason.empty()) push_pause(reason, screen);
    _emit_top_if_changed(before);
}

void ScreenStack::_erase_screen_at(size_t index) {
    // The entry is moved out before the erase, as its id and reason are still needed to find its
    // pause.
    const Screen gone = std::move(_screens[index]);
    _screens.erase(_screens.begin() + std::ptrdiff_t(index));
    if (gone.options.pause_reason.empty()) return;
    // Takes back one matching pause, the newest. A pause that the same node pushed under another
    // reason, or once more under this one, stays in force.
    for (auto it = _pauses.rbegin(); it != _pauses.rend(); ++it) {
        if (it->holder == gone.id && it->reason == gone.options.pause_reason) {
            // The base of a reverse iterator lies one element further on, so the step by one
            // yields the forward iterator to this very element. pop_pause does the same.
            _pauses.erase(std::next(it).base());
            break;
        }
    }
    _lift_if_empty();
}

// Drops the entry and its pause only; the node stays in the tree, and freeing it is up to the
// caller. A screen that was never pushed changes nothing.
void ScreenStack::pop_screen(const Control* screen) {
    if (!screen) return;
    Control* before = get_top_screen();
    for (size_t i = 0; i < _screens.size(); ++i) {
        if (_screens[i].id == screen->get_instance_id()) {
            _erase_screen_at(i);
            break;
        }
    }
    _emit_top_if_changed(before);
}

// Asks for an entry, not for a live screen. One that is queued for deletion still counts here but
// cannot be the top, so is_on_top_screen answers false for its controls.
bool ScreenStack::has_screen(const Control* screen) const {
    if (!screen) return false;
    return std::any_of(_screens.begin(), _screens.end(),
                       [id = screen->get_instance_id()](const Screen& s) { return s.id == id; });
}

// Dead entries are skipped, so a screen that is closing gives way to the one beneath it even
// before its entry is removed.
Control* ScreenStack::get_top_screen() const {
    for (auto it = _screens.rbegin(); it != _screens.rend(); ++it)
        if (Control* c = it->control.get(); live(c)) return c;
    return nullptr;
}

int ScreenStack::get_screen_count() const {
    return int(std::count_if(_screens.begin(), _screens.end(), [](const Screen& s) { return live(s.control.get()); }));
}

// The result tells whether a screen was there to take the request, not whether anything closed: a
// top screen without a handler also gives true.
bool ScreenStack::go_back() {
    Control* top = get_top_screen();
    if (!top) {
        back_unclaimed.emit();
        return false;
    }
    for (auto it = _screens.rbegin(); it != _screens.rend(); ++it) {
        if (it->control.get() != top) continue;
        // A copy: the handler usually closes the screen, which drops its entry.
        const std::function<void()> on_back = it->options.on_back;
        if (on_back) on_back();
        break;
    }
    return true;
}

std::vector<Rect2> ScreenStack::get_open_boxes() const {
    std::vector<Rect2> out;
    const Rect2 view = Viewport::main().get_visible_rect();
    for (const Screen& s : _screens) {
        const Control* c = s.control.get();
        if (!live(c) || !c->is_visible_in_tree()) continue;
        // The layer's own visibility is checked besides the control's, so a screen on a hidden
        // canvas layer adds no boxes.
        bool layer_shown = true;
        for (const Node* n = c; n != nullptr; n = n->get_parent())
            if (n->is_kind(KIND_CANVAS_LAYER)) {
                layer_shown = static_cast<const CanvasLayer*>(n)->is_visible();
                break;
            }
        if (layer_shown) KeepClear::collect_boxes(c, view, out);
    }
    return out;
}

// The callers read the top screen before they change `_screens` and pass it in here. A change
// below the top stays silent, and the signal carries null when the last screen goes.
void ScreenStack::_emit_top_if_changed(Control* before) {
    Control* after = get_top_screen();
    if (after != before) top_screen_changed.emit(after);
}

// ---- Pause -------------------------------------------------------------------------------------------

void ScreenStack::push_pause(std::string_view reason, Node* holder) {
    if (!live(holder) || !is_inside_tree()) return;
    SceneTree* tree = get_tree();
    // Only the first reason looks at the tree's state. A later one would find the pause the stack
    // itself had set, take it for someone else's, and the game would stay paused at the end.
    if (_pauses.empty()) {
        _paused_by_stack = !tree->is_paused();
        tree->set_paused(true);
    }
    // The same reason and holder may be entered twice and then need two pops.
    _pauses.push_back({std::string(reason), holder->get_instance_id()});
    _watch(holder);
}

void ScreenStack::pop_pause(std::string_view reason, const Node* holder) {
    if (!holder) return;
    const ObjectID id = holder->get_instance_id();
    // Holder and reason must both match. A pair that is not held changes nothing, so an extra pop
    // cannot end another holder's pause.
    for (auto it = _pauses.rbegin(); it != _pauses.rend(); ++it) {
        if (it->holder == id && it->reason == reason) {
            _pauses.erase(std::next(it).base());
            _lift_if_empty();
            return;
        }
    }
}

bool ScreenStack::holds_pause(const Node* holder) const {
    if (!holder) return false;
    return std::any_of(_pauses.begin(), _pauses.end(),
                       [id = holder->get_instance_id()](const Pause& p) { return p.holder == id; });
}

// Oldest first, with a reason listed once for each time it is held.
std::vector<std::string> ScreenStack::get_pause_reasons() const {
    std::vector<std::string> out;
    out.reserve(_pauses.size());
    for (const Pause& p : _pauses) out.push_back(p.reason);
    return out;
}

void ScreenStack::_lift_if_empty() {
    if (!_pauses.empty()) return;
    // The flag is cleared whether or not the pause is lifted, so the next first reason starts from
    // the tree's state at that time.
    const bool lift = _paused_by_stack;
    _paused_by_stack = false;
    // A pause that was there before the first reason is not ours to end.
    if (lift && is_inside_tree()) get_tree()->set_paused(false);
}

// One connection serves a node however many entries it has. It stays after a pop, and _holder_left
// then simply finds nothing to remove.
void ScreenStack::_watch(Node* holder) {
    const ObjectID id = holder->get_instance_id();
    if (std::find(_watched.begin(), _watched.end(), id) != _watched.end()) return;
    _watched.push_back(id);
    holder->tree_exiting.connect([this, id] { _holder_left(id); }, this, CONNECT_ONE_SHOT);
}

void ScreenStack::_holder_left(ObjectID holder) {
    // The connection fires once, so the id must be forgotten here. Otherwise a node that returned
    // to the tree and was pushed again would go unwatched.
    _watched.erase(std::remove(_watched.begin(), _watched.end(), holder), _watched.end());
    Control* before = get_top_screen();
    _screens.erase(
        std::remove_if(_screens.begin(), _screens.end(), [holder](const Screen& s) { return s.id == holder; }),
        _screens.end());
    const size_t had = _pauses.size();
    // Every pause of the node goes, including those it took through push_pause without being a
    // screen.
    _pauses.erase(
        std::remove_if(_pauses.begin(), _pauses.end(), [holder](const Pause& p) { return p.holder == holder; }),
        _pauses.end());
    if (_pauses.size() != had) _lift_if_empty();
    _emit_top_if_changed(before);
}
