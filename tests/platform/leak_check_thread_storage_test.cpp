// The sanitized build's leak check survives a thread whose block of thread-local storage, from a library
// loaded at run time, begins 16 bytes past a page (tools/sanitizer_options.cpp says why it would not):
// the GL tests' processes meet one wherever Mesa's block lands there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uintptr_t PAGE = 4096;

// In a thread of its own, takes 16-byte blocks until the next one from this thread's cache begins 16 bytes
// past a page, then asks for the library's slot, whose block the C library takes from malloc next; runs
// the leak check while the thread holds that block. Returns where the block began (a thread whose cache
// skips an address puts it elsewhere), and the check's answer in `leaks`.
uintptr_t check_with_a_block_past_a_page(void** (*slot)(), int* leaks) {
    uintptr_t block = 0;
    std::thread worker([&] {
        std::vector<void*> taken;
        taken.reserve(4096);
        for (int i = 0; i < 4096; ++i) {
            void* p = std::malloc(16);
            taken.push_back(p);
            if (reinterpret_cast<uintptr_t>(p) % PAGE == PAGE - 16) break;
        }
        block = reinterpret_cast<uintptr_t>(slot());
        slot()[0] = taken.back(); // something the block alone holds
        taken.pop_back();
#if defined(__SANITIZE_ADDRESS__)
        *leaks = __lsan_do_recoverable_leak_check();
#else
        *leaks = 0;
#endif
        std::free(slot()[0]);
        slot()[0] = nullptr;
        for (void* p : taken) std::free(p);
    });
    worker.join();
    return block;
}

TEST(LeakCheck, ReadsALoadedLibrarysThreadStorageThatBeginsPastAPage) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitized build checks for leaks";
#endif
    void* library = dlopen(QUELMOR_TLS_PROBE, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto slot = reinterpret_cast<void** (*)()>(dlsym(library, "quelmor_tls_probe_slot"));
    ASSERT_NE(slot, nullptr) << dlerror();
    // A thread's cache hands out its blocks in address order as a rule; a few threads make sure.
    std::vector<std::string> missed;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int leaks = -1;
        const uintptr_t block = check_with_a_block_past_a_page(slot, &leaks);
        if (block % PAGE != 16) {
            missed.push_back(std::to_string(block % PAGE));
            continue;
        }
        // Had the check read the block wrongly, the process would have died in it.
        EXPECT_EQ(leaks, 0) << "the block's own pointer was taken for a leak";
        dlclose(library);
        return;
    }
    ADD_FAILURE() << "no thread's block began 16 bytes past a page; they began at " << ::testing::PrintToString(missed);
    dlclose(library);
}

} // namespace
