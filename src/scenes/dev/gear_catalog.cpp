/*
 * Steps through gear with single keys and shows each combination at once as text, icons and a worn
 * figure. _ready builds the fixed parts once: the icon rows, the figure with its two anchors and
 * the boss weapon cards. After that a key press moves one of the public indexes, and _refresh
 * redoes the text and the worn pieces from them. The built piece is not kept: build_piece makes a
 * new one from the indexes on each call, so the panel and the figure agree because both read the
 * same state.
 */
#include "src/scenes/dev/gear_catalog.hpp"

#include <cstdio>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/equip/worn_equip_visual.hpp"
#include "src/scenes/tools/tool_scene.hpp"

QM_REGISTER_SCENE(GearCatalogDevScene::SCENE_PATH, GearCatalogDevScene)

namespace {

const char* const BASES[] = {
    "res://resources/tools/weapons/sword/长剑", "res://resources/tools/weapons/gun/gatling",
    "res://resources/tools/unique/电动矿镐",    "res://resources/equip/helmet/铁盔",
    "res://resources/equip/armor/铁甲",         "res://resources/equip/gloves/铁手套",
    "res://resources/equip/pants/铁裤",         "res://resources/equip/shoes/铁鞋",
    "res://resources/equip/necklace/铁项链",    "res://resources/equip/helmet/银盔",
    "res://resources/equip/armor/银甲",         "res://resources/equip/gloves/银手套",
    "res://resources/equip/pants/银裤",         "res://resources/equip/shoes/银鞋",
    "res://resources/equip/necklace/银项链",    "res://resources/equip/helmet/金盔",
    "res://resources/equip/armor/金甲",         "res://resources/equip/gloves/金手套",
    "res://resources/equip/pants/金裤",         "res://resources/equip/shoes/金鞋",
    "res://resources/equip/necklace/金项链",
};
constexpr size_t BASE_COUNT = sizeof(BASES) / sizeof(BASES[0]);
// The P, E and L keys wrap by the literals 3, 5 and 3, not by the table sizes. Adding to POWERS,
// ENHANCES or LOCALES needs the matching number in _unhandled_input raised too, and removing an
// entry without lowering it would let the index run past the end.
const double POWERS[] = {1.0, 2.0, 5.5};
const int64_t ENHANCES[] = {0, 3, 5, 10, 15};
const char* const LOCALES[] = {"zh_CN", "zh_TW", "en"};
const char* const LOOKS[] = {"iron",         "silver",        "gold",           "minotaur",   "caster",
                             "stone_statue", "dark_warrior",  "crystal_knight", "bloodfiend", "corruption",
                             "element_mage", "cursed_spirit", "hell_cat"};
constexpr size_t LOOK_COUNT = sizeof(LOOKS) / sizeof(LOOKS[0]);

// Fixed-point text for the panel: fixed(5.5, 1) gives "5.5" and fixed(1.5) gives "1.50". snprintf
// cuts the text at 31 characters instead of writing past the buffer.
std::string fixed(double v, int decimals = 2) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    return buf;
}

Label* label(Node* parent, const std::string& text, Vector2 at) {
    auto* l = parent->make_child<Label>(text);
    l->set_position(at);
    l->add_theme_font_size_override("font_size", 8);
    return l;
}

} // namespace

GearCatalogDevScene::GearCatalogDevScene() { set_name("GearCatalogDevScene"); }

// Item kinds are registered before the build steps load their first item, and the backdrop is the
// first child so that the later ones draw over it.
void GearCatalogDevScene::_ready() {
    ItemTemplates::ensure_kinds_registered();
    auto* backdrop = make_child<ColorRect>(Color::from_html("#14161A"));
    backdrop->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, Control::PRESET_MODE_KEEP_SIZE);
    backdrop->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    if (OS::get_environment(PAGE_ENV) == "2") locale_index = 2;
    affix_index = 1; // "sharp": the catalog opens on 锋利的长剑 at 2 stars
    _build_icons();
    _build_figure();
    _build_set_weapons();
    _info = label(this, "", {6, 86});
    _info->set_size({340, 180});
    _info->set_autowrap_mode(TextWrap::WORD);
    // Comes last because _refresh writes to _info and both anchors without a null check; _info is
    // set just above and the anchors in _build_figure.
    _refresh();
}

