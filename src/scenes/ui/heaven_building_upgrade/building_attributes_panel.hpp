#pragma once
// BuildingAttributesPanel: the read-only popup of one placed heaven building (from its manage popup's
// "查看属性"): one view-only card with the kind's level and current stats. On the layer of 91
// ("BuildingAttributesLayer"); the game is paused while it is up (a screen-stack pause reason). The close
// button, a press on the backdrop or the cancel action close it.

#include <string>

#include "engine/ui/control.hpp"

class Button;
class ColorRect;
class HeavenBuildingCard;
class Label;
class PanelContainer;

class BuildingAttributesPanel : public Control {
    QM_CLASS(BuildingAttributesPanel, Control)
public:
    static constexpr const char* LAYER_NAME = "BuildingAttributesLayer";
    static constexpr const char* PAUSE_REASON = "building_attributes";
    static constexpr const char* HINT = "当前等级的属性";

    BuildingAttributesPanel();
    // Null when `parent` is null.
    static BuildingAttributesPanel* open(Node* parent, const std::string& placeable_id, const std::string& display_name,
                                         const std::string& icon_item_path);
    void fill(const std::string& placeable_id, const std::string& display_name, const std::string& icon_item_path);
    void close();
    void _input(InputEvent& event) override;
    void _exit_tree() override;

    HeavenBuildingCard* get_card() const { return _card; }
    PanelContainer* get_panel() const { return _panel; }

private:
    void _fit();
    PanelContainer* _panel = nullptr;
    Label* _title = nullptr;
    Control* _holder = nullptr;
    HeavenBuildingCard* _card = nullptr;
    bool _closing = false;
};
