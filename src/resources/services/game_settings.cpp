/*
 * Keeps the player's settings, stores them as JSON and applies them to the window, the frame
 * limit, the locale and the effects of the scene. _ready loads the file and defers the first
 * application; later a setter changes its field, saves, applies what depends on it and then emits
 * settings_changed. The rest manages a registry of point lights, _lights, whose entries join the
 * registrant's wish, the quality, the night factor and the culling result. Registrations, quality
 * changes and a timer in _process all lead to run_light_culling_pass, which picks the lights that
 * burn by distance to the player and by budget.
 */
#include "src/resources/services/game_settings.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/autoload.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"

// The position in each of these lists is the setting's index: the first two follow the enum values
// and the third has to stay in step with FPS_VALUES.
const std::array<const char*, 3> GameSettings::QUALITY_LABELS = {"低", "中", "高"};
const std::array<const char*, 3> GameSettings::WINDOW_MODE_LABELS = {"窗口模式", "全屏模式", "无边框全屏模式"};
const std::array<const char*, 3> GameSettings::FPS_LABELS = {"不限制", "60", "120"};

// glow on, intensity, bloom, particles, world lights, mineral lights, clouds, pickup float, pickup stacks,
// coin fly, simplified curse formation
const std::array<GameSettings::QualityProfile, 3> GameSettings::QUALITY_PROFILES = {{
    {false, 0.0, 0.0, false, false, false, false, false, false, false, true},
    {true, 0.75, 0.1, true, true, false, false, true, true, true, false},
    {true, 1.14, 0.2, true, true, true, true, true, true, true, false},
}};

namespace {
// These strings are written into the lights' metadata as well as into the registry, and
// _sync_light reads them back from there.
const char* KIND_WORLD = "world";
const char* KIND_MINERAL = "mineral";
const char* KIND_OWNER = "owner";

// Clamps in 64 bits before the cast, so a huge number from the file cannot wrap into a valid
// index. With LOW to HIGH, 7 gives HIGH and -1 gives LOW.
template <class T>
T clamp_index(int64_t v, T lo, T hi) {
    return T(std::clamp<int64_t>(v, int64_t(lo), int64_t(hi)));
}

// Strict about the type: a stored 1 or "true" is no boolean and yields the default.
bool read_bool(const Json& data, const char* key, bool def) {
    auto it = data.find(key);
    if (it == data.end() || !it->is_boolean()) return def;
    return it->get<bool>();
}

// Starts at the node itself and climbs to the root, so a light deep inside the player's body
// counts as the player's.
bool inside_player(const Node* node) {
    for (const Node* n = node; n; n = n->get_parent())
        if (n->is_in_group(GameGroups::PLAYER)) return true;
    return false;
}

// A node is tested before its children, and the children in order, so the first light in tree
// order is returned, or null when the branch has none.
PointLight2D* first_light_depth_first(Node* node) {
    if (auto* light = dynamic_cast<PointLight2D*>(node)) return light;
    for (Node* child : node->get_children())
        if (PointLight2D* found = first_light_depth_first(child)) return found;
    return nullptr;
}

// Calls fn on the parent before its children. The callbacks used here only change properties and
// leave the tree's shape alone while it is being walked.
template <class F>
void walk(Node* node, const F& fn) {
    fn(node);
    for (Node* child : node->get_children()) walk(child, fn);
}
} // namespace

GameSettings::GameSettings() { set_name(NODE_NAME); }

GameSettings::~GameSettings() {
    // The tween and the lights can outlive this object. The exit handlers hold a bare this
    // pointer, so they must be disconnected before it goes.
    if (_night_tween) _night_tween->kill();
    for (LightEntry& e : _lights) e.exit_connection.disconnect();
}

// ---- Getters ------------------------------------------------------------------------------------

int GameSettings::get_fps_override_index() const {
    // A rate that is not among the offered values, such as 45 set directly, is shown as the first
    // option.
    for (size_t i = 0; i < FPS_VALUES.size(); ++i)
        if (FPS_VALUES[i] == fps_override) return int(i);
    return 0;
}

int GameSettings::get_resolution_index() const {
    // set_window_resolution stores sizes as they are given, so a size outside the list is possible
    // and is reported as index 0.
    for (size_t i = 0; i < RESOLUTION_OPTIONS.size(); ++i)
        if (RESOLUTION_OPTIONS[i] == window_resolution) return int(i);
    return 0;
}

