/*
 * Keeps a region's outlines in local space and tells the tree's navigation server when they, the
 * enabled flag or the transform change; outside the tree no server is held, so edits are only
 * stored.
 */
#include "engine/navigation/navigation_region_2d.hpp"

#include "engine/navigation/navigation_server_2d.hpp"

NavigationRegion2D::NavigationRegion2D() {
    tree_entered.connect(
        [this]() {
            _server = NavigationServer2D::get(get_tree());
            if (_server) _server->_register_region(this);
        },
        this);
    tree_exiting.connect(
        [this]() {
            if (_server) _server->_unregister_region(this);
            // Cleared so that the destructor does not unregister again and later edits notify
            // nobody.
            _server = nullptr;
        },
        this);
}

NavigationRegion2D::~NavigationRegion2D() {
    if (_server) _server->_unregister_region(this);
}

void NavigationRegion2D::_changed() {
    if (_server) _server->_region_changed(this);
}

void NavigationRegion2D::set_outlines(std::vector<std::vector<Vector2>> outlines) {
    _outlines = std::move(outlines);
    _changed();
}

void NavigationRegion2D::set_enabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    _changed();
}

void NavigationRegion2D::_on_transform_changed() { _changed(); }

// Rebuilt from the current transform on each call: with the region merely moved to (100, 0), point
// (8, 8) becomes (108, 8). Disabled regions still return their outlines.
std::vector<std::vector<Vector2>> NavigationRegion2D::_global_outlines() const {
    Transform2D xf = get_global_transform();
    std::vector<std::vector<Vector2>> out;
    for (const auto& outline : _outlines) {
        std::vector<Vector2> g;
        g.reserve(outline.size());
        for (const Vector2& p : outline) g.push_back(xf.xform(p));
        out.push_back(std::move(g));
    }
    return out;
}
