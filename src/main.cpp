// quelmor: the game's executable.
#include "engine/main/main_loop.hpp"
#include "src/game_boot.hpp"

int main(int argc, char** argv) {
    GameHooks hooks;
    // Both hooks must be filled in before engine_main receives the struct; its result becomes the
    // exit code.
    hooks.boot = game_boot;
    hooks.shutdown = game_shutdown;
    return engine_main(argc, argv, hooks);
}
