/*
 * Moves quests between offered, active, completed and failed, using two live maps that hold the
 * state words and the completion counts. Queries combine those maps with the definitions, the
 * farm, the rescue record and the collect inventories to work out readiness, dialogue and text. A
 * command checks the current state, changes the maps, saves them and only then emits signals, so
 * listeners read the new state. Turn-in runs readiness, a dry run on copies, the real taking of
 * objectives and the grant, in that order; completion by event skips readiness and the taking.
 * Both end in _finish_completion.
 */
#include "src/resources/services/quest_manager.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/quests/quest_catalog.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

// The separator is added only once there is text, so leading empty parts leave no blank line,
// while an empty part further on does: "a", "", "b" gives "a", a blank line, then "b".
std::string join_lines(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += "\n";
        out += p;
    }
    return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again and the loop ends. `from` must not be empty, since an empty string is found at
// every position; the callers pass fixed placeholders.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Looked up on each call and may be null, so each caller decides what a missing farm means: unmet
// prerequisites, counts of zero, or no lines.
QuestFarmSource* farm() { return autoload<QuestFarmSource>(QuestManager::FARM_NODE_NAME); }
PlayerManager* player_manager() { return autoload<PlayerManager>(); }

// Without a player manager nobody counts as rescued, so rescue prerequisites and rescue
// completions stay unmet.
bool is_rescued(const std::string& npc_id) {
    PlayerManager* manager = player_manager();
    return manager != nullptr && manager->is_npc_rescued(npc_id);
}

// Takes `amount` of `item` over the inventories in order (what each holds, up to what is left), noting
// each taking so it can be given back. False (with nothing kept taken) when they hold too few.
struct Taken {
    // The inventory the units left or entered. An undo goes to this one first, so items return to
    // where they were.
    std::shared_ptr<InventoryData> inventory;
    std::shared_ptr<ItemData> item;
    int64_t amount;
};

// On a shortfall the units already removed stay out of the inventories and are listed in `taken`;
// the caller must hand that list to give_back. The list is appended to, so one list can cover
// several objectives. Taking 5 from a backpack with 3 and a warehouse with 4 records 3 and then 2.
bool consume_across(const InventoryList& inventories, const std::shared_ptr<ItemData>& item, int64_t amount,
                    std::vector<Taken>& taken) {
    int64_t left = amount;
    for (const auto& inv : inventories) {
        if (left <= 0) break;
        // Asking for no more than the inventory holds lets a partial stock contribute, instead of
        // having the whole remaining amount refused.
        const int64_t here = std::min(left, ForgeInventoryUtil::count_item(inv, item.get()));
        if (here <= 0) continue;
        // A refused consume leaves `left` unchanged, so the following inventories are asked for
        // the same units.
        if (!ForgeInventoryUtil::try_consume(inv, item.get(), here)) continue;
        taken.push_back({inv, item, here});
        left -= here;
    }
    return left <= 0;
}

// Each taking is first offered to the inventory it came from; only if that is refused are the
// units spread over the whole list in priority order.
void give_back(const InventoryList& inventories, const std::vector<Taken>& taken) {
    for (const Taken& t : taken)
        if (!ForgeInventoryUtil::try_give_priority({t.inventory}, t.item, t.amount))
            ForgeInventoryUtil::give_priority(inventories, t.item, t.amount);
}

// Places `amount` of `item` and notes per inventory what was placed, so a failed grant can take it back.
bool give_tracked(const InventoryList& inventories, const std::shared_ptr<ItemData>& item, int64_t amount,
                  std::vector<Taken>& placed) {
    // give_priority reports only a total, so the share of each inventory is found by comparing its
    // count before and after. If the backpack goes from 2 to 6 and the warehouse from 0 to 6, the
    // record is 4 and 6. This needs each inventory to be listed once, which
    // get_collect_inventories ensures.
    std::vector<int64_t> before;
    for (const auto& inv : inventories) before.push_back(ForgeInventoryUtil::count_item(inv, item.get()));
    const int64_t given = ForgeInventoryUtil::give_priority(inventories, item, amount);
    for (size_t i = 0; i < inventories.size(); ++i) {
        const int64_t diff = ForgeInventoryUtil::count_item(inventories[i], item.get()) - before[i];
        if (diff > 0) placed.push_back({inventories[i], item, diff});
    }
    // `placed` is filled on a short give too, because the caller needs the partial amounts to take
    // them back.
    return given >= amount;
}

// Silences the achievement and pickup notices while a dry run fills copies of the inventories.
class QuietInventoryNotices {
public:
    // The hooks are shared by the whole program, so the current ones are remembered before being
    // replaced. The body runs after the members are built, so `_silent` already exists when its
    // address is handed out.
    QuietInventoryNotices() : _achievements(ItemServices::achievements()), _feedback(ItemServices::feedback()) {
        ItemServices::set_achievements(nullptr);
        ItemServices::set_feedback(&_silent);
    }
    // Restoring in the destructor covers each early return of the dry run. The body runs before
    // `_silent` is destroyed, so the shared feedback pointer does not outlive its target.
    ~QuietInventoryNotices() {
        ItemServices::set_achievements(_achievements);
        ItemServices::set_feedback(_feedback);
    }

private:
    class Silent : public InventoryFeedbackHooks {
    public:
        void play_item_pickup_sfx() override {}
        void play_item_move_sfx() override {}
    };
    Silent _silent;
    AchievementHooks* _achievements;
    InventoryFeedbackHooks* _feedback;
};

