/*
 * Adds to Chest an inventory tied to a saved record and a name shown above it. A setup call stores
 * the record id, obtains the inventory and assigns it; _on_inventory_assigned and _ready both lead
 * to _bind_change_hook, which listens for changes. From then on each update signal hands the
 * contents to the container service under that id.
 */
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
// One class serves two scene paths that differ only in the constructor flag, so both factories are
// registered by hand during static initialisation.
const bool g_placed_chest_scenes = [] {
    SceneRegistry::register_scene(PlacedChest::SCENE_PATH, [] { return std::make_unique<PlacedChest>(false); });
    SceneRegistry::register_scene(PlacedChest::LEGENDARY_SCENE_PATH,
                                  [] { return std::make_unique<PlacedChest>(true); });
    return true;
}();

// The first `max` characters (code points) of a UTF-8 text.
std::string cut_characters(const std::string& text, size_t max) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on
        // the first byte of a character. For "鱼桶A" and a max of 2, the count reaches 2 at byte 6,
        // where A starts, and the first 6 bytes are returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == max) return text.substr(0, i);
        ++count;
    }
    return text;
}
} // namespace

PlacedChest::PlacedChest(bool legendary) : _legendary(legendary) {
    set_name(legendary ? "LegendaryPlacedChest" : "PlacedChest");
    _build_body(legendary ? LEGENDARY_TEXTURE : TEXTURE, {18.0f, 6.0f});
    _name_label = make_child<Label>();
    _name_label->set_name("NameLabel");
    _name_label->add_theme_font_size_override("font_size", LABEL_FONT_SIZE);
    _name_label->add_theme_constant_override("outline_size", 2);
    _name_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _name_label->set_custom_minimum_size({96.0f, 14.0f});
    _name_label->set_size({96.0f, 14.0f});
    // Half of the width of 96 to the left centres the label on the chest's origin; with its height
    // of 14 it spans y from -30 to -16.
    _name_label->set_position({-48.0f, -16.0f - 14.0f});
    _name_label->set_z_index(LABEL_Z_INDEX);
    _name_label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _name_label->set_visible(false);
}

void PlacedChest::_ready() {
    Chest::_ready();
    add_to_group(GameGroups::EXTERNAL_INVENTORY);
    add_to_group(GameGroups::PLACED_OBJECT);
    _refresh_label();
    // Covers an inventory that was already there; a second call for the same one changes nothing.
    _bind_change_hook();
}

void PlacedChest::setup_new(const std::string& id, int64_t slot_count) {
    // The id is set before the inventory, since an update that arrives while it is empty is not
    // written back.
    placed_id = id;
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_storage_new(id, std::max<int64_t>(1, slot_count));
    // Without the service the chest still gets a plain inventory of the same size, but no record
    // follows its changes.
    if (!inventory) {
        inventory = std::make_shared<InventoryData>();
        inventory->resize_slot_count(std::max<int64_t>(1, slot_count));
    }
    set_inventory_data(inventory);
}

void PlacedChest::setup_from_save(const std::string& id, const Json& entry) {
    placed_id = id;
    // The default stands in for a missing key, and the empty test below does the same for a key
    // saved as empty text.
    const std::string placeable = JsonUtil::get_string(entry, "placeable_id", DEFAULT_PLACEABLE_ID);
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_storage_inventory(id, entry,
                                                                placeable.empty() ? DEFAULT_PLACEABLE_ID : placeable);
    if (!inventory) inventory = std::make_shared<InventoryData>();
    _label_text = JsonUtil::get_string(entry, "label", "");
    set_inventory_data(inventory);
    _refresh_label();
}

void PlacedChest::set_label(const std::string& text) {
    _label_text = text;
    _refresh_label();
}

void PlacedChest::_refresh_label() {
    if (_name_label == nullptr) return;
    // Only the shown text is cut; get_label still returns the whole one.
    _name_label->set_text(cut_characters(_label_text, MAX_LABEL_LENGTH));
    _name_label->set_visible(!_label_text.empty());
}

void PlacedChest::_on_inventory_assigned() { _bind_change_hook(); }

void PlacedChest::_bind_change_hook() {
    if (!inventory_data) return;
    if (_hooked.lock() == inventory_data) return;
    // The old connection goes first, so changes to an inventory the chest no longer holds are not
    // written into this record.
    _hook.disconnect();
    _hooked = inventory_data;
    _hook = inventory_data->inventory_updated.connect([this](InventoryData*) { _on_inventory_updated(); }, this);
}

void PlacedChest::_on_inventory_updated() {
    if (placed_id.empty() || !inventory_data) return;
    if (auto* containers = autoload<InventoryContainerManager>())
        containers->notify_placed_inventory_changed(placed_id, inventory_data);
}
