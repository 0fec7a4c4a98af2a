#pragma once
// PetWorkshop: the main menu's pet panel (scene res://scenes/ui/pet_workshop/pet_workshop). It shows the
// eggs in the backpack and in the incubation slots, the incubators and pet food in the backpack, the
// owned pets (deepest boss family first) and the details of the selected egg or pet with its milestone
// rows, and offers hatch, feed, inherit XP, discard, make active and star upgrade. It works on the
// backpack and the pet manager's collection; the inheritance and star flows open their choosers over it.
//
// The panel does not pause the game (its choosers do). Feeding asks for a debounced save and flushes
// the whole profile 1.5 s after the last feeding (PetWorkshopFlushTimer, still while paused) or at
// `close`; hatching, discarding and an inheritance flush at once. Between `close` and the next `open` it
// holds no connection to the inventory or the collection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/pets/pet_records.hpp"

class Button;
class GridContainer;
class InventoryData;
class ItemData;
class Label;
class PanelConfirmDialog;
class PanelContainer;
class PetCollectionData;
class PetSpeciesData;
class TextureRect;
class Timer;
class VBoxContainer;

class PetWorkshop : public Control {
    QM_CLASS(PetWorkshop, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/pet_workshop/pet_workshop";
    static constexpr const char* DEFAULT_PET_ICON = "res://assets/Icons/items/pets/pet_default";
    static constexpr double FLUSH_DELAY_SEC = 1.5;
    static constexpr float CELL_SIZE = 30.0f;
    static constexpr float CELL_ICON_SIZE = 22.0f;
    static constexpr int LIST_NAME_CHARS = 5;
    static constexpr Vector2 PANEL_PREFERRED_SIZE{470.0f, 258.0f};

    enum class SelectionKind { NONE, INVENTORY_EGG, SLOT_EGG, PET };

    PetWorkshop();
    ~PetWorkshop() override;

    void open(std::shared_ptr<InventoryData> inventory, std::shared_ptr<PetCollectionData> collection);
    void close();
    Signal<> closed;

    // ---- what the cells and buttons do (public: tests press them as the player does) -----------------
    void select_inventory_egg(const std::shared_ptr<ItemData>& egg);
    void select_slot_egg(const std::string& egg_id);
    void select_pet(const std::string& pet_id);
    void select_food(const std::shared_ptr<ItemData>& food);
    void press_hatch();
    void press_feed();
    void press_inherit();
    void press_discard();
    void confirm_pending();
    void cancel_pending();
    void press_active();
    void press_star_upgrade();
    void refresh_all();

    // ---- state ---------------------------------------------------------------------------------------
    SelectionKind get_selection_kind() const { return _kind; }
    const std::string& get_selected_pet_id() const { return _pet_id; }
    const std::string& get_selected_egg_id() const { return _egg_id; }
    PetRef get_selected_pet() const;
    Timer* get_flush_timer() const { return _flush_timer; }
    PanelConfirmDialog* get_confirm_dialog() const { return _confirm; }
    const std::string& get_pending_action() const { return _pending; }
    bool is_open() const { return _inventory != nullptr || _collection != nullptr; }

    // The list text of a pet: "%s Lv.%d%s%s" (name cut to 5 characters, stars, "【出战】").
    std::string pet_list_text(const PetInstanceData& pet) const;
    // The level line of the detail for a pet.
    static std::string level_line(const PetInstanceData& pet, const PetSpeciesData* species);
    // A name cut to `chars` characters (a longer one keeps chars - 1 and gets "…", or "..." when
    // what is kept ends in a Latin letter); a Latin letter counts as half a character.
    static std::string cut_name(const std::string& name, int chars);
    static Color role_color(const PetSpeciesData* species, bool detail);
    // Both loaded from one packaged file, else (either not) by equal names.
    static bool same_item(const ItemData* a, const ItemData* b);

    // The panel's controls by their layout names.
    Label* active_count_label = nullptr;
    VBoxContainer* pet_list = nullptr;
    GridContainer* egg_grid = nullptr;
    Control* incubator_block = nullptr;
    Control* incubator_row = nullptr;
    GridContainer* food_grid = nullptr;
    TextureRect* detail_icon = nullptr;
    Label* detail_title = nullptr;
    Label* detail_type = nullptr;
    Label* detail_level = nullptr;
    Control* milestone_block = nullptr;
    VBoxContainer* milestone_list = nullptr;
    Button* close_button = nullptr;
    Button* hatch_button = nullptr;
    Button* feed_button = nullptr;
    Button* inherit_button = nullptr;
    Button* discard_button = nullptr;
    Button* active_button = nullptr;
    Button* star_upgrade_button = nullptr;

    void _ready() override;

private:
    void _build();
    void _refresh_pet_list();
    void _refresh_egg_grid();
    void _refresh_header();
    void _refresh_food_grid();
    void _refresh_detail();
    void _refresh_buttons();
    void _show_species(const PetSpeciesData* species, int64_t level, int64_t stars);
    void _on_inventory_updated();
    void _on_collection_changed();
    void _clear_selection();
    void _select(SelectionKind kind, const std::string& pet_id, const std::string& egg_id,
                 const std::shared_ptr<ItemData>& egg_item);
    void _warn(const std::string& text);
    // A grid cell that selects what it shows when pressed with the left button.
    Control* _make_cell(Control* parent, const std::shared_ptr<ItemData>& item, int64_t quantity, bool selected,
                        bool food_count, std::function<void()> on_press);
    void _clear(Control* container);

    std::shared_ptr<InventoryData> _inventory;
    std::shared_ptr<PetCollectionData> _collection;
    SelectionKind _kind = SelectionKind::NONE;
    std::string _egg_id;
    std::string _pet_id;
    std::shared_ptr<ItemData> _egg_item;
    std::shared_ptr<ItemData> _food_item;
    PanelConfirmDialog* _confirm = nullptr;
    std::string _pending;
    Timer* _flush_timer = nullptr;
    PanelContainer* _frame = nullptr;
    Node* _trash = nullptr;
    Label* _pet_empty = nullptr;
    std::vector<Button*> _pet_buttons;
    std::vector<std::string> _pet_button_ids;
    bool _acting = false;
    Connection _inventory_link;
    Connection _collection_link;
};
