/*
 * Runs one roulette session, from opening the popup to handing back the hot bar when it leaves the
 * tree. open() puts the game on the screen stack and setup() ties it to a wheel building, whose
 * deposit is the stake. spin() draws a random angle and a drag, _process() turns the wheel until
 * it is slow enough, and _finish_spin() reads the sector under the pointer, pays or not, and then
 * empties the deposit. _rotation is the shared state: the drawing and the result both derive from
 * it, so what the player sees is what counts. _spinning guards the selection and a second spin.
 */
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"

QM_REGISTER_SCENE(RouletteGame::SCENE_PATH, RouletteGame)

namespace {
constexpr double TAU = 6.283185307179586;
const Color SELECTED_TINT{1.0f, 0.85f, 0.35f, 1.0f};
// Weak, so current() gives null once the game is destroyed, even if nobody reset this.
WeakRef<RouletteGame> g_current;

void toast(const std::string& text, int kind) { GameNotificationHub::toast(text, kind, RouletteGame::TOAST_SEC); }

// Depth-first search that tests the node itself before its children. A node with the right name
// that is not a Control does not end the search; its children are still tried.
Control* find_named(Node* node, const char* name) {
    if (node == nullptr) return nullptr;
    if (node->get_name() == name)
        if (auto* c = dynamic_cast<Control*>(node)) return c;
    for (Node* child : node->get_children())
        if (Control* found = find_named(child, name)) return found;
    return nullptr;
}

// Null when the container manager is not loaded, so callers must test the result before they count
// or pay.
std::shared_ptr<InventoryData> backpack() {
    auto* containers = autoload<InventoryContainerManager>();
    return containers ? containers->get_backpack() : nullptr;
}
} // namespace

// Paints the wheel from the owning game's _rotation and _scale. It keeps no state of its own, so a
// change to either shows only after queue_redraw(). The back pointer is not owned; the surface is
// a child of that game.
class RouletteGame::WheelSurface : public Control {
public:
    explicit WheelSurface(const RouletteGame* game) : _game(game) { set_mouse_filter(MOUSE_FILTER_IGNORE); }
    void _draw() override {
        const Vector2 c = get_size() * 0.5f;
        const float d = std::min(get_size().x, get_size().y);
        // The margin leaves room for the pointer, which reaches past the rim. With a 200 pixel
        // surface at scale 1 the radius is 90, and the pointer's outer edge at 98 still fits in
        // the half size of 100.
        const float r = d * 0.5f - std::clamp(10.0f * _game->_scale, 4.0f, 14.0f);
        if (r <= 0) return;
        const float rot = float(_game->_rotation);
        const float step = float(TAU) / SEGMENT_COUNT;
        // Angles are measured from the top: the quarter turn taken off puts the start of sector 0
        // straight up at rotation 0. sector_for_rotation() relies on this, so change both together
        // or the pointer shows a different sector from the one paid.
        auto point = [&](float a, float radius) {
            const float screen = a + rot - float(TAU) / 4.0f;
            return c + Vector2(std::cos(screen), std::sin(screen)) * radius;
        };
        for (int i = 0; i < SEGMENT_COUNT; ++i) {
            std::vector<Vector2> fan{c};
            // Seven points split each 15 degree sector into six steps of 2.5 degrees, so its outer
            // edge looks round. Both ends are included, so neighbouring sectors share an edge.
            for (int k = 0; k <= 6; ++k) fan.push_back(point(step * (float(i) + float(k) / 6.0f), r));
            draw_colored_polygon(fan, segment_color(SEGMENT_MULTIPLIERS[size_t(i)]));
        }
        // Five percent of the diameter: 160 pixels give size 8 and 260 give 13.
        const int font_size = std::clamp(int(0.05f * d), 8, 16);
        if (Ref<Font> font = get_theme_font()) {
            for (int i = 0; i < SEGMENT_COUNT; ++i) {
                const std::string text = std::to_string(SEGMENT_MULTIPLIERS[size_t(i)]);
                const Vector2 p = point(step * (float(i) + 0.5f), 0.8f * r);
                const float w = font->get_string_width(text, font_size);
                // Centres the number on its point, half its width to the left and 0.4 of the font
                // size down.
                draw_string(font, p + Vector2(-w * 0.5f, float(font_size) * 0.4f), text, HorizontalAlignment::LEFT,
                            -1.0f, font_size, Color(0.08f, 0.08f, 0.1f, 1));
            }
        }
        draw_arc(c, r, 0, float(TAU), 48, Color(0.08f, 0.08f, 0.1f, 1), 3.0f);
        const float half = std::max(4.0f, 0.06f * r);
        // The pointer does not use point(), so it stays at the top while the sectors turn. Its tip
        // lies 6 pixels inside the rim, and it is drawn last to cover the sectors.
        draw_colored_polygon({c + Vector2(0, -(r - 6)), c + Vector2(-half, -(r + 8)), c + Vector2(half, -(r + 8))},
                             Color(1, 1, 1, 1));
    }

private:
    const RouletteGame* _game;
};

