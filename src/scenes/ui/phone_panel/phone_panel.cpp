/*
 * Builds the phone as one full-screen control and carries it from opening to release. `open` puts
 * a new panel on the screen stack, and `setup` then hides the hot bar, fits the body to the
 * viewport and writes the clock. A home button goes through `_open_app`, which places an app
 * inside the wallpaper and remembers it in a weak slot; the app's callback or a cancel press leads
 * back to the home screen. `close` and `_exit_tree` both end in `_release`, which gives back the
 * hot bar and the place on the stack once.
 */
#include "src/scenes/ui/phone_panel/phone_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/phone/item_data_phone.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"
#include "src/scenes/ui/phone_panel/game_2048.hpp"
#include "src/scenes/ui/phone_panel/phone_app.hpp"

QM_REGISTER_SCENE(PhonePanel::SCENE_PATH, PhonePanel)

namespace {
constexpr const char* FRAME = "res://assets/UI/phone/phone_frame";
constexpr const char* WALLPAPER = "res://assets/UI/phone/wallpaper";
// The phone's screen inside its frame (design pixels).
const Rect2 SCREEN_RECT(9, 20, 133, 207);

// Using the phone item opens the phone.
const bool g_opener_installed = [] {
    // The bool exists for its initialiser: running it at static initialisation hands the item a
    // callback, and that is how the item reaches this panel.
    ItemDataPhone::set_panel_opener([](PlayerBody* player) { PhonePanel::open(player); });
    return true;
}();

// Depth-first search, so the first match in tree order wins. A node with the right name that is no
// Control does not end the search; its children are still visited.
Control* find_hot_bar(Node* node) {
    if (node == nullptr) return nullptr;
    if (node->get_name() == "HotBarInventory")
        if (auto* c = dynamic_cast<Control*>(node)) return c;
    for (Node* child : node->get_children())
        if (Control* found = find_hot_bar(child)) return found;
    return nullptr;
}

// Returns the button, not the box round it, so the caller can connect `pressed`. The shrink flag
// keeps the button from stretching when the caption below it is wider.
Button* app_button(Node* parent, const char* name, const char* icon, const char* caption) {
    auto* box = parent->make_child<VBoxContainer>();
    box->set_separation(1);
    Button* b = UiKit::button(box, name, "", GameTheme::SMALL_BUTTON);
    b->set_icon(TextureLoader::load(icon, {24, 24}));
    b->set_custom_minimum_size({30, 30});
    b->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    Label* l = UiKit::label(box, caption, GameTheme::DIM_LABEL);
    l->set_horizontal_alignment(HorizontalAlignment::CENTER);
    l->add_theme_font_size_override("font_size", 6);
    return b;
}
} // namespace

