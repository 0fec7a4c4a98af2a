/*
 * Runs a betting game in which a marble is shot up a gutter, falls through pegs and pays out if it
 * comes to rest in a lit slot. The constructor builds board and controls, _ready connects them,
 * and from then on state changes go through _enter_state, which also sets the message and
 * refreshes the controls. A round takes the bet from the wallet, rolls multiplier and lit slots
 * before the launch, and is settled by the marble's rested signal or sent back for another launch
 * when the marble stalls. A win waits in _pending_payout until its badge lands or the player
 * leaves, whichever comes first.
 */
#include "src/scenes/minigames/marble_arcade/marble_arcade.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/deferred.hpp"
#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/theme.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/minigames/marble_arcade/marble.hpp"
#include "src/scenes/minigames/marble_arcade/marble_coin_reward_fly.hpp"
#include "src/scenes/minigames/marble_arcade/marble_slot.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scripts/portrait_screen.hpp"

QM_REGISTER_SCENE(MarbleArcade::SCENE_PATH, MarbleArcade)

namespace {
// The board in the portrait view (270 x 520): walls, a roof that turns the marble out of the launch gutter
// on the right, pegs above y 340 and six slots below.
constexpr float LEFT = 6.0f, RIGHT = 264.0f, FLOOR = 440.0f, GUTTER_X = 240.0f, GUTTER_TOP = 240.0f;
constexpr int SLOT_COUNT = 6;
// The slots share the width between the left wall and the gutter: (240 - 6) / 6 = 39 each.
constexpr float SLOT_WIDTH = (GUTTER_X - LEFT) / SLOT_COUNT;
constexpr float DIVIDER_TOP = 388.0f;
// Midway between the gutter wall at 240 and the right wall at 264, and 8 above the floor, so a
// marble of radius 4 touches nothing while it waits.
const Vector2 LAUNCH_AT{252.0f, 432.0f};

const Color WARNING_COLOR{1.0f, 0.76f, 0.35f, 1.0f};
const Color SUCCESS_COLOR{0.45f, 0.92f, 0.62f, 1.0f};
const Color INFO_COLOR{0.88f, 0.9f, 0.94f, 1.0f};
const Color TIER_ON{1.0f, 0.85f, 0.2f, 1.0f};
const Color TIER_OFF{0.31f, 0.161f, 0.118f, 1.0f};
const Color CHARGE_LOW{0.28f, 0.88f, 0.38f, 1.0f};
const Color CHARGE_MID{0.98f, 0.86f, 0.18f, 1.0f};
const Color CHARGE_HIGH{0.92f, 0.22f, 0.18f, 1.0f};

// Both lookups are made afresh at each use and may give null, so callers test the result and the
// arcade still runs without these services.
PlayerManager* wallet() { return autoload<PlayerManager>(); }
AudioManager* audio() { return autoload<AudioManager>(); }

// The format must expect a long long, as in "%04lld", because the value is cast to that type; 60
// then becomes "0060".
std::string pad(const char* format, int64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), format, static_cast<long long>(value));
    return buf;
}

Color charge_color(double ratio) {
    const float r = float(std::clamp(ratio, 0.0, 1.0));
    return r <= 0.5f ? CHARGE_LOW.lerp(CHARGE_MID, r * 2.0f) : CHARGE_MID.lerp(CHARGE_HIGH, (r - 0.5f) * 2.0f);
}

// The body stays at its parent's origin and the segment holds the end points in playfield
// coordinates; _draw relies on this when it adds the body's position to them.
StaticBody2D* wall(Node* parent, Vector2 a, Vector2 b) {
    auto* body = parent->make_child<StaticBody2D>();
    body->make_child<CollisionShape2D>(std::make_shared<SegmentShape2D>(a, b));
    body->set_physics_material_override(std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.1f, 0.15f}));
    return body;
}
} // namespace

MarbleArcade::MarbleArcade() {
    set_name("MarbleArcade");
    _build_board();
    _build_ui();
}

MarbleArcade::~MarbleArcade() = default;

// Walks the running sum of the weights until it reaches the roll, so each entry owns as many rolls
// as its weight. With weights 5 and 3, rolls 1 to 5 give the first value and 6 to 8 the second.
// The roll is meant to start at 1; one above the total gets the last entry.
int64_t MarbleArcade::multiplier_for_roll(int64_t r) {
    int64_t sum = 0;
    for (const Multiplier& m : MULTIPLIERS) {
        sum += m.weight;
        if (sum >= r) return m.value;
    }
    return MULTIPLIERS[std::size(MULTIPLIERS) - 1].value;
}

