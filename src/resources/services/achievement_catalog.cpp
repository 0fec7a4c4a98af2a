#include "src/resources/services/achievement_catalog.hpp"

namespace {
using Def = AchievementCatalog::AchievementDef;
using K = AchievementCatalog::Kind;
const std::vector<Def>& table() {
    static const std::vector<Def> defs = {
        {"FIRST_MIST_SUNRISE", "守望黎明"},
        {"SEVEN_DAYS_NO_DEATH", "七日无恙"},
        {"MILESTONE_BOSS_BREAKER", "里程碑粉碎者"},
        {"HUB_AND_SPOKE", "游刃有余", K::UNLOCK, 20},
        {"CLONE_BEAT_YOURSELF", "打败Tovrin"},
        {"SCARECROW_OVERKILL", "稻草人毁灭者", K::UNLOCK, 10},
        {"SWORDFISH_SURPRISE", "竿下藏剑鱼"},
        {"SWORDFISH_DEATH", "此生无望"},
        {"EGG_TYCOON", "蛋蛋大亨", K::UNLOCK, 200},
        {"ANVIL_HEIRLOOM", "锁死传家宝"},
        {"FIRST_PET_HATCHED", "破壳而出"},
        {"ISLAND_FAMILY_REUNITED", "阖家团圆"},
        {"LEGENDARY_ANGLER", "传说钓手"},
        {"PINBALL_JACKPOT", "弹珠暴富"},
        {"BROTHER_LEGEND", "兄弟传奇"},
        {"HEART_OF_MIST", "迷雾之心"},
        {"COOKING_MASTER", "烹饪大师"},
        {"MINOTAUR_SLAYER_X10", "牛头都被我打爆了", K::UNLOCK, 10},
        {"FIRE_SERPENT_SLAYER_X10", "火莽克星", K::UNLOCK, 10},
        {"GARGOYLE_HUNTER_X10", "石像猎手", K::UNLOCK, 10},
        {"DARK_SAMURAI_SLAYER_X10", "暗夜斩魂者", K::UNLOCK, 10},
        {"BLOOD_LORD_SLAYER_X10", "嗜血终结者", K::UNLOCK, 10},
        {"CORRUPTED_LORD_SLAYER_X10", "腐化终结者", K::UNLOCK, 10},
        {"ELEMENTAL_MAGE_SLAYER_X10", "元素寂灭者", K::UNLOCK, 10},
        {"HELL_CAT_SLAYER_X10", "喵爪终结者", K::UNLOCK, 10},
        {"CURSED_SPIRIT_SLAYER_X10", "咒灵终结者", K::UNLOCK, 10},
        {"CLONE_PLAYER_DEFEATED", "击破虚影"},
        {"SUMMONED_MIRROR_DEFEATS_MIRROR", "电子斗蛐蛐"},
    };
    return defs;
}
} // namespace

const std::vector<AchievementCatalog::AchievementDef>& AchievementCatalog::build_definitions() { return table(); }

std::map<std::string, AchievementCatalog::AchievementDef> AchievementCatalog::build_by_id() {
    std::map<std::string, AchievementDef> out;
    for (const AchievementDef& d : table())
        if (!d.id.empty()) out.insert_or_assign(d.id, d);
    return out;
}

const AchievementCatalog::AchievementDef* AchievementCatalog::get_by_id(const std::string& id) {
    for (const AchievementDef& d : table())
        if (d.id == id) return &d;
    return nullptr;
}

std::vector<std::string> AchievementCatalog::all_ids() {
    std::vector<std::string> out;
    for (const AchievementDef& d : table()) out.push_back(d.id);
    return out;
}

bool AchievementCatalog::is_well_formed_id(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