// An entry with amount zero or less still grants one unit. The dry run, the real give and the coin
// sum all use this function, so they agree on the amount.
int64_t reward_units(const QuestObjective& entry) { return std::max<int64_t>(1, entry.amount); }

} // namespace

QuestManager::QuestManager() { set_name(NODE_NAME); }

void QuestManager::_enter_tree() {
    Node::_enter_tree();
    // Entering the tree again must not reload, because that would clear the live maps and replace
    // them with what was last saved.
    if (_loaded) return;
    _loaded = true;
    // The quest files are read when a quest is first asked for, not before the game's first frame.
    reload_from_profile();
}

void QuestManager::_ensure_definitions() const {
    // Definitions given earlier through set_definitions win, as the flag is then already set. The
    // method is const because queries trigger the build, which is why the definition members are
    // mutable.
    if (!_definitions_given) _store_definitions(QuestCatalog::build_quests());
}

void QuestManager::set_definitions(const std::vector<QuestDefinitionRef>& definitions) {
    _store_definitions(definitions);
}

void QuestManager::_store_definitions(const std::vector<QuestDefinitionRef>& definitions) const {
    // Set even for an empty list, so a deliberate "no quests" is not replaced by the catalog at
    // the next query.
    _definitions_given = true;
    _definitions.clear();
    _definition_list.clear();
    for (const QuestDefinitionRef& d : definitions) {
        // Null entries are dropped here, which lets the giver lookup dereference the list without
        // a check. A definition without an id stays in the list but cannot be found by id. With
        // duplicate ids the map keeps the last one, while the list keeps both.
        if (!d) continue;
        _definition_list.push_back(d);
        if (!d->id.empty()) _definitions[d->id] = d;
    }
}

// ------------------------------------------------------------------------------------------------ queries

QuestDefinitionRef QuestManager::get_definition(const std::string& quest_id) const {
    _ensure_definitions();
    auto it = _definitions.find(quest_id);
    return it == _definitions.end() ? nullptr : it->second;
}

// A saved word takes precedence over the catalog. As an unknown id reads as COMPLETED, a
// prerequisite naming a quest that is not in the catalog counts as met and does not lock the
// quests behind it.
QuestManager::QuestState QuestManager::get_quest_state(const std::string& quest_id) const {
    auto it = _states.find(quest_id);
    if (it != _states.end()) {
        if (it->second == STATE_ACTIVE) return QuestState::ACTIVE;
        if (it->second == STATE_COMPLETED) return QuestState::COMPLETED;
        if (it->second == STATE_FAILED) return QuestState::FAILED;
    }
    // An id that is neither saved nor in the catalog is done (the heaven gate's among them).
    return get_definition(quest_id) ? QuestState::AVAILABLE : QuestState::COMPLETED;
}

int64_t QuestManager::get_quest_completion_count(const std::string& quest_id) const {
    auto it = _completions.find(quest_id);
    return it == _completions.end() ? 0 : it->second;
}

// Quest and rescue prerequisites are kept apart from the farm ones because they are treated
// differently: an unmet one here gives no block reason, while an unmet farm minimum is explained
// to the player. Empty lists count as met.
bool QuestManager::_other_prerequisites_met(const QuestDefinition& quest) const {
    for (const std::string& id : quest.prerequisite_quest_ids)
        if (get_quest_state(id) != QuestState::COMPLETED) return false;
    for (const std::string& id : quest.prerequisite_rescue_ids)
        if (!is_rescued(id)) return false;
    return true;
}

// A minimum of zero or less is not checked. A quest without farm prerequisites passes before the
// farm is looked up, so it stays available when the farm is absent; with such prerequisites a
// missing farm means unmet.
bool QuestManager::_farm_prerequisites_met(const QuestDefinition& quest) const {
    if (!quest.has_farm_prerequisites()) return true;
    QuestFarmSource* f = farm();
    if (f == nullptr) return false;
    const std::string pen = quest.prerequisite_pen_id.empty() ? DEFAULT_PEN_ID : quest.prerequisite_pen_id;
    if (quest.prerequisite_min_plot_count > 0 && f->get_unlocked_plot_count() < quest.prerequisite_min_plot_count)
        return false;
    if (quest.prerequisite_min_pen_slots > 0 && f->get_unlocked_pen_slot_count(pen) < quest.prerequisite_min_pen_slots)
        return false;
    if (quest.prerequisite_min_livestock_slots > 0 &&
        f->get_unlocked_livestock_slot_count() < quest.prerequisite_min_livestock_slots)
        return false;
    return true;
}

bool QuestManager::_prerequisites_met(const QuestDefinition& quest) const {
    return _other_prerequisites_met(quest) && _farm_prerequisites_met(quest);
}

// An ACTIVE quest is not offered again, a FAILED one can be retried, and a COMPLETED one returns
// only if it is repeatable. Prerequisites are left to the callers, which treat the kinds
// differently.
bool QuestManager::_may_be_offered(const std::string& quest_id, const QuestDefinition& quest) const {
    const QuestState state = get_quest_state(quest_id);
    return state == QuestState::AVAILABLE || state == QuestState::FAILED ||
           (state == QuestState::COMPLETED && quest.repeatable);
}