int64_t MarbleArcade::lit_slot_count(int64_t multiplier, int64_t slot_count) {
    int64_t lit = 1;
    for (const Multiplier& m : MULTIPLIERS)
        if (m.value == multiplier) lit = m.lit_slots;
    // The cap matters to _roll_round, which resizes its list to this count: a larger number would
    // append slots of index 0 instead of cutting the list. A multiplier missing from the table
    // lights one slot.
    return std::min(lit, slot_count);
}

// ------------------------------------------------------------------------------------------------ building

void MarbleArcade::_build_board() {
    _playfield = make_child<Node2D>();
    _playfield->set_name("Playfield");
    wall(_playfield, {LEFT, 120}, {LEFT, FLOOR});
    wall(_playfield, {RIGHT, 130}, {RIGHT, FLOOR});
    wall(_playfield, {LEFT, FLOOR}, {RIGHT, FLOOR});
    wall(_playfield, {LEFT, 120}, {60, 88});
    wall(_playfield, {60, 88}, {200, 88});
    // The slope over the gutter: a marble rising at x 252 meets it and is turned left towards the
    // pegs.
    wall(_playfield, {200, 88}, {RIGHT, 130});
    // The gutter's wall ends at y 240, so the marble is parted from the pegs only below that
    // height.
    wall(_playfield, {GUTTER_X, GUTTER_TOP}, {GUTTER_X, FLOOR});
    // Only the five inner dividers are made, at x 45, 84 and so on up to 201; the left wall and
    // the gutter wall close the outer slots.
    for (int k = 1; k < SLOT_COUNT; ++k) {
        const float x = LEFT + SLOT_WIDTH * float(k);
        wall(_playfield, {x, DIVIDER_TOP}, {x, FLOOR});
    }
    // Pegs: eight staggered rows among which the marble falls.
    for (int row = 0; row < 8; ++row) {
        const float y = 128.0f + 26.0f * float(row);
        // Odd rows start half a spacing further right, at 35 instead of 22, which puts their pegs
        // under the gaps of the row above. The limit of 230 keeps pegs clear of the gutter wall
        // and gives eight to either kind of row.
        for (float x = 22.0f + (row % 2 ? 13.0f : 0.0f); x < GUTTER_X - 10.0f; x += 26.0f) {
            auto* peg = _playfield->make_child<StaticBody2D>();
            peg->set_position({x, y});
            peg->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(2.5f));
            peg->set_physics_material_override(std::make_shared<PhysicsMaterial>(PhysicsMaterial{0.1f, 0.35f}));
        }
    }
    _slots_root = make_child<Node2D>();
    _slots_root->set_name("Slots");
    for (int k = 0; k < SLOT_COUNT; ++k) {
        auto* slot = _slots_root->make_child<MarbleSlot>(k, Vector2(SLOT_WIDTH - 2.0f, FLOOR - DIVIDER_TOP));
        // The half moves the position to the middle of the slot's share: slot 0 stands at x 6 + 39
        // * 0.5 = 25.5.
        slot->set_position({LEFT + SLOT_WIDTH * (float(k) + 0.5f), FLOOR - 2.0f});
    }
    _marble_container = make_child<Node2D>();
    _marble_container->set_name("MarbleContainer");
    launch_point = make_child<Node2D>();
    launch_point->set_name("LaunchPoint");
    launch_point->set_position(LAUNCH_AT);
}