// One 22 px column per base. Base 0 starts at x = 6 and the last of the 21 at 6 + 20 * 22 = 446.
// The 10 px icon is shifted by 3 to sit centred under the 16 px one, and the pickup sprite's x +
// 8, 53 is the middle of its 18 px grass patch (x - 1 + 9, 44 + 9).
void GearCatalogDevScene::_build_icons() {
    for (size_t i = 0; i < BASE_COUNT; ++i) {
        auto item = ItemTemplates::load_item(BASES[i], "GearCatalogDevScene");
        const float x = 6.0f + static_cast<float>(i) * 22.0f;
        auto* big = make_child<TextureRect>();
        big->set_texture(TextureLoader::load(ItemDisplay::get_texture_path(item.get()), {16, 16}));
        big->set_position({x, 6});
        big->set_size({16, 16});
        auto* small = make_child<TextureRect>();
        small->set_texture(TextureLoader::load(ItemDisplay::get_texture_path(item.get()), {10, 10}));
        small->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        small->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
        small->set_position({x + 3, 28});
        small->set_size({10, 10});
        // As it lies in the world: the icon at its pickup scale over a patch of grass.
        auto* ground = make_child<ColorRect>(Color::from_html("#4B8A3E"));
        ground->set_position({x - 1, 44});
        ground->set_size({18, 18});
        auto* pickup = make_child<Sprite2D>();
        Ref<Texture2D> texture = ItemDisplay::get_texture(item.get());
        pickup->set_texture(texture);
        ItemDisplay::apply_sprite_world_pickup_scale(pickup, texture.get());
        pickup->set_position({x + 8, 53});
    }
    label(this, "16 px / 10 px / pickup", {6, 66});
}

void GearCatalogDevScene::_build_set_weapons() {
    label(this, "boss set weapons: icon / in hand", {6, 204});
    const auto& sets = BossSetCatalog::sets();
    for (size_t i = 0; i < sets.size(); ++i) {
        // Cards are 31 px wide at a 33 px pitch, which leaves a 2 px gap. With ten sets the last
        // card ends at 6 + 9 * 33 + 31 = 334, left of the figure's stage at 352.
        const float x = 6.0f + static_cast<float>(i) * 33.0f;
        auto* ground = make_child<ColorRect>(Color::from_html("#2E2D3B"));
        ground->set_position({x, 216});
        ground->set_size({31, 48});
        const std::string path = BossSetCatalog::get_weapon_path_for_set(sets[i].id);
        auto item = path.empty() ? nullptr : ItemTemplates::load_item(path, "GearCatalogDevScene");
        if (item == nullptr) {
            label(this, "?", {x + 12, 222}); // a set without its weapon shows at a glance
            continue;
        }
        auto* icon = make_child<TextureRect>();
        icon->set_texture(TextureLoader::load(ItemDisplay::get_texture_path(item.get()), {16, 16}));
        icon->set_position({x + 7, 219});
        icon->set_size({16, 16});
        // The in-hand sheet as the tool scene holds it, first skin, grip at the left.
        auto* tool = dynamic_cast<ItemDataTool*>(item.get());
        // The tool scene is a throwaway that never joins this scene's tree: it is destroyed at the
        // end of each turn of the loop, and held points into it. That is why the texture and frame
        // count are handed to a new sprite instead of moving the held one over. A set whose item
        // is no tool, or whose scene has no textured sprite, keeps just its icon.
        std::unique_ptr<Node> scene = tool ? SceneRegistry::instantiate(tool->tool_scene_path) : nullptr;
        auto* tool_scene = dynamic_cast<ToolScene*>(scene.get());
        Sprite2D* held = tool_scene ? tool_scene->get_sprite() : nullptr;
        if (held == nullptr || held->get_texture() == nullptr) continue;
        auto* shown = make_child<Sprite2D>();
        shown->set_texture(held->get_texture());
        shown->set_hframes(held->get_hframes());
        shown->set_frame(0);
        shown->set_centered(true);
        shown->set_position({x + 15.5f, 251});
    }
}

void GearCatalogDevScene::_build_figure() {
    auto* stage = make_child<ColorRect>(Color::from_html("#6DAF4F"));
    stage->set_position({352, 86});
    stage->set_size({122, 178});
    // The figure's origin is its feet, and all positions below are in art pixels, drawn five times
    // larger. The 32 px body frame with offset -28 reaches from y = -28 to 4, so on screen from
    // 240 - 140 = 100 to 240 + 20 = 260, inside the stage that spans 86 to 264.
    auto* figure = make_child<Node2D>();
    figure->set_name("Figure");
    figure->set_position({413, 240});
    figure->set_scale({5, 5});
    auto* visuals = figure->make_child<Node2D>();
    visuals->set_name("Visuals");
    auto* shadow = visuals->make_child<Sprite2D>();
    shadow->set_texture(TextureLoader::load("res://assets/Characters/Human/shadow.svg"));
    shadow->set_position({0, -1});
    for (const char* sheet :
         {"res://assets/Characters/Human/body.svg", "res://assets/Characters/Human/hair/bowl.svg"}) {
        auto* s = visuals->make_child<Sprite2D>();
        s->set_texture(TextureLoader::load(sheet));
        s->set_centered(false);
        s->set_region_enabled(true);
        s->set_region_rect(Rect2(0, 0, 32, 32));
        s->set_offset({-16, -28});
    }
    // Both anchors follow the body and hair sheets as siblings so that worn pieces draw over them,
    // the helmet last. _wear clears and refills these nodes, so nothing permanent should be hung
    // under them.
    _armor_anchor = visuals->make_child<Node2D>();
    _armor_anchor->set_name("Armor");
    // Anchors at the torso and head centres of the body art.
    _armor_anchor->set_position({1, -5});
    _armor_anchor->set_scale({0.5f, 0.3f});
    _helmet_anchor = visuals->make_child<Node2D>();
    _helmet_anchor->set_name("Helmet");
    _helmet_anchor->set_position({1, -12});
}

