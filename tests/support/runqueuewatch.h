// The time a process's threads ran, and waited in a run queue, so far, as the kernel counts them
// (schedstat): a thread that is ready to run but not running waits for the machine.
#pragma once

#include <fstream>
#include <string>

#include <dirent.h>
#include <sys/types.h>

class RunQueueWatch {
public:
    struct Sample {
        long long waitNs = 0, runNs = 0;
    };
    // The time every thread of `pid` ran and waited in a run queue so far (schedstat's first two
    // fields); a wait of -1 when the process is gone.
    static Sample counts(pid_t pid)
    {
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        DIR* d = opendir(dir.c_str());
        if (!d) return {-1, -1};
        Sample sum;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            long long run = 0, wait = 0;
            if (f >> run >> wait) {
                sum.runNs += run;
                sum.waitNs += wait;
            }
        }
        closedir(d);
        return sum;
    }
};
