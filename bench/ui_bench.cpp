// Interface costs on a large panel of 500 controls (a full inventory or settings screen): laying it
// out again after a resize, and routing pointer motion, clicks and wheel steps to the controls under
// the pointer.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/widgets.hpp"

namespace {

// 50 rows of: a row box, a label, a button, a check box, a progress bar, a texture slot in a panel,
// an option list, a slider and a line edit; with the panel, margins and list: 500 controls.
struct BigPanel {
    SceneTree tree;
    PanelContainer* panel = nullptr;
    int controls = 0;

    BigPanel() {
        Viewport::main().reset();
        Input::get_singleton().reset();
        InputMap::get_singleton().load_defaults();
        Font::get_default();
        auto* layer = tree.get_root()->make_child<CanvasLayer>();
        layer->set_layer(60);
        panel = layer->make_child<PanelContainer>();
        panel->set_rect(Rect2(0, 0, 480, 270));
        auto* list = panel->make_child<VBoxContainer>();
        list->set_separation(1);
        controls = 2;
        for (int i = 0; i < 50; ++i) {
            auto* row = list->make_child<HBoxContainer>();
            row->set_name("Row" + std::to_string(i));
            row->make_child<Label>("第" + std::to_string(i) + "行 Row")->set_custom_minimum_size({40, 0});
            auto* b = row->make_child<Button>("使用 Use");
            b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
            b->set_stretch_ratio(float(1 + i % 3));
            row->make_child<CheckBox>("锁定");
            auto* bar = row->make_child<ProgressBar>();
            bar->set_h_size_flags(Control::SIZE_EXPAND_FILL);
            bar->set_value(i * 2);
            auto* slot = row->make_child<PanelContainer>();
            slot->make_child<TextureRect>()->set_custom_minimum_size({8, 8});
            auto* opt = row->make_child<OptionButton>();
            opt->add_item("高 High");
            opt->add_item("低 Low");
            auto* slider = row->make_child<HSlider>();
            slider->set_h_size_flags(Control::SIZE_EXPAND_FILL);
            row->make_child<LineEdit>()->set_placeholder("名字");
            controls += 10;
        }
        tree.step(2); // settle the first layout
    }
};

void BM_Layout500ControlPanelAfterResize(benchmark::State& state) {
    BigPanel p;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        p.panel->set_size({wide ? 480.0f : 420.0f, 270.0f});
        p.tree.step(1); // containers sort at the end of the frame
        benchmark::DoNotOptimize(p.panel->get_combined_minimum_size());
    }
    state.counters["controls"] = p.controls;
}
BENCHMARK(BM_Layout500ControlPanelAfterResize)->Unit(benchmark::kMicrosecond);

void BM_Route500ControlPanelPointerMotion(benchmark::State& state) {
    BigPanel p;
    Input& in = Input::get_singleton();
    int i = 0;
    for (auto _ : state) {
        // Across the rows and columns: hover changes on almost every event.
        Vector2 at(float((i * 37) % 480), float((i * 11) % 270));
        InputEventMouseMotion m(at, {1, 1});
        in.parse_input_event(m);
        ++i;
    }
    state.counters["controls"] = p.controls;
}
BENCHMARK(BM_Route500ControlPanelPointerMotion)->Unit(benchmark::kMicrosecond);

void BM_Route500ControlPanelClicksAndWheel(benchmark::State& state) {
    BigPanel p;
    Input& in = Input::get_singleton();
    int i = 0;
    for (auto _ : state) {
        Vector2 at(float(50 + (i * 13) % 40), float((i * 7) % 270));
        InputEventMouseButton down(MouseButton::LEFT, true, at);
        in.parse_input_event(down);
        InputEventMouseButton up(MouseButton::LEFT, false, at);
        in.parse_input_event(up);
        InputEventMouseButton wheel(MouseButton::WHEEL_DOWN, true, at);
        in.parse_input_event(wheel);
        InputEventMouseButton wheel_up(MouseButton::WHEEL_DOWN, false, at);
        in.parse_input_event(wheel_up);
        ++i;
    }
    state.counters["controls"] = p.controls;
}
BENCHMARK(BM_Route500ControlPanelClicksAndWheel)->Unit(benchmark::kMicrosecond);

} // namespace
