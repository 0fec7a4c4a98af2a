/*
 * Shows one building kind and reports presses on its upgrade button; it neither checks the price
 * nor spends anything itself. The constructor builds the empty labels, setup() gives the card its
 * identity and mode, and update_stats() then fills in the numbers, as often as they change.
 * setup() has to come first, because its view-only flag decides how much update_stats() writes.
 * Whoever listens to `upgrade_pressed` carries out the upgrade and calls update_stats() again.
 */
#include "src/scenes/ui/heaven_building_upgrade/heaven_building_card.hpp"

#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"

namespace {
// A stat the data lacks reads as 0, so an incomplete entry still gives a full line.
int64_t stat(const Json& stats, const char* key) { return JsonUtil::get_int(stats, key, 0); }
std::string num(int64_t v) { return std::to_string(v); }
// Formats ahead of the template, which is filled with ready-made texts: 1.5 becomes "1.50".
std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
} // namespace

HeavenBuildingCard::HeavenBuildingCard() {
    set_name("HeavenBuildingCard");
    set_theme_type_variation(GameTheme::PANEL);
    set_custom_minimum_size({150.0f, 0.0f});
    auto* row = make_child<HBoxContainer>();
    row->add_theme_constant_override("separation", 6);
    _icon = row->make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_custom_minimum_size({22.0f, 22.0f});
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    auto* column = UiKit::column(row, 2);
    column->set_h_size_flags(SIZE_EXPAND_FILL);
    _name = UiKit::label(column, "", "", "NameLabel");
    _level = UiKit::label(column, "", GameTheme::DIM_LABEL, "LevelLabel");
    _now = UiKit::label(column, "", "", "StatsLabel");
    _next = UiKit::label(column, "", GameTheme::DIM_LABEL, "NextLabel");
    _cost = UiKit::label(column, "", "", "CostLabel");
    for (Label* l : {_now, _next, _cost}) {
        l->add_theme_font_size_override("font_size", 8);
        l->set_meta("i18n_src", std::string()); // filled with composed text
    }
    _level->set_meta("i18n_src", std::string());
    _upgrade = UiKit::button(column, "UpgradeButton", "升级", GameTheme::SMALL_BUTTON);
    // The id is read at the moment of the press, so a card set up again for another kind emits the
    // new id.
    _upgrade->pressed.connect([this] { upgrade_pressed.emit(_placeable_id); }, this);
}

// Both visibilities are set either way, so a card can change between view-only and upgradable.
void HeavenBuildingCard::setup(const std::string& placeable_id, const std::string& display_name,
                               const Ref<Texture2D>& icon, bool view_only) {
    _placeable_id = placeable_id;
    _view_only = view_only;
    _icon->set_texture(icon);
    _name->set_text(display_name);
    _upgrade->set_visible(!view_only);
    _cost->set_visible(!view_only);
}

// Health is always present; the other parts depend on which keys exist. With max_health 120,
// damage 8, attack_range 60 and attack_cooldown 1.5 the untranslated line is "生命 120  伤8 射程60
// 间隔1.50s".
std::string HeavenBuildingCard::format_stats(const Json& stats, bool next_level) {
    std::string out = TextFormat::fill(LocaleManager::tr(next_level ? "升级后：生命 %d" : "生命 %d"),
                                       {num(stat(stats, "max_health"))});
    if (stats.contains("damage"))
        out += "  " + TextFormat::fill(LocaleManager::tr("伤%d 射程%d 间隔%.2fs"),
                                       {num(stat(stats, "damage")), num(stat(stats, "attack_range")),
                                        two_decimals(JsonUtil::get_float(stats, "attack_cooldown", 0.0))});
    // Tested separately from damage, so a kind carrying both keys gets both parts.
    if (stats.contains("heal_per_sec"))
        out += "  " + TextFormat::fill(LocaleManager::tr("治疗%d/s 范围%dpx"),
                                       {num(stat(stats, "heal_per_sec")), num(stat(stats, "heal_range"))});
    return out;
}

// `maxed` outranks the price: `cost` is then ignored and the button is disabled even if
// `affordable` is true. Below the top level, a cost of 200 that is not affordable shows in
// COLOR_COST_BAD with the button disabled.
void HeavenBuildingCard::update_stats(int64_t level, int64_t max_level, const Json& now, const Json& next, int64_t cost,
                                      bool affordable, bool maxed) {
    _level->set_text(TextFormat::fill(LocaleManager::tr("等级：%d / %d"), {num(level), num(max_level)}));
    _now->set_text(format_stats(now, false));
    // Price and button were already hidden by setup(), so only the next-level line is left to
    // hide.
    if (_view_only) {
        _next->set_visible(false);
        return;
    }
    // Empty `next` data hides the preview instead of showing a line of zeros.
    const bool show_next = !maxed && !next.empty();
    _next->set_visible(show_next);
    if (show_next) _next->set_text("→ " + format_stats(next, true));
    if (maxed) {
        _cost->set_text(LocaleManager::tr("已达最高等级"));
        _cost->add_theme_color_override("font_color", COLOR_MAX);
    } else {
        _cost->set_text(TextFormat::fill(LocaleManager::tr("花费：%d 金币"), {num(cost)}));
        _cost->add_theme_color_override("font_color", affordable ? COLOR_COST_OK : COLOR_COST_BAD);
    }
    _upgrade->set_disabled(maxed || !affordable);
}
