/*
 * Builds a three-column page of the engine's widgets, all in the constructor, so the page is
 * complete before the scene enters the tree. Each column is a VBoxContainer with SIZE_EXPAND_FILL,
 * which makes the three share the width. No signals are connected here: the widgets show and react
 * by themselves, and nothing is stored.
 */
#include "src/scenes/dev/ui_gallery.hpp"

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/text_edit.hpp"
#include "engine/ui/widgets.hpp"
#include "platform/touch/touch_screen_button.hpp"
#include "platform/touch/virtual_joystick.hpp"

namespace {
const char* ICON_COIN = "res://assets/Icons/items/gold.svg";
const char* ICON_POTION = "res://assets/Icons/items/consumables/普通治疗药水.svg";
const char* ICON_ROCK = "res://assets/Icons/items/rock.svg";

// A bar picture: a rounded frame (under) or a left-to-right gradient (progress).
Ref<Texture2D> bar_texture(bool progress) {
    const int w = 64, h = 8;
    Image img(w, h, Color(0, 0, 0, 0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The four corner pixels stay transparent, as the image starts out with alpha 0, and
            // that gives the frame its rounded look.
            bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            if (corner) continue;
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Dividing by w - 1 makes the last column reach the end colour: x = 0 gives 0, x = 21
            // gives 21 / 63 = 1/3, x = 63 gives 1.
            Color c = progress ? Color(0.25f, 0.55f, 0.95f).lerp(Color(0.45f, 0.95f, 0.75f), float(x) / float(w - 1))
                               : (edge ? Color(0.42f, 0.44f, 0.52f) : Color(0.05f, 0.055f, 0.07f));
            // The fill leaves out the top and bottom rows, so the frame's edge shows above and
            // below it: rows 1 to 6 of 0 to 7 are painted.
            if (progress && (y == 0 || y == h - 1)) continue;
            img.set_pixel(x, y, c);
        }
    }
    return Texture2D::create_from_image(img);
}

Label* heading(Node* parent, const std::string& text) {
    auto* l = parent->make_child<Label>(text);
    l->add_theme_color_override("font_color", Color(1.0f, 0.76f, 0.35f));
    return l;
}
} // namespace

