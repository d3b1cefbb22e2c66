// Every test binary's allocator: operator new and delete over malloc and free, counting what an
// audio thread (sound::renderingInRealTime: a device callback, the no-sound clock, a test
// rendering as one) allocates. With the real-time checks on (OSTREL_RT_CHECKS, which every test
// runs with, or a sanitizer build) such an allocation aborts the test with the allocating
// thread's stack, unless a test allowed it for a while:
//
//   rtalloc::AllowOnAudioThread allow;       // the audio thread may allocate: counted only
//   const long before = rtalloc::audioAllocations();
//   ... render ...
//   EXPECT_EQ(rtalloc::audioAllocations() - before, 0);
#pragma once

namespace rtalloc {

// The allocations made on audio threads since the process began.
long audioAllocations();

// While one lives (on any thread), an allocation on an audio thread is counted and goes on.
class AllowOnAudioThread {
public:
    AllowOnAudioThread();
    ~AllowOnAudioThread();
    AllowOnAudioThread(const AllowOnAudioThread&) = delete;
    AllowOnAudioThread& operator=(const AllowOnAudioThread&) = delete;
};

// The same for the allocations of this thread alone: a test playing an audio thread makes its
// own buffers under one, and the code it calls stays checked.
class AllowHere {
public:
    AllowHere();
    ~AllowHere();
    AllowHere(const AllowHere&) = delete;
    AllowHere& operator=(const AllowHere&) = delete;
};

}  // namespace rtalloc
