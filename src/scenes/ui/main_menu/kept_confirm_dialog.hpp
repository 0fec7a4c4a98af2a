#pragma once
// A confirm dialog that a screen keeps for its whole life (the login screen's account mismatch question,
// the main menu's cloud and backup questions): made once on its own popup layer at the dialogs' order
// (100, running while paused), hidden until asked. While it is shown it is a screen of the stack, whose
// back press cancels it; either answer takes it off the stack again.

#include <string>

class Node;
class PanelConfirmDialog;

namespace KeptConfirmDialog {
// Null when `opener` is outside a tree.
PanelConfirmDialog* create(Node* opener, const char* dialog_name, const char* layer_name);
void show(PanelConfirmDialog* dialog, const std::string& title, const std::string& message,
          const std::string& confirm_text);
} // namespace KeptConfirmDialog
