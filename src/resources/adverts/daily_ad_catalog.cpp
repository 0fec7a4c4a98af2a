/*
 * Answers what each advert slot is called, what it grants, which profile key records it and which
 * placement it plays. Most answers are plain switches over the slot or bonus type, with an empty
 * or zero result for unknown values. The placement and application ids come instead from a JSON
 * file that is read on the first ask and then shared by the catalog and AdSdkConfig through one
 * cached object. Apart from that cache, the only state held here is the editor simulation switch.
 */
#include "src/resources/adverts/daily_ad_catalog.hpp"

#include <algorithm>
#include <cctype>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
// Process-wide and not reset by anything here, so a test that turns it on has to turn it off
// again.
bool g_editor_simulation = false;

// The advert configuration, read once: application id and name, placements by role.
struct AdConfig {
    std::string app_id;
    std::string app_name;
    std::string bonus;           // XP, random bonus and collector
    std::string fishing_pack;    // fishing pack
    std::string food_pack;       // soup and feast packs
    std::string stone_and_chest; // reforge stones and the legendary chest
    std::string phone_wheel;     // the full-screen placement
};

// Reads one id and reduces it to either a valid digit string or "". A missing or empty id is
// silent, since leaving a placement out is allowed; a malformed one such as "12a" also becomes ""
// but is warned about, with `what` naming it in the log.
std::string configured_id(const Json& object, const char* key, const char* what) {
    const std::string id = JsonUtil::get_string(object, key);
    if (id.empty()) return "";
    if (!AdSdkConfig::is_valid_id(id)) {
        push_warning(std::string("DailyAdCatalog: the ") + what + " id is not 1 to 32 digits; not configured");
        return "";
    }
    return id;
}

const AdConfig& config() {
    // Kept once read; while the file cannot be read no advert is configured and it is read again on the
    // next ask (the trouble said once).
    static AdConfig kept;
    // These are static so that the capture-free lambdas below can use them. `read` marks `kept` as
    // final; `reported` limits the warning to one per run of failures.
    static bool read = false, reported = false;
    // Being a static initialiser, this registers the callback once, on the first call. Clearing
    // the packaged cache only drops the flags: `kept` holds its old values until the next ask
    // reads the file again.
    static const bool forgets = PackagedCache::on_clear([] { read = reported = false; });
    (void)forgets;
    if (read) return kept;
    // The result is assigned into the same static object, so a reference returned earlier sees the
    // new values after a reread. The string getters return copies and are not affected.
    kept = [] {
        AdConfig c;
        std::string text, error;
        Json root;
        if (!FileAccess::read_text(DailyAdCatalog::CONFIG_PATH, text, &error, 64 * 1024) ||
            !JsonUtil::parse(text, root, &error, 8) || !root.is_object()) {
            if (!reported)
                push_warning("DailyAdCatalog: no advert configuration (" + error + "); no advert is configured");
            reported = true;
            // `read` is still false here, so the empty configuration is handed out for this ask
            // only and the next one tries the file again.
            return c;
        }
        // Set as soon as the file parses to an object. A bad or missing id inside it therefore
        // stays "" without causing another read, until the cache is cleared.
        read = true;
        reported = false;
        c.app_id = configured_id(root, "app_id", "application");
        c.app_name = JsonUtil::get_string(root, "app_name");
        const Json& rewarded = JsonUtil::get_object(root, "rewarded_placements");
        c.bonus = configured_id(rewarded, "bonus", "bonus placement");
        c.fishing_pack = configured_id(rewarded, "fishing_pack", "fishing placement");
        c.food_pack = configured_id(rewarded, "food_pack", "food placement");
        c.stone_and_chest = configured_id(rewarded, "stone_and_chest_pack", "stone and chest placement");
        c.phone_wheel =
            configured_id(JsonUtil::get_object(root, "fullscreen_placements"), "phone_wheel", "full-screen placement");
        return c;
    }();
    return kept;
}

int64_t clamp_percent(int64_t v) { return std::clamp<int64_t>(v, 0, DailyAdCatalog::RANDOM_BONUS_MAX_PERCENT); }
} // namespace

// The simulation flag is tested first, so it shows the module on any platform.
bool DailyAdCatalog::is_module_visible() { return g_editor_simulation || OS::get_name() == "Android"; }

void DailyAdCatalog::set_editor_simulation_for_tests(bool on) { g_editor_simulation = on; }

bool DailyAdCatalog::is_editor_simulation() { return g_editor_simulation; }

bool DailyAdCatalog::is_daily_once_slot(int slot) {
    return std::find(DAILY_ONCE_SLOTS.begin(), DAILY_ONCE_SLOTS.end(), slot) != DAILY_ONCE_SLOTS.end();
}