void MarbleArcade::_build_ui() {
    _ui = make_child<CanvasLayer>();
    _ui->set_name("UI");
    _ui->set_layer(10);
    auto* root = _ui->make_child<Control>();
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen and must let the pointer through wherever no control of its
    // own lies.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);

    auto* top = root->make_child<PanelContainer>();
    _top_panel = top;
    top->set_name("TopPanel");
    top->set_theme_type_variation(GameTheme::PANEL);
    top->set_position({0, 0});
    top->set_size({float(PortraitScreen::PORTRAIT_VIEWPORT.x), TOP_PANEL_HEIGHT});
    auto* column = UiKit::column(top, 2);
    // Makes one captioned cell of the row and returns its value label, which stays empty until
    // _refresh_displays fills it.
    auto number = [](Node* row, const char* caption, const char* name) {
        auto* box = row->make_child<VBoxContainer>();
        box->set_h_size_flags(Control::SIZE_EXPAND_FILL);
        UiKit::label(box, caption, GameTheme::DIM_LABEL)->set_horizontal_alignment(HorizontalAlignment::CENTER);
        Label* value = UiKit::label(box, "", GameTheme::TITLE_LABEL, name);
        value->set_horizontal_alignment(HorizontalAlignment::CENTER);
        value->set_meta("i18n_src", std::string());
        return value;
    };
    auto* numbers = column->make_child<HBoxContainer>();
    bet_label = number(numbers, "下注", "BetLabel");
    estimated_label = number(numbers, "预计", "EstimatedLabel");
    actual_label = number(numbers, "实得", "ActualLabel");
    multiplier_label = number(numbers, "倍率", "MultiplierLabel");
    auto* tiers = column->make_child<HBoxContainer>();
    tiers->set_name("TierLights");
    tiers->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    tiers->set_separation(4);
    for (int64_t value : TIER_VALUES) {
        auto* light = tiers->make_child<ColorRect>(TIER_OFF);
        light->set_name("Tier" + std::to_string(value));
        light->set_custom_minimum_size({36, 6});
        // Kept in the order of TIER_VALUES, because _refresh_displays pairs light and value by
        // index.
        _tier_lights.push_back(light);
    }
    message_label = UiKit::label(column, "", GameTheme::DIM_LABEL, "MessageLabel");
    message_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    message_label->set_meta("i18n_src", std::string());

    auto* bottom = root->make_child<VBoxContainer>();
    bottom->set_name("Controls");
    bottom->set_position({4, FLOOR + 4});
    bottom->set_size({float(PortraitScreen::PORTRAIT_VIEWPORT.x) - 8, 520 - FLOOR - 8});
    bottom->set_separation(3);
    auto* row1 = bottom->make_child<HBoxContainer>();
    row1->set_separation(4);
    _coin_controls = row1->make_child<HBoxContainer>();
    _coin_controls->set_name("CoinControls");
    _coin_controls->set_separation(3);
    _coin_icon = _coin_controls->make_child<TextureRect>();
    // Besides marking the balance, the icon is where the win badge flies to, so _resolve_round
    // reads its place on screen.
    _coin_icon->set_name("CoinIcon");
    _coin_icon->set_texture(TextureLoader::load("res://assets/Icons/items/coin", {14, 14}));
    _coin_icon->set_custom_minimum_size({14, 14});
    _coin_icon->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    balance_label = UiKit::label(_coin_controls, "", "", "BalanceLabel");
    balance_label->set_meta("i18n_src", std::string());
    balance_label->set_custom_minimum_size({44, 0});
    remove_button = UiKit::button(_coin_controls, "RemoveCoinsButton", "-");
    insert_button = UiKit::button(_coin_controls, "InsertCoinsButton", "+");
    for (Button* b : {remove_button, insert_button}) b->set_custom_minimum_size({26, UiKit::BUTTON_HEIGHT});
    start_button = UiKit::button(row1, "StartButton", "开始");
    start_button->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    back_button = UiKit::button(row1, "BackButton", "返回");
    auto* row2 = bottom->make_child<HBoxContainer>();
    row2->set_separation(4);
    launch_button = UiKit::button(row2, "LaunchButton", "发射");
    launch_button->set_custom_minimum_size({70, UiKit::BUTTON_HEIGHT});
    charge_bar = row2->make_child<ProgressBar>();
    charge_bar->set_name("ChargeBar");
    charge_bar->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    charge_bar->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    charge_bar->set_custom_minimum_size({0, 10});
    // The bar runs from 0 to 1 because _process feeds it the charge ratio, not seconds.
    charge_bar->set_min(0.0);
    charge_bar->set_max(1.0);
    charge_bar->set_show_percentage(false);
}

// ------------------------------------------------------------------------------------------------ life cycle

void MarbleArcade::_enter_tree() { PortraitScreen::enter_portrait(); }

void MarbleArcade::_ready() {
    if (PlayerManager* m = wallet()) {
        // The profile has to be loaded before the first refresh below, which shows the balance and
        // decides what the player can afford.
        m->ensure_persisted_profile_loaded();
        if (!_coins_connected) {
            m->coins_changed.connect([this](int64_t) { _refresh_displays(); }, this);
            _coins_connected = true;
        }
    }
    // The list is rebuilt from the tree and sorted by slot_index, so a changed order of children
    // does not change which slot is asked first when the marble rests.
    _slots.clear();
    for (Node* child : _slots_root->get_children())
        if (auto* slot = dynamic_cast<MarbleSlot*>(child)) _slots.push_back(slot);
    std::sort(_slots.begin(), _slots.end(), [](MarbleSlot* a, MarbleSlot* b) { return a->slot_index < b->slot_index; });
    // Bet buttons listen to down and up instead of a finished press, since holding one repeats the
    // step; the launch button does the same to measure the charge.
    insert_button->button_down.connect([this] { _hold_begin(true); }, this);
    insert_button->button_up.connect([this] { _hold_end(); }, this);
    remove_button->button_down.connect([this] { _hold_begin(false); }, this);
    remove_button->button_up.connect([this] { _hold_end(); }, this);
    start_button->pressed.connect([this] { start_round(); }, this);
    back_button->pressed.connect([this] { go_back(); }, this);
    launch_button->button_down.connect([this] { press_launch(); }, this);
    launch_button->button_up.connect([this] { release_launch(); }, this);
    Viewport::main().size_changed.connect([this] { _apply_safe_inset(); }, this);
    _apply_safe_inset();
    // The call runs later, when the arcade may already be gone, so it holds a weak reference and
    // gives up if that is empty.
    WeakRef<MarbleArcade> weak(this);
    ::call_deferred([weak] {
        MarbleArcade* self = weak.get();
        if (self == nullptr) return;
        self->_apply_safe_inset();
        // With the pivot in the middle, the pulse after a win swells the coin controls evenly
        // instead of from a corner.
        self->_coin_controls->set_pivot_offset(self->_coin_controls->get_size() * 0.5f);
        if (AudioManager* a = audio()) a->play_bgm(AudioManager::MAIN_MENU, AudioManager::DEFAULT_MUSIC_FADE_SEC, true);
    });
    // No slot is lit before a round is rolled, and the bet starts at zero, so the start button is
    // disabled until coins are inserted.
    for (MarbleSlot* slot : _slots) slot->set_lit(false);
    _bet = 0;
    _enter_state(GameState::IDLE);
}