bool QuestManager::can_accept(const std::string& quest_id) const {
    QuestDefinitionRef quest = get_definition(quest_id);
    return quest && _may_be_offered(quest_id, *quest) && _prerequisites_met(*quest);
}

std::string QuestManager::_pen_name(const std::string& pen_id) const {
    QuestFarmSource* f = farm();
    std::string name = f ? f->get_pen_display_name(pen_id) : std::string();
    // Both a missing farm and a pen unknown to it end in the generic pen word, so the text does
    // not open with a gap.
    return LocaleManager::tr(name.empty() ? TEXT_PEN_FALLBACK : name);
}

std::string QuestManager::get_prerequisite_block_reason(const std::string& quest_id) const {
    QuestDefinitionRef quest = get_definition(quest_id);
    // An empty result has several meanings: no such quest, nothing blocking, or a quest or rescue
    // prerequisite still open. Callers that need to tell these apart must also ask can_accept.
    if (!quest || !_other_prerequisites_met(*quest) || _farm_prerequisites_met(*quest)) return "";
    QuestFarmSource* f = farm();
    const std::string pen = quest->prerequisite_pen_id.empty() ? DEFAULT_PEN_ID : quest->prerequisite_pen_id;
    // With no farm the counts are zero, so a positive minimum is still reported as unmet, in line
    // with _farm_prerequisites_met. Only the first unmet minimum is reported: pen slots, then
    // plots, then livestock.
    const int64_t pen_slots = f ? f->get_unlocked_pen_slot_count(pen) : 0;
    const int64_t plots = f ? f->get_unlocked_plot_count() : 0;
    const int64_t livestock = f ? f->get_unlocked_livestock_slot_count() : 0;
    if (quest->prerequisite_min_pen_slots > 0 && pen_slots < quest->prerequisite_min_pen_slots) {
        const std::string min = std::to_string(quest->prerequisite_min_pen_slots);
        // The minimum fills two slots of the template. For 4 required and 2 unlocked the arguments
        // are the pen name, 4, 2, 4, which ends in "2/4".
        return LocaleManager::tr_fmt(BLOCK_PEN, {_pen_name(pen), min, std::to_string(pen_slots), min});
    }
    if (quest->prerequisite_min_plot_count > 0 && plots < quest->prerequisite_min_plot_count)
        return LocaleManager::tr_fmt(BLOCK_PLOTS,
                                     {std::to_string(quest->prerequisite_min_plot_count), std::to_string(plots)});
    if (quest->prerequisite_min_livestock_slots > 0 && livestock < quest->prerequisite_min_livestock_slots)
        return LocaleManager::tr_fmt(
            BLOCK_LIVESTOCK, {std::to_string(quest->prerequisite_min_livestock_slots), std::to_string(livestock)});
    return "";
}

std::vector<std::shared_ptr<InventoryData>> QuestManager::get_collect_inventories() const {
    InventoryList out;
    PlayerManager* manager = player_manager();
    if (manager == nullptr) return out;
    std::shared_ptr<InventoryData> backpack;
    // The live player can be absent or its holder no longer valid; the registered inventory then
    // stands in for the backpack.
    if (PlayerInventoryHolder* player = manager->get_player(); player && player->is_holder_valid())
        backpack = player->get_inventory_data();
    if (!backpack) backpack = manager->get_registered_player_inventory();
    if (backpack) out.push_back(backpack);
    // Listing the same inventory twice would count its items twice, so a warehouse that is the
    // backpack itself is left out.
    if (auto warehouse = manager->get_registered_warehouse_inventory(); warehouse && warehouse != backpack)
        out.push_back(warehouse);
    return out;
}

bool QuestManager::_is_ready(const QuestDefinition& quest, const InventoryList& inv) const {
    // A rescue id replaces the objectives as the condition, so their counts are not looked at.
    // Otherwise each entry is compared with the full stock on its own: two entries of 3 of one
    // item both pass with 4 in stock, and the dry run in _reward_fits then finds the shortage.
    if (!quest.completion_rescue_id.empty()) return is_rescued(quest.completion_rescue_id);
    for (const QuestObjective* o : quest.valid_objectives())
        if (ForgeInventoryUtil::count_item(inv, o->item.get()) < o->amount) return false;
    return true;
}

std::vector<int64_t> QuestManager::_objective_counts(const QuestDefinition& quest) const {
    std::vector<int64_t> counts;
    const std::vector<const QuestObjective*> objectives = quest.valid_objectives();
    // Rescue quests get an empty list because their readiness does not depend on items. For
    // others, position i belongs to position i of valid_objectives(), and readers of the list rely
    // on that order.
    if (objectives.empty() || !quest.completion_rescue_id.empty()) return counts;
    const InventoryList inv = get_collect_inventories();
    for (const QuestObjective* o : objectives) counts.push_back(ForgeInventoryUtil::count_item(inv, o->item.get()));
    return counts;
}

