#pragma once

#include "engine/scene/node_watch.hpp"
// The collision world of one SceneTree: every area, body and raw static shape inside it, two
// spatial hashes (static things, and everything that moves), the queries, body motion, and the
// once-per-physics-step overlap pass that reports areas' enter and exit events.
//
// Timing. Bodies move while nodes run _physics_process (move_and_slide) and when the world
// steps rigid bodies, right after. Then the overlap pass looks at what changed since the last
// pass and reports enters and exits, each exactly once. State changed while signals are being
// reported (monitoring, layers, shapes) is picked up by the next pass. A node leaving the tree
// reports its exits at once, while it still exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/collision_math.hpp"
#include "engine/physics/large_array.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/physics/spatial_hash.hpp"

class SceneTree;
class Node;
class Node2D;
class CollisionObject2D;
class RayCast2D;
class TileMapCollision;
class TileMapLayer;

struct PhysicsShapeResult {
    ObjectID collider_id;
    Node2D* collider = nullptr;
    int shape = 0;
};

struct PhysicsRayResult {
    bool hit = false;
    Vector2 position;
    Vector2 normal; // zero for a hit from inside
    ObjectID collider_id;
    Node2D* collider = nullptr;
    int shape = 0;
};

struct PhysicsRayQueryParameters2D {
    Vector2 from;
    Vector2 to;
    uint32_t collision_mask = 0xFFFFFFFFu;
    std::vector<ObjectID> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
    bool hit_from_inside = false;
};

struct PhysicsPointQueryParameters2D {
    Vector2 position;
    uint32_t collision_mask = 0xFFFFFFFFu;
    std::vector<ObjectID> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
};

struct PhysicsShapeQueryParameters2D {
    Ref<Shape2D> shape;
    Transform2D transform;
    Vector2 motion;      // for cast_motion
    float margin = 0.0f; // grows the shape
    uint32_t collision_mask = 0xFFFFFFFFu;
    std::vector<ObjectID> exclude;
    bool collide_with_bodies = true;
    bool collide_with_areas = false;
};

struct PhysicsCastResult {
    bool hit = false;
    float safe_fraction = 1.0f;   // the shape can move this far without touching anything
    float unsafe_fraction = 1.0f; // and touches something here
    Vector2 point;
    Vector2 normal;
    PhysicsShapeResult collider;
};

// One blocked move of a body.
struct PhysicsMotionResult {
    bool collided = false;
    Vector2 travel;    // how far the body got
    Vector2 remainder; // what was left of the motion
    Vector2 position;  // contact point
    Vector2 normal;    // from the collider towards the body
    float fraction = 1.0f;
    ObjectID collider_id;
    Node2D* collider = nullptr;
    int collider_shape = 0;
    Vector2 collider_velocity;
    float depth = 0.0f; // overlap found at the start (recovery)
};

class PhysicsWorld2D : public std::enable_shared_from_this<PhysicsWorld2D> {
public:
    static constexpr float DEFAULT_CELL_SIZE = 64.0f;

    // The world of a tree, made on first use; it lives as long as the tree.
    static PhysicsWorld2D* get(SceneTree* tree);
    // The world of the tree `node` is in; nullptr outside a tree.
    static PhysicsWorld2D* for_node(const Node* node);

    explicit PhysicsWorld2D(SceneTree* tree);
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    SceneTree* get_tree() const { return _tree; }

    // World gravity (px/s^2) that rigid bodies scale by their gravity_scale (0 by default).
    void set_gravity(Vector2 g) { _gravity = g; }
    Vector2 get_gravity() const { return _gravity; }
    Vector2 get_gravity_at(Vector2 /*point*/) const { return _gravity; }

    // Queries. Each reflects the world as it is now (objects moved this step included).
    PhysicsRayResult intersect_ray(const PhysicsRayQueryParameters2D& params);
    std::vector<PhysicsShapeResult> intersect_point(const PhysicsPointQueryParameters2D& params, int max_results = 32);
    std::vector<PhysicsShapeResult> intersect_shape(const PhysicsShapeQueryParameters2D& params, int max_results = 32);
    // The same into `out` (emptied first, its capacity kept), for callers that query every step without
    // allocating. Answers the number of results.
    int intersect_shape_into(const PhysicsShapeQueryParameters2D& params, std::vector<PhysicsShapeResult>& out,
                             int max_results = 32);
    // Sweeps the shape along params.motion: how far it gets before touching anything.
    PhysicsCastResult cast_motion(const PhysicsShapeQueryParameters2D& params);