void MarbleArcade::_exit_tree() {
    // Leaving in the middle of a charge skips release_launch, which would otherwise end this
    // sound.
    if (AudioManager* a = audio()) a->stop_marble_charge_sfx();
    // A win still flying to the counter is credited now: leaving never loses it.
    _credit_payout();
    PortraitScreen::exit_portrait();
    Node2D::_exit_tree();
}

// Runs in _ready, again in the deferred call and at each change of the view's size. It sets
// absolute positions, so repeated calls do not add up.
void MarbleArcade::_apply_safe_inset() {
    const float inset = PortraitScreen::get_viewport_safe_inset_top();
    if (_top_panel) {
        _top_panel->set_position({0, inset});
        _top_panel->set_size({float(PortraitScreen::PORTRAIT_VIEWPORT.x), TOP_PANEL_HEIGHT});
    }
    // Walls, slots and marble share one set of coordinates and must shift together, or the marble
    // would no longer meet the walls and slots as laid out.
    for (Node2D* n : {_playfield, _slots_root, _marble_container}) n->set_position({0, inset});
}

void MarbleArcade::go_back() {
    // Credited before the scene change, so that the win is in the wallet when the way out is
    // taken. If the change is refused, the badge still lands later but finds nothing left to pay.
    _credit_payout();
    PortraitScreen::exit_portrait();
    PlayerManager* m = wallet();
    if (m != nullptr && m->change_scene_to_file(MainMenu::SCENE_PATH)) return;
    // The way back was refused (the save before it failed): the arcade stays, in portrait again.
    PortraitScreen::enter_portrait();
    _apply_safe_inset();
}

// ------------------------------------------------------------------------------------------------ bet

int64_t MarbleArcade::_wallet() const {
    // Without a player manager the wallet counts as empty, which keeps rounds from starting.
    PlayerManager* m = wallet();
    return m ? m->get_coins() : 0;
}

// Tells whether the bet has left the wallet and may still be changed. That holds from the start of
// the round to the first launch; after a stall _stalled_retry closes the bet, so a second charge
// cannot be used to raise or withdraw it.
bool MarbleArcade::_bet_is_paid() const {
    return _state == GameState::READY || (_state == GameState::CHARGING && !_stalled_retry);
}

bool MarbleArcade::_can_step_up() const {
    if (_bet >= MAX_BET) return false;
    // A paid bet is already out of the wallet, so only the next step has to be there; a planned
    // one is still inside and must fit together with the step. If the step were 5, a bet of 10
    // with 12 coins in the wallet could grow when paid but not when planned.
    if (_bet_is_paid()) return _wallet() >= COIN_INSERT_STEP;
    return _bet + COIN_INSERT_STEP <= std::min(_wallet(), MAX_BET);
}

// Changes the bet by one step and returns whether it did, which _hold_begin and _process use to
// stop repeating. A planned bet is only a number, while a paid one moves coins in or out of the
// wallet at once.
bool MarbleArcade::step_bet(bool up) {
    const bool planned = _state == GameState::IDLE || _state == GameState::ROUND_END;
    const bool paid = _bet_is_paid();
    if (!planned && !paid) return false;
    PlayerManager* m = wallet();
    if (up) {
        if (planned) {
            const int64_t next = std::min({_bet + COIN_INSERT_STEP, _wallet(), MAX_BET});
            // The wallet may hold less than the bet plans, and then the minimum falls to or below
            // the bet; stepping up must not lower it.
            if (next <= _bet) return false;
            _bet = next;
        } else {
            const int64_t amount = std::min({COIN_INSERT_STEP, MAX_BET - _bet, _wallet()});
            // Coins are taken before the bet grows, so a refused payment leaves both as they were.
            if (amount <= 0 || m == nullptr || !m->try_spend_coins(amount)) return false;
            _bet += amount;
            if (AudioManager* a = audio()) a->play_coin_insert_sfx();
        }
    } else {
        // The last step down takes only what is left, so the bet ends at exactly zero and does not
        // go negative.
        const int64_t amount = std::min(COIN_INSERT_STEP, _bet);
        if (amount <= 0) return false;
        _bet -= amount;
        // Only a paid bet is refunded; a planned one was never taken, and returning it would
        // create coins.
        if (paid && m != nullptr) m->add_coins(amount);
    }
    _refresh_displays();
    _refresh_controls();
    return true;
}

