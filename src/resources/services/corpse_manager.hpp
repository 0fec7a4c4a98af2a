#pragma once
// CorpseManager: keeps at most MAX_CORPSES corpses in the world. Every corpse registers when it enters
// the tree and leaves the list when it exits; past the cap the oldest one is taken out of the world at
// once (no dissolve) and freed at the end of the frame. Start-up adds it under the root.

#include <vector>

#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class CorpseManager : public Node {
    QM_CLASS(CorpseManager, Node)
public:
    static constexpr const char* NODE_NAME = "CorpseManager";
    static constexpr int MAX_CORPSES = 20;

    CorpseManager() { set_name(NODE_NAME); }

    // Adds a corpse that is in the tree (newest last) and applies the cap. A null, freed or listed one is ignored.
    void register_corpse(Node* corpse);
    // Removes it when listed.
    void unregister_corpse(Node* corpse);
    int get_count() const { return int(_corpses.size()); }
    bool is_registered(const Node* corpse) const;

private:
    std::vector<ObjectID> _corpses; // oldest first
};
