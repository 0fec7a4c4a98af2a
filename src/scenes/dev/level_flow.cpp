/*
 * Furnishes a test room with a door, a sign and a stele, makes it the game's first level, and can
 * open one of their dialogs without any input. The constructor completes the room before
 * Game::_ready runs; a timer started afterwards calls _open_page, which finds the props again by
 * node name in the current level.
 */
#include "src/scenes/dev/level_flow.hpp"

#include "engine/core/os.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/interactable/main_menu_entrance/main_menu_entrance.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/interactable/signboard/signboard.hpp"
#include "src/scenes/levels/test_room/test_room_level.hpp"

QM_REGISTER_SCENE(LevelFlowDevScene::SCENE_PATH, LevelFlowDevScene)

LevelFlowDevScene::LevelFlowDevScene() {
    set_name("LevelFlowDevScene");
    auto room = std::make_unique<TestRoomLevel>();
    // Props go under this node while the room is still owned locally; ownership moves to the level
    // container last.
    Node* ysort = room->find_child("YSort", false);
    auto* door = ysort->make_child<MainMenuEntrance>();
    door->set_position({-60.0f, 0.0f});
    auto* sign = ysort->make_child<Signboard>();
    sign->set_position({-170.0f, 60.0f});
    auto* stele = ysort->make_child<PlacedTeleportStele>();
    stele->set_position({140.0f, 30.0f});
    stele->setup_new("dev_stele", 0);
    get_level_container()->add_child(std::move(room));
}

void LevelFlowDevScene::_ready() {
    Game::_ready();
    const std::string page = OS::get_environment(PAGE_ENV);
    // An unset variable or page 1 leaves the scene as it starts.
    if (page.empty() || page == "1") return;
    // Guards against the timer outliving the scene.
    WeakRef<LevelFlowDevScene> self(this);
    get_tree()->create_timer(PAGE_DELAY_SEC, true)->timeout.connect([self, page] {
        if (LevelFlowDevScene* s = self.get()) s->_open_page(page);
    });
}

void LevelFlowDevScene::_open_page(const std::string& page) {
    Node* level = _get_current_level();
    if (level == nullptr) return;
    if (page == "2") {
        if (auto* stele = dynamic_cast<PlacedTeleportStele*>(level->find_child("PlacedTeleportStele", true))) {
            // Forced by hand, since the player need not be within reach of the prop.
            stele->set_can_interact(true);
            stele->interact();
        }
    } else if (page == "3") {
        if (auto* sign = dynamic_cast<Signboard*>(level->find_child("Signboard", true))) {
            sign->set_can_interact(true);
            sign->interact();
        }
    } else if (page == "4") {
        _pause_game();
    } else if (page == "5") {
        if (auto* door = dynamic_cast<MainMenuEntrance*>(level->find_child("MainMenuEntrance", true))) {
            door->set_can_interact(true);
            door->interact();
        }
    }
}
