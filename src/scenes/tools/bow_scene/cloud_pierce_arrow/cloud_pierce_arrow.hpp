#pragma once
// CloudPierceArrow (res://scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow): the piercing
// cloud arrow. It flies straight at 950 px/s, passes through everything and hits every hurt box on its
// way once (sweep every 4 px, at most 16 results a sample; enemies, the environment and obstacles), and
// is gone after 1.4 s, or at `max_pierce` hits when that is above 0. No gravity, landing or dissolve.

#include <cstdint>

#include "src/scenes/effects/projectile.hpp"

class Sprite2D;

class CloudPierceArrow : public Projectile {
    QM_CLASS(CloudPierceArrow, Projectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow";
    static constexpr const char* TEXTURE = "res://assets/Effects/cloud_pierce_arrow/cloud_pierce_arrow";
    static constexpr uint32_t HURT_AREA_SWEEP_MASK = 14;
    static constexpr double DEFAULT_SPEED = 950.0;
    static constexpr double DEFAULT_LIFETIME = 1.4;

    CloudPierceArrow();

    int64_t max_pierce = 0;

    HitArea2D* get_hit_area() const override { return _hit_area; }
    void _ready() override;
    void reset_for_reuse() override;

protected:
    void advance(double delta) override;
    void on_sweep_hit(Node* target) override;

private:
    HitArea2D* _hit_area = nullptr;
    Sprite2D* _sprite = nullptr;
};
