#include "tests/support/rtalloc.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include "platform/sound/realtime.h"
#include "platform/sys/threadrules.h"

namespace {

std::atomic<long> counted{0};
std::atomic<int> allowed{0};
thread_local int allowedHere = 0;

// backtrace() loads its unwinder on first use, which allocates: done once before any audio thread
const bool unwinderLoaded = [] {
    void* frames[2];
    return backtrace(frames, 2) >= 0;
}();

void write(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (::write(2, p, 1) < 0) return;
}

// On an audio thread: counted, and under the checks the end of the test with this thread's stack.
// Nothing here allocates.
void onAudioThread(std::size_t bytes)
{
    counted.fetch_add(1, std::memory_order_relaxed);
    if (allowed.load(std::memory_order_relaxed) > 0 || allowedHere > 0 || !threads::checksOn()) return;
    char line[128];
    std::snprintf(line, sizeof line, "real-time rule broken on an audio thread: allocating %zu bytes, at\n", bytes);
    write(line);
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, 2);
    // the test ends here: it may allocate now, to name the frames of this binary
    sound::renderingInRealTime = false;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) std::abort();
    std::string names = std::string("addr2line -Cfipe '") + self + "'";
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname ||
            std::string_view(info.dli_fname).find(".so") != std::string_view::npos)
            continue;
        char at[32];
        // the call's own instruction, one byte before the return address
        std::snprintf(at, sizeof at, " 0x%zx",
                      std::size_t(reinterpret_cast<std::uintptr_t>(frames[i]) -
                                  reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1));
        names += at;
    }
    write("in this binary:\n");
    if (std::system((names + " >&2").c_str()) != 0) write("(addr2line could not name them)\n");
    std::abort();
}

void* allocate(std::size_t n, std::size_t align = 0) noexcept
{
    if (sound::renderingInRealTime) onAudioThread(n);
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    void* p = nullptr;
    return posix_memalign(&p, align, n) == 0 ? p : nullptr;
}

void* allocateOrThrow(std::size_t n, std::size_t align = 0)
{
    if (void* p = allocate(n, align)) return p;
    throw std::bad_alloc();
}

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
extern "C" char __executable_start[];
extern "C" char etext[];
#endif

// ThreadSanitizer leaves out the blocks that a library it does not instrument allocates and frees
// (tests/tsan.supp's called_from_lib) by the caller of its own operator new and delete, which
// these replace: so a block allocated or freed from outside this executable is not tracked here
// either (Qt's queue and thread pool hand theirs over under locks the sanitizer cannot see).
// Every access our own code makes stays checked. Without the sanitizer it does nothing.
class Untracked {
public:
#if defined(__SANITIZE_THREAD__)
    explicit Untracked(const void* caller) : on_(caller < __executable_start || caller >= etext)
    {
        if (on_) __tsan_ignore_thread_begin();
    }
    ~Untracked()
    {
        if (on_) __tsan_ignore_thread_end();
    }
    Untracked(const Untracked&) = delete;
    Untracked& operator=(const Untracked&) = delete;

private:
    bool on_;
#else
    explicit Untracked(const void*) {}
#endif
};

}  // namespace

namespace rtalloc {

long audioAllocations() { return counted.load(); }

AllowOnAudioThread::AllowOnAudioThread() { allowed.fetch_add(1); }
AllowOnAudioThread::~AllowOnAudioThread() { allowed.fetch_sub(1); }
AllowHere::AllowHere() { ++allowedHere; }
AllowHere::~AllowHere() { --allowedHere; }

}  // namespace rtalloc

// Every form, so that what one form took another gives back to the same heap.
void* operator new(std::size_t n)
{
    const Untracked caller(__builtin_return_address(0));
    return allocateOrThrow(n);
}
void* operator new[](std::size_t n)
{
    const Untracked caller(__builtin_return_address(0));
    return allocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    const Untracked caller(__builtin_return_address(0));
    return allocateOrThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    const Untracked caller(__builtin_return_address(0));
    return allocateOrThrow(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    return allocate(n, std::size_t(a));
}
void operator delete(void* p) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    const Untracked caller(__builtin_return_address(0));
    std::free(p);
}
