#pragma once
// ChainLightningEffect: the drawn bolt of a purple lightning zap, a short-lived jagged chain from the
// wielder to the nearest struck enemy, from there to the next, and so on, fading out over 0.33 s. Made in
// code (no scene) by `spawn`; it draws only and deals no damage. Each link is 7 segments whose inner
// points stray sideways by up to 14 px, most mid-way and not at all at the ends; a link shorter than
// 1 px is not drawn. A one-shot timer that also runs while the game is paused frees it 0.33 s after it
// started; the fade itself stops while paused.

#include <vector>

#include "engine/scene/node2d.hpp"

class ChainLightningEffect : public Node2D {
    QM_CLASS(ChainLightningEffect, Node2D)

public:
    static constexpr double LIFETIME = 0.33;
    static constexpr Color BOLT_GLOW{1.0f, 0.676f, 0.859f, 1.0f};
    static constexpr Color BOLT_CORE{0.92f, 0.85f, 1.0f, 1.0f};
    static constexpr Color ENDPOINT{1.0f, 0.328f, 0.763f, 1.0f};
    static constexpr int SEGMENTS = 7;
    static constexpr float JITTER = 14.0f;

    ChainLightningEffect();

    // A new effect under `parent` at `start_global`, through the valid 2D targets in their order; none
    // without a parent. `source` is kept for nobody.
    static ChainLightningEffect* spawn(Node* parent, Vector2 start_global, const std::vector<Node2D*>& targets,
                                       Node* source = nullptr);
    // Effects of this kind that are children of `parent` now.
    static int count_under(Node* parent);

    const std::vector<std::vector<Vector2>>& get_bolts() const { return _bolts; }
    const std::vector<Vector2>& get_end_points() const { return _end_points; }
    double get_elapsed() const { return _elapsed; }

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _draw() override;

private:
    void build_chain();

    std::vector<Vector2> _local_targets;
    std::vector<std::vector<Vector2>> _bolts;
    std::vector<Vector2> _end_points;
    double _elapsed = 0.0;
    bool _built = false;
};
