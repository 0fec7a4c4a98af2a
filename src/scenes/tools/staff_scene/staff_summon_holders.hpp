#pragma once
// What the summoning staffs ask of whoever holds them: a slot for the element staff's crystal and one for
// a lord staff's summoned clone. The player answers both from its summon registry, a player clone from
// its own slots, so a staff never needs to know which of the two holds it.

class Node;

// The element staff's crystal slot.
class ElementCrystalHolder {
public:
    virtual ~ElementCrystalHolder() = default;
    virtual void register_element_staff_crystal(Node* crystal) = 0;
    // Empties the slot when it holds `crystal` (always for none).
    virtual void clear_element_staff_crystal(Node* crystal = nullptr) = 0;
    virtual Node* get_element_staff_crystal() const = 0;
    bool has_element_staff_crystal() const { return get_element_staff_crystal() != nullptr; }
};

// A lord staff's single summon slot.
class TovrinSummonHolder {
public:
    virtual ~TovrinSummonHolder() = default;
    virtual void register_tovrin_summon(Node* summon) = 0;
    // Empties the slot when it holds `summon` (always for none).
    virtual void clear_tovrin_summon(Node* summon = nullptr) = 0;
    virtual Node* get_tovrin_summon() const = 0;
    bool has_tovrin_summon() const { return get_tovrin_summon() != nullptr; }
    // The holder's own summon depth (0 for the player and the challenge defender).
    virtual int get_summon_depth() const { return 0; }
};