    // Static shapes that belong to a node that is not itself a collision object (a tile layer's
    // cells). The node is reported as the collider. Answers a handle, 0 when refused.
    uint64_t add_static_shape(Node2D* collider, const Shape2D& shape, const Transform2D& global_xform, uint32_t layer,
                              uint32_t mask = 0);
    void remove_static_shape(uint64_t handle);
    // Removes every static shape added for `collider`.
    void remove_static_shapes_of(const Node2D* collider);
    size_t get_static_shape_count() const;

    // Body motion (CharacterBody2D, RigidBody2D). Moves nothing: answers what would happen.
    // `from` is the body's global transform to start at. Overlaps at the start are first pushed
    // out (the push goes to *recovery); with recovery_as_collision such a push counts as a hit.
    bool body_test_motion(CollisionObject2D* body, const Transform2D& from, Vector2 motion, float margin,
                          PhysicsMotionResult& out, bool recovery_as_collision = false, Vector2* recovery = nullptr);
    // Bodies this body touches or nearly touches (within `margin`), for contact reports.
    std::vector<ObjectID> body_touching(CollisionObject2D* body, float margin);

    // Runs one physics step: rigid bodies, the overlap pass and its signals, ray casts.
    void step(double delta);
    uint64_t get_step_count() const { return _steps; }

    size_t get_object_count() const { return _live_records; }
    // Tile layers whose collision polygons are in the world.
    size_t get_tile_layer_count() const { return _tile_layers.size(); }

    // Engine-internal, used by the node classes.
    void _register(CollisionObject2D* object);
    void _unregister(CollisionObject2D* object);
    void _mark_moved(uint32_t slot);
    void _mark_shapes_changed(uint32_t slot);
    void _mark_state_changed(uint32_t slot);
    void _register_ray(RayCast2D* ray);
    void _unregister_ray(RayCast2D* ray);
    // The objects an area currently reports (entered and not yet exited), in entry order.
    std::vector<Node2D*> _area_overlaps(uint32_t slot, bool areas) const;
    bool _area_overlaps_node(uint32_t slot, ObjectID id) const;

private:
    enum class Kind : uint8_t { AREA, STATIC, CHARACTER, RIGID, RAW_STATIC };
    static constexpr uint32_t NO_SLOT = 0xFFFFFFFFu;

    // What the narrow phase reads comes first (the box, then the core's count, radius and points).
    struct ShapeSlot {
        Aabb2D aabb;
        int index = 0;
        ConvexCore core;
        Ref<Shape2D> shape;
        Transform2D local;
    };
    // A record's shapes: the first one (most objects have one) lives in the record itself, so the
    // broad and narrow phase find it beside the record's other fields instead of on the heap.
    class ShapeList {
    public:
        ShapeSlot* begin() { return _count > 1 ? _more.data() : &_first; }
        ShapeSlot* end() { return begin() + _count; }
        const ShapeSlot* begin() const { return _count > 1 ? _more.data() : &_first; }
        const ShapeSlot* end() const { return begin() + _count; }
        size_t size() const { return _count; }
        bool empty() const { return _count == 0; }
        void clear() {
            _first = ShapeSlot();
            _more.clear();
            _count = 0;
        }
        void push_back(ShapeSlot s) {
            if (_count == 0) {
                _first = std::move(s);
            } else {
                if (_count == 1) _more.push_back(std::move(_first));
                _more.push_back(std::move(s));
            }
            ++_count;
        }