const GameSettings::QualityProfile& GameSettings::get_quality_profile() const {
    int q = int(graphics_quality);
    // A value outside the enum would read past the table, so it is treated as MEDIUM.
    if (q < 0 || q > 2) q = MEDIUM;
    return QUALITY_PROFILES[size_t(q)];
}

bool GameSettings::is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

// ---- Normalising --------------------------------------------------------------------------------

int GameSettings::normalize_fps(int fps) {
    // Zero is the one value for "no limit", and negative rates are folded into it. A positive rate
    // below the minimum is raised to it and not turned into "no limit".
    if (fps <= 0) return 0;
    if (fps < MIN_RUNTIME_FPS) return MIN_RUNTIME_FPS;
    return fps;
}

Vector2i GameSettings::nearest_resolution(Vector2i size) {
    Vector2i best = RESOLUTION_OPTIONS[0];
    // -1 marks that no option has been measured yet, since a real distance is never negative.
    int64_t best_sum = -1;
    for (const Vector2i& option : RESOLUTION_OPTIONS) {
        // The distance is the difference in width plus the difference in height: 1900x1000 against
        // 1920x1080 gives 20 + 80 = 100. The 64-bit arithmetic keeps extreme sizes from
        // overflowing.
        int64_t sum = std::llabs(int64_t(option.x) - size.x) + std::llabs(int64_t(option.y) - size.y);
        if (best_sum < 0 || sum < best_sum) { // the earliest option wins a tie
            best_sum = sum;
            best = option;
        }
    }
    return best;
}

std::string GameSettings::normalize_language(const std::string& locale) {
    // Only an exact match counts; a code that merely resembles a supported one falls back to the
    // default locale.
    for (const std::string& code : LocaleManager::get_supported_locales())
        if (code == locale) return code;
    return LocaleManager::DEFAULT_LOCALE;
}

// ---- File ---------------------------------------------------------------------------------------

void GameSettings::load_settings() {
    // A missing file is normal on a first start and leaves the fields as they are, without a
    // warning. An unreadable or malformed file also changes nothing, but is logged.
    if (!FileAccess::exists(SETTINGS_PATH)) return;
    std::string text;
    std::string error;
    if (!FileAccess::read_text(SETTINGS_PATH, text, &error, MAX_SETTINGS_FILE_BYTES)) {
        push_warning(std::string("GameSettings: Failed to read game settings: ") + SETTINGS_PATH + " (" + error + ")");
        return;
    }
    Json data;
    if (!JsonUtil::parse(text, data) || !data.is_object()) {
        push_warning("GameSettings: Game settings payload is not a dictionary.");
        return;
    }
    // From here on each key is handled alone: one that is missing or of the wrong type takes the
    // default given on its line, and the others still load. The fields are written directly, not
    // through the setters, so loading neither saves the file again nor emits settings_changed.
    disable_camera_shake = read_bool(data, "disable_camera_shake", true);
    disable_hit_feedback_boost = read_bool(data, "disable_hit_feedback_boost", true);
    disable_damage_display = read_bool(data, "disable_damage_display", false);
    show_pickup_feed = read_bool(data, "show_pickup_feed", true);
    vibrate_enabled = read_bool(data, "vibrate_enabled", true);
    fixed_joystick = read_bool(data, "fixed_joystick", false);
    auto_collect_items = read_bool(data, "auto_collect_items", true);
    player_light_shadows_enabled = read_bool(data, "player_light_shadows_enabled", false);
    // The conditional yields a temporary copy, which the const reference keeps alive to the end of
    // the function.
    const Json& layout = data.contains("button_layout") ? data["button_layout"] : Json();
    button_layout = layout.is_object() ? layout : Json::object();
    button_scale = std::clamp(JsonUtil::get_float(data, "button_scale", 1.0), 0.5, 2.0);
    button_alpha = std::clamp(JsonUtil::get_float(data, "button_alpha", 1.0), 0.2, 1.0);
    graphics_quality = clamp_index(JsonUtil::get_int(data, "graphics_quality", MEDIUM), LOW, HIGH);
    // The stored rate is cut to 0 to 120 before it is normalised: 240 becomes 120, and -5 becomes
    // 0, which means no limit.
    fps_override = normalize_fps(int(std::clamp<int64_t>(JsonUtil::get_int(data, "fps_override", 120), 0, 120)));
    window_mode = clamp_index(JsonUtil::get_int(data, "window_mode", WINDOWED), WINDOWED, BORDERLESS_FULLSCREEN);
    // Set first, so that a missing or malformed size ends up as the default and not as whatever
    // the field held before.
    window_resolution = DEFAULT_RESOLUTION;
    const Json& res = data.contains("window_resolution") ? data["window_resolution"] : Json();
    // The clamp keeps both numbers within the range of an int, and the size is then moved to the
    // closest offered option. A file edited by hand therefore cannot bring in a size outside the
    // list.
    if (res.is_array() && res.size() >= 2 && JsonUtil::is_number(res[0]) && JsonUtil::is_number(res[1]))
        window_resolution = nearest_resolution({int(std::clamp<int64_t>(JsonUtil::to_int(res[0]), -100000, 100000)),
                                                int(std::clamp<int64_t>(JsonUtil::to_int(res[1]), -100000, 100000))});
    language = normalize_language(JsonUtil::get_string(data, "language", LocaleManager::DEFAULT_LOCALE));
}