// Finds the sector at the top by undoing the turn: a wheel turned by r shows the angle -r there,
// wrapped into one turn. For r = 1.0 this is 5.283, and divided by the sector width 0.2618 it
// gives 20.18, so sector 20, an x1.
int RouletteGame::sector_for_rotation(double rotation) {
    double m = std::fmod(-rotation, TAU);
    if (m < 0) m += TAU;
    // The small addition keeps an angle exactly on a border from rounding down into the sector
    // before it. It can also lift an angle just below a full turn to 24, which the clamp brings
    // back to 23, the last valid index.
    return std::clamp(int(std::floor(m / (TAU / SEGMENT_COUNT) + 1e-9)), 0, SEGMENT_COUNT - 1);
}

// x20 has no case of its own and takes the default red, as would a new multiplier until it gets a
// case.
Color RouletteGame::segment_color(int multiplier) {
    switch (multiplier) {
    case 1: return {0.95f, 0.78f, 0.2f, 1};
    case 3: return {0.3f, 0.75f, 0.35f, 1};
    case 5: return {0.25f, 0.55f, 0.95f, 1};
    case 10: return {0.65f, 0.35f, 0.9f, 1};
    default: return {0.92f, 0.28f, 0.25f, 1};
    }
}

RouletteGame* RouletteGame::current() { return g_current.get(); }

// Returns null when an argument is null or the screen stack refuses the popup; in both cases the
// hot bar and the inventory screen are left untouched.
RouletteGame* RouletteGame::open(Node* parent, RouletteWheel* building) {
    if (parent == nullptr || building == nullptr) return nullptr;
    auto made = std::make_unique<RouletteGame>();
    // The raw pointer is taken before ownership moves to the screen stack, and it is used only
    // after the stack has accepted the popup.
    RouletteGame* game = made.get();
    ScreenStack::ScreenOptions options;
    options.pause_reason = PAUSE_REASON;
    // The back handler holds a weak reference, so calling it after the game is gone does nothing.
    WeakRef<RouletteGame> weak(game);
    options.on_back = [weak] {
        if (RouletteGame* g = weak.get()) g->close();
    };
    if (ScreenStack::open_popup_for(parent, std::move(made), ScreenStack::Layer::ROULETTE, "RouletteLayer", &options) ==
        nullptr)
        return nullptr;
    g_current = WeakRef<RouletteGame>(game);
    game->setup(building);
    if (Control* bar = find_named(parent, "HotBarInventory")) {
        // Remembered so that _exit_tree() can show the same bar again, whichever way the game
        // ends.
        game->_hot_bar = WeakRef<Control>(bar);
        bar->hide();
    }
    if (auto* screen = dynamic_cast<InventoryInterface*>(find_named(parent, "InventoryInterface")))
        game->_watch_inventory_screen(screen);
    return game;
}

