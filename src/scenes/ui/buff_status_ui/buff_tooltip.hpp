#pragma once
// BuffTooltip: the panel shown over a buff block: name, kind, description, remaining time and the stat
// lines. It is filled once when it enters the scene and does not tick while shown.

#include "engine/ui/container.hpp"
#include "src/components/buff_status_snapshot.hpp"

class Label;

class BuffTooltip : public PanelContainer {
    QM_CLASS(BuffTooltip, PanelContainer)
public:
    static inline const Color DEBUFF_NAME_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
    static inline const Color BUFF_NAME_COLOR{1.0f, 0.84f, 0.2f, 1.0f};

    BuffTooltip();

    // Called before the tooltip enters the scene.
    void set_snapshot(const BuffStatusSnapshot& snapshot);

    Label* get_name_label() const { return _name; }
    Label* get_type_label() const { return _type; }
    Label* get_desc_label() const { return _desc; }
    Label* get_time_label() const { return _time; }
    Label* get_stats_label() const { return _stats; }

    void _enter_tree() override;

private:
    void _fill();

    Label* _name = nullptr;
    Label* _type = nullptr;
    Label* _desc = nullptr;
    Label* _time = nullptr;
    Label* _stats = nullptr;
    BuffStatusSnapshot _snapshot;
    bool _has_snapshot = false;
    bool _filled = false;
};
