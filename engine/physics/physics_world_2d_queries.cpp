// The physics world's queries (rays, points, shapes, motion casts) and the body motion test.
#include "engine/physics/physics_world_2d.hpp"

#include "engine/scene/node_watch.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_object_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/ray_cast_2d.hpp"
#include "engine/physics/tile_map_collision.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"

#include "engine/physics/physics_world_2d_detail.hpp"

using Collision2D::BOX_ALONG_X;
using Collision2D::BOX_ALONG_Y;
using Collision2D::BoxForm;
using Collision2D::NOT_A_BOX;
using Collision2D::UNKNOWN_FORM;
using physics_detail::excluded;
using physics_detail::segment_box;
using physics_detail::segment_hits_box;

// ---------------------------------------------------------------- queries

PhysicsRayResult PhysicsWorld2D::intersect_ray(const PhysicsRayQueryParameters2D& p) {
    _sync();
    PhysicsRayResult best;
    float best_t = FLT_MAX;
    Aabb2D box = segment_box(p.from, p.to);
    const Vector2 dir = p.to - p.from;
    auto visit = [&](uint32_t slot) {
        const Record& r = _records[slot];
        if (!r.aabb.overlaps(box) || !segment_hits_box(p.from, dir, r.aabb)) return;
        if (!_query_accepts(r, p.collision_mask, p.collide_with_bodies, p.collide_with_areas, p.exclude)) return;
        for (const ShapeSlot& s : r.shapes) {
            if (r.shapes.size() > 1 && !segment_hits_box(p.from, dir, s.aabb)) continue;
            RayHit hit;
            if (!Collision2D::ray_cast(s.core, p.from, p.to, p.hit_from_inside, hit)) continue;
            if (hit.fraction < best_t) {
                best_t = hit.fraction;
                best.hit = true;
                best.position = p.from + (p.to - p.from) * hit.fraction;
                best.normal = hit.normal;
                best.collider_id = r.collider_id;
                best.collider = r.collider;
                best.shape = s.index;
            }
        }
    };
    if (p.collide_with_bodies) _static_hash.query(box, visit);
    _dynamic_hash.query(box, visit);
    return best;
}

std::vector<PhysicsShapeResult> PhysicsWorld2D::intersect_point(const PhysicsPointQueryParameters2D& p,
                                                                int max_results) {
    _sync();
    std::vector<PhysicsShapeResult> out;
    if (max_results <= 0) return out;
    Aabb2D box = Aabb2D::from_point(p.position);
    auto visit = [&](uint32_t slot) {
        if (int(out.size()) >= max_results) return;
        const Record& r = _records[slot];
        if (!_query_accepts(r, p.collision_mask, p.collide_with_bodies, p.collide_with_areas, p.exclude)) return;
        if (!r.aabb.contains_point(p.position)) return;
        for (const ShapeSlot& s : r.shapes) {
            if (!s.aabb.contains_point(p.position) || !Collision2D::contains_point(s.core, p.position)) continue;
            out.push_back({r.collider_id, r.collider, s.index});
            return;
        }
    };
    if (p.collide_with_bodies) _static_hash.query(box, visit);
    _dynamic_hash.query(box, visit);
    return out;
}

std::vector<PhysicsShapeResult> PhysicsWorld2D::intersect_shape(const PhysicsShapeQueryParameters2D& p,
                                                                int max_results) {
    std::vector<PhysicsShapeResult> out;
    intersect_shape_into(p, out, max_results);
    return out;
}

int PhysicsWorld2D::intersect_shape_into(const PhysicsShapeQueryParameters2D& p, std::vector<PhysicsShapeResult>& out,
                                         int max_results) {
    _sync();
    out.clear();
    if (max_results <= 0 || !p.shape) return 0;
    ConvexCore core;
    p.shape->build_core(p.transform, core);
    core.radius += std::max(0.0f, p.margin);
    Aabb2D box = core.aabb();
    auto visit = [&](uint32_t slot) {
        if (int(out.size()) >= max_results) return;
        const Record& r = _records[slot];
        if (!_query_accepts(r, p.collision_mask, p.collide_with_bodies, p.collide_with_areas, p.exclude)) return;
        if (!r.aabb.overlaps(box)) return;
        for (const ShapeSlot& s : r.shapes) {
            if (int(out.size()) >= max_results) return;
            if (!s.aabb.overlaps(box) || !Collision2D::overlaps(core, s.core)) continue;
            out.push_back({r.collider_id, r.collider, s.index});
        }
    };
    if (p.collide_with_bodies) _static_hash.query(box, visit);
    _dynamic_hash.query(box, visit);
    return int(out.size());
}

