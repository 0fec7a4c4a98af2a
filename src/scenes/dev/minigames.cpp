/*
 * Hosts the phone and a roulette wheel outside the game, supplying the profile, backpack and
 * advert service they draw on. _ready puts these in place first and opens a panel last, in a
 * deferred call. The keys work on the same autoloaded managers as the panels, and _process prints
 * their spin and coin counts on a strip along the bottom. Phone and wheel are held by weak
 * references, so a closed phone can be told from an open one.
 */
#include "src/scenes/dev/minigames.hpp"

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"

QM_REGISTER_SCENE(MinigamesDevScene::SCENE_PATH, MinigamesDevScene)

namespace {
// Every full-screen advert is shown, watched to its end and closed, 2 s after it is asked for.
class DevWheelAdverts : public FakeAdvertServices {
public:
    bool load_fullscreen(const std::string& placement_id) override {
        // The replies are queued before the base call, so the script is in place when the request
        // goes out. This happens on every load, so each advert gets its own three replies.
        queue_advert_replies(
            {AdvertReplyCode::FULLSCREEN_SHOWN, AdvertReplyCode::FULLSCREEN_COMPLETED, AdvertReplyCode::CLOSED}, 2.0);
        return FakeAdvertServices::load_fullscreen(placement_id);
    }
};
// Holds no ownership: it reads null once the phone is freed, which _open_phone takes as leave to
// open another.
WeakRef<PhonePanel> g_phone;
} // namespace

MinigamesDevScene::MinigamesDevScene() { set_name("MinigamesDevScene"); }

// Takes the scripted adverts out of the global service again when the scene goes.
MinigamesDevScene::~MinigamesDevScene() { AdvertServices::set(nullptr); }

void MinigamesDevScene::_ready() {
    // Set before the advert service and the managers are touched, so what follows already sees a
    // phone. A real phone keeps its own name.
    if (!OS::is_phone()) OS::set_name_override("Android");
    AdvertServices::set(std::make_shared<DevWheelAdverts>());
    if (PlayerManager* manager = autoload<PlayerManager>()) {
        // Loading comes first; otherwise a stored profile could look empty and be given zero
        // coins.
        manager->ensure_persisted_profile_loaded();
        if (manager->persisted_profile().empty()) manager->merge_profile_and_save(Json{{"coins", 0}}, true);
    }
    if (DailyAdManager* ads = autoload<DailyAdManager>()) ads->reload_from_profile();
    // The wheel's item prizes go into the container service's backpack.
    if (auto* containers = autoload<InventoryContainerManager>(); containers && !containers->get_backpack()) {
        // Reached only if no backpack is registered, so an existing one is kept. The 24 slots
        // start out null, meaning free.
        auto backpack = std::make_shared<InventoryData>();
        backpack->slot_datas.resize(24);
        containers->register_backpack(backpack);
    }
    auto* layer = make_child<CanvasLayer>();
    // Keeps the strip's layer processing while the tree is paused.
    layer->set_process_mode(PROCESS_MODE_ALWAYS);
    auto* root = layer->make_child<Control>();
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen and would otherwise take the clicks meant for what lies
    // beneath.
    root->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    GameTheme::apply(root);
    auto* box = root->make_child<PanelContainer>();
    box->set_theme_type_variation(GameTheme::PANEL);
    box->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_WIDE, Control::PRESET_MODE_MINSIZE, 0);
    _strip = UiKit::label(box, "", GameTheme::DIM_LABEL, "StateStrip");
    _strip->set_meta("i18n_src", std::string());
    _strip->add_theme_font_size_override("font_size", 6);
    // A roulette wheel standing in the room, 50 diamonds in its deposit.
    auto* wheel = make_child<RouletteWheel>();
    wheel->set_position({240, 200});
    if (auto diamond = ItemTemplates::load_item("res://resources/items/diamond", "MinigamesDevScene"))
        wheel->inventory_data->slot_datas[0] = std::make_shared<SlotData>(diamond, 50);
    _roulette = WeakRef<RouletteWheel>(wheel);
    // Once the scene is the current one, the phone opens over it.
    WeakRef<MinigamesDevScene> weak(this);
    call_deferred([weak] {
        MinigamesDevScene* self = weak.get();
        if (self == nullptr) return;
        const std::string page = OS::get_environment("QUELMOR_DEV_PAGE");
        // Returns before the phone is opened, so page 4 shows the roulette alone.
        if (page == "4") {
            self->_open_roulette();
            return;
        }
        self->_open_phone();
        if (PhonePanel* phone = g_phone.get()) {
            if (page == "2") phone->_on_lucky_wheel_pressed();
            if (page == "3") phone->_on_2048_pressed();
        }
    });
    print_line("MinigamesDevScene: the phone over a scripted advert SDK; O opens the phone, S +3 spins, F fills the "
               "backpack");
}

void MinigamesDevScene::_open_phone() {
    if (g_phone.get() != nullptr) return;
    g_phone = WeakRef<PhonePanel>(PhonePanel::open(nullptr));
}

void MinigamesDevScene::_open_roulette() {
    // A second press while a game is running opens nothing; the same goes if the wheel has been
    // freed.
    if (RouletteGame::current() != nullptr) return;
    if (RouletteWheel* wheel = _roulette.get()) RouletteGame::open(this, wheel);
}

void MinigamesDevScene::_process(double) {
    DailyAdManager* ads = autoload<DailyAdManager>();
    PlayerManager* manager = autoload<PlayerManager>();
    if (_strip == nullptr) return;
    // Written on every frame; a missing manager shows as 0.
    _strip->set_text("spins " + std::to_string(ads ? ads->get_phone_wheel_spin_count() : 0) + "  coins " +
                     std::to_string(manager ? manager->get_coins() : 0) +
                     "   (O phone, R roulette, S +3 spins, F fill the backpack)");
}

void MinigamesDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    // Only the first press counts; releases and key repeats fall through unhandled.
    if (key == nullptr || !key->pressed || key->echo) return;
    switch (key->keycode) {
    case Key::O: _open_phone(); break;
    case Key::R: _open_roulette(); break;
    case Key::S:
        if (DailyAdManager* ads = autoload<DailyAdManager>()) {
            const bool permanent = ads->is_ad_free_permanent();
            // The flag is raised just for the three requests, so S brings spins without three
            // adverts to sit through. The previous value is put back afterwards, so a profile that
            // was not ad-free does not stay so.
            ads->set_ad_free_permanent(true);
            for (int i = 0; i < 3; ++i) ads->request_rewarded_ad(DailyAdCatalog::PHONE_WHEEL);
            ads->set_ad_free_permanent(permanent);
        }
        break;
    case Key::F:
        if (auto* containers = autoload<InventoryContainerManager>()) {
            // Free slots get full stacks, so not even more wood would fit; occupied slots are left
            // as they are.
            auto wood = ItemTemplates::load_item("res://resources/items/wood", "MinigamesDevScene");
            if (auto backpack = containers->get_backpack(); backpack && wood)
                for (auto& slot : backpack->slot_datas)
                    if (!slot) slot = std::make_shared<SlotData>(wood, wood->max_stack_size);
        }
        break;
    // Returns before the event is marked handled, so other keys stay available to other nodes.
    default: return;
    }
    event.set_handled(true);
}
