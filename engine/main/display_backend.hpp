#pragma once
// Where frames go and where input comes from: a real window, or nothing at all (headless).

#include <memory>
#include <string>

class SceneTree;

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual bool init(std::string* error) = 0;
    // Feeds window and input events to the tree; answers false when the window asked to close.
    virtual bool poll_events(SceneTree& tree) = 0;
    // Draws the tree's current frame.
    virtual void present(SceneTree& tree) = 0;
    // Called once after the boot, before the first frame: readies what drawing the tree's first frame
    // needs (its art made and uploaded, its glyphs in the atlas, the driver's programs for its draws), so
    // that frame shows without a hitch. Shows nothing.
    virtual void prepare(SceneTree& /*tree*/) {}
    // Writes the last frame as a PNG; false when this backend cannot.
    virtual bool save_screenshot(SceneTree& tree, const std::string& path, std::string* error);
    virtual bool is_headless() const = 0;
    // Tells the player why the game cannot go on (a start-up failure), where the player can see it: a
    // message box over the window. Headless runs have only the error output, which gets the text anyway.
    virtual void show_fatal_message(const std::string& /*text*/) {}
    virtual void shutdown() {}
};

// Draws nothing and reads no input: tests, CI and --headless.
class HeadlessBackend : public DisplayBackend {
public:
    bool init(std::string*) override { return true; }
    bool poll_events(SceneTree&) override { return true; }
    void present(SceneTree&) override {}
    bool is_headless() const override { return true; }
};

// The drawing backends (engine/render fills them in). Each answers nullptr when unavailable.
std::unique_ptr<DisplayBackend> create_window_backend();
std::unique_ptr<DisplayBackend> create_offscreen_backend();