void MarbleArcade::_hold_begin(bool up) {
    _hold_end();
    // The first step happens at once on the press. If it fails, no hold begins and nothing
    // repeats.
    if (!step_bet(up)) return;
    _holding = true;
    _hold_up = up;
    _hold_time = 0.0;
    _since_repeat = 0.0;
}

void MarbleArcade::_hold_end() { _holding = false; }

// ------------------------------------------------------------------------------------------------ rounds

void MarbleArcade::start_round() {
    if (_state != GameState::IDLE && _state != GameState::ROUND_END) return;
    // Checked here as well as on the button, because start_round is a method of its own and does
    // not look at the button's state.
    if (_bet < MIN_BET || _wallet() < _bet) return;
    PlayerManager* m = wallet();
    // Here the planned bet becomes a paid one. If the payment is refused, the state stays as it
    // was and the player can try again.
    if (m == nullptr || !m->try_spend_coins(_bet)) {
        _set_message(LocaleManager::tr("金币不足"), MessageKind::WARNING);
        return;
    }
    if (AudioManager* a = audio()) a->play_coin_insert_sfx();
    _round_won = 0;
    // The roll and the marble come before READY, since entering it shows the estimate from the new
    // multiplier and lets the player launch.
    _roll_round();
    _spawn_marble();
    _enter_state(GameState::READY);
}

void MarbleArcade::_roll_round() {
    int64_t total = 0;
    for (const Multiplier& m : MULTIPLIERS) total += m.weight;
    // The roll runs from 1 to the sum of the weights, the range multiplier_for_roll divides up, so
    // the fallback there is not reached.
    _multiplier = multiplier_for_roll(RandomNumberGenerator::global().randi_range(1, total));
    std::vector<int> indices;
    for (MarbleSlot* slot : _slots) indices.push_back(slot->slot_index);
    // Shuffling and then cutting gives a random set without repeats: with two slots to light, the
    // first two of the shuffled indices win.
    RandomNumberGenerator::global().shuffle(indices);
    indices.resize(size_t(lit_slot_count(_multiplier, int64_t(indices.size()))));
    _win_slots = indices;
    for (MarbleSlot* slot : _slots)
        slot->set_lit(std::find(_win_slots.begin(), _win_slots.end(), slot->slot_index) != _win_slots.end());
}

// The marble is kept by id, so this gives null once it has been freed instead of a dangling
// pointer.
Marble* MarbleArcade::get_marble() const { return object_from_id<Marble>(_marble_id); }

// Deletion is queued because this can run inside the marble's own rested signal, through a win, a
// loss or a stall. The id is cleared at once, so the old marble is no longer found in the
// meantime.
void MarbleArcade::_free_marble() {
    if (Marble* marble = get_marble()) marble->queue_free();
    _marble_id = ObjectID();
}

void MarbleArcade::_spawn_marble() {
    _free_marble();
    auto* marble = _marble_container->make_child<Marble>();
    // The launch point's local position is reused inside the marble container, which carries the
    // safe inset, so the marble starts in the gutter wherever the board has been shifted.
    marble->set_position(launch_point->get_position());
    marble->set_z_index(10);
    marble->rested.connect([this] { on_marble_rested(); }, this);
    // Frozen from the start; otherwise it would begin to fall or count still steps before the
    // launch.
    marble->prepare_at_launch();
    _marble_id = marble->get_instance_id();
}

// Begins a charge for a new round or after a stall. A second press while charging is ignored, so
// it cannot set the charge back to zero.
void MarbleArcade::press_launch() {
    if (_state != GameState::READY && _state != GameState::STALLED) return;
    _charging = true;
    _charge_time = 0.0;
    if (AudioManager* a = audio()) a->start_marble_charge_sfx();
    _enter_state(GameState::CHARGING);
}

void MarbleArcade::release_launch() {
    // A release without a matching press, such as a key let go after it was pressed elsewhere,
    // launches nothing.
    if (!_charging) return;
    _charging = false;
    if (AudioManager* a = audio()) a->stop_marble_charge_sfx();
    if (_state != GameState::CHARGING) return;
    _launch();
    _enter_state(GameState::BALL_IN_PLAY);
}