// Describes a single objective: the first one still short, or the last one when none is. With
// needs 5, 3, 2 and counts 5, 1, 0 it shows 1 of 3; with all met it shows the third. `have` is not
// capped, so it can exceed `need`.
QuestManager::Progress QuestManager::_progress_from(const QuestDefinition& quest,
                                                    const std::vector<int64_t>& counts) const {
    Progress p;
    if (!quest.completion_rescue_id.empty()) {
        p.ready = is_rescued(quest.completion_rescue_id);
        return p;
    }
    const std::vector<const QuestObjective*> objectives = quest.valid_objectives();
    // The counts are indexed in step with the objectives, so a list of another length is refused
    // and the default, not ready, is returned.
    if (objectives.empty() || counts.size() != objectives.size()) return p;
    size_t shown = 0;
    for (size_t i = 0; i < objectives.size(); ++i) {
        shown = i;
        if (counts[i] < objectives[i]->amount) break;
    }
    p.have = counts[shown];
    p.need = objectives[shown]->amount;
    // Readiness looks at all objectives, not just the shown one, and one short count is enough to
    // clear it.
    p.ready = true;
    for (size_t i = 0; i < objectives.size(); ++i)
        if (counts[i] < objectives[i]->amount) p.ready = false;
    p.item_name = ItemDisplay::get_item_name(objectives[shown]->item.get());
    return p;
}

QuestManager::Progress QuestManager::get_collect_progress(const std::string& quest_id) const {
    QuestDefinitionRef quest = get_definition(quest_id);
    if (!quest) return {};
    return _progress_from(*quest, _objective_counts(*quest));
}

std::vector<QuestDefinitionRef> QuestManager::get_quests_for_npc(const std::string& npc_id) const {
    std::vector<QuestDefinitionRef> out;
    _ensure_definitions();
    // Walks the list rather than the map, so the quests come out in the order the definitions were
    // given and not sorted by id.
    for (const QuestDefinitionRef& d : _definition_list)
        if (d->giver_npc_id == npc_id) out.push_back(d);
    return out;
}

QuestDefinitionRef QuestManager::get_npc_interaction_quest(const std::vector<std::string>& quest_ids) const {
    // Active quests get a pass of their own, so one late in the list still comes before an earlier
    // offer.
    for (const std::string& id : quest_ids)
        if (!id.empty() && get_quest_state(id) == QuestState::ACTIVE) return get_definition(id);
    for (const std::string& id : quest_ids) {
        if (id.empty()) continue;
        QuestDefinitionRef quest = get_definition(id);
        if (!quest || !_may_be_offered(id, *quest)) continue;
        // A quest blocked only by a farm minimum is returned too, so the character can say what is
        // missing. One held back by an open quest or rescue prerequisite has no block reason and
        // is passed over.
        if (can_accept(id) || !get_prerequisite_block_reason(id).empty()) return quest;
    }
    return nullptr;
}

QuestManager::Dialogue QuestManager::get_npc_dialogue_for_quest(const QuestDefinitionRef& quest) const {
    if (!quest) return {};
    const QuestState state = get_quest_state(quest->id);
    const bool offer = state == QuestState::AVAILABLE || state == QuestState::FAILED ||
                       (state == QuestState::COMPLETED && quest->repeatable);
    if (offer) {
        const std::string block = get_prerequisite_block_reason(quest->id);
        // The block reason replaces the offer text and takes the accept button away. When the
        // button is shown, accept_quest still runs can_accept again.
        if (!block.empty()) return {block, MODE_NONE};
        return {build_offer_quest_text(quest), MODE_ACCEPT};
    }
    if (state == QuestState::ACTIVE) {
        // Quests completed by an event do not get the turn-in button, matching try_turn_in, which
        // refuses them.
        if (quest->completes_by_event)
            return {quest->progress_dialogue.empty() ? LocaleManager::tr(TEXT_GUARDING)
                                                     : LocaleManager::tr(quest->progress_dialogue),
                    MODE_NONE};
        // Counted once and passed to both the readiness check and the text, so the button and the
        // numbers shown cannot disagree.
        const std::vector<int64_t> counts = _objective_counts(*quest);
        if (_progress_from(*quest, counts).ready) return {_status_text(quest, true, counts), MODE_TURN_IN};
        return {_status_text(quest, false, counts), MODE_NONE};
    }
    // Only a completed quest that is not repeatable gets here, as the other states have returned
    // above. Without a closing text the result is the empty record.
    if (!quest->completed_dialogue.empty()) return {LocaleManager::tr(quest->completed_dialogue), MODE_NONE};
    return {};
}

// ------------------------------------------------------------------------------------------------ texts

std::string QuestManager::format_dialogue(const std::string& text, const Progress& progress) const {
    if (text.empty()) return "";
    // Translation comes before filling, because the lookup needs the text with its placeholders
    // still in place.
    std::string out = LocaleManager::tr(text);
    out = replace_all(out, "{have}", std::to_string(progress.have));
    out = replace_all(out, "{need}", std::to_string(progress.need));
    // The item name goes in last, so braces inside a name are not taken for one of the number
    // placeholders.
    return replace_all(out, "{item}", progress.item_name);
}

