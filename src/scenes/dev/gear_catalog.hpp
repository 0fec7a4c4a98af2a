#pragma once
// Developer scene res://scenes/dev/gear_catalog: every gear icon at 16 and 10 px and at pickup scale,
// and one piece built from a base, an affix, a power, stars and an enhance level, with its name,
// value, stats and tooltip lines in the chosen language; a standing figure wears the chosen helmet and
// armour. Keys: B/N base, A/Z affix, P power (1, 2, 5.5), S stars, E enhance, L language, H and R the
// boss-set helmet and armour looks. QUELMOR_DEV_PAGE=2 starts in English.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"

class ItemData;
class Label;
class Node2D;

class GearCatalogDevScene : public Node {
    QM_CLASS(GearCatalogDevScene, Node)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/gear_catalog";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    GearCatalogDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    // The piece the keys have built (a wrapper when an affix is chosen, else a plain copy).
    std::shared_ptr<ItemData> build_piece() const;
    // The texts the panel shows for it.
    std::vector<std::string> describe_piece() const;

    size_t base_index = 0;
    size_t affix_index = 0;
    size_t power_index = 0;
    int64_t stars = 2;
    size_t enhance_index = 0;
    size_t locale_index = 0;
    size_t helmet_look = 0;
    size_t armor_look = 0;

private:
    void _build_icons();
    void _build_figure();
    // The ten boss sets' weapons: icon at 16 px and the in-hand sprite its tool scene wields.
    void _build_set_weapons();
    void _refresh();
    void _wear(Node2D* anchor, const std::string& scene, const std::shared_ptr<ItemData>& piece);
    std::vector<std::string> _affix_ids() const;

    Label* _info = nullptr;
    Node2D* _helmet_anchor = nullptr;
    Node2D* _armor_anchor = nullptr;
};
