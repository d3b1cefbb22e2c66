#include "mainwindow/logic/seam.h"

#include <cstdio>
#include <cstdlib>

namespace seams {

bool testRun()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    static const bool on = [] {
        const char* v = std::getenv("OSTREL_RT_CHECKS");
        return v && *v && *v != '0';
    }();
    return on;
#endif
}

void unbound(const char* name)
{
    std::fprintf(stderr, "ostrelkorvanta: a seam nobody bound was called: %s\n", name ? name : "(no name)");
    std::fflush(stderr);
    if (testRun()) std::abort();
}

}  // namespace seams
