#include "src/resources/pets/pet_records.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "src/resources/pets/species_data.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
// A saved number read as a whole number (a real is cut toward zero; anything not finite or beyond the
// 64-bit range is held at the nearest end first), then held to lo..hi.
int64_t saved_int(const Json& data, const char* key, int64_t def, int64_t lo, int64_t hi) {
    auto it = data.find(key);
    if (it == data.end() || !JsonUtil::is_number(*it)) return def;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (std::isnan(d)) return def;
        if (d <= double(lo)) return lo;
        if (d >= double(hi)) return hi;
        return std::clamp<int64_t>(int64_t(std::trunc(d)), lo, hi);
    }
    return std::clamp<int64_t>(JsonUtil::to_int(*it, def), lo, hi);
}
} // namespace

namespace PetText {
std::string tr(const std::string& key) { return LocaleManager::tr(key); }
std::string fmt(const std::string& key, const std::vector<std::string>& args) {
    return TextFormat::fill(LocaleManager::tr(key), args);
}
std::string new_id() {
    return std::to_string(Time::get_ticks_usec()) + "_" + std::to_string(RandomNumberGenerator::global().randi());
}
std::string number(double value) {
    if (std::fabs(value - std::round(value)) < 1e-9) return std::to_string(int64_t(std::round(value)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
} // namespace PetText

std::string PetInstanceData::get_display_name(const PetSpeciesData* species) const {
    // A hatched pet starts with its species' name as stored (Chinese): that one is the species' name and
    // reads in the player's language; any other nickname is shown as it is.
    if (!nickname.empty())
        return species != nullptr && nickname == species->display_name ? PetText::tr(nickname) : nickname;
    if (species != nullptr && !species->display_name.empty()) return PetText::tr(species->display_name);
    if (!species_id.empty()) return species_id;
    return PetText::tr("宠物");
}

Json PetInstanceData::to_dict() const {
    Json d = Json::object();
    d["instance_id"] = instance_id;
    d["species_id"] = species_id;
    d["level"] = level;
    d["current_xp"] = current_xp;
    d["nickname"] = nickname;
    d["star_level"] = star_level;
    return d;
}

PetRef PetInstanceData::from_dict(const Json& data) {
    auto pet = std::make_shared<PetInstanceData>();
    if (!data.is_object()) return pet;
    pet->instance_id = JsonUtil::get_string(data, "instance_id");
    pet->species_id = JsonUtil::get_string(data, "species_id");
    pet->nickname = JsonUtil::get_string(data, "nickname");
    pet->level = saved_int(data, "level", 1, 1, LEVEL_CEILING);
    pet->current_xp = saved_int(data, "current_xp", 0, 0, XP_CEILING);
    pet->star_level = saved_int(data, "star_level", 0, 0, MAX_STAR);
    return pet;
}

Json PetEggInstanceData::to_dict() const {
    Json d = Json::object();
    d["egg_id"] = egg_id;
    d["species_id"] = species_id;
    return d;
}

PetEggRef PetEggInstanceData::from_dict(const Json& data) {
    auto egg = std::make_shared<PetEggInstanceData>();
    egg->egg_id = JsonUtil::get_string(data, "egg_id");
    egg->species_id = JsonUtil::get_string(data, "species_id");
    return egg;
}