void MarbleArcade::_launch() {
    // Covers a marble that has vanished since it was spawned, because the launch below uses it
    // without a further test.
    if (get_marble() == nullptr) _spawn_marble();
    // Opens the round for one result; _resolve_round closes it again.
    _round_resolved = false;
    const double ratio = std::clamp(_charge_time / CHARGE_MAX_SEC, 0.0, 1.0);
    // The force grows evenly with the time held: a tap gives about the minimum, half the full time
    // the midpoint, and a longer hold no more than the maximum.
    const float force = LAUNCH_MIN_FORCE + (LAUNCH_MAX_FORCE - LAUNCH_MIN_FORCE) * float(ratio);
    const float angle =
        float(RandomNumberGenerator::global().randf_range(-LAUNCH_ANGLE_SPREAD_DEG, LAUNCH_ANGLE_SPREAD_DEG));
    // Up is negative y on the screen. The small random turn, converted from degrees to radians,
    // makes equal charges land differently.
    const Vector2 impulse = Vector2(0.0f, -force).rotated(angle * float(Math::PI) / 180.0f);
    // Each launch gets the full play time, including one that follows a stall.
    _time_in_play = 0.0;
    get_marble()->launch(impulse);
    charge_bar->set_value(0.0);
}

// Asks the slots in order and settles the round with the first one that holds the marble. One that
// stopped elsewhere, on a peg or back in the gutter, counts as stalled instead of lost.
void MarbleArcade::on_marble_rested() {
    if (_state != GameState::BALL_IN_PLAY) return;
    Marble* marble = get_marble();
    for (MarbleSlot* slot : _slots) {
        if (slot->overlaps_marble(marble)) {
            _resolve_round(slot->slot_index);
            return;
        }
    }
    on_marble_stalled();
}

// Reached from a rest outside the slots and from the time limit in _process. The bet is neither
// lost nor charged again: the player launches a fresh marble for the same multiplier and lit
// slots.
void MarbleArcade::on_marble_stalled() {
    if (_state != GameState::BALL_IN_PLAY) return;
    if (Marble* marble = get_marble()) {
        // At the time limit the marble may still be moving, so it is stopped here; a frozen marble
        // does not report a rest afterwards.
        marble->set_linear_velocity({0, 0});
        marble->set_freeze_enabled(true);
    }
    _stalled_retry = true;
    _enter_state(GameState::STALLED);
}

void MarbleArcade::_resolve_round(int slot_index) {
    // One launch gives one result, so a second report cannot pay or lose the bet twice.
    if (_round_resolved) return;
    _round_resolved = true;
    _stalled_retry = false;
    const bool win = std::find(_win_slots.begin(), _win_slots.end(), slot_index) != _win_slots.end();
    _free_marble();
    if (!win) {
        // The bet left the wallet when the round started, so a loss has nothing more to take.
        _round_won = 0;
        _set_message(LocaleManager::tr_fmt("未中奖，失去 %d 金币", {std::to_string(_bet)}), MessageKind::WARNING);
        _finish_round();
        return;
    }
    // The stake is part of the payout: a bet of 20 at x3 brings 60 coins, 40 more than was paid
    // in.
    const int64_t payout = _bet * _multiplier;
    _round_won = payout;
    // Noted before the badge flies, so that leaving during the flight can still credit it.
    _pending_payout = payout;
    char text[96];
    std::snprintf(text, sizeof(text), "中奖！+%lld 金币（%lld x %lld）", static_cast<long long>(payout),
                  static_cast<long long>(_bet), static_cast<long long>(_multiplier));
    _set_message(text, MessageKind::SUCCESS);
    if (auto* notice = autoload<PinballJackpotNotice>()) notice->notify_pinball_jackpot(_multiplier);
    // The state stays BALL_IN_PLAY until the badge has landed and the pulse has ended, which keeps
    // the bet and start buttons disabled. _round_resolved keeps the time limit from calling this a
    // stall meanwhile.
    auto* badge = _ui->make_child<MarbleCoinRewardFly>();
    badge->finished.connect(
        [this](int64_t) {
            _credit_payout();
            // A pulse still running would pull at the same scale, so it is ended and the scale put
            // back to 1 first.
            if (_pulse) _pulse->kill();
            _coin_controls->set_scale({1, 1});
            _pulse = _coin_controls->create_tween();
            auto set = [this](Vector2 v) { _coin_controls->set_scale(v); };
            auto get = [this] { return _coin_controls->get_scale(); };
            _pulse->tween_property<Vector2>(set, get, {1.2f, 1.2f}, 0.07);
            _pulse->tween_property<Vector2>(set, get, {1.0f, 1.0f}, 0.12)
                .set_trans(TweenEasing::TRANS_BACK)
                .set_ease(TweenEasing::EASE_OUT);
            // The next round opens only after the pulse, 0.07 + 0.12 = 0.19 seconds after the
            // badge lands.
            _pulse->tween_callback([this] { _finish_round(); });
        },
        this);
    const Vector2 view = Viewport::main().get_size();
    const Rect2 icon = _coin_icon->get_global_rect();
    badge->play(view * 0.5f, icon.position + icon.size * 0.5f, payout);
    // Shows the amount won now, while the balance beside it rises only when the payout is
    // credited.
    _refresh_displays();
}

