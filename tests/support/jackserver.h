// A JACK server of our own for a test: the dummy driver (no sound card), real-time where the
// machine allows it (as a real server runs: its clients' callbacks are real-time threads too),
// a server name unique to this process, waited for with jack_wait and stopped by its pid.
// Where real-time scheduling is refused the server runs without it and says so on stderr;
// realTime() tells which. JACK_DEFAULT_SERVER points this process's clients (PortAudio
// included) at it.
#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/toolprocess.h"

class JackServer {
public:
    explicit JackServer(int rate = 44100, int period = 256) : rate_(rate), period_(period)
    {
        static int serial = 0;
        name_ = "ostrel_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    }
    ~JackServer()
    {
        stop();
        unlink(logPath().c_str());
    }

    // True once the server answers. A restart keeps JACK's shared registry: this process's
    // libjack still maps it and would not find a server entered in a new one.
    // Only the first server of a process clears what dead servers left: a later one would
    // take away the registry that this process's libjack still maps, and not be found.
    bool start() { return startServer(!cleared().exchange(true)); }
    // JACK allows a handful of servers at once: with tests running side by side, wait for a slot.
    // A helper process whose parent test maps JACK's registry (the machine gauge) passes
    // mayClearStale false: clearing there would take the registry from under the parent.
    bool startWhenFree(bool mayClearStale = true)
    {
        if (!mayClearStale) cleared().store(true);
        for (int i = 0; i < 60; ++i) {
            if (start()) return true;
            usleep(500000);
        }
        return false;
    }
    // What dead servers left goes once per process, before this process's first server or the
    // first helper of it that starts one (the machine gauge).
    static void clearStaleOnce()
    {
        if (cleared().exchange(true)) return;
        const int lock = lockStarts();
        clearStaleShm();
        if (lock >= 0) close(lock);
    }
    bool restart()
    {
        stop();
        return startServer(false);
    }

private:
    static std::atomic<bool>& cleared()
    {
        static std::atomic<bool> done{false};
        return done;
    }
    // Held while a server starts or stale files go; closing the descriptor lets go.
    static int lockStarts()
    {
        int lock = open("/dev/shm/ostrel-jackd-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0) lock = open("/tmp/ostrel-jackd-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0) flock(lock, LOCK_EX);
        return lock;
    }
    bool startServer(bool clearStale)
    {
        // servers starting at the same moment trip over each other's shared memory; the lock
        // lies beside that memory, so it holds for every process that shares it
        const int lock = lockStarts();
        if (clearStale) clearStaleShm();
        bool up = launch(true);
        if (up && !realTime_) {
            std::fprintf(stderr, "JACK test server %s runs without real-time scheduling: the machine refused it\n",
                         name_.c_str());
        } else if (!up && refusedRealTime()) {
            std::fprintf(stderr, "JACK test server %s could not start real-time; trying without\n", name_.c_str());
            up = launch(false);
        }
        if (lock >= 0) close(lock);
        return up;
    }

    // JACK keeps eight server entries in its shared registry and only reclaims a dead entry
    // for a server of the same name; killed test servers (unique names) would fill it and
    // every later server start would hang. With no JACK server alive, whatever JACK left in
    // /dev/shm is stale and goes. A server may run where our /proc does not show it (another
    // PID namespace sharing /dev/shm): one that answers on its socket is alive too. Wiping the
    // files of a live server breaks its clients (sockets gone, shared memory mapped again from
    // another server's segments) and can crash them.
    static void clearStaleShm()
    {
        if (anyJackdAlive() || anyServerAnswers()) return;
        DIR* d = opendir("/dev/shm");
        if (!d) return;
        while (dirent* e = readdir(d)) {
            if (std::strncmp(e->d_name, "jack", 4) == 0)
                unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);
    }

    // A JACK server listens on /dev/shm/jack_<server>_<uid>_0; a stale socket file refuses.
    static bool anyServerAnswers()
    {
        DIR* d = opendir("/dev/shm");
        if (!d) return false;
        bool answered = false;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("jack_", 0) != 0 || name.size() < 7 || name.compare(name.size() - 2, 2, "_0") != 0) continue;
            const std::string path = "/dev/shm/" + name;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (path.size() >= sizeof addr.sun_path) continue;
            std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) continue;
            answered = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            if (answered) break;
        }
        closedir(d);
        return answered;
    }

    static bool anyJackdAlive()
    {
        DIR* d = opendir("/proc");
        if (!d) return true;
        bool alive = false;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            char path[300], buf[256] = {};
            std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
            int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            close(fd);
            if (n <= 0) continue;
            // "pid (comm) state ..."
            const char* open_ = std::strchr(buf, '(');
            const char* close_ = std::strrchr(buf, ')');
            if (!open_ || !close_ || close_ < open_ || close_[1] == 0) continue;
            const std::string comm(open_ + 1, close_);
            const char state = close_[2];
            if ((comm == "jackd" || comm.rfind("jackd", 0) == 0) && state != 'Z') {
                alive = true;
                break;
            }
        }
        closedir(d);
        return alive;
    }

    // The server's log tells of real-time scheduling it could not have.
    bool refusedRealTime() const
    {
        QFile log(QString::fromStdString(logPath()));
        if (!log.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = log.readAll().toLower();
        return text.contains("cannot use real-time") || text.contains("acquireselfrealtime") ||
               text.contains("operation not permitted");
    }

    // Whether a thread of the process runs under SCHED_FIFO or SCHED_RR (policy, field 41 of
    // each task's stat).
    static bool anyThreadRealTime(pid_t pid)
    {
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        DIR* d = opendir(dir.c_str());
        if (!d) return false;
        bool rt = false;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const std::string path = dir + "/" + e->d_name + "/stat";
            char buf[1024] = {};
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            close(fd);
            const char* p = n > 0 ? std::strrchr(buf, ')') : nullptr;
            if (!p) continue;
            // fields after the name start with the state, field 3
            int field = 2;
            long policy = -1;
            for (const char* q = p + 1; *q; ++q)
                if (*q == ' ' && ++field == 41) {
                    policy = std::strtol(q + 1, nullptr, 10);
                    break;
                }
            if (policy == 1 || policy == 2) {
                rt = true;
                break;
            }
        }
        closedir(d);
        return rt;
    }

    bool launch(bool realtime)
    {
        // The test already runs threads: the child may only make async-signal-safe calls, so
        // everything it needs is made here.
        const QString jackd = QStandardPaths::findExecutable("jackd");
        if (jackd.isEmpty()) return false;
        const std::string path = jackd.toStdString(), log = logPath();
        const std::string r = std::to_string(rate_), p = std::to_string(period_);
        std::vector<const char*> argv{"jackd"};
        if (realtime) argv.insert(argv.end(), {"-R", "-P", "70"});
        else argv.push_back("--no-realtime");
        argv.insert(argv.end(), {"-n", name_.c_str(), "-d", "dummy", "-r", r.c_str(), "-p", p.c_str(), "-P", "4", "-C",
                                 "4", nullptr});
        std::vector<std::string> envText{"JACK_NO_AUDIO_RESERVATION=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0) envText.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_ = fork();
        if (pid_ == 0) {
            // dies with the test, even a killed one
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // quiet: the server talks on every client and every xrun
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execve(path.c_str(), const_cast<char* const*>(argv.data()), envp.data());
            _exit(127);
        }
        if (pid_ < 0) return false;
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        if (testsupport::runTool("jack_wait", {"-w", "-t", "20"}, nullptr, 30000) != 0) {
            stop();
            QFile log(QString::fromStdString(logPath()));
            if (log.open(QIODevice::ReadOnly))
                fprintf(stderr, "jackd %s did not come up:\n%s\n", name_.c_str(), log.readAll().right(2000).constData());
            return false;
        }
        // the driver's thread takes its real-time priority as the server starts
        realTime_ = realtime && anyThreadRealTime(pid_);
        return true;
    }

public:
    void stop()
    {
        testsupport::endChild(pid_);
        pid_ = -1;
    }

    const std::string& name() const { return name_; }
    // TMPDIR, or /tmp without one: where the servers' and gauges' logs go
    static std::string tempFolder()
    {
        const char* dir = std::getenv("TMPDIR");
        return dir && *dir ? dir : "/tmp";
    }
    pid_t pid() const { return pid_; }  // to freeze it (SIGSTOP) and thaw it
    int rate() const { return rate_; }
    int period() const { return period_; }
    // the server runs real-time (its driver's thread under a real-time policy)
    bool realTime() const { return realTime_; }

private:
    std::string logPath() const { return tempFolder() + "/" + name_ + ".log"; }

    int rate_, period_;
    bool realTime_ = false;
    std::string name_;
    pid_t pid_ = -1;
};
