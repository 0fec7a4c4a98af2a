#pragma once
// The base of every input event. The concrete kinds (keys, mouse, touch, text) live in engine/input.

#include <memory>
#include <string>

#include "engine/core/object.hpp"

class InputEvent {
public:
    virtual ~InputEvent() = default;
    virtual std::string get_class() const { return "InputEvent"; }
    virtual std::unique_ptr<InputEvent> clone() const = 0;
    bool is_handled() const { return _handled; }
    void set_handled(bool handled = true) { _handled = handled; }

private:
    bool _handled = false;
};
