/*
 * Draws a prize wheel, runs its spin and hands out what it stops on. The table from segments() is
 * the shared key: the drawing, the stop calculation and the grant all use the same sector index.
 * setup() has to follow construction, since it connects the advert service's signals and fills the
 * count label. A press on spin checks the backpack, consumes one spin and sets the starting speed;
 * _process() then slows the wheel each frame until _finish_spin() reads the sector from the angle
 * and grants it. Two flags shape the flow: _spinning blocks leaving and a second spin, _waiting
 * marks an advert request that is still open.
 */
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/font.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(AdSimulatorGame::SCENE_PATH, AdSimulatorGame)

namespace {
constexpr double TAU = 6.283185307179586;
const Color COUNT_ON{0.35f, 1.0f, 0.45f, 0.95f};
const Color COUNT_OFF{0.7f, 0.7f, 0.7f, 0.9f};
// Looked up anew on each call and possibly null, so the callers test the result before using it.
DailyAdManager* ads() { return autoload<DailyAdManager>(); }
} // namespace

// The surface the wheel is drawn on.
class AdSimulatorGame::WheelSurface : public Control {
public:
    explicit WheelSurface(const AdSimulatorGame* game) : _game(game) { set_mouse_filter(MOUSE_FILTER_IGNORE); }
    void _draw() override {
        const Vector2 c = get_size() * 0.5f;
        const float diameter = std::min(get_size().x, get_size().y);
        // The 4 pixel margin leaves a radius of 51 on a 110 pixel square; a surface too small for
        // it draws nothing.
        const float r = diameter * 0.5f - 4.0f;
        if (r <= 0) return;
        const float rot = float(_game->get_rotation_radians());
        const float step = float(TAU) / SEGMENT_COUNT;
        // Angles clockwise from the top: screen angle = a - 90 degrees.
        auto point = [&](float a, float radius) {
            const float screen = a + rot - float(TAU) / 4.0f;
            return c + Vector2(std::cos(screen), std::sin(screen)) * radius;
        };
        const int font_size = std::clamp(int(diameter * 0.03f), 6, 10);
        for (int i = 0; i < SEGMENT_COUNT; ++i) {
            // A fan from the centre through nine rim points, so eight short chords stand in for
            // the arc. The last point of one sector has the same angle as the first of the next,
            // which leaves no gap between colours.
            std::vector<Vector2> fan{c};
            for (int k = 0; k <= 8; ++k) fan.push_back(point(step * (float(i) + float(k) / 8.0f), r));
            draw_colored_polygon(fan, segments()[size_t(i)].color);
        }
        Ref<Font> font = get_theme_font();
        for (int i = 0; i < SEGMENT_COUNT; ++i) {
            // Each character on a line of its own along the sector's middle, from the rim inward, turned
            // so that its top faces the rim: every label reads from the rim inwards, on either half.
            const std::string label = segments()[size_t(i)].label;
            const float middle = step * (float(i) + 0.5f);
            const float turn = middle + rot; // the glyph's up points away from the centre
            float radius = 0.85f * r;
            for (size_t at = 0; at < label.size();) {
                const unsigned char lead = static_cast<unsigned char>(label[at]);
                // Byte length of a UTF-8 character, read from its lead byte. For 0xE9 the top
                // three bits are 7, not 6, and the top four are 0xE, so the length is 3. Cutting
                // by single bytes would split the Chinese labels into broken glyphs.
                const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
                const std::string ch = label.substr(at, len);
                at += len;
                if (font) {
                    const float w = font->get_string_width(ch, font_size);
                    draw_set_transform(point(middle, radius), turn);
                    draw_string(font, Vector2(-w * 0.5f, float(font_size) * 0.4f), ch, HorizontalAlignment::LEFT, -1.0f,
                                font_size, Color(0.05f, 0.05f, 0.08f, 1));
                }
                // Steps inward by slightly more than one glyph. At r = 51 and font size 6 the
                // radii run 43.35, 37.05 and so on down to 5.55, so seven characters fit before
                // the break keeps further ones from crossing the centre.
                radius -= float(font_size) * 1.05f;
                if (radius < 4.0f) break;
            }
        }
        // Drops the last glyph's shift and turn; without this the rim and the pointer would be
        // drawn in that glyph's coordinates.
        draw_set_transform(Vector2());
        draw_arc(c, r, 0, float(TAU), 48, Color(0.15f, 0.15f, 0.18f, 1), 0.5f);
        const float half = std::clamp(0.08f * r, 3.0f, 10.0f);
        // The pointer leaves out the wheel's rotation, so it stays at the top while the sectors
        // pass beneath it.
        draw_colored_polygon({c + Vector2(0, -(r - 4)), c + Vector2(-half, -(r + 12)), c + Vector2(half, -(r + 12))},
                             Color(1, 1, 1, 1));
    }

private:
    const AdSimulatorGame* _game;
};

