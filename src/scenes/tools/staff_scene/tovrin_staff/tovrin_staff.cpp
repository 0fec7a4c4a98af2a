/*
 * Fits the shared LordSummonStaff behaviour to one lord by supplying a texture and node name, the
 * save that get_save_file names, and the wording of the summon messages. The text depends only on
 * the Message value passed in, so nothing is stored here between calls.
 */
#include "src/scenes/tools/staff_scene/tovrin_staff/tovrin_staff.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"

QM_REGISTER_SCENE(TovrinStaff::SCENE_PATH, TovrinStaff)

TovrinStaff::TovrinStaff() : LordSummonStaff(TEXTURE) { set_name("TovrinStaff"); }

const char* TovrinStaff::get_save_file() const { return LordCloneSummoner::CHALLENGE_PLAYER_SAVE; }

// Tovrin's texts carry the name in themselves.
std::string TovrinStaff::message_text(Message message) const {
    // Each case is a whole sentence used as the translation key, so changing a sentence also means
    // changing its translation entry.
    switch (message) {
    case Message::ALREADY_ACTIVE: return LocaleManager::tr("场上已有Tovrin，击败后再召唤");
    case Message::HEAVEN: return LocaleManager::tr(MSG_HEAVEN);
    case Message::CANNOT_READ: return LocaleManager::tr("无法读取Tovrin存档属性");
    case Message::RIGHTEOUS: return LocaleManager::tr("召唤出了正义的Tovrin！");
    case Message::EVIL: return LocaleManager::tr("召唤出了邪恶的Tovrin！");
    case Message::BROKEN: return LocaleManager::tr("Tovrin法杖已损坏");
    }
    // Reached only by a value without a case, which yields an empty text.
    return {};
}
