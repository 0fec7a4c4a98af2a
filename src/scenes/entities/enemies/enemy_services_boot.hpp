#pragma once
// Start-up of the enemies' global services: BossDropPity and CorpseManager, under the root.

class Node;

void register_enemy_services(Node* root);