// These texts double as translation keys, so changing one also means changing its entry in the
// translations.
std::string DailyAdCatalog::get_slot_title_key(int slot) {
    switch (slot) {
    case XP_BONUS: return "经验加成 +20%";
    case FISHING_PACK: return "每日钓鱼礼包";
    case SOUP_PACK: return "每日补汤";
    case FEAST_PACK: return "每日大餐";
    case REFORGE_STONE_PACK: return "重铸之石";
    case DAILY_RANDOM_BONUS: return "每日随机加成";
    case LEGENDARY_STORAGE_CHEST_PACK: return "传奇储物箱";
    case COLLECTOR_BUFF: return "收集者效果";
    case PHONE_WHEEL: return "幸运转盘";
    default: return "";
    }
}

std::string DailyAdCatalog::get_slot_title(int slot) {
    const std::string key = get_slot_title_key(slot);
    // An unknown slot returns "" directly, without asking for a translation of an empty key.
    return key.empty() ? key : LocaleManager::tr(key);
}

// The amounts and limits are written into the texts, not taken from the constants. A change to,
// say, REFORGE_STONE_MAX_WATCHES_PER_DAY needs the matching sentence and its translations changed
// too.
std::string DailyAdCatalog::get_slot_description(int slot) {
    const char* key = "";
    switch (slot) {
    case DAILY_RANDOM_BONUS:
        key = "每次观看随机一种加成：金币/生命 +10%，装备爆率/攻击 +5%，每日最多 5 次，单项最高 +50%。";
        break;
    case XP_BONUS: key = "观看激励广告，经验获取 +20%。每日最多 5 次，累计最高 +100%。"; break;
    case FISHING_PACK: key = "每日观看 1 次，领取 5 个史诗鱼饵与 5 个传说鱼饵。"; break;
    case SOUP_PACK: key = "每日观看 1 次，领取 5 个十全大补汤。"; break;
    case FEAST_PACK: key = "每日观看 1 次，领取 5 个满汉全席。"; break;
    case REFORGE_STONE_PACK: key = "每看一次领取 5 个重铸之石，每日最多 3 次。"; break;
    case LEGENDARY_STORAGE_CHEST_PACK: key = "每日观看 1 次，领取 1 个 64 格传奇储物箱。"; break;
    case COLLECTOR_BUFF: key = "每日观看 1 次，获得收集者词条效果：自动拾取附近掉落物（可在设置中关闭）。"; break;
    case PHONE_WHEEL: key = "幸运转盘：观看广告获得 1 次转盘抽奖机会，不计入广告里程碑。"; break;
    default: return "";
    }
    return LocaleManager::tr(key);
}

// Covers the same five slots as DAILY_ONCE_SLOTS. The strings are repeated in CLAIM_KEYS of the
// profile migration, so a new or renamed claim flag has to be changed in both places, or the
// repair will pass it over.
std::string DailyAdCatalog::get_daily_claim_profile_key(int slot) {
    switch (slot) {
    case FISHING_PACK: return "daily_ad_fishing_claimed";
    case SOUP_PACK: return "daily_ad_soup_claimed";
    case FEAST_PACK: return "daily_ad_feast_claimed";
    case LEGENDARY_STORAGE_CHEST_PACK: return "daily_ad_legendary_storage_chest_claimed";
    case COLLECTOR_BUFF: return "daily_ad_collector_claimed";
    default: return "";
    }
}

std::vector<DailyAdCatalog::RewardEntry> DailyAdCatalog::get_item_reward_entries(int slot) {
    auto entry = [](const char* path, int64_t count) {
        // The path travels with the item, so an entry whose template could not be loaded still
        // tells which one was meant.
        return RewardEntry{ItemTemplates::load_item(path, "DailyAdCatalog"), path, count};
    };
    switch (slot) {
    case FISHING_PACK:
        return {entry(EPIC_BAIT, FISHING_EPIC_BAIT_COUNT), entry(LEGENDARY_BAIT, FISHING_LEGENDARY_BAIT_COUNT)};
    case SOUP_PACK: return {entry(TONIC_SOUP, SOUP_PACK_COUNT)};
    case FEAST_PACK: return {entry(MANHAN_FEAST, FEAST_PACK_COUNT)};
    case REFORGE_STONE_PACK: return {entry(REFORGE_STONE, REFORGE_STONE_PACK_COUNT)};
    case LEGENDARY_STORAGE_CHEST_PACK: return {entry(LEGENDARY_STORAGE_CHEST, 1)};
    // Slots that grant an effect, a bonus or a wheel spin have no items and give an empty list, as
    // do unknown values.
    default: return {};
    }
}