    private:
        size_t _count = 0;
        ShapeSlot _first;
        std::vector<ShapeSlot> _more; // all of them once there are two or more
    };
    // What an area reports about one node (a node may own several records: a tile layer).
    struct NodeOverlap {
        ObjectID id;
        Node2D* node = nullptr;
        bool is_area = false;
        int count = 0;
        bool reported = false; // its enter has been emitted
        bool leaving = false;  // count fell to 0; its exit is waiting to be emitted
    };
    // A record is laid out by who reads it. Its first line holds its filters and flags, and all that a body
    // hitting it reports (the collider, its velocity); the next two what a moving body's own sync, motion
    // test and overlap pass read of it (box, transform, watchers, the first shape's box and core); what
    // areas alone use comes last. Records of far-off walls are read in no particular order, and a crowd's
    // records are walked one after another every step.
    struct alignas(64) Record {
        Kind kind = Kind::STATIC;
        bool alive = false;
        bool has_exceptions = false; // the object keeps collision exceptions (read from it only then)
        bool monitoring = false, monitorable = false;
        bool queued_sync = false, queued_detect = false;
        bool shapes_dirty = true, transform_dirty = true, state_dirty = true;
        bool in_hash = false;
        bool in_static_hash = false;
        bool unsettled = false;   // on the list of areas that changed in an overlap pass (areas only)
        bool cores_built = false; // the cores match `xform`
        uint32_t layer = 1, mask = 1;
        uint32_t memo = NO_SLOT;    // its BodyMemo, once it has moved (bodies only)
        uint32_t resting = NO_SLOT; // its id among the resting watchers while it is one (areas only)
        ObjectID collider_id;
        Node2D* collider = nullptr;
        CollisionObject2D* object = nullptr;
        Vector2 constant_velocity; // a static body's, as its node reports it
        Aabb2D aabb;
        Transform2D xform;
        std::vector<uint32_t> watchers; // areas that overlap this record
        ShapeList shapes;
        std::vector<uint32_t> seen;     // records this area overlaps (areas only)
        std::vector<NodeOverlap> nodes; // node-level view of `seen` (areas only)
        uint64_t raw_handle = 0;
        uint64_t recomputed_pass = 0;
    };
    // What a body moving into a record reads first, one cache line a record, in an array of its own
    // beside the records: records are large and a crowd meets them in no particular order, so a
    // candidate costs one line of a compact array (and no page of the large one) unless it is hit or
    // needs more than this.
    // The overlap pass reads the same line to turn away what its hash walks meet that cannot concern
    // the area (filters, monitorable) before it reads a record.
    struct alignas(64) Contact {
        static constexpr uint8_t ACTIVE = 1;       // alive with shapes
        static constexpr uint8_t CHECK_RECORD = 2; // the full test needs the record (exceptions, raw static)
        static constexpr uint8_t SIMPLE = 4;       // one shape, its core held here
        static constexpr uint8_t MONITORING = 8;   // an area that looks
        static constexpr uint8_t MONITORABLE = 16; // an area that lets itself be seen
        // The simple shape is an unturned box a point takes a short way against (Collision2D::box_form),
        // its first edge along y or along x: worked out when the points are written, not at every test.
        static constexpr uint8_t BOX_ALONG_Y = 32;
        static constexpr uint8_t BOX_ALONG_X = 64;
        static constexpr uint8_t BOX_FORMS = BOX_ALONG_Y | BOX_ALONG_X;
        static constexpr int MAX_POINTS = 4;
        static constexpr uint8_t NO_INDEX = 0xFF;
        uint32_t layer = 0;
        Kind kind = Kind::STATIC;
        uint8_t flags = 0;
        uint8_t count = 0;       // the simple shape's core
        uint8_t shape_index = 0; // and its index among the object's shapes (NO_INDEX: read the record)
        Aabb2D aabb;
        float radius = 0.0f;
        Vector2 points[MAX_POINTS];
        uint32_t mask = 0;
    };
    // What a body that hits a record reports of it, in an array of its own (two records a line): the hit
    // reads it beside the contact line instead of the large record, far off in a large world.
    struct Hit {
        ObjectID collider_id;
        Node2D* collider = nullptr;
        CollisionObject2D* moving = nullptr; // whose node reports its velocity (null: `constant_velocity`)
        Vector2 constant_velocity;
    };
    // What a moving body's last motion test found, so the next one (the next slide of the same move, or
    // the next step of a body that stays put) can reuse what cannot have changed: the walls near it, and
    // the whole recovery when it starts from the same place among the same candidates, none of which has
    // changed since (each contact's stamp counts its changes).
    struct Recovery {
        static constexpr uint32_t CAPACITY = 16;
        // What is read first comes first: a core is read only as far as its points go.
        bool valid = false;
        bool separations_hold = false;
        float margin = 0.0f;
        uint32_t count = 0;
        uint32_t candidates[CAPACITY];
        uint32_t stamps[CAPACITY];
        Vector2 pushed;
        float deepest = 0.0f;
        uint32_t deepest_slot = NO_SLOT;
        int deepest_shape = 0;
        Vector2 deepest_normal, deepest_point;
        ConvexCore from;  // the body's one shape where it started
        ConvexCore after; // and where recovery left it
        uint8_t measured[CAPACITY];
        Separation separations[CAPACITY];
    };
    // The monitoring areas round a body, for the overlap pass's look for new watchers of a body that
    // moved: every one whose box meets `reach`, while no area has come, gone, moved or changed whether it
    // monitors. It answers only when at most one of them meets the body's box (the walk would meet
    // several in an order of its own).
    struct Watchers {
        static constexpr uint32_t CAPACITY = 8;
        uint64_t version = 0; // 0: holds nothing
        Aabb2D reach;
        uint32_t count = 0;
        uint32_t ids[CAPACITY];
        Aabb2D boxes[CAPACITY];
    };
    // A whole motion test's answer, kept for a body that asks the same again: one standing against a wall
    // or caught in a corner tries the same motion from the same place step after step. It holds while the
    // body's record stays as it was, the static hash has not changed (so the gather would meet the same
    // walls) and no contact line of the static hash has been written since (`_static_stamps`, so each wall
    // it met is as it was). Kept only for tests that walked nothing but the static hash and met no record
    // that needs its node read.
    struct Replay {
        bool recovery_as_collision = false;
        uint32_t own_stamp = 0;
        uint64_t static_version = 0;
        uint64_t static_stamps = 0;
        Transform2D from;
        Vector2 motion;
        float margin = 0.0f;
        Vector2 pushed;
        PhysicsMotionResult result;
    };
    struct BodyMemo {
        // Which of `replays` hold an answer, read first: a body that keeps moving has none, and its tests
        // read no more of them.
        uint8_t replays_held = 0;
        uint8_t next_replay = 0;
        SpatialHash2D::QueryMemo statics;
        SpatialHash2D::CellMemo dynamics;
        Watchers watchers;
        Recovery recovery;
        // The last few tests: a body against a wall tries the motion, then the slide along it; one caught in a
        // corner slides from wall to wall as often as a move allows (four times by default).
        static constexpr int REPLAYS = 4;
        Replay replays[REPLAYS];
    };
    struct Event {
        uint32_t area_slot;
        ObjectID other;
        bool enter;
        bool done;
    };
    struct Exit {
        ObjectID area;
        Node2D* other;
        bool is_area;
    };

