// The sanitized builds' own defaults for the address sanitizer's runtime; ASAN_OPTIONS still overrides
// each of them. Every executable takes this file in with the whole game library.
//
// intercept_tls_get_addr=0: the runtime that GCC 12 ships reads each thread's blocks of thread-local
// storage that libraries loaded at run time get from malloc. A block that begins 16 bytes past a page it
// takes for one with an old C library's header before it: what it reads there is the allocator's own
// header of the block, and it then scans from an address made of the allocation's stack id. The leak
// check at the end of the run dies on it ("Tracer caught signal 11") and fails a run that passed. Mesa's
// GL driver gets such a block on the main thread; where it lands depends on every allocation before it.
// Without the interception nothing goes unseen: the C library makes those blocks itself, and the leak
// checker already follows what the dynamic loader allocates.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