// Entry 0 is the empty id and stands for no affix, so the list has at least one entry and is safe
// to use as a divisor. The rest depends on the base: equipment gets the EquipAffix ids, everything
// else the ToolAffix ids, so the same affix_index can mean another affix once the base changes.
std::vector<std::string> GearCatalogDevScene::_affix_ids() const {
    std::vector<std::string> ids = {""};
    auto base = ItemTemplates::load_item(BASES[base_index], "GearCatalogDevScene");
    if (dynamic_cast<const ItemDataEquip*>(base.get()) != nullptr) {
        for (const auto& d : EquipAffix::definitions()) ids.push_back(d.id);
    } else {
        for (const auto& d : ToolAffix::definitions()) ids.push_back(d.id);
    }
    return ids;
}

std::shared_ptr<ItemData> GearCatalogDevScene::build_piece() const {
    auto base = ItemTemplates::load_item(BASES[base_index], "GearCatalogDevScene");
    if (base == nullptr) return nullptr;
    const std::vector<std::string> ids = _affix_ids();
    // The modulo guards against an index set from outside, since affix_index is public and the
    // list length varies with the base.
    const std::string affix = ids[affix_index % ids.size()];
    std::shared_ptr<ItemData> piece;
    if (affix.empty()) {
        // A plain piece is duplicated because the star and enhance levels are written to it below
        // and must not land on the loaded base. The affixed branches wrap the base instead, so
        // there the levels go on the wrapper.
        piece = base->duplicate_item(true);
    } else if (auto tool = std::dynamic_pointer_cast<ItemDataTool>(base)) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = tool;
        w->affix_id = affix;
        w->affix_power_mult = POWERS[power_index];
        piece = w;
    } else {
        auto w = std::make_shared<ItemDataAffixedEquip>();
        w->base_equip = std::dynamic_pointer_cast<ItemDataEquip>(base);
        w->affix_id = affix;
        w->affix_power_mult = POWERS[power_index];
        piece = w;
    }
    piece->template_item_path = BASES[base_index];
    piece->star_level = stars;
    piece->enhance_level = ENHANCES[enhance_index];
    return piece;
}