PhysicsCastResult PhysicsWorld2D::cast_motion(const PhysicsShapeQueryParameters2D& p) {
    _sync();
    PhysicsCastResult best;
    if (!p.shape) return best;
    ConvexCore core;
    p.shape->build_core(p.transform, core);
    core.radius += std::max(0.0f, p.margin);
    Aabb2D start = core.aabb();
    Aabb2D box = start.merged(start.translated(p.motion)).grown(0.01f);
    const float length = p.motion.length();
    auto visit = [&](uint32_t slot) {
        const Record& r = _records[slot];
        if (!_query_accepts(r, p.collision_mask, p.collide_with_bodies, p.collide_with_areas, p.exclude)) return;
        if (!r.aabb.overlaps(box)) return;
        for (const ShapeSlot& s : r.shapes) {
            if (!s.aabb.overlaps(box)) continue;
            float unsafe;
            Vector2 normal, point;
            Separation sep = Collision2D::separation(core, s.core);
            if (sep.distance < 0.0f) {
                unsafe = 0.0f; // overlapping at the start
                normal = sep.normal;
                point = sep.point_b;
            } else {
                CastHit hit;
                if (!Collision2D::cast_motion(core, p.motion, s.core, 0.0f, hit)) continue;
                unsafe = hit.fraction;
                normal = hit.normal;
                point = hit.point;
            }
            if (best.hit && unsafe >= best.unsafe_fraction) continue;
            best.hit = true;
            best.unsafe_fraction = unsafe;
            best.normal = normal;
            best.point = point;
            best.collider = {r.collider_id, r.collider, s.index};
        }
    };
    if (p.collide_with_bodies) _static_hash.query(box, visit);
    _dynamic_hash.query(box, visit);
    if (best.hit) {
        // Back off a hair so that the safe position does not touch.
        float back = length > 0.0f ? 0.01f / length : 0.0f;
        best.safe_fraction = std::max(0.0f, best.unsafe_fraction - back);
        best.unsafe_fraction = std::min(1.0f, best.unsafe_fraction + back);
    }
    return best;
}

// ---------------------------------------------------------------- body motion

namespace {
// Whether two cores have the same points, to the bit (a point of -0 and one of +0 differ: the next
// round's sums could tell them apart).
bool same_points(const ConvexCore& a, const ConvexCore& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        uint64_t pa, pb;
        std::memcpy(&pa, &a.points[i], sizeof(pa));
        std::memcpy(&pb, &b.points[i], sizeof(pb));
        if (pa != pb) return false;
    }
    return true;
}
// Whether two values are the same to the bit.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
// Whether a kept answer is to this very question.
template <class Kept>
bool same_question(const Kept& r, const Transform2D& from, Vector2 motion, float margin, bool recovery_as_collision) {
    return r.recovery_as_collision == recovery_as_collision && same_bits(r.motion, motion) && same_bits(r.from, from) &&
           same_bits(r.margin, margin);
}
} // namespace

const PhysicsWorld2D::Replay* PhysicsWorld2D::_find_replay(BodyMemo& memo, uint32_t slot, const Transform2D& from,
                                                           Vector2 motion, float margin, bool recovery_as_collision) {
    const uint64_t static_version = _static_hash.get_version();
    for (int i = 0; i < BodyMemo::REPLAYS && memo.replays_held != 0; ++i) {
        const uint8_t bit = uint8_t(1u << i);
        if (!(memo.replays_held & bit)) continue;
        const Replay& r = memo.replays[i];
        // Stamps and versions only grow: an answer from before a change is of no more use. The walls its
        // gather met were all in the static hash, whose contact lines have not been written since when
        // `_static_stamps` is as it was.
        if (r.own_stamp != _stamps[slot] || r.static_version != static_version || r.static_stamps != _static_stamps) {
            memo.replays_held = uint8_t(memo.replays_held & ~bit);
            continue;
        }
        if (same_question(r, from, motion, margin, recovery_as_collision)) return &r;
    }
    return nullptr;
}

