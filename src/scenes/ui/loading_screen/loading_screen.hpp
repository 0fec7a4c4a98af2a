#pragma once
// LoadingScreen (scene res://scenes/ui/loading_screen/loading_screen): the full-screen cover a menu puts up
// before it changes to the game scene. The caller sets the start choice in the player manager, makes the
// screen, sets `target_scene` and adds it to the root of the tree (not to the current scene), so that it
// outlives the change. The screen fades in, asks the player manager to change the scene (which saves the
// whole profile first), and fades out once the new scene reports through its loading handshake
// (`LoadingHandshakeScene`) that it is ready and the art it loaded is made: from the change on, the pictures
// the new scene loads are rasterised off the frame (the texture loader's background, a few finished a frame),
// so the frame of the change does not rasterise its monsters' sheets; the cover waits for them, at most
// MAX_ART_FRAMES frames.
//
// Only one runs at a time in the whole program (`is_transitioning`); a second one frees itself at once.
// When the player manager cancels the change because the save failed, the old scene is still current:
// the screen then fades out, clears the flag and frees itself, so nothing stays waiting behind it.

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/canvas_layer.hpp"

class AnimationPlayer;
class ColorRect;
class Label;

// A scene that tells the loading screen when it is ready (the game scene).
class LoadingHandshakeScene {
public:
    virtual ~LoadingHandshakeScene() = default;
    // Emitted once, when the scene's first level is ready.
    virtual Signal<>& loading_finished_signal() = 0;
    virtual bool has_loading_finished() const = 0;
    // Schedules the emission for the end of the frame when it has not happened yet.
    virtual void request_loading_finished() = 0;
};

class LoadingScreen : public CanvasLayer {
    QM_CLASS(LoadingScreen, CanvasLayer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/loading_screen/loading_screen";
    static constexpr int LAYER = 120;
    static constexpr double FADE_IN_SEC = 0.25;
    static constexpr double FADE_OUT_SEC = 0.35;
    static constexpr double ART_BUDGET_MS = 12.0;
    static constexpr int MAX_ART_FRAMES = 240;

    LoadingScreen();
    ~LoadingScreen() override;

    // The scene to change to; set before the screen is added.
    std::string target_scene;
    AnimationPlayer* anim_player = nullptr;

    // A loading screen is running somewhere (the one that set it is still alive).
    static bool is_transitioning();

    // Hooks the screen to a scene that offers the loading handshake; a scene without it is not watched.
    void watch_scene(Node* scene);

    Signal<> loading_screen_has_full_coverage;
    // The change did not happen (the save failed, or the scene is missing); the screen fades out.
    Signal<> change_cancelled;
    // The change went ahead: the target scene is now the current one (emitted at the end of the frame of
    // the change, before the screen waits for the scene to be ready).
    Signal<> scene_changed;

    bool did_transition() const { return _did_transition; }

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    void _on_fade_in_finished();
    void _after_change_frame();
    void _start_outro();
    void _release_art();
    void _on_anim_finished(const std::string& name);

    ColorRect* _cover = nullptr;
    Label* _label = nullptr;
    bool _did_transition = false;
    bool _outro_started = false;
    bool _holding_art = false;
    int _art_frames = -1; // frames waited for the art before the fade-out; -1 while not waiting
    ObjectID _scene_before_change;
};