UiGallery::UiGallery() {
    set_name("UiGallery");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_process_mode(PROCESS_MODE_ALWAYS);

    auto* bg = make_child<ColorRect>(Color(0.07f, 0.08f, 0.1f));
    bg->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The backdrop covers the whole page, so it is told to take no mouse events of its own.
    bg->set_mouse_filter(MOUSE_FILTER_IGNORE);

    auto* margin = make_child<MarginContainer>();
    margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    margin->set_margin_all(6);
    auto* columns = margin->make_child<HBoxContainer>();
    columns->set_separation(6);

    // Column 1: labels, rich text, buttons.
    auto* col1 = columns->make_child<VBoxContainer>();
    col1->set_h_size_flags(SIZE_EXPAND_FILL);
    heading(col1, "控件一览 Widget gallery");
    auto* wrap = col1->make_child<Label>("背包已满，无法拾取物品。The backpack is full and nothing more fits.");
    wrap->set_autowrap_mode(TextWrap::WORD_SMART);
    // The wrapped label gets a minimum width of 140; the height is left to the text, which grows
    // by lines as it wraps.
    wrap->set_custom_minimum_size({140, 0});
    auto* outlined = col1->make_child<Label>("描边文字 Outlined");
    outlined->add_theme_constant_override("outline_size", 1);
    outlined->add_theme_color_override("font_color", Color(0.45f, 0.92f, 0.62f));
    outlined->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* rich = col1->make_child<RichTextLabel>();
    rich->set_fit_content(true);
    rich->set_text("[b]提示[/b]：[color=#ffc259]金币不足[/color]，[color=#73eb9e]Success[/color] and [b]bold[/b].");
    auto* buttons = col1->make_child<HBoxContainer>();
    buttons->make_child<Button>("确定 OK");
    auto* icon_button = buttons->make_child<Button>("金币");
    icon_button->set_icon(TextureLoader::load(ICON_COIN, {12, 12}));
    auto* disabled = buttons->make_child<Button>("禁用 Off");
    disabled->set_disabled(true);
    auto* checks = col1->make_child<HBoxContainer>();
    auto* music = checks->make_child<CheckBox>("音乐 Music");
    // Sets the starting state without emitting the toggle signal, so a listener wouldn't take it
    // for a click.
    music->set_pressed_no_signal(true);
    checks->make_child<CheckBox>("震动");
    auto* tex_button = checks->make_child<TextureButton>();
    tex_button->set_texture_normal(TextureLoader::load(ICON_POTION, {16, 16}));
    tex_button->set_tooltip_text("治疗药水 Healing potion");
    auto* option = col1->make_child<OptionButton>();
    option->add_icon_item(TextureLoader::load(ICON_COIN, {16, 16}), "画质_高 High quality", 0);
    option->add_icon_item(TextureLoader::load(ICON_ROCK, {16, 16}), "画质_低 Low quality", 1);
    auto* edit = col1->make_child<LineEdit>();
    edit->set_placeholder("输入名字 Type a name");
    edit->set_max_length(24);
    auto* filled = col1->make_child<LineEdit>();
    filled->set_text("小明 Ming");

    // Column 2: ranges, textures, grid, panels.
    auto* col2 = columns->make_child<VBoxContainer>();
    col2->set_h_size_flags(SIZE_EXPAND_FILL);
    heading(col2, "进度与数值 Values");
    auto* progress = col2->make_child<ProgressBar>();
    progress->set_value(65);
    progress->set_show_percentage(true);
    auto* hp = col2->make_child<ProgressBar>();
    auto fill = std::make_shared<StyleBoxFlat>(Color(0.85f, 0.3f, 0.3f));
    fill->set_corner_radius_all(2);
    // The override touches this bar alone; the one above keeps the theme's fill.
    hp->add_theme_stylebox_override("fill", fill);
    hp->set_custom_minimum_size({0, 6});
    hp->set_value(30);
    // A health bar whose own fill goes from red to green with its value.
    auto* health = col2->make_child<ProgressBar>();
    health->set_custom_minimum_size({0, 6});
    health->set_value(55);
    // The colour is worked out once, so the value has to be set first, and a later change of value
    // needs this line again. A ratio of 0.55 gives red 0.9 - 0.55 * 0.55 = 0.60 and green 0.25 +
    // 0.6 * 0.55 = 0.58, a dull yellow.
    health->set_fill_color(Color(0.9f, 0.25f, 0.2f).lerp(Color(0.35f, 0.85f, 0.35f), float(health->get_as_ratio())));
    auto* phase = col2->make_child<TextureProgressBar>();
    // Both pictures are 64 by 8, so the fill lies exactly over the frame.
    phase->set_under_texture(bar_texture(false));
    phase->set_progress_texture(bar_texture(true));
    phase->set_value(70);
    auto* slider_row = col2->make_child<HBoxContainer>();
    slider_row->make_child<Label>("音量 Volume");
    auto* slider = slider_row->make_child<HSlider>();
    slider->set_h_size_flags(SIZE_EXPAND_FILL);
    // Centres the slider on the label's line and keeps it from stretching to the row's height.
    slider->set_v_size_flags(SIZE_SHRINK_CENTER);
    slider->set_value(75.5);
    auto* grid = col2->make_child<GridContainer>();
    // Eight icons in four columns make two full rows; a ninth would start a third.
    grid->set_columns(4);
    const char* icons[] = {ICON_COIN, ICON_POTION, ICON_ROCK, ICON_COIN, ICON_ROCK, ICON_POTION, ICON_COIN, ICON_ROCK};
    for (const char* path : icons) {
        auto* slot = grid->make_child<PanelContainer>();
        auto* tex = slot->make_child<TextureRect>();
        tex->set_texture(TextureLoader::load(path, {16, 16}));
        tex->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        tex->set_custom_minimum_size({16, 16});
    }
    // The phone controls: the joystick (drawn without art: ring and tip) and a round touch button.
    auto* phone = col2->make_child<HBoxContainer>();
    phone->set_v_size_flags(SIZE_EXPAND_FILL);
    // The row lays out its direct children, so a plain Control holds the 60 by 60 place and the
    // joystick inside it keeps its own scale.
    auto* stick_box = phone->make_child<Control>();
    stick_box->set_custom_minimum_size({60, 60});
    auto* stick = stick_box->make_child<VirtualJoystick>();
    stick->set_name("Virtual joystick left");
    stick->set_scale({0.6f, 0.6f});
    auto* attack = phone->make_child<Panel>();
    attack->set_name("Attack");
    attack->set_custom_minimum_size({40, 40});
    attack->set_v_size_flags(SIZE_SHRINK_CENTER);
    auto* attack_button = attack->make_child<TouchScreenButton>();
    attack_button->set_texture_normal(TextureLoader::load(ICON_COIN, {24, 24}));
    // 8 + 24 + 8 = 40: the icon sits in the middle of the panel.
    attack_button->set_position({8, 8});
    // A radius of 20 gives a touch area 40 across, as wide as the panel and wider than the
    // 24-pixel icon.
    attack_button->set_shape(std::make_shared<CircleShape2D>(20.0f));
    attack_button->set_action("attack");
    auto* swatches = col2->make_child<HBoxContainer>();
    for (Color c : {Color(1.0f, 0.76f, 0.35f), Color(0.45f, 0.92f, 0.62f), Color(0.88f, 0.9f, 0.94f),
                    Color(1.0f, 0.62f, 0.62f)}) {
        auto* r = swatches->make_child<ColorRect>(c);
        r->set_custom_minimum_size({14, 8});
    }

    // Column 3: tabs and a scrolled list.
    auto* col3 = columns->make_child<VBoxContainer>();
    col3->set_h_size_flags(SIZE_EXPAND_FILL);
    // The node names of the pages below hold the text for their tabs, so they are display text and
    // not identifiers for lookup.
    auto* tabs = col3->make_child<TabContainer>();
    auto* audio = tabs->make_child<VBoxContainer>();
    audio->set_name("音频 Audio");
    audio->make_child<Label>("主音量 Master 76%");
    audio->make_child<CheckBox>("音效 Sound effects");
    auto* video = tabs->make_child<VBoxContainer>();
    video->set_name("画面 Video");
    auto* game = tabs->make_child<VBoxContainer>();
    game->set_name("游戏");
    // A list taller than its window: the bar shows and the wheel scrolls it.
    auto* scroll = audio->make_child<ScrollContainer>();
    // With no horizontal scrolling the list is held to the width of the window, and
    // SIZE_EXPAND_FILL below lets it fill that width.
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    scroll->set_custom_minimum_size({0, 50});
    auto* list = scroll->make_child<VBoxContainer>();
    list->set_h_size_flags(SIZE_EXPAND_FILL);
    const char* entries[] = {"锁定物品 Lock item", "查看属性 Details", "重铸 Reforge",
                             "命名 Rename",        "丢弃 Discard",     "取消 Cancel"};
    for (const char* e : entries) {
        auto* b = list->make_child<Button>(e);
        // A click on an entry doesn't move the keyboard focus to it.
        b->set_focus_mode(FOCUS_NONE);
    }

    // A read-only report: wrapped, scrolled, with everything selected for copying.
    auto* report = col3->make_child<TextEdit>();
    report->set_v_size_flags(SIZE_EXPAND_FILL);
    report->set_text("错误报告 Error report\n存档读取失败：profile.json 第 12 行\nThe save could not be read; a backup "
                     "was kept.\n复制后发送给开发者。Copy and send it to us.");
    report->set_caret_line(0);
    // Comes after set_text, since it selects the text that is there at the time.
    report->select_all();
}

// The path is written out here, as the class has no SCENE_PATH; the screenshot command in the
// header names the same path and has to follow a rename.
QM_REGISTER_SCENE("res://scenes/dev/ui_gallery", UiGallery)
