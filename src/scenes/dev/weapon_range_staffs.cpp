// The weapon range's special staffs' page: the star level the staffs are equipped at, the heaven toggle
// and the lords' summoner (the game's own, installed here when the range runs without the start-up
// services), so the three lords' staffs summon real player clones.

#include <algorithm>
#include <cstdio>

#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/raid_lord_clone_summoner.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

namespace {

// The sky realm's mark: the summon staffs look for a member of the group "heaven".
class WeaponRangeHeavenMark : public Node2D {
    QM_CLASS(WeaponRangeHeavenMark, Node2D)

public:
    WeaponRangeHeavenMark() { set_name("HeavenMark"); }
    void _enter_tree() override { add_to_group(GameGroups::HEAVEN); }
    void _exit_tree() override { remove_from_group(GameGroups::HEAVEN); }
};

} // namespace

void WeaponRangeDevScene::build_staffs_page() {
    SceneTree* tree = get_tree();
    Node* root = tree != nullptr ? tree->get_root() : nullptr;
    // The start-up summoner serves when it is there.
    if (root == nullptr || root->find_child(LordCloneSummoner::NODE_NAME, false) != nullptr) return;
    _summoner_id = root->add_child(std::make_unique<RaidLordCloneSummoner>())->get_instance_id();
}

void WeaponRangeDevScene::leave_staffs_page() {
    if (Node* summoner = dynamic_cast<Node*>(ObjectDB::get_instance(_summoner_id))) {
        if (Node* parent = summoner->get_parent()) parent->remove_child(summoner);
    }
    _summoner_id = ObjectID();
}

void WeaponRangeDevScene::set_staff_stars(int64_t stars) {
    _staff_stars = std::clamp<int64_t>(stars, 0, 3);
    if (loadouts()[_selected].page == STAFFS_PAGE) select_loadout(_selected);
}

bool WeaponRangeDevScene::is_heaven_on() const { return ObjectDB::get_instance(_heaven_id) != nullptr; }

void WeaponRangeDevScene::set_heaven(bool on) {
    Node* mark = dynamic_cast<Node*>(ObjectDB::get_instance(_heaven_id));
    if (on && mark == nullptr) _heaven_id = make_child<WeaponRangeHeavenMark>()->get_instance_id();
    if (!on && mark != nullptr) {
        remove_child(mark);
        _heaven_id = ObjectID();
    }
}

bool WeaponRangeDevScene::handle_staffs_key(Key key) {
    if (key == Key::I) {
        set_staff_stars((_staff_stars + 1) % 4);
        return true;
    }
    if (key == Key::X) {
        set_heaven(!is_heaven_on());
        return true;
    }
    return false;
}

std::string WeaponRangeDevScene::staffs_label() const {
    char line[64];
    std::snprintf(line, sizeof line, "   stars %lld%s", static_cast<long long>(_staff_stars),
                  is_heaven_on() ? "   heaven" : "");
    return line;
}

void WeaponRangeDevScene::stock_staff(Player* player, const std::shared_ptr<ItemDataTool>& item) {
    std::shared_ptr<InventoryData> bag = player->get_inventory_data();
    if (!bag) {
        bag = std::make_shared<InventoryData>();
        player->set_inventory_data(bag);
    }
    if (bag->slot_datas.empty()) bag->slot_datas.resize(8);
    bag->slot_datas[0] = std::make_shared<SlotData>(item, 1);
    bag->inventory_updated.emit(bag.get());
    player->equip_tool(item, item);
}
