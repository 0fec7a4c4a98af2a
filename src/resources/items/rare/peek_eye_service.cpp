/*
 * Turns the enemy group of the scene tree into one record per monster kind and lets the player
 * pick one to inspect. try_begin_inspect collects the records, makes a chooser entry of each and
 * gives it a callback; a pick runs show_panel_for, which checks the monster again before opening
 * the panel. The gate has_monsters_to_inspect uses the same collection, so it and the chooser
 * agree on what counts as a target. Nothing is cached: each call walks the group afresh.
 */
#include "src/resources/items/rare/peek_eye_service.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/rare/item_data_peek_eye.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/tools/special/enemy_spawn_catalog.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/monster_inspect_panel/inspect_panel.hpp"

namespace {
void warn(const char* text) {
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, PeekEyeService::TOAST_SEC);
}

// Cuts blanks, tabs and line breaks at both ends; text made of nothing else gives an empty string,
// which with_boss_prefix answers with a plain BOSS.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Without a health component a monster ranks as 0, so it does not displace another on health.
int64_t max_health_of(const Enemy* enemy) {
    return enemy->health_component ? enemy->health_component->get_max_health() : 0;
}
} // namespace

bool PeekEyeService::has_monsters_to_inspect() const { return has_monsters_to_inspect(get_tree()); }
void PeekEyeService::notify_no_targets() { warn(MSG_NO_TARGETS); }

bool PeekEyeService::is_peek_eye(const ItemData* item) { return ItemDataPeekEye::is_peek_eye(item); }

bool PeekEyeService::has_monsters_to_inspect(SceneTree* tree) { return !collect_unique_monster_groups(tree).empty(); }

// The pointer and validity checks must come before the state is read. A monster queued for
// deletion counts as gone even if it is still in the tree.
bool PeekEyeService::is_alive(const Enemy* enemy) {
    if (enemy == nullptr || !is_instance_valid(enemy) || enemy->is_queued_for_deletion()) return false;
    if (enemy->active_state == Enemy::State::DEAD) return false;
    return enemy->health_component == nullptr || enemy->health_component->get_current_health() > 0;
}

// Rank beats health: an elite with 200 maximum health keeps its place against a plain monster with
// 500. Health decides only between equals in both marks, and the strict comparison keeps the
// earlier one on a tie.
Enemy* PeekEyeService::better_representative(Enemy* current, Enemy* candidate) {
    if (current == nullptr || !is_instance_valid(current)) return candidate;
    if (candidate == nullptr || !is_instance_valid(candidate)) return current;
    if (current->is_boss() != candidate->is_boss()) return candidate->is_boss() ? candidate : current;
    if (current->is_elite() != candidate->is_elite()) return candidate->is_elite() ? candidate : current;
    return max_health_of(candidate) > max_health_of(current) ? candidate : current;
}

std::vector<PeekEyeService::Group> PeekEyeService::collect_unique_monster_groups(SceneTree* tree) {
    std::vector<Group> groups;
    if (tree == nullptr) return groups;
    std::unordered_map<std::string, size_t> index;
    for (Node* node : tree->get_nodes_in_group(GameGroups::ENEMY)) {
        // A group member that is not an Enemy casts to null, which is_alive refuses.
        auto* enemy = dynamic_cast<Enemy*>(node);
        if (!is_alive(enemy)) continue;
        const std::string kind = EnemySpawnCatalog::scene_base_name(enemy->get_scene_file_path());
        if (kind.empty()) continue;
        // The map holds positions in the vector, which stay right when it grows, unlike pointers.
        // A third new kind gets position 2, the slot the push below fills; a known kind keeps its
        // old position.
        auto [at, made] = index.try_emplace(kind, groups.size());
        if (made) {
            Group g;
            g.kind = kind;
            g.label = label_for_kind(kind);
            g.representative = WeakRef<Enemy>(enemy);
            groups.push_back(std::move(g));
        }
        // The first monster of a kind passes here too, so a new record's count goes from 0 to 1.
        // One boss or elite marks the whole record, whatever the order of the nodes.
        Group& g = groups[at->second];
        ++g.count;
        g.is_boss = g.is_boss || enemy->is_boss();
        g.is_elite = g.is_elite || enemy->is_elite();
        g.representative = WeakRef<Enemy>(better_representative(g.representative.get(), enemy));
    }
    // Sorting must wait until the walk is over, because it moves records away from their indexed
    // positions. Labels are compared before translation, so the order does not depend on the
    // language.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        if (a.is_boss != b.is_boss) return a.is_boss;
        if (a.is_elite != b.is_elite) return a.is_elite;
        return a.label < b.label;
    });
    return groups;
}