// Several slots share one placement, so the id alone does not tell which slot an advert was
// watched for. PHONE_WHEEL falls to the default because its placement is a full-screen one,
// answered by get_fullscreen_ad_unit_id.
std::string DailyAdCatalog::get_rewarded_ad_unit_id(int slot) {
    const AdConfig& c = config();
    switch (slot) {
    case XP_BONUS:
    case DAILY_RANDOM_BONUS:
    case COLLECTOR_BUFF: return c.bonus;
    case FISHING_PACK: return c.fishing_pack;
    case SOUP_PACK:
    case FEAST_PACK: return c.food_pack;
    case REFORGE_STONE_PACK:
    case LEGENDARY_STORAGE_CHEST_PACK: return c.stone_and_chest;
    default: return "";
    }
}

std::string DailyAdCatalog::get_fullscreen_ad_unit_id(int slot) {
    return slot == PHONE_WHEEL ? config().phone_wheel : "";
}

int64_t DailyAdCatalog::get_random_bonus_per_ad_percent(int type) {
    switch (type) {
    case GOLD:
    case HP: return RANDOM_BONUS_PER_AD_PERCENT;
    case EQUIP_DROP:
    case ATTACK: return RANDOM_BONUS_EQUIP_ATTACK_PER_AD_PERCENT;
    default: return 0;
    }
}

// An unknown type gets the general label for a random bonus instead of "", so
// get_random_bonus_type_title still reads as a sentence for it, with +0%.
std::string DailyAdCatalog::get_random_bonus_type_short_label(int type) {
    switch (type) {
    case GOLD: return LocaleManager::tr("金币获取");
    case EQUIP_DROP: return LocaleManager::tr("装备爆率");
    case ATTACK: return LocaleManager::tr("攻击力");
    case HP: return LocaleManager::tr("生命值");
    default: return LocaleManager::tr("随机加成");
    }
}

std::string DailyAdCatalog::get_random_bonus_percent_profile_key(int type) {
    switch (type) {
    case GOLD: return "daily_ad_random_bonus_gold_percent";
    case EQUIP_DROP: return "daily_ad_random_bonus_equip_drop_percent";
    case ATTACK: return "daily_ad_random_bonus_attack_percent";
    case HP: return "daily_ad_random_bonus_hp_percent";
    default: return "";
    }
}

std::string DailyAdCatalog::get_random_bonus_type_title(int type) {
    return LocaleManager::tr_fmt(
        "%s +%d%%", {get_random_bonus_type_short_label(type), std::to_string(get_random_bonus_per_ad_percent(type))});
}

DailyAdCatalog::RandomBonusType DailyAdCatalog::roll_random_bonus_type(const std::vector<RandomBonusType>& available) {
    const std::vector<RandomBonusType> all(RANDOM_BONUS_TYPES.begin(), RANDOM_BONUS_TYPES.end());
    // An empty list means all four types, which also keeps the pool size above zero for the modulo
    // below.
    const std::vector<RandomBonusType>& pool = available.empty() ? all : available;
    const uint32_t draw = RandomNumberGenerator::global().randi();
    // The remainder is the index: with all four types a draw of 7 gives 3, HP. Repeating a type in
    // `available` would raise its chance, as duplicates are not removed.
    return pool[size_t(draw % uint32_t(pool.size()))];
}

std::string DailyAdCatalog::format_random_bonus_status(const std::map<int, int64_t>& percents) {
    std::string out;
    for (RandomBonusType type : RANDOM_BONUS_TYPES) {
        const auto it = percents.find(type);
        // A missing type shows as 0 and a stored 70 shows as 50; the map itself is not changed.
        const int64_t percent = clamp_percent(it == percents.end() ? 0 : it->second);
        if (!out.empty()) out += "  ";
        // The labels are translated already and the layout is fixed, so this fills the pattern
        // without looking it up as a translation key.
        out += TextFormat::fill("%s +%d%%", {get_random_bonus_type_short_label(type), std::to_string(percent)});
    }
    return out;
}

DailyAdCatalog::RandomBonusType DailyAdCatalog::clamp_random_bonus_type(int64_t value) {
    // Relies on GOLD and HP being the lowest and highest of a gapless enum: -3 becomes GOLD and 9
    // becomes HP. The profile migration uses the result as an array index.
    return RandomBonusType(std::clamp<int64_t>(value, GOLD, HP));
}

std::string AdSdkConfig::app_id() { return config().app_id; }

std::string AdSdkConfig::app_name() { return config().app_name; }

bool AdSdkConfig::is_valid_id(const std::string& id) {
    // The predicate takes unsigned char because std::isdigit is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    return !id.empty() && id.size() <= 32 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
