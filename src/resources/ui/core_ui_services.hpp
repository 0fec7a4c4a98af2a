#pragma once
// Start-up: the interface kit's global services under the root, in their fixed order: the screen stack
// (overlay layers, top screen, back button and pause), the settings
// service (it hands the stored language to the translator, so LocaleManager must already be there),
// the audio service, then the toast service. Services already present are left as they are.

class Node;

void register_core_ui_services(Node* root);