std::string QuestManager::build_offer_quest_text(const QuestDefinitionRef& quest) const {
    if (!quest) return "";
    std::vector<std::string> parts;
    if (!quest->title.empty()) parts.push_back(LocaleManager::tr_fmt(TITLE_FORMAT, {LocaleManager::tr(quest->title)}));
    if (!quest->offer_dialogue.empty()) parts.push_back(LocaleManager::tr(quest->offer_dialogue));
    return join_lines(parts);
}

std::string QuestManager::build_quest_accept_ack_text(const QuestDefinitionRef& quest) const {
    if (!quest) return "";
    std::vector<std::string> parts;
    if (!quest->title.empty()) parts.push_back(LocaleManager::tr_fmt(TITLE_FORMAT, {LocaleManager::tr(quest->title)}));
    parts.push_back(LocaleManager::tr(TEXT_ACK));
    return join_lines(parts);
}

std::string QuestManager::build_quest_status_text(const QuestDefinitionRef& quest, bool for_turn_in) const {
    if (!quest) return "";
    // Counts the inventories itself; get_npc_dialogue_for_quest calls _status_text directly to
    // reuse the counts it already has.
    return _status_text(quest, for_turn_in, _objective_counts(*quest));
}

std::string QuestManager::_status_text(const QuestDefinitionRef& quest, bool for_turn_in,
                                       const std::vector<int64_t>& counts) const {
    std::vector<std::string> parts;
    if (!quest->title.empty()) parts.push_back(LocaleManager::tr_fmt(TITLE_FORMAT, {LocaleManager::tr(quest->title)}));
    const Progress progress = _progress_from(*quest, counts);
    // A quest ready for turn-in but without a ready text falls back to its progress text.
    if (for_turn_in && !quest->ready_dialogue.empty()) {
        parts.push_back(format_dialogue(quest->ready_dialogue, progress));
    } else if (!quest->progress_dialogue.empty()) {
        // With no objectives there are no numbers or item name to put in, so the text is only
        // translated.
        if (quest->objectives.empty() && !quest->completion_rescue_id.empty())
            parts.push_back(LocaleManager::tr(quest->progress_dialogue));
        else
            parts.push_back(format_dialogue(quest->progress_dialogue, progress));
    }
    const std::vector<std::string> lines = _requirement_lines(quest, true, counts);
    if (!lines.empty()) {
        parts.push_back(LocaleManager::tr(TEXT_REQUIREMENTS));
        for (const std::string& line : lines) parts.push_back("· " + line);
    }
    return join_lines(parts);
}

// An id without a label is returned as it is, so the requirement line still names someone. The
// caller passes the result through translation.
std::string QuestManager::rescue_label(const std::string& npc_id) {
    if (npc_id == "island_lord_daughter") return "岛主的女儿";
    if (npc_id == "island_lord") return "岛主";
    if (npc_id == "island_lady") return "岛主夫人";
    if (npc_id == "butcher") return "屠夫";
    return npc_id;
}

std::string QuestManager::build_rescue_requirement_line(const QuestDefinitionRef& quest) const {
    if (!quest || quest->completion_rescue_id.empty()) return "";
    const bool done = is_rescued(quest->completion_rescue_id);
    // The label and the done word are translated separately before they are put into the sentence,
    // which is itself translated as a template.
    return LocaleManager::tr_fmt("救出%s：%s", {LocaleManager::tr(rescue_label(quest->completion_rescue_id)),
                                                LocaleManager::tr(done ? TEXT_DONE : TEXT_NOT_DONE)});
}

std::vector<std::string> QuestManager::build_objectives_progress_lines(const std::string& quest_id) const {
    std::vector<std::string> out;
    QuestDefinitionRef quest = get_definition(quest_id);
    if (!quest) return out;
    const InventoryList inv = get_collect_inventories();
    for (const QuestObjective* o : quest->valid_objectives()) {
        // The count is capped at the amount needed for display only: 12 held of 10 reads 10/10.
        const int64_t have = ForgeInventoryUtil::count_item(inv, o->item.get());
        out.push_back(
            TextFormat::fill("%s %d/%d", {ItemDisplay::get_item_name(o->item.get()),
                                          std::to_string(std::min(have, o->amount)), std::to_string(o->amount)}));
    }
    return out;
}

std::vector<std::string> QuestManager::build_objectives_requirement_lines(const std::string& quest_id) const {
    std::vector<std::string> out;
    QuestDefinitionRef quest = get_definition(quest_id);
    if (!quest) return out;
    for (const QuestObjective* o : quest->valid_objectives())
        out.push_back(
            TextFormat::fill("%s x%d", {ItemDisplay::get_item_name(o->item.get()), std::to_string(o->amount)}));
    return out;
}

std::vector<std::string> QuestManager::build_farm_requirement_lines(const QuestDefinitionRef& quest) const {
    std::vector<std::string> out;
    QuestFarmSource* f = farm();
    if (!quest || f == nullptr) return out;
    if (quest->prerequisite_min_pen_slots > 0) {
        const std::string pen = quest->prerequisite_pen_id.empty() ? DEFAULT_PEN_ID : quest->prerequisite_pen_id;
        const std::string min = std::to_string(quest->prerequisite_min_pen_slots);
        out.push_back(LocaleManager::tr_fmt(
            "%s栏位 %d 个（%d/%d）", {_pen_name(pen), min, std::to_string(f->get_unlocked_pen_slot_count(pen)), min}));
    }
    if (quest->prerequisite_min_plot_count > 0)
        out.push_back(LocaleManager::tr_fmt(
            "种植地块至少 %d 块（当前 %d 块）",
            {std::to_string(quest->prerequisite_min_plot_count), std::to_string(f->get_unlocked_plot_count())}));
    return out;
}