// Row order is sector order, clockwise from the top at rotation zero. Moving a row moves its
// colour, label and prize together. The count means coins in a gold row and pieces of the item in
// the others.
const std::array<AdSimulatorGame::Segment, AdSimulatorGame::SEGMENT_COUNT>& AdSimulatorGame::segments() {
    static const std::array<Segment, SEGMENT_COUNT> table = {{
        {"金币1万", true, 10000, "", {0.95f, 0.78f, 0.2f, 1}},
        {"钛铁矿x10", false, 10, "res://resources/items/rare/钛铁矿", {0.6f, 0.65f, 0.7f, 1}},
        {"月银晶x10", false, 10, "res://resources/items/rare/月银晶", {1, 1, 1, 1}},
        {"十全大补汤", false, 1, "res://resources/items/food/十全大补汤", {0.3f, 0.75f, 0.35f, 1}},
        {"自然金x10", false, 10, "res://resources/items/rare/自然金", {1, 1, 0, 1}},
        {"满汉全席", false, 1, "res://resources/items/food/满汉全席", {0.65f, 0.35f, 0.9f, 1}},
        {"钻核x10", false, 10, "res://resources/items/rare/钻核", {0, 0.718f, 1, 1}},
        {"史诗鱼饵", false, 2, "res://resources/items/bait/史诗鱼饵", {0.3f, 0.75f, 0.35f, 1}},
        {"金币5万", true, 50000, "", {0.95f, 0.78f, 0.2f, 1}},
        {"重铸之石", false, 1, "res://resources/items/rare/重铸之石", {0.92f, 0.28f, 0.25f, 1}},
        {"金币10万", true, 100000, "", {0.95f, 0.78f, 0.2f, 1}},
        {"传说鱼饵", false, 1, "res://resources/items/bait/传说鱼饵", {0.92f, 0.28f, 0.25f, 1}},
    }};
    return table;
}

// The wheel turns clockwise, so the wheel angle under the fixed pointer is minus the rotation,
// brought into one turn. For 0.6 rad that is 5.683; divided by the sector width of 0.5236 it gives
// 10.85, so sector 10.
int AdSimulatorGame::sector_for_rotation(double rotation) {
    double m = std::fmod(-rotation, TAU);
    if (m < 0) m += TAU;
    // The small addend keeps an angle exactly on a border from rounding down into the sector
    // before it. Near a full turn the quotient can come out as 12, which the clamp brings back to
    // 11.
    return std::clamp(int(std::floor(m / (TAU / SEGMENT_COUNT) + 1e-9)), 0, SEGMENT_COUNT - 1);
}

// Builds the controls only. The count label and the tooltip get their text in setup(), and the
// advert service is connected there too.
AdSimulatorGame::AdSimulatorGame() {
    set_name("AdSimulatorGame");
    GameTheme::apply(this);
    auto* column = UiKit::column(this, 3);
    column->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _count_label = UiKit::label(column, "", "", "SpinCountLabel");
    _count_label->set_meta("i18n_src", std::string());
    _count_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* wheel = column->make_child<WheelSurface>(this);
    _wheel = wheel;
    wheel->set_name("WheelSurface");
    wheel->set_custom_minimum_size({110, 110});
    wheel->set_v_size_flags(SIZE_EXPAND_FILL);
    _status = UiKit::label(column, "", GameTheme::DIM_LABEL, "StatusLabel");
    _status->set_meta("i18n_src", std::string());
    _status->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* row = UiKit::button_row(column, 3);
    _ad_button = UiKit::button(row, "WatchAdButton", "看广告", GameTheme::SMALL_BUTTON);
    _spin_button = UiKit::button(row, "SpinButton", "抽奖", GameTheme::SMALL_BUTTON);
    _back_button = UiKit::button(row, "BackButton", "返回", GameTheme::SMALL_BUTTON);
    _ad_button->pressed.connect([this] { _on_watch_ad_pressed(); }, this);
    _spin_button->pressed.connect([this] { _on_spin_pressed(); }, this);
    _back_button->pressed.connect([this] { _on_back_pressed(); }, this);
}

AdSimulatorGame::~AdSimulatorGame() = default;

