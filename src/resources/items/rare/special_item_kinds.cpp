// The special item kinds register their template class names with the item loader at start-up.
#include "src/resources/items/consumables/item_data_nameplate.hpp"
#include "src/resources/items/item_data_scarecrow_remote.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/phone/item_data_phone.hpp"
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"
#include "src/resources/items/rare/item_data_compass.hpp"
#include "src/resources/items/rare/item_data_eye_summon_crystal.hpp"
#include "src/resources/items/rare/item_data_eye_toy.hpp"
#include "src/resources/items/rare/item_data_farm_time_fix.hpp"
#include "src/resources/items/rare/item_data_heaven_recall_stone.hpp"
#include "src/resources/items/rare/item_data_mine_teleport.hpp"
#include "src/resources/items/rare/item_data_mysterious_cave_scroll.hpp"
#include "src/resources/items/rare/item_data_peek_eye.hpp"
#include "src/resources/items/rare/item_data_recall_stone.hpp"
#include "src/resources/items/rare/item_data_reforge_stone.hpp"
#include "src/resources/items/rare/item_data_terror_cave_scroll.hpp"
#include "src/resources/items/rare/item_data_vastrel_cave_scroll.hpp"

namespace SpecialItemKinds {
// The strings are what the item loader knows each class by, and here every one equals its class
// name. The compiler checks the template argument but not the string, so a misspelled name still
// builds and simply registers under the wrong key. A new kind needs both its include above and its
// own line here. The initializer below already makes one full pass, so calling this function from
// elsewhere registers every name a second time.
void register_all() {
    ItemTemplates::register_item_kind<ItemDataNameplate>("ItemDataNameplate");
    ItemTemplates::register_item_kind<ItemDataScarecrowRemote>("ItemDataScarecrowRemote");
    ItemTemplates::register_item_kind<ItemDataPhone>("ItemDataPhone");
    ItemTemplates::register_item_kind<ItemDataCompass>("ItemDataCompass");
    ItemTemplates::register_item_kind<ItemDataEyeToy>("ItemDataEyeToy");
    ItemTemplates::register_item_kind<ItemDataReforgeStone>("ItemDataReforgeStone");
    ItemTemplates::register_item_kind<ItemDataEyeSummonCrystal>("ItemDataEyeSummonCrystal");
    ItemTemplates::register_item_kind<ItemDataPeekEye>("ItemDataPeekEye");
    ItemTemplates::register_item_kind<ItemDataFarmTimeFix>("ItemDataFarmTimeFix");
    ItemTemplates::register_item_kind<ItemDataAdTimeFix>("ItemDataAdTimeFix");
    ItemTemplates::register_item_kind<ItemDataVastrelCaveScroll>("ItemDataVastrelCaveScroll");
    ItemTemplates::register_item_kind<ItemDataMysteriousCaveScroll>("ItemDataMysteriousCaveScroll");
    ItemTemplates::register_item_kind<ItemDataTerrorCaveScroll>("ItemDataTerrorCaveScroll");
    ItemTemplates::register_item_kind<ItemDataMineTeleport>("ItemDataMineTeleport");
    ItemTemplates::register_item_kind<ItemDataRecallStone>("ItemDataRecallStone");
    ItemTemplates::register_item_kind<ItemDataHeavenRecallStone>("ItemDataHeavenRecallStone");
}
} // namespace SpecialItemKinds

namespace {
// The lambda runs while namespace-scope objects are initialized; the bool exists only to give that
// call somewhere to happen. C++ sets no order between such initializers in different source files,
// so register_item_kind must work without relying on an object that another file initializes this
// way, and no other initializer may count on these kinds being registered already.
const bool g_special_kinds_registered = [] {
    SpecialItemKinds::register_all();
    return true;
}();
} // namespace