void RouletteGame::_watch_inventory_screen(InventoryInterface* screen) {
    // Kept weak for the visibility handler and for _exit_tree(), which must take this game's
    // handlers off the screen if it still exists.
    _inventory_screen = WeakRef<InventoryInterface>(screen);
    // A click outside the screen only hides it; any other close (its inventory or escape key) takes the
    // roulette with it.
    screen->force_close.connect(
        [this](int reason) {
            if (reason != InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE) close();
        },
        this);
    // The deposit's screen shows above the roulette; once it hides the roulette is in front again.
    screen->visibility_changed.connect(
        [this] {
            InventoryInterface* s = _inventory_screen.get();
            auto* layer = dynamic_cast<CanvasLayer*>(get_parent());
            if (s == nullptr || layer == nullptr) return;
            layer->set_layer(s->is_visible() ? DEPOSIT_LAYER : ScreenStack::layer_order(ScreenStack::Layer::ROULETTE));
        },
        this);
}

RouletteGame::RouletteGame() {
    set_name("RouletteGame");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MOUSE_FILTER_STOP);
    // The popup is opened with a pause reason, so without this mode _process() would stand still
    // with the paused game and the wheel would not turn.
    set_process_mode(PROCESS_MODE_ALWAYS);
    _build();
}

RouletteGame::~RouletteGame() = default;

// Called from the constructor, so the widget pointers are set before setup(), _layout() or
// _refresh() use them. Sizes are left to _layout(), and the texts of the two empty labels to
// _refresh().
void RouletteGame::_build() {
    auto* dim = make_child<ColorRect>(Color(0, 0, 0, 0.55f));
    dim->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    dim->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _title = UiKit::title(this, "幸运转盘");
    auto* surface = make_child<WheelSurface>(this);
    _surface = surface;
    auto* right = make_child<VBoxContainer>();
    _right = right;
    right->set_separation(6);
    _deposit_label = UiKit::label(right, "", "", "DepositLabel");
    _status_label = UiKit::label(right, "", "", "StatusLabel");
    for (Label* l : {_deposit_label, _status_label}) l->set_meta("i18n_src", std::string());
    auto* multipliers = right->make_child<HBoxContainer>();
    multipliers->set_separation(3);
    for (int m : MULTIPLIERS) {
        Button* b = UiKit::button(multipliers, ("Multiplier" + std::to_string(m)).c_str(), "x" + std::to_string(m));
        b->set_meta("i18n_src", std::string());
        b->pressed.connect([this, m] { select_multiplier(m); }, this);
        // Pushed in the order of MULTIPLIERS; _refresh() matches buttons to multipliers by index.
        _multiplier_buttons.push_back(b);
    }
    auto* row1 = right->make_child<HBoxContainer>();
    row1->set_separation(8);
    _spin_button = UiKit::button(row1, "SpinButton", "开始转盘");
    _deposit_button = UiKit::button(row1, "DepositButton", "放入材料");
    auto* row2 = right->make_child<HBoxContainer>();
    row2->set_separation(8);
    _collapse_button = UiKit::button(row2, "CollapseButton", "收起转盘");
    _close_button = UiKit::button(row2, "CloseButton", "关闭转盘");
    _spin_button->pressed.connect([this] { spin(); }, this);
    _deposit_button->pressed.connect([this] { deposit(); }, this);
    _collapse_button->pressed.connect([this] { collapse(); }, this);
    _close_button->pressed.connect([this] { close(); }, this);
    resized.connect([this] { _layout(); }, this);
}

// Needs to run after open() has placed the game. It listens to the inventory the wheel holds at
// this moment, so items put in or taken out update the deposit label at once.
void RouletteGame::setup(RouletteWheel* building) {
    _building = WeakRef<RouletteWheel>(building);
    if (building && building->inventory_data)
        building->inventory_data->inventory_updated.connect([this](InventoryData*) { _refresh(); }, this);
    _layout();
    _refresh();
}

RouletteWheel* RouletteGame::_wheel() const { return _building.get(); }