std::vector<std::string> QuestManager::build_quest_requirement_lines(const QuestDefinitionRef& quest,
                                                                     bool with_progress) const {
    if (!quest) return {};
    // Without progress the lines show just the needed amounts, so the inventories are not counted
    // at all.
    return _requirement_lines(quest, with_progress, with_progress ? _objective_counts(*quest) : std::vector<int64_t>{});
}

std::vector<std::string> QuestManager::_requirement_lines(const QuestDefinitionRef& quest, bool with_progress,
                                                          const std::vector<int64_t>& counts) const {
    std::vector<std::string> out;
    // The order is fixed: the rescue line, the objectives, then the farm minimums.
    if (!quest->completion_rescue_id.empty()) out.push_back(build_rescue_requirement_line(quest));
    const std::vector<const QuestObjective*> objectives = quest->valid_objectives();
    for (size_t i = 0; i < objectives.size(); ++i) {
        const QuestObjective* o = objectives[i];
        const std::string name = ItemDisplay::get_item_name(o->item.get());
        if (with_progress) {
            // A rescue quest's objectives are counted here only (readiness does not need them).
            const int64_t have = i < counts.size()
                                     ? counts[i]
                                     : ForgeInventoryUtil::count_item(get_collect_inventories(), o->item.get());
            out.push_back(TextFormat::fill(
                "%s %d/%d", {name, std::to_string(std::min(have, o->amount)), std::to_string(o->amount)}));
        } else {
            out.push_back(TextFormat::fill("%s x%d", {name, std::to_string(o->amount)}));
        }
    }
    for (std::string& line : build_farm_requirement_lines(quest)) out.push_back(std::move(line));
    return out;
}

// ------------------------------------------------------------------------------------------------ commands

std::string QuestManager::_title_or_id(const QuestDefinition& quest) {
    return quest.title.empty() ? quest.id : LocaleManager::tr(quest.title);
}

void QuestManager::_toast(const std::string& template_text, const std::string& arg, int kind) {
    // A plain template without an argument is only translated. One containing %s goes through
    // formatting even with an empty argument, so the raw marker is not shown.
    const std::string message = arg.empty() && template_text.find("%s") == std::string::npos
                                    ? LocaleManager::tr(template_text)
                                    : LocaleManager::tr_fmt(template_text, {arg});
    if (!message.empty()) GameNotificationHub::toast(message, kind);
}

bool QuestManager::accept_quest(const std::string& quest_id) {
    // can_accept also proves that the definition exists, so the quest can be dereferenced below
    // without a check.
    if (!can_accept(quest_id)) return false;
    QuestDefinitionRef quest = get_definition(quest_id);
    _states[quest_id] = STATE_ACTIVE;
    _save_quest_maps();
    quest_accepted.emit(quest_id);
    quests_changed.emit();
    _toast(MSG_ACCEPTED, _title_or_id(*quest), GameNotificationHub::SUCCESS);
    return true;
}

// `objectives_missing` tells the two kinds of refusal apart: it is set only when the objectives
// could not be taken, so a false return with the flag clear lets try_turn_in report a lack of
// room. Callers that take no objectives may pass null.
bool QuestManager::_reward_fits(const QuestDefinition& quest, const InventoryList& inv, bool take_objectives,
                                bool* objectives_missing) const {
    if (objectives_missing) *objectives_missing = false;
    const bool has_items = quest.reward && std::any_of(quest.reward->items.begin(), quest.reward->items.end(),
                                                       [](const QuestObjective& e) { return e.item != nullptr; });
    // With nothing to take and no item to place there is nothing to simulate, so no copies are
    // made. Rewards of coins in the `coins` field alone take this path on completion by event.
    if (!has_items && !take_objectives) return true;
    QuietInventoryNotices quiet;
    InventoryList copies;
    // The entries of `inv` must not be null, which get_collect_inventories ensures by leaving
    // missing ones out. An inventory that yields no copy makes the sizes differ, and the check
    // refuses rather than test against a shorter list.
    for (const auto& i : inv) copies.push_back(std::dynamic_pointer_cast<InventoryData>(i->duplicate(true)));
    std::erase(copies, nullptr);
    if (copies.size() != inv.size()) return false;
    // The objectives leave first because the room they free counts for the reward: with a full
    // backpack, a stack handed in completely can open the slot the reward needs. The record of
    // takings is unused, since the copies are thrown away.
    if (take_objectives) {
        std::vector<Taken> ignored;
        for (const QuestObjective* o : quest.valid_objectives())
            if (!consume_across(copies, o->item, o->amount, ignored)) {
                if (objectives_missing) *objectives_missing = true;
                return false;
            }
    }
    if (!has_items) return true;
    for (const QuestObjective& entry : quest.reward->items) {
        // Currency entries are paid as coins and need no slot, so testing them for room could
        // refuse a reward that fits.
        if (!entry.item || ItemData::is_coin_currency(entry.item)) continue;
        // Entries go into the same copies one after another, so they compete for room: two rewards
        // that each fit the last free slot do not pass together.
        if (!ForgeInventoryUtil::try_give_priority(copies, entry.item, reward_units(entry))) return false;
    }
    return true;
}

