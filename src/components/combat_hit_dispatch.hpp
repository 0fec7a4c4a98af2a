#pragma once
// CombatHitDispatch: a class-wide depth counter that is above 0 while a hit is being applied. Hits
// applied inside other hits nest; hit areas switched on meanwhile wait for the end of the frame.

class CombatHitDispatch {
public:
    CombatHitDispatch() = delete;

    static void begin();
    // Never goes below 0.
    static void end();
    static bool is_active();
    static int get_depth();

    // Keeps the depth raised for the lifetime of the guard.
    class Scope {
    public:
        Scope() { begin(); }
        ~Scope() { end(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};