std::vector<std::string> GearCatalogDevScene::describe_piece() const {
    std::shared_ptr<ItemData> piece = build_piece();
    std::vector<std::string> lines;
    if (piece == nullptr) return lines;
    const std::vector<std::string> ids = _affix_ids();
    const std::string affix = ids[affix_index % ids.size()];
    // The status line also names the keys. On opening it reads "[B/N] 1/21  [A/Z] sharp  [P] x1.0
    // [S] 2*  [E] +0  [L] zh_CN", unless the page variable picked another language.
    lines.push_back("[B/N] " + std::to_string(base_index + 1) + "/" + std::to_string(BASE_COUNT) + "  [A/Z] " +
                    (affix.empty() ? "-" : affix) + "  [P] x" + fixed(POWERS[power_index], 1) + "  [S] " +
                    std::to_string(stars) + "*  [E] +" + std::to_string(ENHANCES[enhance_index]) + "  [L] " +
                    LOCALES[locale_index]);
    lines.push_back(ItemDisplay::get_item_name(piece.get()));
    lines.push_back("value " + std::to_string(ItemDisplay::get_value(piece.get())));
    if (auto tool = ItemDisplay::resolve_tool_for_equip(piece)) {
        lines.push_back("damage " + std::to_string(tool->get_effective_base_damage()) + "  speed " +
                        fixed(tool->get_effective_attack_speed()) + "  range " +
                        fixed(tool->get_effective_range_multiplier()) + "  gather " +
                        fixed(tool->get_effective_efficiency()));
    } else if (auto equip = ItemDisplay::resolve_equip(piece)) {
        lines.push_back("defence " + std::to_string(equip->get_effective_defence()) + "  reduction " +
                        fixed(equip->get_equip_damage_reduction()) + "  move x" +
                        fixed(equip->get_equip_move_speed_mult()) + "  health +" +
                        std::to_string(equip->get_equip_max_health_bonus()));
    }
    std::string tooltip;
    if (auto t = std::dynamic_pointer_cast<ItemDataAffixedTool>(piece))
        tooltip = t->get_tooltip_description();
    else if (auto e = std::dynamic_pointer_cast<ItemDataAffixedEquip>(piece))
        tooltip = e->get_tooltip_description();
    else
        tooltip = LocaleManager::tr(piece->description);
    // Splits the tooltip at line breaks and keeps blank lines. "a\nb" gives "a" with start moving
    // to 2, then "b", where no further break is found and the loop ends. An empty tooltip still
    // adds one empty line, since the test is <= and not <.
    size_t start = 0;
    while (start <= tooltip.size()) {
        const size_t end = tooltip.find('\n', start);
        lines.push_back(tooltip.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Replaces what the anchor wears. The raw visual pointer is taken before the node is moved into
// the anchor and stays valid because the anchor then owns the node. If the scene yields no
// WornEquipVisual, the old children are still released and nothing new is added.
void GearCatalogDevScene::_wear(Node2D* anchor, const std::string& scene, const std::shared_ptr<ItemData>& piece) {
    for (Node* child : anchor->get_children()) child->queue_free();
    std::unique_ptr<Node> node = SceneRegistry::instantiate(scene);
    auto* visual = dynamic_cast<WornEquipVisual*>(node.get());
    if (visual == nullptr) return;
    anchor->add_child(std::move(node));
    auto equip = ItemDisplay::resolve_equip(piece);
    // A look chosen with H or R arrives without a piece, so a blank equip with skin frame 0 stands
    // in and setup always receives an object.
    if (equip == nullptr) {
        equip = std::make_shared<ItemDataEquip>();
        equip->runtime_skin_frame = 0;
    }
    visual->setup(this, equip);
}

void GearCatalogDevScene::_refresh() {
    // The language is switched before describe_piece runs, because the tooltip is translated as
    // its lines are built; the other way round the panel would lag one key press behind.
    if (LocaleManager* locale = autoload<LocaleManager>()) locale->set_locale(LOCALES[locale_index]);
    std::string text;
    for (const std::string& line : describe_piece()) text += line + "\n";
    _info->set_text(text);
    // The chosen helmet and armour, else the looks picked with H and R.
    std::shared_ptr<ItemData> piece = build_piece();
    auto equip = ItemDisplay::resolve_equip(piece);
    const bool helmet = dynamic_cast<const ItemDataEquipHelmet*>(equip.get()) != nullptr;
    const bool armor = dynamic_cast<const ItemDataEquipArmor*>(equip.get()) != nullptr;
    // A piece fills at most one of the two anchors and the other falls back to its look. With a
    // helmet base the H key still moves helmet_look, but the change shows only after a base that
    // is not a helmet is chosen.
    _wear(_helmet_anchor, helmet ? equip->equip_scene : std::string("res://scenes/equip/helmet_") + LOOKS[helmet_look],
          helmet ? piece : nullptr);
    _wear(_armor_anchor, armor ? equip->equip_scene : std::string("res://scenes/equip/armor_") + LOOKS[armor_look],
          armor ? piece : nullptr);
}

void GearCatalogDevScene::_unhandled_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (key == nullptr || !key->pressed || key->echo) return;
    // Counted for the base before this key acts, which is enough because A and Z leave the base
    // alone, while B and N reset affix_index to 0, valid for either list.
    const size_t affixes = _affix_ids().size();
    switch (key->keycode) {
    case Key::B:
        base_index = (base_index + 1) % BASE_COUNT;
        affix_index = 0;
        break;
    case Key::N:
        // Adding the count before subtracting keeps the unsigned index from wrapping below zero:
        // from 0 it gives (0 + 21 - 1) % 21 = 20, the last base. Z steps back the same way.
        base_index = (base_index + BASE_COUNT - 1) % BASE_COUNT;
        affix_index = 0;
        break;
    case Key::A: affix_index = (affix_index + 1) % affixes; break;
    case Key::Z: affix_index = (affix_index + affixes - 1) % affixes; break;
    case Key::P: power_index = (power_index + 1) % 3; break;
    case Key::S: stars = (stars + 1) % 4; break;
    case Key::E: enhance_index = (enhance_index + 1) % 5; break;
    case Key::L: locale_index = (locale_index + 1) % 3; break;
    case Key::H: helmet_look = (helmet_look + 1) % LOOK_COUNT; break;
    case Key::R: armor_look = (armor_look + 1) % LOOK_COUNT; break;
    // Other keys leave early so that they do not rebuild the piece and the worn visuals.
    default: return;
    }
    _refresh();
}