// The keys must match those read in load_settings. The enums are written as numbers, so reordering
// their values would change the meaning of files already saved.
Json GameSettings::to_json() const {
    Json data = Json::object();
    data["disable_camera_shake"] = disable_camera_shake;
    data["disable_hit_feedback_boost"] = disable_hit_feedback_boost;
    data["disable_damage_display"] = disable_damage_display;
    data["show_pickup_feed"] = show_pickup_feed;
    data["vibrate_enabled"] = vibrate_enabled;
    data["fixed_joystick"] = fixed_joystick;
    data["auto_collect_items"] = auto_collect_items;
    data["player_light_shadows_enabled"] = player_light_shadows_enabled;
    data["button_layout"] = button_layout.is_object() ? button_layout : Json::object();
    data["button_scale"] = button_scale;
    data["button_alpha"] = button_alpha;
    data["graphics_quality"] = int(graphics_quality);
    data["fps_override"] = fps_override;
    data["window_mode"] = int(window_mode);
    data["window_resolution"] = Json::array({window_resolution.x, window_resolution.y});
    data["language"] = language;
    return data;
}

void GameSettings::_save_settings() const {
    std::string error;
    // A failed write is only logged; the new value stays in force for the running game.
    if (!FileAccess::write_atomic(SETTINGS_PATH, JsonUtil::stringify(to_json(), true), &error))
        push_warning(std::string("GameSettings: Failed to write game settings: ") + SETTINGS_PATH);
}

// ---- Start and frame ----------------------------------------------------------------------------

void GameSettings::_ready() {
    // Keeps _process running while the tree is paused, so the light culling goes on then too.
    set_process_mode(PROCESS_MODE_ALWAYS);
    // The file has to be read first, since the locale set next and the deferred step both use the
    // loaded fields.
    load_settings();
    if (auto* locale = autoload<LocaleManager>()) locale->set_locale(language);
    WeakRef<GameSettings> self(this);
    // The scene and the window are touched only after this _ready has returned. The weak reference
    // covers a service that is freed before the call comes.
    get_tree()->call_deferred([self] {
        if (GameSettings* s = self.get()) {
            s->_apply_quality_and_fps();
            s->_apply_window_settings();
        }
    });
}

void GameSettings::_process(double delta) {
    // While world lights are not allowed there is nothing to choose between: the pass made when
    // the quality changed has already switched the lights off.
    if (_lights.empty() || !is_world_point_light_allowed()) return;
    _cull_timer += delta;
    // The small tolerance absorbs rounding, so deltas whose sum falls a hair short of the interval
    // do not wait for one more frame. The timer restarts from zero, so a long frame leads to one
    // pass and not to several in a row.
    if (_cull_timer + 1e-9 >= LIGHT_CULL_INTERVAL_SEC) {
        _cull_timer = 0.0;
        run_light_culling_pass();
    }
}

// ---- Setters ------------------------------------------------------------------------------------

void GameSettings::_set_bool(bool& field, bool value) {
    // An unchanged value costs no file write and sends no signal. Otherwise the signal comes last,
    // so listeners already see the new value in the field.
    if (field == value) return;
    field = value;
    _save_settings();
    settings_changed.emit();
}

