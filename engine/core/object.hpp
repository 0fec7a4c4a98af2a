#pragma once
// Object identity and lifetime: never-reused ids, validity tests and weak references.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

class Node;
class InputEvent;

struct ObjectID {
    uint64_t value = 0;
    constexpr ObjectID() = default;
    constexpr explicit ObjectID(uint64_t v) : value(v) {}
    constexpr bool is_valid() const { return value != 0; }
    constexpr bool operator==(const ObjectID& o) const { return value == o.value; }
    constexpr bool operator!=(const ObjectID& o) const { return value != o.value; }
    constexpr bool operator<(const ObjectID& o) const { return value < o.value; }
};

struct ObjectIDHash {
    size_t operator()(const ObjectID& id) const noexcept { return std::hash<uint64_t>()(id.value); }
};

template <class T>
using Ref = std::shared_ptr<T>;

// The input hooks a node class leaves as Node's own (bit 1: _input, bit 2: _unhandled_input), known from
// the class alone: &T::_input names Node::_input exactly when neither T nor a class between overrides it.
// An override out of public reach (or an overload) is taken as a hook. Zero for a class that is not a node.
template <class T>
constexpr uint8_t qm_default_input_hooks() {
    uint8_t bits = 0;
    if constexpr (requires { &T::_input; }) {
        if constexpr (std::is_same_v<decltype(&T::_input), void (Node::*)(InputEvent&)>) bits |= 1;
    }
    if constexpr (requires { &T::_unhandled_input; }) {
        if constexpr (std::is_same_v<decltype(&T::_unhandled_input), void (Node::*)(InputEvent&)>) bits |= 2;
    }
    return bits;
}

// Declares the run-time class name of a class; subclasses override it. It also tells a node which input
// hooks its class leaves as the default, so the tree's input passes skip it from the moment it joins a
// parent (the answer names the class it is true for: a subclass without this line gets nothing from it).
// That member overrides Object's without saying so: the line also serves classes that are not objects
// (resources), where it is a plain member nobody calls.
#define QM_CLASS(Name, Base)                                                                                           \
public:                                                                                                                \
    using super_type = Base;                                                                                           \
    static constexpr const char* class_static_name() { return #Name; }                                                 \
    std::string get_class() const override { return #Name; }                                                           \
                                                                                                                       \
protected:                                                                                                             \
    const std::type_info& _class_default_input_hooks(uint8_t& hooks) const {                                           \
        hooks = qm_default_input_hooks<Name>();                                                                        \
        return typeid(Name);                                                                                           \
    }                                                                                                                  \
                                                                                                                       \
private:

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectID get_instance_id() const { return _id; }
    virtual std::string get_class() const { return "Object"; }
    static constexpr const char* class_static_name() { return "Object"; }
    // True for a scene node (Node's constructor says so), so that a node is found from its id without a
    // cast (instance_node, engine/scene/node.hpp).
    bool is_node() const { return _is_node; }

protected:
    void _set_is_node() { _is_node = true; }
    // The class of the innermost QM_CLASS line, and (in `hooks`) the input hooks it leaves as Node's own
    // (see qm_default_input_hooks); a node trusts it only when that class is its own.
    virtual const std::type_info& _class_default_input_hooks(uint8_t& hooks) const {
        hooks = 0;
        return typeid(Object);
    }

private:
    ObjectID _id;
    bool _is_node = false;
};

namespace object_detail {
// The registry's slot table, read inline by ObjectDB lookups (they run for every node every frame).
struct Slot {
    uint64_t id = 0;
    Object* object = nullptr;
};
inline constexpr uint64_t SLOT_MASK = (uint64_t(1) << 24) - 1;
inline const Slot* g_slots = nullptr;
inline size_t g_slot_count = 0;
} // namespace object_detail

class ObjectDB {
public:
    static Object* get_instance(ObjectID id) {
        const uint64_t slot = id.value & object_detail::SLOT_MASK;
        if (!id.is_valid() || slot >= object_detail::g_slot_count) return nullptr;
        const object_detail::Slot& s = object_detail::g_slots[slot];
        return s.id == id.value ? s.object : nullptr;
    }
    static bool is_valid(ObjectID id) { return get_instance(id) != nullptr; }
    static size_t live_count();
};

inline bool is_instance_valid(ObjectID id) { return ObjectDB::is_valid(id); }
bool is_instance_valid(const Object* object);

template <class T, class U>
T* as(U* p) {
    return dynamic_cast<T*>(p);
}
template <class T, class U>
const T* as(const U* p) {
    return dynamic_cast<const T*>(p);
}

// A reference to an object that may be freed: get() answers nullptr once it is gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : _id(p ? static_cast<const Object*>(p)->get_instance_id() : ObjectID()), _ptr(p) {}
    T* get() const { return (_ptr && ObjectDB::get_instance(_id)) ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectID id() const { return _id; }
    void reset() { *this = WeakRef(); }
    bool operator==(const WeakRef& o) const { return _id == o._id; }

private:
    ObjectID _id;
    T* _ptr = nullptr;
};

// Looks an id up and casts it; nullptr when freed or of another class.
template <class T>
T* object_from_id(ObjectID id) {
    return dynamic_cast<T*>(ObjectDB::get_instance(id));
}
