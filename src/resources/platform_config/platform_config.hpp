#pragma once
// PlatformConfig: the one build switch for the phone store's services, and the platform facts the login
// screen, the main menu, the leaderboards and the gift codes read. Static members only.
//
// `tapsdk_enabled()` is the switch alone: it does not test whether the store's plug-in is present
// (StoreServices::get()->is_plugin_present() answers that).

class PlatformConfig {
public:
    PlatformConfig() = delete;

    // The store's services are switched off in iOS builds.
    static constexpr bool IOS_TAPSDK_ENABLED = false;

    // On iOS: IOS_TAPSDK_ENABLED; on every other system (Android, desktop): true.
    static bool tapsdk_enabled();
    // The operating system is "Android" or "iOS".
    static bool is_phone();
    static bool is_ios();
    static bool is_android();
    // A phone that uses the store's services: login, cloud archives and leaderboards are offered.
    static bool uses_store_on_phone() { return is_phone() && tapsdk_enabled(); }
};