void GameSettings::set_disable_camera_shake(bool v) { _set_bool(disable_camera_shake, v); }
void GameSettings::set_disable_hit_feedback_boost(bool v) { _set_bool(disable_hit_feedback_boost, v); }
void GameSettings::set_disable_damage_display(bool v) { _set_bool(disable_damage_display, v); }
void GameSettings::set_show_pickup_feed(bool v) { _set_bool(show_pickup_feed, v); }
void GameSettings::set_vibrate_enabled(bool v) { _set_bool(vibrate_enabled, v); }
void GameSettings::set_fixed_joystick(bool v) { _set_bool(fixed_joystick, v); }
void GameSettings::set_auto_collect_items(bool v) { _set_bool(auto_collect_items, v); }
void GameSettings::set_player_light_shadows_enabled(bool v) { _set_bool(player_light_shadows_enabled, v); }

void GameSettings::set_button_layout(const Json& layout) {
    // Anything but an object becomes an empty layout. There is no comparison with the old layout,
    // so every call saves and emits.
    button_layout = layout.is_object() ? layout : Json::object();
    _save_settings();
    settings_changed.emit();
}

void GameSettings::set_button_scale(double scale) {
    // The finiteness test is needed because std::clamp hands NaN straight through.
    button_scale = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
    _save_settings();
    settings_changed.emit();
}

void GameSettings::set_graphics_quality(GraphicsQuality quality) {
    // An enum can carry any number after a cast, so it is brought into range before it is compared
    // and stored.
    quality = clamp_index(int64_t(quality), LOW, HIGH);
    if (quality == graphics_quality) return;
    graphics_quality = quality;
    _save_settings();
    // Applied before the signal, so a listener that looks at the scene finds it in the new
    // quality.
    _apply_quality_and_fps();
    settings_changed.emit();
}

void GameSettings::set_graphics_quality_index(int index) { set_graphics_quality(clamp_index(index, LOW, HIGH)); }

void GameSettings::set_fps_override(int fps) {
    fps = normalize_fps(fps);
    if (fps == fps_override) return;
    fps_override = fps;
    _save_settings();
    apply_runtime_fps();
    settings_changed.emit();
}

// An index outside the list picks its first or last entry.
void GameSettings::set_fps_override_index(int index) { set_fps_override(FPS_VALUES[size_t(std::clamp(index, 0, 2))]); }

void GameSettings::set_window_mode(WindowMode mode) {
    mode = clamp_index(int64_t(mode), WINDOWED, BORDERLESS_FULLSCREEN);
    if (mode == window_mode) return;
    window_mode = mode;
    _save_settings();
    _apply_window_settings();
    settings_changed.emit();
}

void GameSettings::set_window_mode_index(int index) {
    set_window_mode(clamp_index(index, WINDOWED, BORDERLESS_FULLSCREEN));
}

void GameSettings::set_window_resolution(int width, int height) {
    Vector2i size(width, height);
    if (size == window_resolution) return;
    // Stored as given, without moving it to an offered option; that happens when the file is next
    // loaded.
    window_resolution = size;
    _save_settings();
    // In borderless full screen the window covers the screen: the size is kept for a later windowed mode.
    if (is_desktop_platform() && window_mode != BORDERLESS_FULLSCREEN) _apply_window_settings();
    settings_changed.emit();
}

void GameSettings::set_language(const std::string& locale) {
    // An unsupported locale turns into the default, which then counts as a change if another
    // language was active.
    const std::string code = normalize_language(locale);
    if (code == language) return;
    language = code;
    _save_settings();
    // Outside the tree only the field and the file change; _ready hands the language to the locale
    // manager later.
    if (is_inside_tree())
        if (auto* lm = autoload<LocaleManager>()) lm->set_locale(language);
    settings_changed.emit();
}

// ---- Quality ------------------------------------------------------------------------------------

void GameSettings::_apply_quality_and_fps() {
    if (is_inside_tree()) {
        Node* scene = get_tree()->get_current_scene();
        // With no current scene the whole tree is treated.
        apply_graphics_quality_to_scene(scene ? scene : get_tree()->get_root());
    }
    apply_runtime_fps();
}