// Fits the wheel into the left half and the button column into the right half, and runs again on
// each resize. At 640 x 360 the scale is 1, the title takes 30 pixels at the top and 44 are kept
// free at the bottom; 0.92 of the remaining 286 is 263, which the upper limit cuts to 260.
void RouletteGame::_layout() {
    const Vector2 size = get_size();
    // Without a size yet there is nothing to fit; the resized signal brings the layout back later.
    if (size.x <= 0 || size.y <= 0) return;
    _scale = std::clamp(size.y / BASE_UI_HEIGHT, 0.55f, 1.35f);
    const float s = _scale;
    const int title_font = std::clamp(int(20 * s), 12, 28);
    const int line_font = std::clamp(int(14 * s), 10, 20);
    const int button_font = std::clamp(int(13 * s), 9, 17);
    _title->add_theme_font_size_override("font_size", title_font);
    _title->set_position({0, 6});
    _title->set_size({size.x, float(title_font) + 4});
    for (Label* l : {_deposit_label, _status_label}) l->add_theme_font_size_override("font_size", line_font);
    const Vector2 mult_size{std::clamp(44 * s, 28.0f, 62.0f), std::clamp(24 * s, 16.0f, 36.0f)};
    const Vector2 action_size{std::clamp(92 * s, 56.0f, 124.0f), std::clamp(28 * s, 18.0f, 42.0f)};
    for (Button* b : _multiplier_buttons) {
        b->add_theme_font_size_override("font_size", button_font);
        b->set_custom_minimum_size(mult_size);
    }
    const float top = 6 + float(title_font) + 4;
    const float bottom = action_size.y + std::clamp(16 * s, 10.0f, 24.0f);
    const float column = size.x * 0.5f * 0.82f;
    for (Button* b : {_spin_button, _deposit_button, _collapse_button, _close_button}) {
        b->add_theme_font_size_override("font_size", button_font);
        // Half the column less 4 pixels lets two buttons and the row's gap of 8 fit side by side.
        b->set_custom_minimum_size({std::min(action_size.x, column * 0.5f - 4), action_size.y});
    }
    _diameter = std::clamp(std::min(0.92f * size.x * 0.5f, 0.92f * (size.y - top - bottom)), MIN_WHEEL_DIAMETER,
                           MAX_WHEEL_DIAMETER);
    _surface->set_size({_diameter, _diameter});
    _surface->set_position({size.x * 0.25f - _diameter * 0.5f, top + (size.y - top - bottom - _diameter) * 0.5f});
    // Must be read after the font and button sizes above are set, since the column's minimum
    // height follows from them.
    const Vector2 stack = _right->get_combined_minimum_size();
    _right->set_size({column, stack.y});
    // Centred in height, but never higher than the lower edge of the title.
    _right->set_position({size.x * 0.5f + (size.x * 0.5f - column) * 0.5f, std::max(top, (size.y - stack.y) * 0.5f)});
    _surface->queue_redraw();
}

// Rebuilds both lines and the button tints from the current state, so it may be called at any
// time. A wheel that is gone or has no inventory reads as empty.
void RouletteGame::_refresh() {
    RouletteWheel* wheel = _wheel();
    std::string deposit = LocaleManager::tr("材料：");
    if (wheel == nullptr || !wheel->inventory_data) {
        deposit += LocaleManager::tr("空");
    } else {
        int64_t kinds = 0, total = 0;
        for (const auto& slot : wheel->inventory_data->slot_datas) {
            // Empty slots are skipped, so the first number counts filled slots and the second adds
            // up their quantities: one slot of 30 gives 1 and 30.
            if (!slot || !slot->get_item_data()) continue;
            ++kinds;
            total += slot->get_quantity();
        }
        deposit += TextFormat::fill(LocaleManager::tr("%d 类 / %d 个"), {std::to_string(kinds), std::to_string(total)});
    }
    _deposit_label->set_text(deposit);
    _status_label->set_text(LocaleManager::tr("已选倍率：") + (_selected > 0 ? "x" + std::to_string(_selected) : "-"));
    for (size_t i = 0; i < _multiplier_buttons.size(); ++i)
        _multiplier_buttons[i]->set_self_modulate(MULTIPLIERS[i] == _selected ? SELECTED_TINT : Color(1, 1, 1, 1));
}

// Deposit and collapse are locked along with the rest, because the payout is worked out from the
// deposit only when the wheel stops.
void RouletteGame::_set_buttons_enabled(bool enabled) {
    for (Button* b : {_spin_button, _deposit_button, _collapse_button, _close_button}) b->set_disabled(!enabled);
    for (Button* b : _multiplier_buttons) b->set_disabled(!enabled);
}