void PhysicsWorld2D::_keep_replay(BodyMemo& memo, uint32_t slot, const Transform2D& from, Vector2 motion, float margin,
                                  bool recovery_as_collision, Vector2 pushed, const PhysicsMotionResult& result) {
    // Over the answer kept for this very question (it no longer held), else over a free one, else over the
    // one kept longest ago.
    int at = -1;
    for (int i = 0; i < BodyMemo::REPLAYS && at < 0; ++i) {
        if ((memo.replays_held & (1u << i)) &&
            same_question(memo.replays[i], from, motion, margin, recovery_as_collision))
            at = i;
    }
    for (int i = 0; i < BodyMemo::REPLAYS && at < 0; ++i)
        if (!(memo.replays_held & (1u << i))) at = i;
    if (at < 0) {
        at = memo.next_replay;
        memo.next_replay = uint8_t((memo.next_replay + 1) % BodyMemo::REPLAYS);
    }
    memo.replays_held = uint8_t(memo.replays_held | (1u << at));
    Replay& r = memo.replays[at];
    r.recovery_as_collision = recovery_as_collision;
    r.own_stamp = _stamps[slot];
    r.static_version = _static_hash.get_version();
    r.static_stamps = _static_stamps;
    r.from = from;
    r.motion = motion;
    r.margin = margin;
    r.pushed = pushed;
    r.result = result;
}

bool PhysicsWorld2D::_body_blocks(const Record& mover, const CollisionObject2D* mover_object,
                                  const Record& other) const {
    if (!_active(other) || other.kind == Kind::AREA) return false;
    if (other.collider_id == mover.collider_id) return false;
    if ((mover.mask & other.layer) == 0) return false;
    if (mover.has_exceptions && mover_object && mover_object->_has_collision_exception(other.collider_id)) return false;
    if (other.has_exceptions && other.object && other.object->_has_collision_exception(mover.collider_id)) return false;
    if (other.kind == Kind::RAW_STATIC && !ObjectDB::is_valid(other.collider_id)) return false;
    return true;
}

void PhysicsWorld2D::_update_contact(uint32_t slot) {
    const Record& r = _records[slot];
    Contact& c = _contacts[slot];
    ++_stamps[slot];
    if (r.in_hash && r.in_static_hash) ++_static_stamps;
    if (r.kind == Kind::AREA && ((c.flags & Contact::MONITORING) != 0) != r.monitoring) ++_area_version;
    Hit& h = _hits[slot];
    h.collider_id = r.collider_id;
    h.collider = r.collider;
    h.moving = r.kind == Kind::STATIC ? nullptr : r.object;
    h.constant_velocity = r.kind == Kind::STATIC ? r.constant_velocity : Vector2();
    c.layer = r.layer;
    c.kind = r.kind;
    c.aabb = r.aabb;
    c.mask = r.mask;
    c.flags = 0;
    if (_active(r)) c.flags |= Contact::ACTIVE;
    if (r.has_exceptions || r.kind == Kind::RAW_STATIC) c.flags |= Contact::CHECK_RECORD;
    if (r.monitoring) c.flags |= Contact::MONITORING;
    if (r.monitorable) c.flags |= Contact::MONITORABLE;
    c.count = 0;
    c.shape_index = Contact::NO_INDEX;
    c.radius = 0.0f;
    if (r.shapes.size() == 1 && r.shapes.begin()->core.count <= Contact::MAX_POINTS) {
        const ConvexCore& core = r.shapes.begin()->core;
        const int index = r.shapes.begin()->index;
        c.flags |= Contact::SIMPLE;
        c.shape_index = index >= 0 && index < Contact::NO_INDEX ? uint8_t(index) : Contact::NO_INDEX;
        c.count = uint8_t(core.count);
        c.radius = core.radius;
        for (int i = 0; i < core.count; ++i) c.points[i] = core.points[i];
        c.flags |= _box_form_flags(core);
    }
}

uint8_t PhysicsWorld2D::_box_form_flags(const ConvexCore& core) {
    switch (Collision2D::box_form(core)) {
    case BOX_ALONG_Y: return Contact::BOX_ALONG_Y;
    case BOX_ALONG_X: return Contact::BOX_ALONG_X;
    default: return 0;
    }
}