bool QuestManager::_grant_reward(const QuestDefinition& quest, const InventoryList& inv) {
    if (!quest.reward) return true;
    std::vector<Taken> placed;
    for (const QuestObjective& entry : quest.reward->items) {
        if (!entry.item) continue;
        if (ItemData::is_coin_currency(entry.item)) continue; // paid with the coins below
        // `placed` runs across all entries, so when the third one fails the first two are removed
        // as well as the part of the third that went in.
        if (!give_tracked(inv, entry.item, reward_units(entry), placed)) {
            for (const Taken& t : placed) ForgeInventoryUtil::try_consume(t.inventory, t.item.get(), t.amount);
            return false;
        }
    }
    PlayerManager* manager = player_manager();
    // A negative coin reward counts as zero and takes nothing from the player. Currency entries
    // are added on top: 50 coins plus an entry of 20 pays 70 in one call.
    int64_t coins = std::max<int64_t>(0, quest.reward->coins);
    for (const QuestObjective& entry : quest.reward->items)
        if (entry.item && ItemData::is_coin_currency(entry.item)) coins += reward_units(entry);
    if (coins > 0 && manager != nullptr) manager->add_coins(coins);
    return true;
}

// Both maps change before the save, so the stored state and count belong together. The inventories
// are written right after, which keeps the stored items in step with the completed quest. The
// signals come last, when listeners can already read the new state.
void QuestManager::_finish_completion(const QuestDefinition& quest) {
    _states[quest.id] = STATE_COMPLETED;
    // A quest without an entry starts from zero, so the first completion stores 1 and each repeat
    // adds one.
    _completions[quest.id] = get_quest_completion_count(quest.id) + 1;
    _save_quest_maps();
    if (PlayerManager* manager = player_manager()) manager->persist_player_inventories_immediately();
    quest_turned_in.emit(quest.id);
    quests_changed.emit();
    _toast(MSG_TURNED_IN, _title_or_id(quest), GameNotificationHub::SUCCESS);
}

bool QuestManager::try_turn_in(const std::string& quest_id) {
    QuestDefinitionRef quest = get_definition(quest_id);
    if (get_quest_state(quest_id) != QuestState::ACTIVE || !quest || quest->completes_by_event) return false;
    // The same list serves the readiness check, the dry run, the taking, the grant and the undo,
    // so all steps work on the same inventories.
    const InventoryList inv = get_collect_inventories();
    if (!_is_ready(*quest, inv)) return false;
    bool objectives_missing = false;
    if (!_reward_fits(*quest, inv, true, &objectives_missing)) {
        // Objectives that readiness counted but that cannot all be taken (two entries of one item) end
        // the turn-in silently; a reward without room says so.
        if (!objectives_missing) _toast(MSG_NO_ROOM, "", GameNotificationHub::WARNING);
        return false;
    }
    std::vector<Taken> taken;
    // The dry run makes a failure here unlikely but not impossible, so `taken` collects over all
    // objectives and those already handed over are returned too.
    for (const QuestObjective* o : quest->valid_objectives())
        if (!consume_across(inv, o->item, o->amount, taken)) {
            give_back(inv, taken);
            return false;
        }
    // A failed grant has already removed its own items, so only the objectives are left to return.
    // They go back after that removal, when the room is free again.
    if (!_grant_reward(*quest, inv)) {
        give_back(inv, taken);
        _toast(MSG_GRANT_FAILED, "", GameNotificationHub::WARNING);
        return false;
    }
    _finish_completion(*quest);
    return true;
}

// The event itself stands for the achievement, so neither readiness nor the objectives are checked
// and no items are taken. The quest must still be ACTIVE, which keeps a repeated event from paying
// twice.
bool QuestManager::complete_quest(const std::string& quest_id) {
    QuestDefinitionRef quest = get_definition(quest_id);
    if (get_quest_state(quest_id) != QuestState::ACTIVE || !quest) return false;
    const InventoryList inv = get_collect_inventories();
    if (!_reward_fits(*quest, inv, false, nullptr)) {
        _toast(MSG_NO_ROOM, "", GameNotificationHub::WARNING);
        return false;
    }
    if (!_grant_reward(*quest, inv)) {
        _toast(MSG_GRANT_FAILED, "", GameNotificationHub::WARNING);
        return false;
    }
    _finish_completion(*quest);
    return true;
}

bool QuestManager::fail_quest(const std::string& quest_id) {
    // Only a running quest can fail, so a late failure event cannot undo a completion. The
    // completion count is left alone.
    if (get_quest_state(quest_id) != QuestState::ACTIVE) return false;
    _states[quest_id] = STATE_FAILED;
    _save_quest_maps();
    quest_failed.emit(quest_id);
    quests_changed.emit();
    // The definition is needed for the message only; a quest missing from the catalog can still be
    // failed and is then named by its id.
    QuestDefinitionRef quest = get_definition(quest_id);
    _toast(MSG_FAILED, quest ? _title_or_id(*quest) : quest_id, GameNotificationHub::WARNING);
    return true;
}