PhonePanel::PhonePanel() {
    set_name("PhonePanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The panel itself stops the mouse, so a click beside the phone does not reach what lies
    // below. The dim rectangle and the body ignore the mouse and leave that to the panel.
    set_mouse_filter(MOUSE_FILTER_STOP);
    auto* dim = make_child<ColorRect>(Color(0, 0, 0, 0.5f));
    dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    dim->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _body = make_child<Control>();
    _body->set_name("PhoneBody");
    _body->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The phone is a picture, no panel box: marked, so the answers of its apps (the wheel's toasts) stand
    // beside it rather than over its screen.
    KeepClear::mark_box(_body);
    _frame = _body->make_child<TextureRect>();
    _frame->set_name("Frame");
    _frame->set_texture(TextureLoader::load(FRAME, {151, 247}));
    _frame->set_size(DEFAULT_DESIGN_SIZE);
    _frame->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _wallpaper = _body->make_child<TextureRect>();
    _wallpaper->set_name("Wallpaper");
    _wallpaper->set_texture(TextureLoader::load(WALLPAPER, {133, 207}));
    // From here on, children of the wallpaper are placed relative to the phone's screen, not to
    // its frame.
    _wallpaper->set_position(SCREEN_RECT.position);
    _wallpaper->set_size(SCREEN_RECT.size);
    _wallpaper->set_mouse_filter(MOUSE_FILTER_PASS);
    _time_label = UiKit::label(_wallpaper, "", "", "TimeLabel");
    _time_label->set_meta("i18n_src", std::string());
    _time_label->set_position({0, 4});
    _time_label->set_size({SCREEN_RECT.size.x, 14});
    _time_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _time_label->add_theme_font_size_override("font_size", 10);
    auto* home = _wallpaper->make_child<HBoxContainer>();
    _home = home;
    home->set_name("AppContainer");
    home->set_position({12, 40});
    home->set_separation(12);
    Button* wheel = app_button(home, "LuckyWheelButton", "res://assets/UI/phone/app_lucky_wheel", "幸运转盘");
    Button* puzzle = app_button(home, "Game2048Button", "res://assets/UI/phone/app_2048", "2048");
    wheel->pressed.connect([this] { _on_lucky_wheel_pressed(); }, this);
    puzzle->pressed.connect([this] { _on_2048_pressed(); }, this);
    _close_button = UiKit::button(_wallpaper, "CloseButton", "关闭", GameTheme::SMALL_BUTTON);
    // Centres the 44-wide button on the 133-wide screen: 66.5 - 22 = 44.5 on either side. Its top
    // is at 207 - 24 = 183, which leaves 6 below its height of 18.
    _close_button->set_position({SCREEN_RECT.size.x * 0.5f - 22, SCREEN_RECT.size.y - 24});
    _close_button->set_custom_minimum_size({44, 18});
    _close_button->pressed.connect([this] { close(); }, this);
    // The phone is open while the game is paused, so it must keep processing then or its buttons
    // and the cancel press would go dead.
    set_process_mode(PROCESS_MODE_ALWAYS);
}

// The tighter side decides, with 92% of the width and 82% of the height as limits. A 640x360 view
// with the 151x247 design gives min(3.90, 1.20), so about 1.20. A very small view stops at 0.5,
// where the phone may exceed those limits, and a huge one at 4. A design without area falls back
// to the default, which also avoids a division by zero.
float PhonePanel::scale_for(Vector2 view, Vector2 design) {
    if (design.x <= 0 || design.y <= 0) design = DEFAULT_DESIGN_SIZE;
    return std::clamp(std::min(0.92f * view.x / design.x, 0.82f * view.y / design.y), 0.5f, 4.0f);
}

namespace {
WeakRef<PhonePanel> g_current;
} // namespace

PhonePanel* PhonePanel::current() { return g_current.get(); }

PhonePanel* PhonePanel::open(PlayerBody* player) {
    SceneTree* tree = player ? player->get_tree() : SceneTree::get_singleton();
    Node* scene = tree ? tree->get_current_scene() : nullptr;
    if (scene == nullptr) return nullptr;
    auto made = std::make_unique<PhonePanel>();
    PhonePanel* phone = made.get();
    ScreenStack::ScreenOptions options;
    options.pause_reason = PAUSE_REASON;
    // The stack's back handler may outlive the panel, so it holds a weak reference and does
    // nothing once the phone is gone.
    WeakRef<PhonePanel> weak(phone);
    options.on_back = [weak] {
        if (PhonePanel* p = weak.get()) p->handle_cancel();
    };
    if (ScreenStack::open_popup_for(scene, std::move(made), ScreenStack::Layer::PHONE, "PhonePanelLayer", &options) ==
        nullptr)
        return nullptr;
    // `setup` looks up the scene through the panel's tree, so it has to wait until the stack has
    // added the panel. The raw pointer is used only after that success, because ownership left
    // with the move.
    phone->setup(player);
    g_current = weak;
    return phone;
}

void PhonePanel::setup(PlayerBody*) {
    SceneTree* tree = get_tree();
    if (Control* bar = find_hot_bar(tree ? tree->get_current_scene() : nullptr)) {
        // Weak, because the scene owns the bar and may free it while the phone is open. `_release`
        // shows it again if it still exists.
        _hot_bar = WeakRef<Control>(bar);
        bar->hide();
    }
    Viewport::main().size_changed.connect([this] { _apply_scale(); }, this);
    _apply_scale();
    const DateTime now = Time::get_datetime_local();
    char clock[8];
    std::snprintf(clock, sizeof(clock), "%02d:%02d", now.hour, now.minute);
    _time_label->set_text(clock);
}

void PhonePanel::_apply_scale() {
    const Vector2 view = Viewport::main().get_size();
    Vector2 design = DEFAULT_DESIGN_SIZE;
    if (_frame->get_texture()) design = _frame->get_texture()->get_size();
    const float s = scale_for(view, design);
    // The body keeps its design size and is scaled about its centre, so placing the unscaled box
    // in the middle is enough. In a 640x360 view it sits at (244.5, 56.5) whatever the scale.
    _body->set_size(design);
    _body->set_position(view * 0.5f - design * 0.5f);
    _body->set_pivot_offset(design * 0.5f);
    _body->set_scale({s, s});
}

Control* PhonePanel::get_open_app() const {
    if (Control* w = _wheel.get()) return w;
    return _puzzle.get();
}

void PhonePanel::_open_app(const char* path, const char* name, WeakRef<Control>& slot) {
    // This check keeps the phone to one app, and a second press on the same button does nothing.
    if (slot.get() != nullptr || get_open_app() != nullptr) return;
    std::string error;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(path, &error);
    auto* app = dynamic_cast<PhoneApp*>(made.get());
    // On a failed load or a node that is no PhoneApp, `made` still owns the node and frees it, and
    // the home screen stays as it was. Only after the cast succeeds is ownership released and
    // passed to the wallpaper.
    if (app == nullptr) return;
    made.release();
    app->set_name(name);
    _wallpaper->add_child(std::unique_ptr<Node>(app));
    slot = WeakRef<Control>(app);
    WeakRef<PhonePanel> weak(this);
    // The pointer refers to a member of this panel, so it may be followed only after the weak
    // reference has shown that the panel is alive.
    WeakRef<Control>* which = &slot;
    app->setup([weak, which] {
        if (PhonePanel* p = weak.get()) p->_close_app(*which);
    });
    _home->hide();
    _close_button->hide();
    _time_label->hide();
}

void PhonePanel::_close_app(WeakRef<Control>& slot) {
    if (Control* app = slot.get()) app->queue_free();
    // Cleared at once, since `queue_free` removes the app later; another app can then open without
    // waiting for that.
    slot = WeakRef<Control>();
    _home->show();
    _close_button->show();
    _time_label->show();
}

void PhonePanel::_on_lucky_wheel_pressed() { _open_app(AdSimulatorGame::SCENE_PATH, "AdSimulatorGame", _wheel); }

void PhonePanel::_on_2048_pressed() { _open_app(Game2048::SCENE_PATH, "Game2048", _puzzle); }

// The puzzle is closed from here, while the wheel is told of the back press and handles it itself.
// With neither open, the press closes the phone.
void PhonePanel::handle_cancel() {
    if (_puzzle.get() != nullptr) {
        _close_app(_puzzle);
    } else if (auto* wheel = dynamic_cast<AdSimulatorGame*>(_wheel.get())) {
        wheel->_on_back_pressed();
    } else {
        close();
    }
}

void PhonePanel::_unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed("ui_cancel")) return;
    event.set_handled(true);
    handle_cancel();
}

void PhonePanel::close() {
    if (Control* app = _wheel.get()) app->queue_free();
    if (Control* app = _puzzle.get()) app->queue_free();
    // Released before the deferred free, so the hot bar and the stack are restored right away.
    _release();
    queue_free();
}

void PhonePanel::_release() {
    if (_released) return;
    // Set before the rest, so a second call from `_exit_tree` after `close`, or one raised while
    // the screen is popped, returns at once.
    _released = true;
    // A newer phone may already be the current one; an older panel must not clear that entry.
    if (g_current.get() == this) g_current = WeakRef<PhonePanel>();
    if (Control* bar = _hot_bar.get()) bar->show();
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

void PhonePanel::_exit_tree() {
    // Covers a panel that leaves the tree without `close`, which would otherwise leave the hot bar
    // hidden.
    _release();
    Control::_exit_tree();
}
