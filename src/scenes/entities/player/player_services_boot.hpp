#pragma once
// Start-up of the player and profile services, in the one order that works: the profile store first, the
// Steam service that holds its cloud copy, the player manager (whose start step hands the store its write
// hooks), then the services that read the profile. So the first load of the profile, whoever asks for it,
// sees the write hooks and the cloud copy.

#include <functional>
#include <memory>
#include <vector>

class Node;

struct PlayerServicesOptions {
    using Factory = std::function<std::unique_ptr<Node>()>;
    // The Steam service (node "SteamIntegration", a ProfileCloudFile); none leaves the cloud copy out.
    Factory make_steam_service;
    // Services that read the profile, added in this order after the player manager. The container
    // service comes first of them by default; add the rest behind it.
    std::vector<Factory> make_profile_readers;
    bool add_container_service = true;
};

// Adds each service under `root` unless a node of its name is already there. The store's and the player
// manager's warning toasts go to the toast hub (node "NotificationHub") once it exists.
void register_player_services(Node* root, const PlayerServicesOptions& options = {});