// Applies the current quality to the branch under root; a null root does nothing. The pickups
// further down are found through their group, so they are handled in the whole tree and not just
// in this branch.
void GameSettings::apply_graphics_quality_to_scene(Node* root) {
    if (!root) return;
    const QualityProfile& profile = get_quality_profile();
    // The engine's own world environments and particle emitters hear the quality.
    walk(root, [&](Node* node) {
        auto* world = dynamic_cast<WorldEnvironment*>(node);
        const Ref<Environment> env = world != nullptr ? world->get_environment() : nullptr;
        if (!env) return;
        env->set_glow_enabled(profile.glow_enabled);
        // Intensity and bloom are left alone while the glow is off, so the zeros of the low
        // profile do not overwrite the environment's values.
        if (profile.glow_enabled) {
            env->set_glow_intensity(float(profile.glow_intensity));
            env->set_glow_bloom(float(profile.glow_bloom));
        }
    });
    walk(root, [&](Node* node) {
        auto* particles = dynamic_cast<CPUParticles2D*>(node);
        if (particles == nullptr) return;
        particles->set_visible(profile.particles_enabled);
        // Enabling them again only shows them: a burst that was stopped does not start over.
        if (!profile.particles_enabled) particles->set_emitting(false);
    });
    walk(root, [&](Node* node) {
        auto* light = dynamic_cast<PointLight2D*>(node);
        // Only lights marked by _register are touched, because the others have no stored wish to
        // return to. The player's own lights are skipped in this step.
        if (light && light->has_meta(META_BASE) && !inside_player(light)) _sync_light(light);
    });
    // A branch that is not in a tree has no groups to ask, so its pickups are skipped.
    if (SceneTree* tree = root->get_tree()) {
        for (Node* pickup : tree->get_nodes_in_group(GameGroups::PICKUP)) {
            // A pickup that is not ready yet may lack its children, and one queued for deletion is
            // not worth changing.
            if (!pickup->is_node_ready() || pickup->is_queued_for_deletion()) continue;
            // A pickup that implements this interface adjusts itself; the "idle" handling below is
            // for the plain ones.
            if (auto* visuals = dynamic_cast<PickupQualityVisuals*>(pickup)) {
                visuals->apply_pickup_quality_visuals();
                continue;
            }
            AnimationPlayer* anim = pickup->find_child_of_type<AnimationPlayer>(false);
            if (!anim) continue;
            if (profile.pickup_float_enabled) {
                // An "idle" that is already playing is left alone, so a change of quality does not
                // make the pickup jump back to the start of its motion.
                if (!(anim->is_playing() && anim->get_current_animation() == "idle") && anim->has_animation("idle"))
                    anim->play("idle");
            } else {
                anim->stop(true);
            }
        }
    }
    // The steps above still used the culling results of the former quality. This pass decides anew
    // with the new permissions and budgets.
    run_light_culling_pass();
}

int GameSettings::get_effective_max_fps(bool /*is_phone*/) const {
    // Zero is passed on as "no limit", so the minimum is applied to positive rates only; otherwise
    // it would turn "no limit" into the lowest cap.
    return fps_override > 0 ? std::max(MIN_RUNTIME_FPS, fps_override) : 0;
}

void GameSettings::apply_runtime_fps() { DisplaySettings::set_max_fps(get_effective_max_fps(is_mobile_platform())); }

void GameSettings::_apply_window_settings() {
    if (!is_desktop_platform()) return;
    // Read before the mode changes below; the borderless case takes its size and position from it.
    const Rect2i screen = DisplaySettings::get_current_screen_rect();
    switch (window_mode) {
    case WINDOWED: {
        DisplaySettings::set_borderless(false);
        DisplaySettings::set_mode(DisplaySettings::Mode::WINDOWED);
        // A saved size larger than the display opens shrunk to fit (the saved choice stays as it is) and
        // centred in the part of the screen a window may cover.
        const Vector2i size = DisplaySettings::set_window_size(window_resolution);
        const Rect2i usable = DisplaySettings::get_usable_screen_rect();
        DisplaySettings::set_window_position(DisplaySettings::centred_in(usable, size));
        break;
    }
    case FULLSCREEN:
        // The size and the border are set while the window is in windowed mode, and the switch to
        // exclusive full screen comes last.
        DisplaySettings::set_mode(DisplaySettings::Mode::WINDOWED);
        DisplaySettings::set_window_size(window_resolution);
        DisplaySettings::set_borderless(false);
        DisplaySettings::set_mode(DisplaySettings::Mode::EXCLUSIVE_FULLSCREEN);
        break;
    case BORDERLESS_FULLSCREEN:
        DisplaySettings::set_mode(DisplaySettings::Mode::WINDOWED);
        DisplaySettings::set_window_size(screen.size, false);
        DisplaySettings::set_window_position(screen.position);
        DisplaySettings::set_borderless(true);
        break;
    }
}

