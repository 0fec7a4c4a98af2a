/*
 * Refuses screenshots for backends that do not override this, giving the reason when `error` is
 * set.
 */
#include "engine/main/display_backend.hpp"

bool DisplayBackend::save_screenshot(SceneTree&, const std::string&, std::string* error) {
    if (error) *error = "this display cannot take screenshots";
    return false;
}
