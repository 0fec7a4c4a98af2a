#pragma once
// Scene-wide look: the glow. With glow on, bright parts of the world canvas (and the canvases below it)
// spill soft light round themselves: `glow_intensity` scales the glow of the bright parts (values near
// white and above), `glow_bloom` adds a soft haze of the whole picture. Canvas layers above the world
// (the HUD) take no glow. The first WorldEnvironment in tree order that carries an environment counts.

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class Environment {
public:
    void set_glow_enabled(bool e) { _glow_enabled = e; }
    bool is_glow_enabled() const { return _glow_enabled; }
    void set_glow_intensity(float v) { _glow_intensity = Math::clamp(v, 0.0f, 8.0f); }
    float get_glow_intensity() const { return _glow_intensity; }
    void set_glow_bloom(float v) { _glow_bloom = Math::clamp(v, 0.0f, 1.0f); }
    float get_glow_bloom() const { return _glow_bloom; }

private:
    bool _glow_enabled = false;
    float _glow_intensity = 0.8f;
    float _glow_bloom = 0.0f;
};

class WorldEnvironment : public Node {
    QM_CLASS(WorldEnvironment, Node)
public:
    WorldEnvironment() { _add_kind(KIND_WORLD_ENVIRONMENT); }
    void set_environment(Ref<Environment> e) { _environment = std::move(e); }
    Ref<Environment> get_environment() const { return _environment; }

private:
    Ref<Environment> _environment;
};