void RouletteGame::select_multiplier(int multiplier) {
    // _finish_spin() compares the landing with _selected, so the choice must not change while the
    // wheel turns.
    if (_spinning) return;
    _selected = multiplier;
    _refresh();
}

// Tests each filled slot for the stake plus the prize: 10 minerals at x5 need room for 60. An
// empty deposit owes nothing and passes, while a filled one without a backpack fails.
bool RouletteGame::_backpack_takes_payout(int multiplier) const {
    RouletteWheel* wheel = _wheel();
    if (wheel == nullptr || !wheel->inventory_data) return true;
    auto bag = backpack();
    for (const auto& slot : wheel->inventory_data->slot_datas) {
        if (!slot || !slot->get_item_data()) continue;
        if (!bag) return false;
        const int64_t payout = slot->get_quantity() * (1 + multiplier);
        if (ForgeInventoryUtil::count_pickup_capacity(bag, slot->get_item_data().get()) < payout) return false;
    }
    return true;
}

// All refusals come before any state changes, so a refused spin leaves the buttons and the wheel
// as they were.
void RouletteGame::spin() {
    if (_spinning) return;
    if (_selected <= 0) {
        toast("请先选择一个倍率", GameNotificationHub::INFO);
        return;
    }
    // What the wheel could pay must fit, or the player's own minerals would go with a payout that stops.
    if (!_backpack_takes_payout(_selected)) {
        toast("背包空间不足，无法开始转盘", GameNotificationHub::WARNING);
        return;
    }
    _set_buttons_enabled(false);
    _spinning = true;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    const double duration = rng.randf_range(SPIN_DURATION_MIN, SPIN_DURATION_MAX);
    // Between 12 and 20 whole turns plus a random part of one more. The whole turns are only for
    // show; the part, added to where the wheel already stands, spreads the stops over the sectors.
    const double total = double(rng.randi_range(12, 20)) * TAU + rng.randf_range(0.0, TAU);
    // Drag and starting speed go together: a speed that decays at rate k covers speed / k in all,
    // so total * k aims at the drawn angle. With a total of 100 and a duration of 5, k is 1 and
    // the speed starts at 100 radians per second.
    _k = VISC_DRAG_K_FACTOR / duration;
    _omega = total * _k;
}

void RouletteGame::_process(double delta) {
    if (!_spinning) return;
    // The exponential makes the decay independent of the frame rate: two half steps slow the wheel
    // exactly as much as one whole step.
    _omega *= std::exp(-_k * delta);
    _rotation += _omega * delta;
    _surface->queue_redraw();
    // Pure decay never reaches zero, so a threshold ends the spin. About 0.05 / k of the angle is
    // then left unturned, 0.05 radians when k is 1.
    if (std::abs(_omega) < ROULETTE_STOP_THRESHOLD) _finish_spin();
}

// Settles the spin from where the wheel really stopped; no result is fixed beforehand. _rotation
// is kept, so the next spin starts from this sector.
void RouletteGame::_finish_spin() {
    _spinning = false;
    _omega = 0.0;
    const int landed = SEGMENT_MULTIPLIERS[size_t(sector_for_rotation(_rotation))];
    if (landed == _selected) {
        pay_out(_selected);
        toast(LocaleManager::tr_fmt("命中 x%d！材料已返还，并发放奖励到背包", {std::to_string(_selected)}),
              GameNotificationHub::SUCCESS);
    } else {
        toast(LocaleManager::tr_fmt("停在 x%d，未命中 x%d，材料已消耗",
                                    {std::to_string(landed), std::to_string(_selected)}),
              GameNotificationHub::WARNING);
    }
    // Must follow pay_out(), which reads the stake from these slots. The deposit is emptied on a
    // hit as well, since the payout has already returned the stake.
    if (RouletteWheel* wheel = _wheel()) wheel->clear_deposit();
    _refresh();
    _set_buttons_enabled(true);
}

