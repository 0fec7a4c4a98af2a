/*
 * Matches the operating system's name exactly, and lets only iOS depend on the build switch; other
 * systems get true.
 */
#include "src/resources/platform_config/platform_config.hpp"

#include "engine/core/os.hpp"

bool PlatformConfig::is_ios() { return OS::get_name() == "iOS"; }
bool PlatformConfig::is_android() { return OS::get_name() == "Android"; }
bool PlatformConfig::is_phone() { return is_ios() || is_android(); }
bool PlatformConfig::tapsdk_enabled() { return is_ios() ? IOS_TAPSDK_ENABLED : true; }
