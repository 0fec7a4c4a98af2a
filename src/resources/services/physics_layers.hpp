#pragma once
// The physics layer bits of the game, one name each; a body or area sits on its layer and watches the
// layers of its mask. A pair counts when either side's mask holds the other side's layer, so a hurt
// area needs no mask of its own: the hit areas that may touch it name its layer in theirs.
//
//   what                        layer               mask
//   player body                 PLAYER_BODY         WALLS
//   player hurt area            PLAYER_HURT         -
//   player-side hits            PLAYER_HITS         ENEMY_HURT | ENVIRONMENT_HURT | OBSTACLE_HURT
//   enemy body                  ENEMY_BODY          WALLS
//   enemy hurt area             ENEMY_HURT          -
//   enemy hits and bullets      ENEMY_HITS          PLAYER_HURT
//   hostile clones' hits        RAID_DEFENDER_HITS  PLAYER_HURT
//   walls, props, rocks, trees  WALLS               -
//   pickups                     PICKUPS             PLAYER_BODY
//   interactables               INTERACTABLES       -  (the player's interact area watches them)
//   corpses                     CORPSES             WALLS | PLAYER_BODY | ENEMY_BODY (walkers pass, shoving them)

#include <cstdint>

namespace PhysicsLayers {
inline constexpr uint32_t PLAYER_BODY = 1u << 0;        // 1
inline constexpr uint32_t ENEMY_HURT = 1u << 1;         // 2: what player-side attacks sweep for
inline constexpr uint32_t WALLS = 1u << 2;              // 4: walls and props; line of sight; pickup slides
inline constexpr uint32_t ENVIRONMENT_HURT = WALLS;     // 4: rocks and trees take hits on the wall layer
inline constexpr uint32_t OBSTACLE_HURT = 1u << 3;      // 8: hurt areas of obstacles (mushrooms, gates)
inline constexpr uint32_t ENEMY_BODY = 1u << 4;         // 16
inline constexpr uint32_t PICKUPS = 1u << 5;            // 32
inline constexpr uint32_t INTERACTABLES = 1u << 6;      // 64
inline constexpr uint32_t ENEMY_HITS = 1u << 7;         // 128
inline constexpr uint32_t PLAYER_HURT = 1u << 8;        // 256: what enemy attacks watch
inline constexpr uint32_t RAID_DEFENDER_HITS = 1u << 9; // 512
inline constexpr uint32_t PLAYER_HITS = 1u << 10;       // 1024
inline constexpr uint32_t CORPSES = 1u << 11;           // 2048

// The mask of a player-side hit area: everything that takes the player's hits.
inline constexpr uint32_t PLAYER_HIT_MASK = ENEMY_HURT | ENVIRONMENT_HURT | OBSTACLE_HURT;
} // namespace PhysicsLayers
