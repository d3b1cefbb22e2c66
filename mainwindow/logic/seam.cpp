/*
 * Reports an unbound seam's call on standard error, writing a null name as "(no name)", and aborts
 * only when threads::checksOn() holds.
 */
#include "mainwindow/logic/seam.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sys/threadrules.h"

namespace seams {

bool testRun() { return threads::checksOn(); }

void unbound(const char* name)
{
    std::fprintf(stderr, "ostrelkorvanta: a seam nobody bound was called: %s\n", name ? name : "(no name)");
    std::fflush(stderr);
    if (testRun()) std::abort();
}

}  // namespace seams
