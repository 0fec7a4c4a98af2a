#pragma once
// PhoneApp: what the phone asks of an app: `setup` with the callback it calls when it wants to close (the
// phone then frees it; an app never frees itself).

#include <functional>

#include "engine/ui/control.hpp"

class PhoneApp : public Control {
    QM_CLASS(PhoneApp, Control)
public:
    virtual void setup(std::function<void()> on_closed) = 0;
};