// Pays the waiting win at most once. The badge, the way back and leaving the tree may all call it,
// and after the first call the others find zero.
void MarbleArcade::_credit_payout() {
    if (_pending_payout <= 0) return;
    const int64_t amount = _pending_payout;
    // Cleared before the coins are added, because that notifies listeners, and a call made from
    // there must not pay again.
    _pending_payout = 0;
    if (PlayerManager* m = wallet()) m->add_coins(amount);
    if (AudioManager* a = audio()) a->play_coin_gain_sfx();
}

void MarbleArcade::_finish_round() {
    // The old bet becomes the plan for the next round, cut to what is left: a bet of 20 with 12
    // coins in the wallet becomes 12.
    _bet = std::min(_bet, _wallet());
    _enter_state(_wallet() < MIN_BET ? GameState::GAME_OVER : GameState::ROUND_END);
}

// ------------------------------------------------------------------------------------------------ states

void MarbleArcade::_enter_state(GameState state) {
    // Stored first, since the helpers called below decide by the new state.
    _state = state;
    // The bet cannot be changed in these states, so a button still held must stop repeating.
    if (state == GameState::BALL_IN_PLAY || state == GameState::STALLED || state == GameState::GAME_OVER) _hold_end();
    switch (state) {
    case GameState::IDLE:
        _set_message(LocaleManager::tr_fmt("投币至少 %d 金币后点击开始", {std::to_string(MIN_BET)}), MessageKind::INFO);
        break;
    case GameState::READY: _set_message(LocaleManager::tr("可继续投币，长按发射键蓄力"), MessageKind::INFO); break;
    case GameState::CHARGING: _set_message(LocaleManager::tr("蓄力中，松开发射"), MessageKind::INFO); break;
    case GameState::BALL_IN_PLAY:
        _set_message(LocaleManager::tr("弹珠下落中，须落入亮灯槽位"), MessageKind::INFO);
        break;
    case GameState::STALLED:
        // Replaces the stalled marble with a fresh one in the gutter, ready before the launch
        // button is enabled.
        _spawn_marble();
        _set_message(LocaleManager::tr("弹珠未进槽，长按发射键重新发射"), MessageKind::WARNING);
        break;
    case GameState::ROUND_END: break; // the win or loss message stays
    case GameState::GAME_OVER:
        _set_message(LocaleManager::tr("金币不足，点击返回继续游戏"), MessageKind::WARNING);
        break;
    }
    _refresh_displays();
    _refresh_controls();
}

void MarbleArcade::_refresh_controls() {
    const bool planned = _state == GameState::IDLE || _state == GameState::ROUND_END;
    const bool can_change = planned || _bet_is_paid();
    // Works from the state, the bet and the wallet alone, so it can be called after a change to
    // any of them.
    insert_button->set_disabled(!can_change || !_can_step_up());
    remove_button->set_disabled(!can_change || _bet < COIN_INSERT_STEP);
    start_button->set_disabled(!planned || _bet < MIN_BET || _wallet() < _bet);
    start_button->set_text("开始");
    // The button stays enabled while charging, because letting it go is what fires the marble.
    launch_button->set_disabled(_state != GameState::READY && _state != GameState::STALLED &&
                                _state != GameState::CHARGING);
    back_button->set_disabled(false);
    // A button disabled under the finger may not report its release, so the hold is ended here.
    // The loop in _process notices this through _holding.
    if (_holding && (_hold_up ? insert_button : remove_button)->is_disabled()) _hold_end();
}

void MarbleArcade::_refresh_displays() {
    // Before the first roll there is no multiplier to show, so the panel gives "x-" and "0000" and
    // leaves the lights off. After a round the last values stay in view.
    const bool fresh = _state == GameState::IDLE && _multiplier == 1;
    bet_label->set_text(pad("%02lld", _bet));
    // With a bet of 20 at x3 this shows 0060; it follows the bet when coins are added after the
    // roll.
    estimated_label->set_text(fresh ? "0000" : pad("%04lld", _bet * _multiplier));
    actual_label->set_text(pad("%04lld", _round_won));
    balance_label->set_text(std::to_string(_wallet()));
    multiplier_label->set_text(fresh ? std::string("x-") : std::string("x").append(std::to_string(_multiplier)));
    for (size_t i = 0; i < _tier_lights.size(); ++i)
        _tier_lights[i]->set_color(!fresh && TIER_VALUES[i] == _multiplier ? TIER_ON : TIER_OFF);
}

