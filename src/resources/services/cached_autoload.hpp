#pragma once
// A global service reached every frame without looking it up by name every frame. It answers exactly what
// autoload<T>(name) answers: the root's child of that name when it is a T, nullptr when it is absent or
// queued for deletion. The node found is kept as a weak reference and used again while it is alive, still
// a child of the current root and still holds the name; once it is freed, moved, renamed or replaced (a
// new tree, a new service under the name) the next call looks the name up again. A miss is not kept: a
// service added later is found on the next call.

#include <string_view>

#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"

template <class T>
class CachedAutoload {
public:
    // `name` must outlive the cache (a service's NODE_NAME constant).
    explicit CachedAutoload(std::string_view name) : _name(name) {}

    T* get() const {
        Node* root = autoload_detail::service_root();
        if (root == nullptr) return nullptr;
        Node* node = _node.get();
        if (node == nullptr || node->get_parent() != root || node->get_name() != _name) {
            node = root->find_child(_name, false);
            _node = WeakRef<Node>(node);
            _typed = node != nullptr ? dynamic_cast<T*>(node) : nullptr;
        }
        if (node == nullptr || node->is_queued_for_deletion()) return nullptr;
        return _typed;
    }

private:
    std::string_view _name;
    mutable WeakRef<Node> _node;
    mutable T* _typed = nullptr;
};

// autoload<T>() for a service of its own NODE_NAME reached every frame: the named child is kept as above,
// and only when the name answers nothing are the name and then the root's children by type searched again.
template <NamedAutoload T>
T* cached_autoload() {
    static const CachedAutoload<T> named(T::NODE_NAME);
    if (T* kept = named.get()) return kept;
    return autoload<T>();
}
