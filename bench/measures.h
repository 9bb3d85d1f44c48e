#pragma once
// What the benchmarks read besides the wall clock: this thread's CPU time and the memory the
// process holds.

#include <unistd.h>

#include <cstdio>
#include <ctime>

// CPU seconds of this thread: the work a piece took, whatever else the machine was doing.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Resident memory of the process in KiB.
inline long residentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}