void MarbleArcade::_set_message(const std::string& text, MessageKind kind) {
    message_label->set_text(text);
    message_label->add_theme_color_override("font_color", kind == MessageKind::WARNING   ? WARNING_COLOR
                                                          : kind == MessageKind::SUCCESS ? SUCCESS_COLOR
                                                                                         : INFO_COLOR);
}

// ------------------------------------------------------------------------------------------------ frames

void MarbleArcade::_process(double delta) {
    if (_holding) {
        _hold_time += delta;
        // Repeats begin only after the delay, so a short tap changes the bet by a single step.
        if (_hold_time >= COIN_HOLD_REPEAT_DELAY) {
            _since_repeat += delta;
            // A long frame can owe several steps and the remainder carries over: with an interval
            // of 0.1, a frame of 0.25 gives two steps and leaves 0.05. _holding is tested each
            // time, because a step that disables the button ends the hold from within.
            while (_holding && _since_repeat >= COIN_HOLD_REPEAT_INTERVAL) {
                _since_repeat -= COIN_HOLD_REPEAT_INTERVAL;
                if (!step_bet(_hold_up)) _hold_end();
            }
        }
    }
    if (_state == GameState::CHARGING) {
        // The time stops at the maximum, so a longer hold keeps the bar full until the release.
        _charge_time = std::min(_charge_time + delta, CHARGE_MAX_SEC);
        const double ratio = _charge_time / CHARGE_MAX_SEC;
        charge_bar->set_value(ratio);
        charge_bar->set_fill_color(charge_color(ratio));
        if (AudioManager* a = audio()) a->update_marble_charge_sfx(ratio);
    }
    if (_state == GameState::BALL_IN_PLAY && !_round_resolved) {
        _time_in_play += delta;
        // Without this limit, a marble that kept jittering and never counted as still would hold
        // up the round for good.
        if (_time_in_play >= BALL_MAX_PLAY_SEC) on_marble_stalled();
    }
}

void MarbleArcade::_unhandled_input(InputEvent& event) {
    // Escape and the phone's back key leave the arcade as its back button does, in any state.
    if (event.is_action_pressed("ui_cancel") || event.is_action_pressed("escape")) {
        event.set_handled(true);
        go_back();
        return;
    }
    // In other states the accept key is left unhandled, so it remains available to whatever else
    // listens for it.
    if (_state != GameState::READY && _state != GameState::CHARGING && _state != GameState::STALLED) return;
    if (event.is_action_pressed("ui_accept")) {
        event.set_handled(true);
        press_launch();
    } else if (event.is_action_released("ui_accept")) {
        // The key follows the same press and release path as the launch button, including its
        // charge and sound.
        event.set_handled(true);
        release_launch();
    }
}

void MarbleArcade::_draw() {
    // The board's face, the gutter and the pegs.
    draw_rect(Rect2(LEFT, 86, RIGHT - LEFT, FLOOR - 86), Color::from_html("#22283A"));
    draw_rect(Rect2(GUTTER_X, GUTTER_TOP, RIGHT - GUTTER_X, FLOOR - GUTTER_TOP), Color::from_html("#1A1F2E"));
    const float inset = PortraitScreen::get_viewport_safe_inset_top();
    // Walls and pegs are drawn from their collision shapes, so a change in _build_board shows up
    // here without a second list of coordinates.
    for (Node* child : _playfield->get_children()) {
        auto* body = dynamic_cast<StaticBody2D*>(child);
        if (body == nullptr) continue;
        for (Node* shape_node : body->get_children()) {
            auto* cs = dynamic_cast<CollisionShape2D*>(shape_node);
            if (cs == nullptr || !cs->get_shape()) continue;
            // This node does not move with the playfield, so the inset given to the playfield is
            // added by hand. Pegs take their place from the body, walls from the ends of their
            // segment.
            const Vector2 at = body->get_position() + Vector2(0, inset);
            if (auto* seg = dynamic_cast<const SegmentShape2D*>(cs->get_shape().get()))
                draw_line(at + seg->get_a(), at + seg->get_b(), Color::from_html("#8A93B0"), 2.0f);
            else if (auto* circle = dynamic_cast<const CircleShape2D*>(cs->get_shape().get()))
                draw_circle(at, circle->get_radius(), Color::from_html("#D8C27A"));
        }
    }
}
