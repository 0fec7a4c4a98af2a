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
// How the question may be answered: by its buttons or the back press (which cancels), or only by a click
// on one of its buttons. The latter stays the top screen while it shows (what opens meanwhile goes beneath
// it), swallows the back press and holds back clicks beside it: for a question whose "取消" throws away a
// whole profile.
enum class Answer { BUTTONS_OR_BACK, BUTTONS_ONLY };
void show(PanelConfirmDialog* dialog, const std::string& title, const std::string& message,
          const std::string& confirm_text, Answer answer = Answer::BUTTONS_OR_BACK);
} // namespace KeptConfirmDialog