void AdSimulatorGame::setup(std::function<void()> on_closed) {
    _on_closed = std::move(on_closed);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The insets come after the full-rect preset, because the preset writes the offsets as well
    // and would overwrite them.
    set_offset(SIDE_LEFT, 4);
    set_offset(SIDE_RIGHT, -4);
    set_offset(SIDE_TOP, 20);
    set_offset(SIDE_BOTTOM, -8);
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_process_mode(PROCESS_MODE_ALWAYS);
    // The _connected flag keeps a repeated setup() from connecting the handlers twice. Both are
    // registered with this object as owner, which is what _disconnect() later removes them by.
    if (DailyAdManager* service = ads(); service && !_connected) {
        service->reward_granted.connect(
            [this](int slot, const std::string&, bool) {
                // The service reports rewards for its other slots through the same signal; only
                // the wheel's own slot ends this wait.
                if (slot != DailyAdCatalog::PHONE_WHEEL) return;
                _waiting = false;
                _refresh_count();
                _set_buttons_enabled(true);
                _status->set_text("");
            },
            this);
        service->state_changed.connect(
            [this] {
                _refresh_tooltip();
                DailyAdManager* s = ads();
                // Ends a wait that brought no reward: once the service is no longer busy, the
                // buttons come back even though reward_granted never fired.
                if (_waiting && s != nullptr && !s->is_ad_busy()) {
                    _waiting = false;
                    _set_buttons_enabled(true);
                    _status->set_text("");
                }
            },
            this);
        _connected = true;
    }
    _wheel->queue_redraw();
    _refresh_count();
    _refresh_tooltip();
}

void AdSimulatorGame::_toast(const std::string& text, int kind) const {
    GameNotificationHub::toast(text, kind, TOAST_SEC);
}

void AdSimulatorGame::_set_buttons_enabled(bool enabled) {
    for (Button* b : {_ad_button, _spin_button, _back_button}) b->set_disabled(!enabled);
}

void AdSimulatorGame::_refresh_count() {
    DailyAdManager* service = ads();
    // With no service the count reads as zero, which also selects the grey colour.
    const int64_t spins = service ? service->get_phone_wheel_spin_count() : 0;
    _count_label->set_text(LocaleManager::tr_fmt("剩余抽奖次数: %d", {std::to_string(spins)}));
    _count_label->add_theme_color_override("font_color", spins > 0 ? COUNT_ON : COUNT_OFF);
}

void AdSimulatorGame::_refresh_tooltip() {
    DailyAdManager* service = ads();
    _ad_button->set_tooltip_text(LocaleManager::tr(
        service && service->is_ad_free_permanent() ? "已永久免广告，点击免费获得抽奖次数" : "观看广告获得抽奖次数"));
}

void AdSimulatorGame::_on_watch_ad_pressed() {
    DailyAdManager* service = ads();
    if (_spinning) {
        _toast("转盘转动中，请等待停止", GameNotificationHub::WARNING);
        return;
    }
    if (service != nullptr && service->is_ad_busy()) {
        _toast("广告加载中，请稍候", GameNotificationHub::INFO);
        return;
    }
    // Set before the request, so that a signal sent from inside request_rewarded_ad() already
    // finds the wait open and can close it.
    _waiting = true;
    _set_buttons_enabled(false);
    _status->set_text(LocaleManager::tr("广告加载中..."));
    if (service != nullptr) service->request_rewarded_ad(DailyAdCatalog::PHONE_WHEEL);
    // Where the advert module is not offered nothing answers: the wait ends with the request.
    if (_waiting && (service == nullptr || !service->is_ad_busy())) {
        _waiting = false;
        _set_buttons_enabled(true);
        _status->set_text("");
    }
}

// Tests each item prize against the backpack by itself, not their sum, because one spin grants one
// sector. With room for 9 pieces of a 10 piece prize the answer is false. Gold rows need no room
// and are skipped.
bool AdSimulatorGame::backpack_takes_every_prize() {
    auto* containers = autoload<InventoryContainerManager>();
    auto backpack = containers ? containers->get_backpack() : nullptr;
    for (const Segment& row : segments()) {
        if (row.gold) continue;
        // A reference into the cache, so the loaded item is stored for later calls and for
        // grant_reward(). A failed load leaves a null entry, and the next call tries again.
        auto& item = _items[row.item_path];
        if (!item) item = ItemTemplates::load_item(row.item_path, "AdSimulatorGame");
        if (!item) continue; // a prize the game does not hold yet cannot be lost
        if (!backpack || ForgeInventoryUtil::count_pickup_capacity(backpack, item.get()) < row.count) return false;
    }
    return true;
}

