#pragma once
// PortalConfirm: the question a portal, a door or a sign asks before it acts. The dialog
// (`PanelConfirmDialog`) is made on first need on its own layer at the dialogs' order of the screen
// stack and reused for the asker's life; while it is shown it is the top screen and holds the pause
// (the back button cancels). Confirm and cancel both hide it and give the pause back before their
// action runs.

#include <functional>
#include <string>

#include "engine/core/object.hpp"

class Node;
class PanelConfirmDialog;

class PortalConfirm {
public:
    static constexpr const char* PAUSE_REASON = "portal_confirm";
    static constexpr const char* LAYER_NAME = "PortalConfirmLayer";

    // Shows the question; false when no dialog could be made (the caller then acts at once).
    bool ask(Node* asker, const std::string& title, const std::string& message, const std::string& confirm_text,
             std::function<void()> on_confirm, std::function<void()> on_cancel = nullptr, bool info_only = false);
    void hide();
    bool is_open() const;
    PanelConfirmDialog* get_dialog() const { return _dialog.get(); }

private:
    void _answer(bool confirmed);

    WeakRef<PanelConfirmDialog> _dialog;
    std::function<void()> _on_confirm;
    std::function<void()> _on_cancel;
    bool _open = false;
};
