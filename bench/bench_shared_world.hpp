#pragma once
// A world (a scene tree with its services) shared by the benchmarks of one file, made when the first of
// them asks and torn down when every benchmark has run, before the program ends: the engine's own
// per-thread and static state is still there while its tree goes (a function's static world would go
// after it, at exit).

#include <functional>

namespace bench_shared {

// Runs `release` when the benchmarks are done (the last registered first).
void release_at_end(std::function<void()> release);
// Runs the releases now (the benchmarks' main calls it).
void release_all();

template <class World>
World& world() {
    static World* made = nullptr;
    if (made == nullptr) {
        made = new World();
        release_at_end([] {
            delete made;
            made = nullptr;
        });
    }
    return *made;
}

} // namespace bench_shared