    // Empties a record for reuse.
    static void _reset_record(Record& r);
    uint32_t _new_slot();
    void _free_slot(uint32_t slot);
    void _queue_sync(uint32_t slot);
    void _sync();
    void _sync_record(uint32_t slot);
    void _collect_shapes(Record& r);
    // Answers whether the shapes moved (false: only the same transform again); *shifted tells whether the
    // cores were only shifted (rotation and scale as they were).
    bool _rebuild_cores(Record& r, bool shapes_changed, bool* shifted = nullptr);
    void _place_in_hash(uint32_t slot);
    // Notes the layer and mask of a record in a hash among the bits of that hash.
    void _add_hash_bits(const Record& r);

    bool _is_body(const Record& r) const { return r.kind != Kind::AREA; }
    bool _active(const Record& r) const { return r.alive && !r.shapes.empty(); }
    bool _area_sees(const Record& a, uint32_t a_slot, const Record& other, uint32_t other_slot) const;
    bool _records_overlap(const Record& a, const Record& b) const;
    // Whether the record of `slot` is a monitoring area (by its contact line, which mirrors the record).
    bool _may_watch(uint32_t slot) const {
        const Contact& c = _contacts[slot];
        return c.kind == Kind::AREA && (c.flags & Contact::MONITORING);
    }
    bool _query_accepts(const Record& r, uint32_t mask, bool bodies, bool areas,
                        const std::vector<ObjectID>& exclude) const;

