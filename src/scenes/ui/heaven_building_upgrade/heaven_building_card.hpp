#pragma once
// HeavenBuildingCard: one building kind's card in the attributes panel (view only) and the upgrade panel:
// its icon, name, level, stats now and after the next level, the price and the upgrade button. The stat
// lines are composed from fixed texts without the translator.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/container.hpp"

class Button;
class Label;
class TextureRect;

class HeavenBuildingCard : public PanelContainer {
    QM_CLASS(HeavenBuildingCard, PanelContainer)
public:
    static inline const Color COLOR_MAX{1.0f, 0.85f, 0.4f, 1.0f};
    static inline const Color COLOR_COST_OK{1.0f, 0.95f, 0.7f, 1.0f};
    static inline const Color COLOR_COST_BAD{1.0f, 0.5f, 0.45f, 1.0f};

    Signal<const std::string&> upgrade_pressed;

    HeavenBuildingCard();
    void setup(const std::string& placeable_id, const std::string& display_name, const Ref<Texture2D>& icon,
               bool view_only = false);
    void update_stats(int64_t level, int64_t max_level, const Json& now, const Json& next, int64_t cost,
                      bool affordable, bool maxed);
    // "生命 %d" (or the next-level prefix) with the damage and heal parts the stats carry.
    static std::string format_stats(const Json& stats, bool next_level);

    const std::string& get_placeable_id() const { return _placeable_id; }
    Label* get_level_label() const { return _level; }
    Label* get_stats_label() const { return _now; }
    Label* get_next_label() const { return _next; }
    Label* get_cost_label() const { return _cost; }
    Button* get_upgrade_button() const { return _upgrade; }
    TextureRect* get_icon() const { return _icon; }

private:
    std::string _placeable_id;
    bool _view_only = false;
    TextureRect* _icon = nullptr;
    Label* _name = nullptr;
    Label* _level = nullptr;
    Label* _now = nullptr;
    Label* _next = nullptr;
    Label* _cost = nullptr;
    Button* _upgrade = nullptr;
};
