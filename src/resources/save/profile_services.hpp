#pragma once
// Start-up of the profile services: the translation service, the event bus and the profile store, added
// under the scene tree's root by name, in that order.

#include <string>

class Node;

// Adds "LocaleManager", "GameEvents" and "ProfileStorageManager" under `root`; a service already there
// is kept. Call it early in start-up, before the services that register providers or write hooks.
void register_profile_services(Node* root);

// Loads the profile (or starts an empty one), writes it forced, reads it back from disk and checks it.
// Answers "" on success or the reason. The headless run uses it to prove the save path end to end.
std::string run_profile_round_trip(Node* root);
