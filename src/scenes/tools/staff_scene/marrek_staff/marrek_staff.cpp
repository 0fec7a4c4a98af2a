/*
 * Supplies the Marrek-specific parts of a LordSummonStaff: the packaged save the clone is read
 * from and the player-facing texts; the summoning itself runs in the base class.
 */
#include "src/scenes/tools/staff_scene/marrek_staff/marrek_staff.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

QM_REGISTER_SCENE(MarrekStaff::SCENE_PATH, MarrekStaff)

MarrekStaff::MarrekStaff() : LordSummonStaff(TEXTURE) { set_name("MarrekStaff"); }

const char* MarrekStaff::get_save_file() const { return LordCloneSummoner::CHALLENGE_MARREK_PLAYER_SAVE; }

// HEAVEN is translated directly because it has no name to fill in; the others go through
// fill_name.
std::string MarrekStaff::message_text(Message message) const {
    switch (message) {
    case Message::ALREADY_ACTIVE: return fill_name("场上已有%s，击败后再召唤", DISPLAY_NAME);
    case Message::HEAVEN: return LocaleManager::tr(MSG_HEAVEN);
    case Message::CANNOT_READ: return fill_name("无法读取%s存档属性", DISPLAY_NAME);
    case Message::RIGHTEOUS: return fill_name("召唤出了正义的%s！", DISPLAY_NAME);
    case Message::EVIL: return fill_name("召唤出了邪恶的%s！", DISPLAY_NAME);
    case Message::BROKEN: return fill_name("%s已损坏", STAFF_DISPLAY_NAME);
    }
    // Reached only by a value outside the enum.
    return {};
}