// ---- Lights -------------------------------------------------------------------------------------

bool GameSettings::_kind_allowed(const std::string& kind) const {
    if (kind == KIND_MINERAL) return is_mineral_point_light_allowed();
    return is_world_point_light_allowed();
}

void GameSettings::register_world_point_light(PointLight2D* light, bool base_enabled, bool night_only) {
    _register(light, KIND_WORLD, base_enabled, night_only);
}

void GameSettings::register_mineral_point_light(PointLight2D* light, bool base_enabled, bool night_only) {
    _register(light, KIND_MINERAL, base_enabled, night_only);
}

// Owner lights compete for a separate budget in the culling pass and are never dimmed by the night
// factor.
void GameSettings::register_point_light(PointLight2D* light, bool base_enabled) {
    _register(light, KIND_OWNER, base_enabled, false);
}

void GameSettings::register_owner_point_light(Node* owner, bool base_enabled) {
    if (!owner) return;
    // The child with the default name is preferred; without it the first light found in the branch
    // is taken, and an owner without any light is ignored.
    PointLight2D* light = dynamic_cast<PointLight2D*>(owner->get_node_or_null(DEFAULT_LIGHT_NODE_NAME));
    if (!light) light = first_light_depth_first(owner);
    if (light) register_point_light(light, base_enabled);
}

void GameSettings::_register(PointLight2D* light, const std::string& kind, bool base_enabled, bool night_only) {
    if (!light) return;
    // The marks repeat what the registry entry holds, because they stay on the light after it
    // leaves the tree and its entry is erased.
    light->set_meta(META_BASE, base_enabled);
    light->set_meta(META_KIND, kind);
    light->set_meta(META_NIGHT_ONLY, night_only);
    double base_energy;
    // The base energy is taken once and then kept. If a light of energy 1.0 is dimmed to 0.5 by a
    // night factor of 0.5 and registers again, reading its current energy would make 0.5 the base
    // and the next dimming 0.25.
    if (light->has_meta(META_BASE_ENERGY)) {
        base_energy = light->get_meta(META_BASE_ENERGY).as_float();
    } else {
        base_energy = light->get_energy();
        light->set_meta(META_BASE_ENERGY, base_energy);
    }
    // A light that registers again is updated in place, which keeps its culling state and avoids a
    // second exit handler.
    auto it = std::find_if(_lights.begin(), _lights.end(), [&](const LightEntry& e) { return e.light.get() == light; });
    if (it != _lights.end()) {
        it->base_enabled = base_enabled;
        it->kind = kind;
        it->night_only = night_only;
        it->base_energy = base_energy;
    } else {
        LightEntry entry;
        entry.light = WeakRef<PointLight2D>(light);
        entry.base_enabled = base_enabled;
        entry.kind = kind;
        entry.night_only = night_only;
        entry.base_energy = base_energy;
        WeakRef<PointLight2D> weak(light);
        // The entry goes as soon as the light leaves the tree, so a light that is moved to another
        // parent by removing and adding it must register again.
        entry.exit_connection = light->tree_exiting.connect(
            [this, weak] {
                _lights.erase(std::remove_if(_lights.begin(), _lights.end(),
                                             [&](const LightEntry& e) { return e.light.id() == weak.id(); }),
                              _lights.end());
            },
            this);
        _lights.push_back(std::move(entry));
    }
    // Takes effect at once with the culling state the entry has now; the deferred pass then weighs
    // the light against the others.
    _sync_light(light);
    _schedule_culling_pass();
}

void GameSettings::_sync_light(PointLight2D* light) {
    if (!light) return;
    for (const LightEntry& e : _lights)
        if (e.light.get() == light) return _sync_entry(e);
    // A light the registry does not hold reads its own marks.
    const bool base = light->get_meta(META_BASE, Variant(true)).as_bool();
    const std::string kind = light->get_meta(META_KIND, Variant(std::string(KIND_WORLD))).as_string();
    // Without an entry there is no culling result, so only the registrant's wish and the
    // permission decide.
    light->set_enabled(base && _kind_allowed(kind));
    if (light->get_meta(META_NIGHT_ONLY, Variant(false)).as_bool()) {
        const double energy = light->get_meta(META_BASE_ENERGY, Variant(double(light->get_energy()))).as_float();
        light->set_energy(float(energy * _night_factor));
    }
}