// Only adds to the backpack and leaves the deposit filled; emptying it is the caller's task.
void RouletteGame::pay_out(int multiplier) {
    RouletteWheel* wheel = _wheel();
    auto bag = backpack();
    if (wheel == nullptr || !wheel->inventory_data || !bag) return;
    for (const auto& slot : wheel->inventory_data->slot_datas) {
        if (!slot || !slot->get_item_data()) continue;
        const auto item = slot->get_item_data();
        const int64_t q = slot->get_quantity();
        // At least 1, because a stack size of 0 would make the chunk 0 and the loop below would
        // not end. Items that do not stack go in one by one.
        const int64_t stack = item->stackable ? std::max<int64_t>(1, item->max_stack_size) : 1;
        // The stake first, then the prize. With 30 minerals at x3 and stacks of 50 this hands over
        // 30, then 50 and 40.
        for (int64_t n : {q, q * multiplier}) {
            while (n > 0) {
                const int64_t chunk = std::min(n, stack);
                auto piece = std::make_shared<SlotData>(item, chunk);
                // Each chunk is a new slot, so the lock and the fish measures have to be copied
                // over by hand.
                piece->is_locked = slot->is_locked;
                piece->fish_weight_kg = slot->fish_weight_kg;
                piece->fish_length_cm = slot->fish_length_cm;
                if (!bag->pick_up_slot_data(piece)) {
                    toast("背包空间不足，部分物品丢失", GameNotificationHub::WARNING);
                    // Ends the whole payout, later slots included; chunks already picked up stay
                    // in the backpack.
                    return;
                }
                n -= chunk;
            }
        }
    }
}

// Asks for the deposit's inventory through the wheel's own signal, then lowers the roulette's
// layer so that screen shows above it. The visibility handler raises the layer again.
void RouletteGame::deposit() {
    RouletteWheel* wheel = _wheel();
    if (wheel == nullptr) return;
    wheel->toggle_inventory.emit(wheel);
    if (auto* layer = dynamic_cast<CanvasLayer*>(get_parent())) layer->set_layer(DEPOSIT_LAYER);
}

// Packs the building itself into the player's inventory, handing its contents to the pick-up as
// well. An empty answer means success; any other text is the reason, and the roulette then stays
// open.
void RouletteGame::collapse() {
    RouletteWheel* wheel = _wheel();
    auto* manager = autoload<PlayerManager>();
    auto bag = manager ? manager->get_registered_player_inventory() : nullptr;
    if (wheel == nullptr || !bag) return;
    auto* placed = autoload<PlacedObjectPickup>();
    const std::string refusal =
        placed ? placed->try_pickup_placed_object(wheel->placed_id, wheel->inventory_data, bag) : "无法收起";
    if (!refusal.empty()) {
        // The registry tells of a full backpack itself, through the pickup feed.
        if (refusal != PlacedObjectPickup::MSG_BACKPACK_FULL) toast(refusal, GameNotificationHub::WARNING);
        return;
    }
    // Done before closing, so that no external panel stays tied to the building just picked up.
    if (auto* containers = autoload<InventoryContainerManager>()) containers->clear_external_panel_for_owner(wheel);
    close();
}

void RouletteGame::close() {
    // The button, the back handler, the input handler, the inventory screen and collapse() can all
    // lead here, so a repeated call must not queue a second free.
    if (_closed) return;
    _closed = true;
    queue_free();
}

void RouletteGame::_unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        // Marked as handled first, so the same key press does not go on to act elsewhere.
        event.set_handled(true);
        close();
    }
}

// Undoes what open() changed outside the game. A spin still turning ends here without
// _finish_spin(), so it neither pays nor clears the deposit.
void RouletteGame::_exit_tree() {
    // Reset only if it still points here, so a game that leaves late does not wipe the reference
    // to a newer one.
    if (g_current.get() == this) g_current = WeakRef<RouletteGame>();
    _spinning = false;
    if (Control* bar = _hot_bar.get()) bar->show();
    if (InventoryInterface* screen = _inventory_screen.get()) {
        screen->force_close.disconnect_owner(this);
        screen->visibility_changed.disconnect_owner(this);
    }
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
    Control::_exit_tree();
}

void RouletteGame::redraw_wheel() { _surface->queue_redraw(); }