void QuestManager::reset_quest_completion_count(const std::string& quest_id) {
    if (quest_id.empty()) return;
    // Only the count is reset. The state stays, so a completed quest that is not repeatable does
    // not become available again.
    _completions[quest_id] = 0;
    _save_quest_maps();
    quests_changed.emit();
}

// ------------------------------------------------------------------------------------------------ persistence

void QuestManager::_save_quest_maps() {
    PlayerManager* manager = player_manager();
    // Without a player manager nothing is written, but the live maps keep the change and later
    // queries see it.
    if (manager == nullptr) return;
    Json states = Json::object(), counts = Json::object();
    for (const auto& [id, word] : _states) states[id] = word;
    for (const auto& [id, n] : _completions) counts[id] = n;
    manager->merge_profile_and_save(Json{{PROFILE_KEY_QUEST_STATES, states}, {PROFILE_KEY_QUEST_COMPLETIONS, counts}},
                                    true);
}

Json QuestManager::get_profile_patch() {
    // With nothing recorded the patch is an empty object rather than two empty maps.
    if (_states.empty() && _completions.empty()) return Json::object();
    Json states = Json::object(), counts = Json::object();
    for (const auto& [id, word] : _states) states[id] = word;
    for (const auto& [id, n] : _completions) counts[id] = n;
    return Json{{PROFILE_KEY_QUEST_STATES, states}, {PROFILE_KEY_QUEST_COMPLETIONS, counts}};
}

void QuestManager::reload_from_profile() {
    // Cleared before the manager is looked up, so entries of a previously loaded profile do not
    // survive, even when no manager exists and nothing can be read.
    _states.clear();
    _completions.clear();
    if (PlayerManager* manager = player_manager()) {
        manager->ensure_persisted_profile_loaded();
        // Set only when a manager was there to read from, so has_read_saved_part can tell a
        // profile without quests from one that was not read.
        _read_saved_part = true;
        const Json& profile = manager->persisted_profile();
        // A value that is not an object is ignored, and words other than the three known ones are
        // dropped. Such a quest has no entry afterwards and its state comes from the catalog.
        if (auto it = profile.find(PROFILE_KEY_QUEST_STATES); it != profile.end() && it->is_object())
            for (const auto& [id, word] : it->items())
                if (word.is_string() && (word == STATE_ACTIVE || word == STATE_COMPLETED || word == STATE_FAILED))
                    _states[id] = word.get<std::string>();
        if (auto it = profile.find(PROFILE_KEY_QUEST_COMPLETIONS); it != profile.end() && it->is_object())
            for (const auto& [id, n] : it->items()) _completions[id] = QuestCatalog::read_count(n);
    }
    // Emitted even if nothing was read, because the clearing above may already have changed what
    // listeners show.
    quests_changed.emit();
}

Json QuestManager::enrich_profile_for_export(const Json& profile) {
    Json out = profile.is_object() ? profile : Json::object();
    // Orders the words by how far a quest has come, so merging cannot move one backwards: live
    // "active" against stored "completed" exports "completed". Unknown or empty words rank 0 and
    // lose to the known ones.
    auto rank = [](const std::string& w) {
        return w == STATE_COMPLETED ? 3 : w == STATE_ACTIVE ? 2 : w == STATE_FAILED ? 1 : 0;
    };
    Json states = Json::object();
    if (auto it = out.find(PROFILE_KEY_QUEST_STATES); it != out.end() && it->is_object()) states = *it;
    for (const auto& [id, live] : _states) {
        // A stored value that is not a string is treated as empty, so it ranks 0 and the live word
        // replaces it.
        const std::string stored = states.contains(id) && states[id].is_string() ? states[id].get<std::string>() : "";
        const int r = std::max(rank(live), rank(stored));
        if (r == 3)
            states[id] = STATE_COMPLETED;
        else if (r == 2)
            states[id] = STATE_ACTIVE;
        else if (r == 1)
            states[id] = STATE_FAILED;
        else
            states[id] = live.empty() ? stored : live;
    }
    // The stored counts are rebuilt through read_count first, so the comparison below works on
    // plain integers.
    Json counts = Json::object();
    if (auto it = out.find(PROFILE_KEY_QUEST_COMPLETIONS); it != out.end() && it->is_object())
        for (const auto& [id, n] : it->items()) counts[id] = QuestCatalog::read_count(n);
    // The higher count wins: live 2 against stored 5 exports 5, and an id only one side knows
    // keeps its number, though not below zero for live ones.
    for (const auto& [id, n] : _completions)
        counts[id] = std::max<int64_t>(n, counts.contains(id) ? counts[id].get<int64_t>() : 0);
    // An empty map removes its key, so the export carries no empty quest sections. All of this
    // happens on the copy; the profile passed in and the live maps stay unchanged.
    if (states.empty())
        out.erase(PROFILE_KEY_QUEST_STATES);
    else
        out[PROFILE_KEY_QUEST_STATES] = states;
    if (counts.empty())
        out.erase(PROFILE_KEY_QUEST_COMPLETIONS);
    else
        out[PROFILE_KEY_QUEST_COMPLETIONS] = counts;
    return out;
}