// A registered light from what its entry keeps (no lookups by name: the culling pass runs every few frames).
void GameSettings::_sync_entry(const LightEntry& e) {
    PointLight2D* light = e.light.get();
    if (!light) return;
    // A light burns only if three things agree: its registrant wants it, the quality allows its
    // kind, and the last culling pass chose it.
    light->set_enabled(e.base_enabled && _kind_allowed(e.kind) && e.cull_active);
    // Computed from the base and not from the current energy, so repeated calls do not dim it
    // further: 0.8 at a factor of 0.25 is 0.2 each time.
    if (e.night_only) light->set_energy(float(e.base_energy * _night_factor));
}

void GameSettings::_drop_dead_lights() {
    _lights.erase(std::remove_if(_lights.begin(), _lights.end(), [](const LightEntry& e) { return !e.light.get(); }),
                  _lights.end());
}

void GameSettings::_schedule_culling_pass() {
    // Many lights registering in one frame, as when a level loads, share a single pass.
    if (_cull_scheduled || !is_inside_tree()) return;
    _cull_scheduled = true;
    WeakRef<GameSettings> self(this);
    get_tree()->call_deferred([self] {
        if (GameSettings* s = self.get()) {
            // Cleared before the pass, so a light that registers while it runs can ask for another
            // one.
            s->_cull_scheduled = false;
            s->run_light_culling_pass();
        }
    });
}

Node2D* GameSettings::_live_player() const {
    // The service can be asked before it is in the tree itself; the running tree then stands in.
    SceneTree* tree = is_inside_tree() ? get_tree() : SceneTree::get_singleton();
    if (!tree) return nullptr;
    // Asked every frame by the light culling: the members are read in place, nothing is freed meanwhile.
    for (Node* n : tree->get_group_members(GameGroups::PLAYER))
        if (auto* body = dynamic_cast<Node2D*>(n); body && body->is_inside_tree() && !body->is_queued_for_deletion())
            return body;
    return nullptr;
}

void GameSettings::run_light_culling_pass() {
    // Must come first: the distance loop below uses the light of each entry without testing it for
    // null.
    _drop_dead_lights();
    if (_lights.empty()) return;
    auto sync_all = [this] {
        // By index, so a list that changed under a sync is still walked safely.
        for (size_t i = 0; i < _lights.size(); ++i) _sync_entry(_lights[i]);
    };
    if (!is_world_point_light_allowed()) {
        // The state is cleared as well as the light switched off, so once lights are allowed again
        // each must come within the enabling radius.
        for (LightEntry& e : _lights) e.cull_active = false;
        sync_all();
        return;
    }
    Node2D* player = _live_player();
    if (!player) {
        // With no player there is no point to measure from, so every light that is wanted stays
        // on, whatever the budget.
        for (LightEntry& e : _lights) e.cull_active = e.base_enabled;
        sync_all();
        return;
    }
    const Vector2 origin = player->get_global_position();
    // Member vectors are reused to save an allocation on each pass. They hold pointers into
    // _lights, which must not grow or shrink until the budgets have been applied; leftovers are
    // cleared here before anything reads them.
    std::vector<CullCandidate>& world = _cull_world;
    std::vector<CullCandidate>& owner = _cull_owner;
    world.clear();
    owner.clear();
    for (LightEntry& e : _lights) {
        if (!e.base_enabled || !_kind_allowed(e.kind)) {
            e.cull_active = false;
            continue;
        }
        const double d = e.light.get()->get_global_position().distance_to(origin);
        // Two radii give the light some inertia: a burning one goes out beyond the disabling
        // radius, a dark one starts within the enabling radius. As long as the disabling radius is
        // the larger, a player walking along the edge does not make it flicker.
        const bool wants = e.cull_active ? d <= LIGHT_CULL_DISABLE_RADIUS : d <= LIGHT_CULL_ENABLE_RADIUS;
        if (!wants) {
            e.cull_active = false;
            continue;
        }
        (e.kind == KIND_OWNER ? owner : world).push_back({&e, d});
    }
    const bool high = graphics_quality == HIGH;
    auto apply_budget = [](std::vector<CullCandidate>& list, int budget) {
        // Nearest first, ties in registry order (the entries live in one vector), without a sort buffer.
        std::sort(list.begin(), list.end(), [](const CullCandidate& a, const CullCandidate& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.entry < b.entry);
        });
        // With a budget of 2 and distances 30, 50, 50 and 80, the light at 30 and the earlier
        // registered one at 50 stay on. The losers count as dark in the next pass and have to meet
        // the enabling radius again.
        for (size_t i = 0; i < list.size(); ++i) list[i].entry->cull_active = int(i) < budget;
    };
    apply_budget(world, high ? LIGHT_BUDGET_WORLD_HIGH : LIGHT_BUDGET_WORLD_MEDIUM);
    apply_budget(owner, high ? LIGHT_BUDGET_OWNER_HIGH : LIGHT_BUDGET_OWNER_MEDIUM);
    // Until here only the entries were changed; this writes the result to the lights, including
    // those that were ruled out early.
    sync_all();
}

