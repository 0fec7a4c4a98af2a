#include "engine/main/main_loop.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/audio_server.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/main/display_backend.hpp"
#include "engine/main/display_settings.hpp"
#include "engine/main/frame_time_log.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
// The stop signals only raise this flag; the loop sees it at the next frame and ends the way a closed
// window does, so the game's shutdown (its save) runs outside the handler.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int signal_number) { g_stop_signal = signal_number; }

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Installed after the display is open, so they replace the video layer's own handlers. Each is reset to
// the default once it has fired: a second signal ends a game whose shutdown hangs.
void install_stop_signal_handlers() {
    g_stop_signal = 0;
    for (int signal_number : STOP_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

void restore_default_signal_handlers() {
    for (int signal_number : STOP_SIGNALS) std::signal(signal_number, SIG_DFL);
}

std::unique_ptr<DisplayBackend> pick_backend(const LaunchOptions& o, std::string& why) {
    if (!o.screenshot.empty()) {
        if (auto b = create_offscreen_backend()) return b;
        why = "no offscreen renderer is available for --screenshot";
        return nullptr;
    }
    if (o.headless) return std::make_unique<HeadlessBackend>();
    if (auto w = create_window_backend()) return w;
    why = "no window renderer is available";
    return nullptr;
}
} // namespace

int engine_main(int argc, char** argv, const GameHooks& hooks) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    LaunchOptions options = LaunchOptions::parse(args);
    if (options.show_help) {
        std::fputs(LaunchOptions::usage().c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "quelmor: %s\n%s", options.error.c_str(), LaunchOptions::usage().c_str());
        return 2;
    }
    FileAccess::init_roots(argc > 0 ? argv[0] : nullptr);
    // The interface font is found and readied on a worker while the display opens and the game boots;
    // the first text measured waits for it if it is not done.
    Font::prepare_default_in_background();
    // However the start-up ends, the font worker has finished before it returns. A short run (a few
    // headless frames) can end while the worker is still looking for the font on a busy machine; the
    // process's statics then went away under it (the open font files' table, the face it had found),
    // and it read a font file already unmapped.
    struct FontWorkerDone {
        ~FontWorkerDone() { Font::finish_default_in_background(); }
    } font_worker_done;

    std::string why;
    std::unique_ptr<DisplayBackend> backend = pick_backend(options, why);
    if (!backend) {
        std::fprintf(stderr, "quelmor: %s\n", why.c_str());
        return 1;
    }
    if (!backend->init(&why)) {
        std::fprintf(stderr, "quelmor: cannot open the display: %s\n", why.c_str());
        return 1;
    }
    install_stop_signal_handlers();
    // Sound only with a window: headless and screenshot runs keep the silent null backend.
    if (!backend->is_headless() && options.screenshot.empty()) AudioServer::get_singleton().open_device();
    // A window's frames are shown: a level loading behind a black screen rasterises its art off the frame.
    TextureLoader::set_background_enabled(!backend->is_headless() && options.screenshot.empty());

    int exit_code = 0;
    {
        SceneTree tree;
        if (hooks.boot) {
            std::string failure = hooks.boot(tree, options);
            if (!failure.empty()) {
                std::fprintf(stderr, "quelmor: start-up failed: %s\n", failure.c_str());
                backend->show_fatal_message(failure);
                AudioServer::get_singleton().close_device();
                backend->shutdown();
                return 1;
            }
        }
        // What the boot left for the end of its frame (the first scene's deferred set-up: a level
        // generating its world, warming its monsters' art) runs now, as the rest of the loading, and not
        // inside the first frame the player sees; then the backend readies what that frame draws.
        tree.flush_end_of_frame();
        backend->prepare(tree);
        // Offscreen and headless runs step a fixed 1/60 s per frame, so runs are repeatable.
        const bool fixed_step = backend->is_headless() || !options.screenshot.empty();
        if (fixed_step) Time::use_virtual_clock(true);
        auto last = std::chrono::steady_clock::now();
        FrameTimeLog frame_log = FrameTimeLog::from_environment();
        const bool log_frames = frame_log.enabled();
        int frame = 0;
        while (!tree.is_quit_requested() && g_stop_signal == 0) {
            if (options.frames >= 0 && frame >= options.frames) break;
            const auto frame_start = log_frames ? std::chrono::steady_clock::now() : last;
            if (!backend->poll_events(tree)) break;
            double delta;
            if (fixed_step) {
                delta = 1.0 / 60.0;
                Time::advance_virtual_usec(16667);
            } else {
                auto now = std::chrono::steady_clock::now();
                delta = std::chrono::duration<double>(now - last).count();
                last = now;
                if (delta > 0.25) delta = 0.25; // a stall (debugger, window drag) is not game time
            }
            tree.iteration(delta);
            const auto present_start = log_frames ? std::chrono::steady_clock::now() : last;
            backend->present(tree);
            if (log_frames) {
                using std::chrono::nanoseconds;
                const auto frame_end = std::chrono::steady_clock::now();
                frame_log.record(std::chrono::duration_cast<nanoseconds>(frame_start.time_since_epoch()).count(),
                                 std::chrono::duration_cast<nanoseconds>(frame_end - frame_start).count(),
                                 std::chrono::duration_cast<nanoseconds>(frame_end - present_start).count());
            }
            ++frame;
            if (!fixed_step) {
                // The frame-rate cap from the settings (0: none beyond the display's own sync).
                const int max_fps = DisplaySettings::get_max_fps();
                if (max_fps > 0) {
                    const auto period = std::chrono::duration<double>(1.0 / max_fps);
                    const auto next = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                }
            }
        }
        if (!tree.is_quit_requested() || tree.get_exit_code() == 0) exit_code = tree.get_exit_code();
        if (!options.screenshot.empty()) {
            if (!backend->save_screenshot(tree, options.screenshot, &why)) {
                std::fprintf(stderr, "quelmor: screenshot failed: %s\n", why.c_str());
                exit_code = 1;
            } else {
                print_line("quelmor: wrote " + options.screenshot);
            }
        }
        if (g_stop_signal != 0) {
            std::fprintf(stderr, "quelmor: stopped by signal %d; saving and quitting\n", int(g_stop_signal));
        }
        if (hooks.shutdown) hooks.shutdown(tree);
        if (!frame_log.write(&why)) std::fprintf(stderr, "quelmor: frame log: %s\n", why.c_str());
    }
    // A windowed run's sound device is not closed: closing it holds the process while SDL plays the
    // device's last buffers out (about 70 ms), and nothing is heard after the last frame anyway. Its
    // mixing is unhooked, the window goes, and the process ends here without the static destructors
    // (they would close the device after all, while its thread still runs). The tree, its services and
    // the save are gone by now; only the output buffers are left to flush.
    const bool sound_open = AudioServer::get_singleton().is_device_open();
    if (sound_open) AudioServer::get_singleton().release_device_at_exit();
    backend->shutdown();
    restore_default_signal_handlers();
    if (sound_open) {
        std::fflush(nullptr);
        std::_Exit(exit_code);
    }
    return exit_code;
}