void PhysicsWorld2D::_shift_contact(uint32_t slot) {
    const Record& r = _records[slot];
    Contact& c = _contacts[slot];
    ++_stamps[slot];
    if (r.in_hash && r.in_static_hash) ++_static_stamps;
    c.aabb = r.aabb;
    if (c.flags & Contact::SIMPLE) {
        const ConvexCore& core = r.shapes.begin()->core;
        for (int i = 0; i < core.count; ++i) c.points[i] = core.points[i];
        c.flags = uint8_t((c.flags & ~Contact::BOX_FORMS) | _box_form_flags(core));
    }
}

template <class Fn>
void PhysicsWorld2D::_for_each_contact_shape(uint32_t slot, Fn&& fn) {
    const Contact& c = _contacts[slot];
    if (c.flags & Contact::SIMPLE) {
        // One shape: its box is the record's.
        ConvexCore& core = _contact_core;
        core.count = c.count;
        core.radius = c.radius;
        // All four at once, in two wide moves rather than a loop as long as the count: the narrow phase reads
        // no point past the count.
        static_assert(sizeof(c.points) <= sizeof(core.points));
        std::memcpy(static_cast<void*>(core.points), c.points, sizeof(c.points));
        const BoxForm form = (c.flags & Contact::BOX_ALONG_Y)   ? BOX_ALONG_Y
                             : (c.flags & Contact::BOX_ALONG_X) ? BOX_ALONG_X
                                                                : NOT_A_BOX;
        fn(c.aabb, core, 0, form);
        return;
    }
    int position = 0;
    for (const ShapeSlot& s : _records[slot].shapes) fn(s.aabb, s.core, position++, UNKNOWN_FORM);
}

int PhysicsWorld2D::_reported_shape(uint32_t slot, int position) const {
    const Contact& c = _contacts[slot];
    if ((c.flags & Contact::SIMPLE) && c.shape_index != Contact::NO_INDEX) return c.shape_index; // position 0
    return _records[slot].shapes.begin()[position].index;
}

Vector2 PhysicsWorld2D::_velocity_of(uint32_t slot) const {
    // A static body's velocity is kept beside the record: a body that hits a wall reads no node.
    const Hit& h = _hits[slot];
    return h.moving ? h.moving->_get_physics_velocity() : h.constant_velocity;
}

