/*
 * Fits the shared LordSummonStaff behaviour to one lord through a texture, a node name, a save
 * file and message texts. The texts are templates with a %s slot that fill_name completes, so the
 * name is kept in the header's constants.
 */
#include "src/scenes/tools/staff_scene/velka_staff/velka_staff.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

QM_REGISTER_SCENE(VelkaStaff::SCENE_PATH, VelkaStaff)

VelkaStaff::VelkaStaff() : LordSummonStaff(TEXTURE) { set_name("VelkaStaff"); }

const char* VelkaStaff::get_save_file() const { return LordCloneSummoner::CHALLENGE_VELKA_PLAYER_SAVE; }

std::string VelkaStaff::message_text(Message message) const {
    // HEAVEN passes no name and goes straight to translation, while BROKEN takes the staff's
    // display name instead of the lord's.
    switch (message) {
    case Message::ALREADY_ACTIVE: return fill_name("场上已有%s，击败后再召唤", DISPLAY_NAME);
    case Message::HEAVEN: return LocaleManager::tr(MSG_HEAVEN);
    case Message::CANNOT_READ: return fill_name("无法读取%s存档属性", DISPLAY_NAME);
    case Message::RIGHTEOUS: return fill_name("召唤出了正义的%s！", DISPLAY_NAME);
    case Message::EVIL: return fill_name("召唤出了邪恶的%s！", DISPLAY_NAME);
    case Message::BROKEN: return fill_name("%s已损坏", STAFF_DISPLAY_NAME);
    }
    return {};
}
