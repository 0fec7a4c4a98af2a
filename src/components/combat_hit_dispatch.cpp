/*
 * Keeps one count for the whole program, so begin and end must pair up.
 */
#include "src/components/combat_hit_dispatch.hpp"

namespace {
int g_depth = 0;
}

void CombatHitDispatch::begin() { ++g_depth; }

void CombatHitDispatch::end() {
    if (g_depth > 0) --g_depth;
}

bool CombatHitDispatch::is_active() { return g_depth > 0; }

int CombatHitDispatch::get_depth() { return g_depth; }
