/*
 * Runs the advert panels against a fake SDK whose answers are picked from the keyboard. _ready
 * installs the scripted services, builds the panels and the state strip, makes sure a profile
 * exists, reloads the daily service from it and opens one panel. A key press changes the script,
 * the clock or the service's state, and a later advert request passes through DevScriptedAdverts,
 * which queues the chosen reply before the base class handles the load. Each frame the strip is
 * rewritten from the managers. The SDK and the clock shift are globals of this file, and the
 * destructor takes the SDK and the clock override out again.
 */
#include "src/scenes/dev/adverts.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/ad_milestone_manager.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/ad_task_panel/ad_task_panel.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_panel.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"

QM_REGISTER_SCENE(AdvertsDevScene::SCENE_PATH, AdvertsDevScene)

namespace {
// The order must match SCRIPT_NAMES, because the strip uses the enum value as an index:
// LOAD_FAILED is 2 and reads "3 load failed".
enum class Script { WATCHED, CLOSED_EARLY, LOAD_FAILED, START_FAILS, SILENCE };
const char* const SCRIPT_NAMES[] = {"1 watched", "2 closed early", "3 load failed", "4 start fails", "5 silence"};
// Delay handed over with every queued reply, in seconds.
constexpr double WATCH_SEC = 2.0;

// The scripted SDK: each advert asked for answers as the chosen script says.
class DevScriptedAdverts : public FakeAdvertServices {
public:
    // Read when an advert is loaded or the SDK is started, so a key press affects the next request
    // and leaves replies already queued as they are.
    Script script = Script::WATCHED;
    bool start(const std::string& app_id, const std::string& app_name) override {
        // Queued afresh on each start call, so retries keep failing for as long as this script is
        // chosen.
        if (script == Script::START_FAILS) queue_start(StartScript::FAIL_REPLY);
        return FakeAdvertServices::start(app_id, app_name);
    }
    bool load_rewarded(const std::string& placement_id) override {
        // The reply has to be in the queue before the base class takes the load, or this request
        // would find no script of its own.
        _queue(true);
        return FakeAdvertServices::load_rewarded(placement_id);
    }
    bool load_fullscreen(const std::string& placement_id) override {
        _queue(false);
        return FakeAdvertServices::load_fullscreen(placement_id);
    }

private:
    // Only the watched script depends on the kind of advert. A rewarded one gets the single
    // verified reply, a fullscreen one gets shown, completed and closed in that order.
    void _queue(bool rewarded) {
        switch (script) {
        case Script::WATCHED:
            queue_advert_replies(rewarded
                                     ? std::vector<int>{AdvertReplyCode::REWARD_VERIFIED}
                                     : std::vector<int>{AdvertReplyCode::FULLSCREEN_SHOWN,
                                                        AdvertReplyCode::FULLSCREEN_COMPLETED, AdvertReplyCode::CLOSED},
                                 WATCH_SEC);
            break;
        case Script::CLOSED_EARLY: queue_advert_replies({AdvertReplyCode::CLOSED}, WATCH_SEC); break;
        case Script::LOAD_FAILED: queue_advert_replies({AdvertReplyCode::LOAD_FAILED}, WATCH_SEC); break;
        case Script::START_FAILS:
        // Neither case queues anything: a failing start is scripted in start(), and silence means
        // that no answer is supplied.
        case Script::SILENCE: break;
        }
    }
};
std::shared_ptr<DevScriptedAdverts> g_sdk;
// Total seconds moved by the D and B keys, counted from the real clock.
double g_clock_shift = 0.0;

std::shared_ptr<InventoryData> inventory(int64_t size) {
    auto inv = std::make_shared<InventoryData>();
    // The slots are created up front, so the inventory has its full size from the start.
    inv->slot_datas.resize(size_t(size));
    return inv;
}
} // namespace

AdvertsDevScene::AdvertsDevScene() { set_name("AdvertsDevScene"); }

// The advert services and the time override are process-wide and would outlive this node, so both
// are taken back here.
AdvertsDevScene::~AdvertsDevScene() {
    AdvertServices::set(nullptr);
    g_sdk.reset();
    Time::set_unix_time_override(std::nullopt);
}