    template <class Fn>
    void _query_all(const Aabb2D& box, uint32_t layer, uint32_t mask, Fn&& fn);
    // _query_all(box, 0, mask, fn) for a moving body's motion test, through its memo of the static hash; the
    // dynamic hash is walked only when a body there could be on `mask` (the test turns every area away).
    template <class Fn>
    void _query_all_remembered(const Aabb2D& box, uint32_t mask, SpatialHash2D::QueryMemo& statics,
                               SpatialHash2D::CellMemo& dynamics, Fn&& fn);

    void _detect();
    // Recomputes what a changed area sees. When its walk of the dynamic hash took down the resting
    // monitoring areas that may now see it (appended to `watchers_found`), answers true.
    bool _recompute_area(uint32_t slot, uint64_t pass, std::vector<uint32_t>& watchers_found);
    void _test_pair(uint32_t area_slot, uint32_t other_slot);
    // The overlap pass's look for monitoring areas that may now see the body of record `r`, answered from
    // the body's memo: calls consider(area) for each and answers true, or answers false (walk the hash).
    template <class Fn>
    bool _watchers_from_memo(const Record& r, Fn&& consider);
    // Brings the resting watchers up to date at the start of a pass, whose changed records are `changed`.
    void _settle_watchers(const std::vector<uint32_t>& changed, uint64_t pass);
    // Places the area of `slot` among the resting watchers with its box, or takes it out.
    void _rest_watcher(uint32_t slot);
    void _unrest_watcher(uint32_t slot);
    // The same look answered from the resting watchers: calls consider(area) for the one that may see the
    // record `r` and answers true, or answers false when several may (the walk of the dynamic hash gives
    // their order).
    template <class Fn>
    bool _watchers_at_rest(uint32_t slot, const Record& r, uint64_t pass, Fn&& consider);
    void _add_seen(uint32_t area_slot, uint32_t other_slot);
    void _remove_seen(uint32_t area_slot, uint32_t other_slot, std::vector<Exit>* exits_now);
    void _emit_events();
    void _emit_exits(const std::vector<Exit>& exits);
    void _cancel_event(uint32_t area_slot, ObjectID other, bool enter);
    void _drop_record(uint32_t slot, std::vector<Exit>& exits);

    bool _body_blocks(const Record& mover, const CollisionObject2D* mover_object, const Record& other) const;
    // The kept answer of the body of `slot` to this test, or null. Answers that can never hold again (the
    // body or the static hash changed since) are dropped on the way.
    const Replay* _find_replay(BodyMemo& memo, uint32_t slot, const Transform2D& from, Vector2 motion, float margin,
                               bool recovery_as_collision);
    // Keeps the answer of a test whose gather walked the static hash alone.
    void _keep_replay(BodyMemo& memo, uint32_t slot, const Transform2D& from, Vector2 motion, float margin,
                      bool recovery_as_collision, Vector2 pushed, const PhysicsMotionResult& result);
    void _update_contact(uint32_t slot);
    // The same for a record that only moved (its filters and shapes as they were, its cores shifted): its
    // box and points.
    void _shift_contact(uint32_t slot);
    // The contact flags of a simple core's box form.
    static uint8_t _box_form_flags(const ConvexCore& core);
    // Calls fn(shape box, core, position among the record's shapes, the core's box form) for each shape of
    // `slot`.
    template <class Fn>
    void _for_each_contact_shape(uint32_t slot, Fn&& fn);
    Vector2 _velocity_of(uint32_t slot) const;
    // The index a hit on the shape at `position` among the record's shapes reports (from the contact line
    // when it holds it, so a hit on a wall reads only the first line of the wall's record).
    int _reported_shape(uint32_t slot, int position) const;
    void _update_rays();
    void _attach_tile_layer(TileMapLayer* layer);
    void _detach_tile_layer(const Node* layer);
    void _step_rigid(double delta);

