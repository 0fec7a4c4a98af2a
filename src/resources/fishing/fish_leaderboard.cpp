/*
 * Turns a catch weight into whole grams and sends it to the player manager's record and to the
 * store leaderboard. A fresh catch and the stored best both end in submit_score_grams, which alone
 * decides whether a score goes out.
 */
#include "src/resources/fishing/fish_leaderboard.hpp"

#include <cmath>

#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

int64_t FishLeaderboard::weight_kg_to_score(double weight_kg) {
    return PlayerManager::fish_weight_kg_to_grams(weight_kg);
}

void FishLeaderboard::record_and_submit_catch_weight_kg(double weight_kg) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negatives; infinity must also stop here, before the conversion to an integer.
    if (!(weight_kg > 0.0) || !std::isfinite(weight_kg)) return;
    if (auto* pm = autoload<PlayerManager>()) pm->record_fish_catch_weight_kg(weight_kg);
    submit_score_grams(weight_kg_to_score(weight_kg));
}

void FishLeaderboard::submit_best_recorded() {
    auto* pm = autoload<PlayerManager>();
    // Without a player manager the score is 0, which submit_score_grams refuses.
    submit_score_grams(pm != nullptr ? pm->get_best_fish_catch_weight_grams() : 0);
}

bool FishLeaderboard::is_phone_build() {
    const std::string name = OS::get_name();
    return name == "iOS" || name == "Android";
}

void FishLeaderboard::submit_score_grams(int64_t grams) {
    if (grams <= 0 || !is_phone_build()) return;
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store || !store->is_plugin_present()) return;
    SceneTree* tree = SceneTree::get_singleton();
    const std::string board = LeaderboardCatalog::FISHING();
    if (tree == nullptr) {
        store->submit_leaderboard_score(board, grams);
        return;
    }
    tree->call_deferred([store, board, grams] { store->submit_leaderboard_score(board, grams); });
}