// Changes the energy alone and leaves the lights' on or off state to the culling, so it is cheap
// enough for each step of a fade.
void GameSettings::_apply_night_factor() {
    _drop_dead_lights();
    for (const LightEntry& e : _lights)
        if (e.night_only)
            if (PointLight2D* l = e.light.get()) l->set_energy(float(e.base_energy * _night_factor));
}

void GameSettings::set_night_light_factor(double target, double transition_sec) {
    // A target that is not finite means full strength, and others are held between 0 and 1.
    target = std::clamp(std::isfinite(target) ? target : 1.0, 0.0, 1.0);
    // The old fade is stopped first, or two tweens would write the factor in turn.
    if (_night_tween) {
        _night_tween->kill();
        _night_tween.reset();
    }
    // An instant change, also used when there is no tree to create a tween from.
    if (transition_sec <= 0.0 || !is_inside_tree()) {
        _night_factor = target;
        _apply_night_factor();
        return;
    }
    WeakRef<GameSettings> self(this);
    _night_tween = get_tree()->create_tween();
    // The fade goes on while the game is paused.
    _night_tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    _night_tween->tween_method<double>(
        [self](double v) {
            if (GameSettings* s = self.get()) {
                s->_night_factor = v;
                s->_apply_night_factor();
            }
        },
        _night_factor, target, std::max(transition_sec, 0.05));
}

void GameSettings::reset_night_light_factor() { set_night_light_factor(1.0, 0.0); }

// ---- Haptics ------------------------------------------------------------------------------------

void GameSettings::vibrate_handheld_short(int duration_ms, double amplitude) {
    if (!vibrate_enabled || !is_mobile_platform()) return;
    // At least one millisecond is requested, and the strength is held between 0 and 1; a value
    // that is not finite becomes 0.55.
    OS::vibrate_handheld(std::max(1, duration_ms), std::clamp(std::isfinite(amplitude) ? amplitude : 0.55, 0.0, 1.0));
}

void GameSettings::vibrate_inventory_split_phase(int phase) {
    // Other phases of the split stay silent.
    if (phase == 2) vibrate_handheld_short(42, 0.82);
}

void GameSettings::vibrate_fishing_bite_hook() {
    // The new number makes every pulse still waiting from an earlier bite stale, so two patterns
    // do not mix.
    const uint64_t pattern = ++_bite_pattern;
    _vibrate_bite_pulse(pattern, 0);
}

void GameSettings::_vibrate_bite_pulse(uint64_t pattern, int step) {
    if (pattern != _bite_pattern) return; // a newer bite or a stop
    static constexpr struct {
        int ms;
        double amplitude;
        double wait_after;
    } PULSES[3] = {{52, 0.93, 0.07}, {18, 0.46, 0.05}, {30, 0.7, 0.0}};
    // With vibration switched off this call does nothing, but the timers go on, so switching it on
    // during the pattern lets the remaining pulses through.
    vibrate_handheld_short(PULSES[step].ms, PULSES[step].amplitude);
    if (step >= 2 || !is_inside_tree()) return;
    // The wait runs from the request of the pulse and not from its end: 70 ms after a pulse of 52
    // ms leaves a gap of about 18 ms.
    auto timer = get_tree()->create_timer(PULSES[step].wait_after, true);
    WeakRef<GameSettings> self(this);
    timer->timeout.connect([self, pattern, step] {
        if (GameSettings* s = self.get()) s->_vibrate_bite_pulse(pattern, step + 1);
    });
}