void AdvertsDevScene::_ready() {
    // The phone profile, where the module shows, over the scripted SDK.
    if (!OS::is_phone()) OS::set_name_override("Android");
    g_sdk = std::make_shared<DevScriptedAdverts>();
    AdvertServices::set(g_sdk);
    auto* layer = make_child<CanvasLayer>();
    layer->set_layer(90);
    // Keeps the panels and the strip working while the tree is paused.
    layer->set_process_mode(PROCESS_MODE_ALWAYS);
    auto* root = layer->make_child<Control>();
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen, so it must let pointer events through wherever no panel
    // stands.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    _daily = root->make_child<DailyAdPanel>();
    _task = root->make_child<AdTaskPanel>();
    _thanks = root->make_child<AdThankYouPanel>();
    auto* strip_box = root->make_child<PanelContainer>();
    strip_box->set_theme_type_variation(GameTheme::PANEL);
    strip_box->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_WIDE, Control::PRESET_MODE_MINSIZE, 0);
    strip_box->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _strip = UiKit::label(strip_box, "", GameTheme::DIM_LABEL, "StateStrip");
    _strip->add_theme_font_size_override("font_size", 6);
    _strip->set_meta("i18n_src", std::string());

    // A fresh folder has no saved profile yet: write it once, so the service has a day to keep.
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        manager->ensure_persisted_profile_loaded();
        // The service is reloaded from the profile just below, so this save has to come first.
        if (manager->persisted_profile().empty()) manager->merge_profile_and_save(Json{{"coins", 0}}, true);
    }
    if (DailyAdManager* ads = autoload<DailyAdManager>()) ads->reload_from_profile();
    auto backpack = inventory(24);
    auto warehouse = inventory(32);
    // Both panels share the same two inventory objects, so what one puts in is visible to the
    // other.
    _daily->set_inventories(backpack, warehouse);
    _task->set_inventories(backpack, warehouse);
    _daily->task_panel_requested.connect([this] { _task->open(); }, this);
    if (DailyAdManager* ads = autoload<DailyAdManager>()) {
        ads->reward_granted.connect(
            [this](int, const std::string& summary, bool watched) {
                // Rewards that come without a watched advert are granted without the thank-you
                // card.
                if (watched) _thanks->show_with_reward(summary);
            },
            this);
    }
    if (OS::get_environment("QUELMOR_DEV_PAGE") == "2")
        _task->open();
    else
        _daily->open();
    print_line("AdvertsDevScene: scripted adverts on " + OS::get_name() +
               "; keys 1-5 reply script, D day on, B 301 s back, F ad-free +3, P permanent, T tasks, W wheel");
}

void AdvertsDevScene::_process(double) { _refresh_strip(); }

void AdvertsDevScene::_refresh_strip() {
    DailyAdManager* ads = autoload<DailyAdManager>();
    AdMilestoneManager* m = autoload<AdMilestoneManager>();
    // Without the daily service the strip keeps its last text; a missing milestone manager only
    // makes the counted total read 0.
    if (ads == nullptr || _strip == nullptr) return;
    _strip->set_text(std::string("next: ") + SCRIPT_NAMES[int(g_sdk ? g_sdk->script : Script::WATCHED)] + "  day " +
                     ads->get_current_day_key() + (ads->is_time_cheat_blocked() ? " BLOCKED" : "") + "  xp +" +
                     std::to_string(ads->get_xp_bonus_percent()) + "%  ad-free " +
                     std::to_string(ads->get_ad_free_uses()) + (ads->is_ad_free_permanent() ? " (permanent)" : "") +
                     "  spins " + std::to_string(ads->get_phone_wheel_spin_count()) +
                     (ads->is_ad_busy() ? "  busy" : "") + "  counted " +
                     std::to_string(m ? m->get_lifetime_total() : 0));
}

void AdvertsDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Echoes are dropped so that holding D moves the clock by one day, not by one for each key
    // repeat.
    if (key == nullptr || !key->pressed || key->echo || !g_sdk) return;
    DailyAdManager* ads = autoload<DailyAdManager>();
    auto shift_clock = [ads](double seconds) {
        g_clock_shift += seconds;
        // The override is cleared first so that get_unix_time reads the real clock. Two presses of
        // D then give real time plus 172800; added to the overridden time, the second press would
        // land at plus 259200.
        Time::set_unix_time_override(std::nullopt);
        Time::set_unix_time_override(Time::get_unix_time() + g_clock_shift);
        // The day and the cheat block depend on the clock, so the service is asked to look again
        // at once.
        if (ads) ads->refresh_state_for_ui();
    };
    switch (key->keycode) {
    case Key::KEY_1: g_sdk->script = Script::WATCHED; break;
    case Key::KEY_2: g_sdk->script = Script::CLOSED_EARLY; break;
    case Key::KEY_3: g_sdk->script = Script::LOAD_FAILED; break;
    case Key::KEY_4: g_sdk->script = Script::START_FAILS; break;
    case Key::KEY_5: g_sdk->script = Script::SILENCE; break;
    case Key::D: shift_clock(86400.0); break;
    case Key::B: shift_clock(-301.0); break;
    case Key::F:
        if (ads) ads->add_ad_free_uses(3);
        break;
    case Key::P:
        if (ads) ads->set_ad_free_permanent(!ads->is_ad_free_permanent());
        break;
    case Key::T: _task->open(); break;
    case Key::W:
        if (ads) ads->request_rewarded_ad(DailyAdCatalog::PHONE_WHEEL);
        break;
    // Returns before the event is marked handled, so other keys stay available to the rest of the
    // tree.
    default: return;
    }
    event.set_handled(true);
}
