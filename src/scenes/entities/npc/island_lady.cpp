/*
 * Lets the island lady run the farm's livestock assist from her bubble. The farm service holds the
 * state, that is the unlock, the on/off request and the chosen species, and it is read afresh on
 * each refresh or press. Switching on goes through the species chooser, whose confirmation ends in
 * apply_species_choice(); switching off takes effect at once. The rescue instance in the jungle
 * shows none of this.
 */
#include "src/scenes/entities/npc/island_lady.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"

QM_REGISTER_SCENE(IslandLadyNpc::SCENE_PATH, IslandLadyNpc)

namespace {
// Looked up by node name on each use and may be null, so every caller handles a missing farm
// service.
FarmAssistLink* farm() { return autoload<FarmAssistLink>(FarmAssistLink::NODE_NAME); }
} // namespace

IslandLadyNpc::IslandLadyNpc() : RescueNpc("res://assets/Characters/npc/island_lady") { set_name("IslandLady"); }

void IslandLadyNpc::_ready() {
    FarmAssistLink* service = farm();
    // Hands over the service's preference signal, or null when there is no service to listen to.
    _ready_as("island_lady", "岛主夫人", "你终于来了……请带我回岛，我丈夫还在等我。", true,
              service ? &service->lady_livestock_assist_preference_changed_signal() : nullptr);
}

// The service's answer wins whenever it exists; the quest state is consulted only without it. In
// that fallback the lines and buttons appear, but the press handlers return early because there is
// nothing to switch.
bool IslandLadyNpc::is_assist_unlocked() const {
    if (FarmAssistLink* service = farm()) return service->is_lady_livestock_assist_unlocked();
    QuestManager* quests = autoload<QuestManager>();
    return quests != nullptr && quests->is_quest_completed(LIVESTOCK_STEWARD_QUEST_ID);
}

// Picks the lines from three states: unlocked and running, unlocked but off, and still locked. The
// rescue instance returns first, which leaves its plea for help in place.
void IslandLadyNpc::_refresh_dialogue_lines() {
    if (is_rescue_instance) return;
    FarmAssistLink* service = farm();
    if (is_assist_unlocked() && service && service->is_lady_livestock_assist_requested())
        dialogue_lines = {"我会帮忙给家畜喂食，有空栏也会补种。",
                          "补种种类可在按钮处调整，饲料和放置材料放在种植箱里就好。", "你若出门冒险，牧场交给我吧。"};
    else if (is_assist_unlocked())
        dialogue_lines = {"牧场管家的任务我已经完成了。", "开启养殖前请先选择要补种的家畜种类。",
                          "用下面的按钮告诉我就好。"};
    else
        dialogue_lines = {"岛上的牧场需要好好打理。", "我想把猪、牛、羊和肉鸡都养起来。",
                          "有空来农舍看看，我会教你一些饲养心得。"};
    // The buttons depend on the same state as the lines, so they are refreshed together.
    _refresh_dialogue_actions();
}

void IslandLadyNpc::_refresh_dialogue_actions() {
    if (_bubble == nullptr) return;
    FarmAssistLink* service = farm();
    if (is_rescue_instance || !is_assist_unlocked()) {
        _bubble->set_action_buttons(false);
        return;
    }
    const bool on = service && service->is_lady_livestock_assist_requested();
    // The species button is shown only while the assist is on. While it is off, the first button
    // opens the chooser anyway.
    _bubble->set_action_buttons(true, on ? "暂停养殖" : "开启养殖", on, "选择品种");
}

void IslandLadyNpc::_on_action_pressed() {
    FarmAssistLink* service = farm();
    if (service == nullptr || !is_assist_unlocked()) return;
    if (service->is_lady_livestock_assist_requested()) {
        service->set_lady_livestock_assist_requested(false);
        _show_feedback("明白了，养殖这边先交给你。");
        return;
    }
    // Nothing is switched on yet: the request is set only after a confirmed choice, so closing the
    // chooser without confirming leaves the assist off.
    open_species_chooser(true);
}

void IslandLadyNpc::_on_secondary_action_pressed() {
    FarmAssistLink* service = farm();
    // Repeats the condition under which the button is shown, so a press that arrives after the
    // assist was turned off is ignored.
    if (service == nullptr || !is_assist_unlocked() || !service->is_lady_livestock_assist_requested()) return;
    open_species_chooser(false);
}

// Returns nullptr when the service or the tree is missing or the popup does not open. The flag
// travels with the confirmation, so one chooser serves both buttons.
ItemSelectPopup* IslandLadyNpc::open_species_chooser(bool from_first_button) {
    FarmAssistLink* service = farm();
    SceneTree* tree = get_tree();
    if (service == nullptr || tree == nullptr) return nullptr;
    ItemSelectConfig config;
    config.entries = service->list_lady_assist_species_select_entries();
    // The species already chosen start out selected, so changing the set does not mean picking it
    // again from nothing.
    VariantArray initial;
    for (const std::string& key : service->get_lady_livestock_assist_species()) initial.push_back(Variant(key));
    config.options["title"] = Variant(std::string("选择自动补种家畜"));
    config.options["hint"] = Variant(std::string("可多选 · 有空栏时平均补种所选家畜"));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    config.options["initial_selected_keys"] = Variant(initial);
    config.options["empty_text"] = Variant(std::string("没有可选家畜"));
    config.options["confirm_text"] = Variant(std::string("确认"));
    config.options["pause_game"] = Variant(false);
    config.options["show_select_all"] = Variant(true);
    // At least one species must be picked; apply_species_choice() also refuses an empty list,
    // which covers calls that bypass the popup.
    config.options["min_select"] = Variant(int64_t(1));
    ItemSelectPopup* popup = ItemSelectPopup::open(tree->get_root(), config);
    if (popup == nullptr) return nullptr;
    // Only the keys of the selected entries are passed on.
    popup->confirmed.connect(
        [this, from_first_button](const std::vector<SelectionEntry>& selection) {
            std::vector<std::string> keys;
            for (const SelectionEntry& e : selection) keys.push_back(e.key);
            apply_species_choice(keys, from_first_button);
        },
        this);
    return popup;
}

void IslandLadyNpc::apply_species_choice(const std::vector<std::string>& keys, bool from_first_button) {
    FarmAssistLink* service = farm();
    if (service == nullptr) return;
    std::vector<std::string> species;
    for (const std::string& k : keys)
        if (!k.empty()) species.push_back(k);
    // With no usable key left, the stored species and the request both stay as they were. For
    // example, a list holding one empty key changes nothing.
    if (species.empty()) return;
    // The species are stored before the request is set, so the assist is never switched on with
    // the previous selection.
    service->set_lady_livestock_assist_species(species);
    if (from_first_button) {
        service->set_lady_livestock_assist_requested(true);
        _show_feedback("好的，我会继续帮忙养殖家畜。");
        return;
    }
    // Joins the translated names with a separator before each one but the first, so two species
    // give one separator and a single species gives none.
    std::string names;
    for (const std::string& id : species) {
        if (!names.empty()) names += LocaleManager::tr("、");
        names += LocaleManager::tr(service->get_species_display_name(id));
    }
    _show_feedback(LocaleManager::tr_fmt("已更新补种种类：%s", {names}));
}