    SceneTree* _tree = nullptr;
    LargeArray<Record> _records;
    LargeArray<Contact> _contacts; // one a record
    LargeArray<Hit> _hits;         // one a record
    LargeArray<uint32_t> _stamps;  // one a record: bumped whenever its contact line is written
    // Bumped whenever the contact line of a record in the static hash is written: while it and the static
    // hash's version stay as they were, every wall a gather of the static hash meets is as it was.
    uint64_t _static_stamps = 1;
    LargeArray<BodyMemo> _body_memos;
    // Counts the changes of areas in the dynamic hash (placed, moved, removed, monitoring switched); and
    // its value at the end of the last overlap pass (areas that rest between passes are worth remembering).
    uint64_t _area_version = 1;
    uint64_t _area_version_at_pass = 0;
    std::vector<uint32_t> _free_memos;
    ConvexCore _contact_core; // a simple contact's core, unpacked for the narrow phase
    std::vector<uint32_t> _free;
    size_t _live_records = 0;
    SpatialHash2D _static_hash;
    SpatialHash2D _dynamic_hash;
    // The monitoring areas of the dynamic hash that did not change in the current overlap pass (kept from
    // pass to pass, so an area that rests stays in and one moving every step stays out), with the boxes they
    // have there: the pass looks for the resting watchers of what moved here instead of among the crowd of
    // bodies and moving areas of the dynamic hash. `_unsettled` holds the areas that changed in a pass and
    // have not settled into it since (each once, by its record's `unsettled`).
    // Its ids are its own (a hash sizes its entries by the largest id, and the areas are few among the
    // records): `_resting_slots` maps them to records, `_free_resting` holds those given up.
    SpatialHash2D _resting_watchers;
    std::vector<uint32_t> _resting_slots, _free_resting;
    std::vector<uint32_t> _unsettled;
    // Every layer and mask bit ever placed in each hash (never cleared: a bit may be stale, never missing).
    struct HashBits {
        uint32_t layers = 0, masks = 0;
        void add(uint32_t layer, uint32_t mask) {
            layers |= layer;
            masks |= mask;
        }
    };
    HashBits _static_bits, _dynamic_bits;
    // The same for the bodies of the dynamic hash alone: a motion test, which areas never block, walks that
    // hash only when one of them could be on its mask (a crowd walking past trees' hurt areas on the wall
    // layer walks nothing there).
    HashBits _dynamic_body_bits;
    // Every layer and mask a monitoring area has had: a moved record none of them can concern looks
    // for no new watcher.
    HashBits _monitor_bits;
    std::vector<uint32_t> _sync_queue;
    std::vector<uint32_t> _detect_queue;
    std::vector<Event> _events;
    std::vector<uint32_t> _rigid_slots;
    std::vector<ObjectID> _rays;
    std::vector<std::unique_ptr<TileMapCollision>> _tile_layers;
    NodeWatch _tile_layer_watch;
    uint64_t _next_raw_handle = 1;
    std::vector<std::pair<uint64_t, uint32_t>> _raw_index; // handle -> slot, sorted by handle
    Vector2 _gravity{0.0f, 980.0f};
    uint64_t _steps = 0;
    uint64_t _pass = 0;
    // Scratch space of body_test_motion and the overlap pass (neither runs user code).
    std::vector<ConvexCore> _scratch_cores;
    std::vector<uint32_t> _scratch_candidates;
    std::vector<uint32_t> _scratch_areas;
    std::vector<uint32_t> _scratch_now;
    std::vector<Aabb2D> _scratch_boxes;
    ConvexCore _scratch_round_starts[4];                // where a one-shape body started each round of recovery
    std::vector<Separation> _scratch_round_separations; // what each round measured, a row of candidates a round
    std::vector<uint8_t> _scratch_round_measured;
    std::vector<uint32_t> _scratch_unsettled;
    std::vector<uint32_t> _scratch_before;
    std::vector<uint32_t> _scratch_found;
    std::vector<std::pair<uint32_t, uint32_t>> _scratch_found_at;
    std::vector<uint32_t> _sync_walk;
    std::vector<uint32_t> _scratch_drop;     // _drop_record's copy of a record's pairs
    std::vector<ObjectID> _scratch_stepping; // the rigid bodies and the rays of this step
    bool _stepping_rigid = false;            // _scratch_stepping holds the rigid bodies being stepped
    int _hook_id = 0;
};