std::string PeekEyeService::label_for_kind(const std::string& kind) {
    std::string label = EnemySpawnCatalog::label_for_scene_base_name(kind);
    return label.empty() ? kind : label;
}

std::string PeekEyeService::with_boss_prefix(const std::string& label) {
    const std::string trimmed = trim(label);
    if (trimmed.empty()) return "BOSS";
    if (trimmed.rfind("Boss", 0) == 0 || trimmed.rfind("BOSS", 0) == 0) return trimmed;
    return "BOSS · " + trimmed;
}

std::string PeekEyeService::label_for_enemy(const Enemy* enemy) {
    if (enemy == nullptr || !is_instance_valid(enemy)) return LocaleManager::tr(UNKNOWN_MONSTER);
    std::string kind = EnemySpawnCatalog::scene_base_name(enemy->get_scene_file_path());
    // A monster with no scene name to go by is labelled by its class instead.
    if (kind.empty()) kind = enemy->get_class();
    // The catalog labels are translation keys; a kind outside it shows as it is.
    std::string label = LocaleManager::tr(label_for_kind(kind));
    return enemy->is_boss() ? with_boss_prefix(label) : label;
}

void PeekEyeService::show_panel_for(Node* parent, const Group& group) {
    Enemy* enemy = group.representative.get();
    // The chooser may have been open for a while, so both the parent and the monster can be gone
    // by now.
    if (parent == nullptr || !is_alive(enemy)) return warn(MSG_GONE);
    MonsterInspectPanel::open(parent, enemy);
}

void PeekEyeService::try_begin_inspect(PlayerBody* player) {
    if (player == nullptr || !is_instance_valid(player)) return;
    SceneTree* tree = player->get_tree();
    std::vector<Group> groups = collect_unique_monster_groups(tree);
    if (groups.empty()) return warn(MSG_NO_TARGETS);
    Node* parent = tree != nullptr ? tree->get_current_scene() : nullptr;
    if (parent == nullptr) return warn(MSG_NO_PARENT);
    ActionSelectPopup::Config config;
    config.title = std::string(CHOOSER_TITLE);
    config.hint = CHOOSER_HINT;
    // The callback keeps the parent's id and a copy of the record with its weak reference, so it
    // holds no raw pointer to a node that may be freed before the pick.
    const ObjectID parent_id = parent->get_instance_id();
    for (const Group& g : groups) {
        if (g.kind.empty() || g.representative.get() == nullptr) continue;
        const std::string label = LocaleManager::tr(g.label);
        ActionSelectPopup::Operation op =
            ActionSelectPopup::op(g.kind, g.is_boss ? with_boss_prefix(label) : label,
                                  [g, parent_id] { show_panel_for(object_from_id<Node>(parent_id), g); });
        std::string count = TextFormat::fill(LocaleManager::tr("数量：%d"), {std::to_string(g.count)});
        op.description = g.is_elite ? LocaleManager::tr("精英") + " · " + count : count;
        config.operations.push_back(std::move(op));
    }
    if (config.operations.empty()) return warn(MSG_NO_TARGETS);
    ActionSelectPopup::open(parent, config);
}