void AdSimulatorGame::_on_spin_pressed() {
    if (_spinning) return;
    // A prize that does not fit would be lost with its spin: the spin waits for room for every prize.
    if (!backpack_takes_every_prize()) {
        _toast("背包空间不足，无法抽奖", GameNotificationHub::WARNING);
        return;
    }
    DailyAdManager* service = ads();
    // Consuming comes after the room check because it takes the spin away; a refusal for lack of
    // space therefore costs nothing.
    if (service == nullptr || !service->consume_phone_wheel_spin()) {
        _toast("没有抽奖次数，请先看广告", GameNotificationHub::WARNING);
        return;
    }
    _refresh_count();
    _set_buttons_enabled(false);
    _spinning = true;
    _status->set_text(LocaleManager::tr("转动中..."));
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    const double duration = rng.randf_range(SPIN_DURATION_MIN, SPIN_DURATION_MAX);
    const double turns = double(rng.randi_range(8, 15));
    // The whole turns only add length. This part, drawn evenly from one full turn, decides how far
    // the stop shifts from the previous one, since _rotation carries over between spins.
    const double extra = rng.randf_range(0.0, TAU);
    const double total = TAU * turns + extra;
    // Speed falls as omega * e^(-k*t), and the angle covered by that curve is omega / k, so omega
    // = total * k aims at the drawn total. With 60 rad and 6 s, k is 0.75 and the wheel starts at
    // 45 rad/s.
    _k = VISC_DRAG_K_FACTOR / duration;
    _omega = total * _k;
}

void AdSimulatorGame::_process(double delta) {
    if (!_spinning) return;
    // The exponential of the frame time makes the slowdown independent of the frame rate: two 8 ms
    // steps reduce the speed exactly as one 16 ms step does.
    _omega *= std::exp(-_k * delta);
    _rotation += _omega * delta;
    _wheel->queue_redraw();
    // The curve never reaches zero, so the threshold ends the spin, not the drawn duration. From
    // 45 rad/s with k = 0.75 it takes about 9.4 s to fall to 0.04.
    if (std::abs(_omega) < STOP_THRESHOLD) _finish_spin();
}

bool AdSimulatorGame::grant_reward(int sector) {
    const Segment& row = segments()[size_t(std::clamp(sector, 0, SEGMENT_COUNT - 1))];
    if (row.gold) {
        if (PlayerManager* manager = autoload<PlayerManager>()) manager->add_coins(row.count);
        return true;
    }
    if (row.item_path == nullptr || *row.item_path == 0) return false;
    auto& item = _items[row.item_path];
    if (!item) item = ItemTemplates::load_item(row.item_path, "AdSimulatorGame");
    auto* containers = autoload<InventoryContainerManager>();
    auto backpack = containers ? containers->get_backpack() : nullptr;
    if (!item || !backpack) return false;
    // The backpack reports how many pieces it took. If 7 of 10 went in, the result is false and
    // _finish_spin() shows the partial-loss message.
    return backpack->pick_up_item(item, row.count) >= row.count;
}

void AdSimulatorGame::_finish_spin() {
    _spinning = false;
    _omega = 0.0;
    _status->set_text("");
    // Reads the same _rotation the surface draws, so the prize is the sector seen under the
    // pointer.
    const int sector = sector_for_rotation(_rotation);
    const std::string label = segments()[size_t(sector)].label;
    if (grant_reward(sector))
        _toast(LocaleManager::tr_fmt("恭喜获得: %s！", {label}), GameNotificationHub::SUCCESS);
    else
        _toast(LocaleManager::tr_fmt("获得: %s（背包空间不足，部分丢失）", {label}), GameNotificationHub::WARNING);
    _set_buttons_enabled(true);
    _refresh_count();
}

void AdSimulatorGame::_on_back_pressed() {
    // The cancel action reaches this method even while the buttons are disabled. Leaving in
    // mid-turn would forfeit a spin already consumed, because the prize is granted only when the
    // wheel stops.
    if (_spinning) return;
    // Signals are dropped before the callback runs, so the service no longer calls into a screen
    // that is being closed.
    _disconnect();
    if (_on_closed) _on_closed();
}

void AdSimulatorGame::_unhandled_input(InputEvent& event) {
    if (!event.is_action_pressed("ui_cancel")) return;
    // Marked as handled even when the spin refuses the exit, so the same press does not go on to
    // close something else.
    event.set_handled(true);
    _on_back_pressed();
}

// Can run twice, from the back button and again on leaving the tree; the flag turns the second
// call into a no-op and lets a later setup() connect again.
void AdSimulatorGame::_disconnect() {
    if (!_connected) return;
    if (DailyAdManager* service = ads()) {
        service->reward_granted.disconnect_owner(this);
        service->state_changed.disconnect_owner(this);
    }
    _connected = false;
}

void AdSimulatorGame::_exit_tree() {
    // Covers a removal from the tree that did not go through the back button.
    _disconnect();
    PhoneApp::_exit_tree();
}

void AdSimulatorGame::redraw_wheel() { _wheel->queue_redraw(); }
