#include "src/scenes/ui/loading_screen/loading_screen.hpp"

#include <memory>

#include "engine/core/log.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(LoadingScreen::SCENE_PATH, LoadingScreen)

namespace {
// The screen that set the flag; the flag holds while that screen lives.
ObjectID g_transitioning_screen;

std::shared_ptr<Animation> make_fade(ColorRect* cover, Label* label, double from, double to, double length) {
    auto anim = std::make_shared<Animation>();
    anim->set_length(length);
    const int track = anim->add_value_track(
        "Cover", "modulate:a",
        [cover, label](const Variant& v) {
            const float a = float(v.as_float());
            cover->set_modulate(Color(1, 1, 1, a));
            label->set_modulate(Color(1, 1, 1, a));
        },
        Animation::INTERPOLATION_LINEAR);
    anim->insert_value_key(track, 0.0, Variant(from));
    anim->insert_value_key(track, length, Variant(to));
    return anim;
}
} // namespace

LoadingScreen::LoadingScreen() {
    set_name("LoadingScreen");
    set_layer(LAYER);
    set_process_mode(PROCESS_MODE_ALWAYS);
    _cover = make_child<ColorRect>(Color::from_html("#0E1014"));
    _cover->set_name("Cover");
    _cover->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    _cover->set_mouse_filter(Control::MOUSE_FILTER_STOP); // nothing under it takes the pointer meanwhile
    _label = _cover->make_child<Label>("加载中…");
    _label->add_theme_font_size_override("font_size", 14);
    _label->add_theme_color_override("font_color", UiStyle::TEXT_DIM);
    _label->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    _label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _label->set_vertical_alignment(VerticalAlignment::CENTER);
    _cover->set_modulate(Color(1, 1, 1, 0));
    _label->set_modulate(Color(1, 1, 1, 0));
    anim_player = make_child<AnimationPlayer>();
    anim_player->set_name("AnimationPlayer");
    anim_player->set_process_mode(PROCESS_MODE_ALWAYS);
    anim_player->add_animation("fade_in", make_fade(_cover, _label, 0.0, 1.0, FADE_IN_SEC));
    anim_player->add_animation("fade_out", make_fade(_cover, _label, 1.0, 0.0, FADE_OUT_SEC));
}

LoadingScreen::~LoadingScreen() {
    if (_did_transition && g_transitioning_screen == get_instance_id()) g_transitioning_screen = ObjectID();
}

bool LoadingScreen::is_transitioning() { return ObjectDB::is_valid(g_transitioning_screen); }

void LoadingScreen::_ready() {
    if (is_transitioning() || target_scene.empty()) {
        // Another screen is running (it carries on), or there is nowhere to go: nothing changes.
        queue_free();
        return;
    }
    g_transitioning_screen = get_instance_id();
    _did_transition = true;
    anim_player->animation_finished.connect([this](const std::string& name) { _on_anim_finished(name); }, this);
    anim_player->play("fade_in");
}

void LoadingScreen::_on_anim_finished(const std::string& name) {
    if (name == "fade_in")
        _on_fade_in_finished();
    else if (name == "fade_out")
        queue_free();
}

void LoadingScreen::_on_fade_in_finished() {
    loading_screen_has_full_coverage.emit();
    SceneTree* tree = get_tree();
    if (!tree) return;
    Node* before = tree->get_current_scene();
    _scene_before_change = before ? before->get_instance_id() : ObjectID();
    if (!_holding_art) {
        _holding_art = true;
        TextureLoader::hold_background();
    }
    if (auto* pm = autoload<PlayerManager>()) {
        pm->change_scene_to_file(target_scene);
    } else {
        std::string error;
        if (!tree->change_scene_to_file(target_scene, &error)) push_warning("LoadingScreen: " + error);
    }
    // The change happens at the end of this frame; look at the result right after it.
    WeakRef<LoadingScreen> self(this);
    tree->call_deferred([self] {
        if (LoadingScreen* s = self.get()) s->_after_change_frame();
    });
}

void LoadingScreen::_after_change_frame() {
    SceneTree* tree = get_tree();
    Node* current = tree ? tree->get_current_scene() : nullptr;
    const bool changed = current != nullptr && current->get_instance_id() != _scene_before_change;
    if (!changed) {
        // The change was cancelled (the save failed, or the scene is missing): the menu stays, so get out
        // of its way.
        push_warning("LoadingScreen: the scene change to " + target_scene + " did not happen");
        change_cancelled.emit();
        _start_outro();
        return;
    }
    scene_changed.emit();
    watch_scene(current);
}

void LoadingScreen::watch_scene(Node* scene) {
    auto* handshake = dynamic_cast<LoadingHandshakeScene*>(scene);
    if (!handshake) {
        // Not a scene with a handshake: nothing will report ready, so the cover goes now.
        _start_outro();
        return;
    }
    handshake->loading_finished_signal().connect([this] { _start_outro(); }, this);
    if (handshake->has_loading_finished())
        _start_outro();
    else
        handshake->request_loading_finished();
}

void LoadingScreen::_start_outro() {
    if (_outro_started) return;
    _outro_started = true;
    _art_frames = 0;
    // Pictures still in the background are finished from the next frame on: the frame that changed the
    // scene has built it (reading a large picture back here too made it the slowest of the way in).
    if (TextureLoader::background_count() > 0) return;
    _process(0.0);
}

void LoadingScreen::_process(double delta) {
    (void)delta;
    if (_art_frames < 0) return;
    // The cover stays until the pictures the new scene loaded are made.
    if (TextureLoader::advance_background(ART_BUDGET_MS) > 0 && _art_frames < MAX_ART_FRAMES) {
        ++_art_frames;
        return;
    }
    _art_frames = -1;
    TextureLoader::finish_background(); // past the limit, the rest now: nothing is left half made
    _release_art();
    anim_player->play("fade_out");
}

void LoadingScreen::_release_art() {
    if (!_holding_art) return;
    _holding_art = false;
    TextureLoader::release_background();
}

void LoadingScreen::_exit_tree() {
    _release_art();
    if (_did_transition && g_transitioning_screen == get_instance_id()) g_transitioning_screen = ObjectID();
}