bool PhysicsWorld2D::body_test_motion(CollisionObject2D* body, const Transform2D& from, Vector2 motion, float margin,
                                      PhysicsMotionResult& out, bool recovery_as_collision, Vector2* recovery) {
    out = PhysicsMotionResult();
    out.travel = motion;
    if (recovery) *recovery = Vector2();
    if (!body || body->get_physics_world() != this) return false;
    uint32_t slot = body->_get_physics_slot();
    _sync();
    if (slot >= _records.size() || !_records[slot].alive) return false;
    const Record& rec = _records[slot];
    if (rec.shapes.empty()) return false;

    // The same test again among the same walls (a body standing against one) gets the same answer. Kept
    // only when the gather reads nothing that can change unseen: the dynamic hash (bodies move in and
    // out of it without touching the walls' stamps) and collision exceptions (read from the nodes).
    bool answer_kept = !rec.has_exceptions && (rec.mask & _dynamic_body_bits.layers) == 0;
    if (answer_kept && rec.memo != NO_SLOT) {
        if (const Replay* r = _find_replay(_body_memos[rec.memo], slot, from, motion, margin, recovery_as_collision)) {
            out = r->result;
            if (recovery) *recovery = r->pushed;
            return r->result.collided;
        }
    }

    // The body's shapes placed at `from`.
    std::vector<ConvexCore>& cores = _scratch_cores;
    cores.resize(rec.shapes.size()); // storage kept from call to call: each core is assigned below
    bool at_rest = from == rec.xform;
    Vector2 shift = from.origin - rec.xform.origin;
    bool pure_shift = from.x == rec.xform.x && from.y == rec.xform.y;
    size_t placed = 0;
    for (const ShapeSlot& s : rec.shapes) {
        ConvexCore& c = cores[placed++];
        c.assign(s.core);
        if (!at_rest) {
            if (pure_shift)
                c.translate(shift);
            else
                s.shape->build_core(from * s.local, c);
        }
    }
    auto cores_box = [&]() {
        Aabb2D box = cores[0].aabb();
        for (size_t i = 1; i < cores.size(); ++i) box = box.merged(cores[i].aabb());
        return box;
    };

    // The body's memo (the records' array stays put from here on: nothing below adds a record).
    if (_records[slot].memo == NO_SLOT) {
        if (!_free_memos.empty()) {
            _records[slot].memo = _free_memos.back();
            _free_memos.pop_back();
            _body_memos[_records[slot].memo] = BodyMemo();
        } else {
            _records[slot].memo = uint32_t(_body_memos.size());
            _body_memos.emplace_back();
        }
    }
    BodyMemo& memo = _body_memos[rec.memo];

    std::vector<uint32_t>& candidates = _scratch_candidates;
    // Inline (it is called once): out of line, every test would pay for its call and its registers.
    auto gather = [&](const Aabb2D& box) __attribute__((always_inline)) {
        candidates.clear();
        _query_all_remembered(box, rec.mask, memo.statics, memo.dynamics, [&](uint32_t other) {
            // The hash has checked the boxes; most candidates are decided by their contact alone.
            if (other == slot) return;
            const Contact& c = _contacts[other];
            if (c.flags & Contact::CHECK_RECORD) answer_kept = false;
            if (!(c.flags & Contact::ACTIVE) || c.kind == Kind::AREA || (rec.mask & c.layer) == 0) return;
            if (((c.flags & Contact::CHECK_RECORD) || rec.has_exceptions) && !_body_blocks(rec, body, _records[other]))
                return;
            candidates.push_back(other);
        });
    };

    // Everything the body could meet on the way, gathered once for both phases.
    const Aabb2D start_box = cores_box();
    gather(start_box.merged(start_box.translated(motion)).grown(2.0f * margin + 0.01f));
    if (candidates.empty()) {
        // Nothing within reach (a body out in the open): no push and no hit, the whole motion travelled. The
        // memos are left as they are: what they hold is still the answer to the question they were kept for.
        out.travel = Vector2() + motion * 1.0f;
        return false;
    }

    // 1. Push out of anything the body already overlaps (or stands closer to than the margin).
    Vector2 pushed;
    float deepest = 0.0f;
    uint32_t deepest_slot = NO_SLOT;
    int deepest_shape = 0; // its position among the record's shapes
    Vector2 deepest_normal, deepest_point;
    std::vector<Aabb2D>& core_boxes = _scratch_boxes;
    // A body of one shape keeps what its last round of recovery measured against each one-shape
    // candidate: when that round pushed nothing, the sweep starts from exactly those separations.
    // The sweep reads them where they are (the round's row, or the memo's), a candidate each.
    const bool keep_separations = cores.size() == 1;
    const Separation* separations = nullptr;
    const uint8_t* measured = nullptr; // which of them were measured
    bool separations_hold = false;
    Recovery& last = memo.recovery;
    const bool memo_fits = keep_separations && candidates.size() <= Recovery::CAPACITY;
    bool recovered = false;
    if (memo_fits && last.valid && last.margin == margin && last.count == candidates.size() &&
        std::memcmp(&last.from.radius, &cores[0].radius, sizeof(float)) == 0 && same_points(last.from, cores[0])) {
        recovered = true;
        for (uint32_t k = 0; k < last.count && recovered; ++k)
            recovered = last.candidates[k] == candidates[k] && last.stamps[k] == _stamps[candidates[k]];
    }
    if (recovered) {
        cores[0].assign(last.after);
        pushed = last.pushed;
        deepest = last.deepest;
        deepest_slot = last.deepest_slot;
        deepest_shape = last.deepest_shape;
        deepest_normal = last.deepest_normal;
        deepest_point = last.deepest_point;
        separations_hold = last.separations_hold;
        separations = last.separations;
        measured = last.measured;
    } else if (memo_fits) {
        last.valid = true;
        last.margin = margin;
        last.from.assign(cores[0]);
        last.count = uint32_t(candidates.size());
        for (uint32_t k = 0; k < last.count; ++k) {
            last.candidates[k] = candidates[k];
            last.stamps[k] = _stamps[candidates[k]];
        }
    } else {
        last.valid = false;
    }
    // A body caught between walls is often pushed to and fro. Rounds depend on nothing but where the
    // body's shapes start them, so once a round starts exactly where an earlier one did, every round
    // left repeats the ones since, push for push (the deepest contact, measured then, stays): those
    // pushes are replayed instead of measured again. And when recovery leaves the body exactly where a
    // round started, that round's separations are the sweep's too. Kept for bodies of one shape.
    constexpr int ROUNDS = 4;
    const bool replayable = cores.size() == 1;
    Vector2 round_push[ROUNDS];
    int rounds_started = 0;
    int settled_round = -1; // the round whose separations hold where the body ends up
    std::vector<Separation>& round_separations = _scratch_round_separations;
    std::vector<uint8_t>& round_measured = _scratch_round_measured;
    const size_t n_candidates = candidates.size();
    if (keep_separations && !recovered) {
        if (round_separations.size() < ROUNDS * n_candidates) round_separations.resize(ROUNDS * n_candidates);
        round_measured.assign(ROUNDS * n_candidates, 0);
    }
    for (int iteration = 0; iteration < ROUNDS && !candidates.empty() && !recovered; ++iteration) {
        if (replayable) {
            const ConvexCore& now = cores[0];
            int earlier = -1;
            for (int j = 0; j < iteration && earlier < 0; ++j)
                if (same_points(_scratch_round_starts[size_t(j)], now)) earlier = j;
            if (earlier >= 0) {
                const int period = iteration - earlier;
                for (int r = iteration; r < ROUNDS; ++r) {
                    const Vector2 push = round_push[earlier + (r - iteration) % period];
                    cores[0].translate(push);
                    pushed += push;
                }
                break;
            }
            _scratch_round_starts[size_t(iteration)].assign(now);
            rounds_started = iteration + 1;
        }
        Vector2 push;
        bool any = false;
        core_boxes.clear();
        for (const ConvexCore& c : cores) core_boxes.push_back(c.aabb().grown(margin));
        Separation* row_separations =
            keep_separations ? round_separations.data() + size_t(iteration) * n_candidates : nullptr;
        uint8_t* row_measured = keep_separations ? round_measured.data() + size_t(iteration) * n_candidates : nullptr;
        for (size_t k = 0; k < candidates.size(); ++k) {
            const uint32_t other = candidates[k];
            const bool keep = keep_separations && (_contacts[other].flags & Contact::SIMPLE);
            _for_each_contact_shape(
                other, [&](const Aabb2D& so_box, const ConvexCore& so_core, int so_position, BoxForm so_form) {
                    for (size_t ci = 0; ci < cores.size(); ++ci) {
                        const ConvexCore& c = cores[ci];
                        if (!SpatialHash2D::boxes_meet(so_box, core_boxes[ci])) continue;
                        Separation sep = Collision2D::separation(c, so_core, so_form);
                        if (keep) {
                            row_separations[k] = sep;
                            row_measured[k] = 1;
                        }
                        if (sep.distance >= margin * 0.5f) continue;
                        float need = margin - sep.distance;
                        // Keep the largest push along each direction instead of adding up overlaps.
                        float have = push.dot(sep.normal);
                        if (have < need) push += sep.normal * (need - have);
                        any = true;
                        if (-sep.distance > deepest || deepest_slot == NO_SLOT) {
                            deepest = std::max(deepest, -sep.distance);
                            deepest_slot = other;
                            deepest_shape = so_position;
                            deepest_normal = sep.normal;
                            deepest_point = sep.point_b;
                        }
                    }
                });
        }
        if (!any) {
            if (keep_separations) settled_round = iteration;
            break;
        }
        for (ConvexCore& c : cores) c.translate(push);
        pushed += push;
        round_push[iteration] = push;
    }
    if (keep_separations && !recovered) {
        if (settled_round < 0) {
            for (int j = 0; j < rounds_started && settled_round < 0; ++j)
                if (same_points(_scratch_round_starts[size_t(j)], cores[0])) settled_round = j;
        }
        if (settled_round >= 0) {
            separations_hold = true;
            const size_t row = size_t(settled_round) * n_candidates;
            separations = round_separations.data() + row;
            measured = round_measured.data() + row;
        }
    }
    if (memo_fits && !recovered) {
        last.after.assign(cores[0]);
        last.pushed = pushed;
        last.deepest = deepest;
        last.deepest_slot = deepest_slot;
        last.deepest_shape = deepest_shape;
        last.deepest_normal = deepest_normal;
        last.deepest_point = deepest_point;
        last.separations_hold = separations_hold;
        // Read only while they hold.
        for (uint32_t k = 0; k < last.count && separations_hold; ++k) {
            last.separations[k] = separations[k];
            last.measured[k] = measured[k];
        }
    }
    if (recovery) *recovery = pushed;

    // 2. Sweep along the motion.
    float best_fraction = 1.0f;
    bool hit = false;
    CastHit best;
    uint32_t best_slot = NO_SLOT;
    int best_shape = 0; // its position among the record's shapes
    if (motion.length_squared() > 0.0f) {
        for (const ConvexCore& c : cores) {
            const Aabb2D c_box = c.aabb();
            const Aabb2D swept = c_box.merged(c_box.translated(motion)).grown(margin + 0.01f);
            for (size_t k = 0; k < candidates.size(); ++k) {
                const uint32_t other = candidates[k];
                if (!SpatialHash2D::boxes_meet(_contacts[other].aabb, swept)) continue;
                const bool known = separations_hold && measured[k];
                _for_each_contact_shape(other, [&](const Aabb2D& so_box, const ConvexCore& so_core, int so_position,
                                                   BoxForm so_form) {
                    if (!SpatialHash2D::boxes_meet(so_box, swept)) return;
                    CastHit h;
                    if (known ? !Collision2D::cast_motion_from(c, motion, so_core, margin, separations[k], h, so_form)
                              : !Collision2D::cast_motion(c, motion, so_core, margin, h, so_form))
                        return;
                    if (hit && h.fraction >= best_fraction) return;
                    best_fraction = h.fraction;
                    best = h;
                    best_slot = other;
                    // What the hit reports of it is read once the sweep ends: a wall's line of `_hits` is
                    // far off in a large world, and is fetched while the other candidates are swept.
                    __builtin_prefetch(&_hits[other]);
                    best_shape = so_position;
                    hit = true;
                });
            }
        }
    }

    out.travel = pushed + motion * (hit ? best_fraction : 1.0f);
    out.remainder = hit ? motion * (1.0f - best_fraction) : Vector2();
    out.fraction = hit ? best_fraction : 1.0f;
    out.depth = deepest;
    if (hit) {
        const Hit& o = _hits[best_slot];
        out.collided = true;
        out.normal = best.normal;
        out.position = best.point;
        out.collider_id = o.collider_id;
        out.collider = o.collider;
        out.collider_shape = _reported_shape(best_slot, best_shape);
        out.collider_velocity = _velocity_of(best_slot);
    } else if (recovery_as_collision && deepest_slot != NO_SLOT && pushed.length_squared() > 0.0f) {
        const Hit& o = _hits[deepest_slot];
        out.collided = true;
        out.normal = deepest_normal;
        out.position = deepest_point;
        out.collider_id = o.collider_id;
        out.collider = o.collider;
        out.collider_shape = _reported_shape(deepest_slot, deepest_shape);
        out.collider_velocity = _velocity_of(deepest_slot);
    }
    // Kept for a body that stays put: one that started where its last test did (its recovery was the last
    // one's) and does not move now. An answer that moves the body is not asked again from here (its
    // record changes with the move), nor, mostly, one of a body that moved since its last test.
    if (answer_kept && recovered && out.travel.x == 0.0f && out.travel.y == 0.0f)
        _keep_replay(memo, slot, from, motion, margin, recovery_as_collision, pushed, out);
    return out.collided;
}

std::vector<ObjectID> PhysicsWorld2D::body_touching(CollisionObject2D* body, float margin) {
    std::vector<ObjectID> out;
    if (!body || body->get_physics_world() != this) return out;
    _sync();
    uint32_t slot = body->_get_physics_slot();
    if (slot >= _records.size() || !_records[slot].alive) return out;
    const Record& rec = _records[slot];
    if (rec.shapes.empty()) return out;
    Aabb2D box = rec.aabb.grown(margin);
    _query_all(box, 0, rec.mask, [&](uint32_t other) {
        if (other == slot) return;
        const Record& o = _records[other];
        if (!o.aabb.overlaps(box) || !_body_blocks(rec, body, o)) return;
        for (const ShapeSlot& so : o.shapes)
            for (const ShapeSlot& s : rec.shapes)
                if (Collision2D::separation(s.core, so.core).distance <= margin) {
                    if (std::find(out.begin(), out.end(), o.collider_id) == out.end()) out.push_back(o.collider_id);
                    return;
                }
    });
    return out;
}
