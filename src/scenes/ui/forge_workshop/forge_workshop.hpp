#pragma once
// ForgeWorkshop: the forge panel (scene res://scenes/ui/forge_workshop/forge_workshop). The game scene
// holds one in its "ForgeWorkshop" slot (opened by the blacksmith's forge button, the game paused) and
// the main menu one more (its blacksmith entry). The rules run in ForgeWorkshopState; this view only
// builds the controls and shows the state: the setup view (category, tier and recipe choosers, the
// reforge toggle and the owned-item chooser, the cost line, the start button), the forge view (the
// blacksmith at his anvil, the strike line, the quality and affix hint, the hammer, quench, complete,
// continue and abandon buttons), the title, the item preview, the owned materials, the status line and
// the shop, help and back buttons. The panel, its timers and the figure keep working while the game is
// paused; its action buttons act when pressed down and never take the keyboard focus.

#include <memory>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop_state.hpp"

class AnimatedSprite2D;
class BlacksmithGuidePanel;
class Button;
class HBoxContainer;
class Label;
class OptionButton;
class PanelConfirmDialog;
class PanelContainer;
class RichTextLabel;
class TextureRect;
class VBoxContainer;

class ForgeWorkshop : public Control, public GameWorkshopPanel {
    QM_CLASS(ForgeWorkshop, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/forge_workshop/forge_workshop";
    static constexpr const char* BLACKSMITH_SCENE = "res://scenes/entities/npc/blacksmith";
    // The blacksmith at his anvil: "idle" (looping) and "work" (one hammer blow).
    static constexpr const char* FIGURE_SHEET = "res://assets/Characters/npc/blacksmith_forge";
    static inline const Vector2 PANEL_PREFERRED_SIZE{440.0f, 214.0f};
    static constexpr float PANEL_EDGE_MARGIN = 8.0f;
    static inline const Color OWNED_COLOR{0.75f, 0.82f, 0.9f, 1.0f};
    static inline const Color COST_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Color SHORT_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
    static inline const Vector2 COST_ICON_SIZE{16.0f, 16.0f};
    static constexpr int ROW_FONT_SIZE = 9;

    ForgeWorkshop();
    ~ForgeWorkshop() override;

    void open(const std::shared_ptr<InventoryData>& backpack);
    void close();
    void refresh_material_display() override;
    // Forgets the session in memory (before a cloud profile is imported).
    void _reset_session();

    Signal<> closed;
    Signal<> open_shop_requested;

    ForgeWorkshopState& state() { return _state; }

    // GameWorkshopPanel.
    void open_workshop(const std::shared_ptr<InventoryData>& backpack, const std::shared_ptr<InventoryData>&,
                       Node*) override {
        open(backpack);
    }
    void close_workshop() override { close(); }
    Signal<>& closed_signal() override { return closed; }
    Signal<>* open_shop_requested_signal() override { return &open_shop_requested; }

    // The controls, by their node names.
    PanelContainer* panel = nullptr;              // "Panel"
    Label* title_label = nullptr;                 // "TitleLabel"
    TextureRect* preview = nullptr;               // "ItemPreview"
    HBoxContainer* owned_row = nullptr;           // "OwnedMaterials"
    VBoxContainer* setup_view = nullptr;          // "SetupView"
    OptionButton* category_option = nullptr;      // "CategoryOption"
    OptionButton* tier_option = nullptr;          // "TierOption"
    OptionButton* item_option = nullptr;          // "ItemOption"
    Label* reforge_label = nullptr;               // "ReforgeLabel"
    OptionButton* reforge_item_option = nullptr;  // "ReforgeItemOption"
    Label* cost_label = nullptr;                  // "CostLabel"
    HBoxContainer* cost_icons = nullptr;          // "CostIcons"
    Button* reforge_toggle = nullptr;             // "ReforgeToggle"
    Button* start_button = nullptr;               // "StartButton"
    VBoxContainer* forge_view = nullptr;          // "ForgeView"
    Control* figure_holder = nullptr;             // "FigureHolder"
    RichTextLabel* strike_label = nullptr;        // "StrikeLabel"
    RichTextLabel* quality_label = nullptr;       // "QualityLabel"
    Button* hammer_button = nullptr;              // "HammerButton"
    Button* quench_button = nullptr;              // "QuenchButton"
    HBoxContainer* complete_row = nullptr;        // "CompleteRow"
    Button* complete_button = nullptr;            // "CompleteButton"
    Button* continue_button = nullptr;            // "ContinueButton"
    Button* abandon_button = nullptr;             // "AbandonButton"
    RichTextLabel* status_label = nullptr;        // "StatusLabel"
    Button* shop_button = nullptr;                // "ShopButton"
    Button* help_button = nullptr;                // "HelpButton"
    Button* back_button = nullptr;                // "BackButton"
    BlacksmithGuidePanel* guide_panel = nullptr;  // "BlacksmithGuidePanel"
    PanelConfirmDialog* confirm_dialog = nullptr; // "AbandonConfirmDialog"
    Node* figure = nullptr;                       // "Blacksmith"

    // The figure's sheet, when it has one.
    AnimatedSprite2D* figure_animation() const;

    // The button handlers (public so the tests press them as the buttons do).
    void _on_start_pressed();
    void _on_hammer_pressed();
    void _on_quench_pressed();
    void _on_complete_pressed();
    void _on_continue_pressed();
    void _on_abandon_pressed();
    void _on_abandon_confirmed();
    void _on_reforge_mode_toggled();
    void _refresh_setup_ui();
    void _on_item_changed(int index);
    void _on_reforge_item_changed(int index);

    void _ready() override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _build();
    void _setup_figure();
    void _apply_view();
    void _refresh_owned_materials();
    void _refresh_cost_display();
    void _refresh_reforge_item_option();
    void _update_reforge_ui();
    void _update_preview();
    void _layout();
    void _end_strike(ForgeWorkshopState::Strike kind);
    void _fill_icon_row(HBoxContainer* row, const std::vector<std::pair<std::shared_ptr<ItemData>, int64_t>>& entries,
                        bool costs);
    void _show_full_notice();

    ForgeWorkshopState _state;
    std::vector<ForgeRecipeRef> _listed_recipes;
    Connection _coins_connection;
    Connection _inventory_connection;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
