// The harness's child processes: starting, waiting for and ending them.
#include "tests/e2e/Harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

bool WaitFor(const std::function<bool()>& cond, milliseconds timeout, milliseconds poll) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (cond()) return true;
        if (Clock::now() >= end) return cond();
        std::this_thread::sleep_for(poll);
    }
}

Process& Process::operator=(Process&& o) noexcept {
    if (this != &o) {
        Kill();
        pid_ = o.pid_;
        code_ = o.code_;
        o.pid_ = -1;
        o.code_.reset();
    }
    return *this;
}

namespace {

void ApplyEnv(const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
}

[[noreturn]] void Exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts argv in a child in a process group of its own that dies with the
// harness, with `env` added, standard input from /dev/null and `redirect`
// run in the child to set up its output. Throws if there is no child.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::function<void()>& redirect) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        // Die with the harness, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(126);
        ApplyEnv(env);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        redirect();
        Exec(argv);
    }
    setpgid(pid, pid);
    return pid;
}

}  // namespace

Process Process::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& outFile) {
    Process p;
    p.pid_ = Spawn(argv, env, [&] {
        const int out = outFile.empty() ? open("/dev/null", O_WRONLY)
                                        : open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
    });
    return p;
}

bool Process::Running() {
    if (pid_ <= 0 || code_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        code_ = DecodeStatus(status);
        return false;
    }
    return r == 0;
}

std::optional<int> Process::Wait(milliseconds timeout) {
    if (pid_ <= 0) return code_;
    WaitFor([&] { return !Running(); }, timeout, milliseconds(5));
    return code_;
}

void Process::Kill() {
    if (pid_ <= 0) return;
    if (Running()) {
        kill(-pid_, SIGTERM);
        if (!Wait(milliseconds(3000))) {
            kill(-pid_, SIGKILL);
            Wait(milliseconds(3000));
        }
    }
    // Whatever is left of the group (children of wine) goes too.
    kill(-pid_, SIGKILL);
    pid_ = -1;
}

int Run(const std::vector<std::string>& argv, milliseconds timeout, const std::string& log) {
    Process p = Process::Start(argv, {}, log);
    const auto code = p.Wait(timeout);
    if (code) p.Release();
    return code ? *code : -1;
}

std::string RunCapture(const std::vector<std::string>& argv, milliseconds timeout, int* exitCode,
                       const std::map<std::string, std::string>& env, std::string* errors) {
    int out[2], err[2] = {-1, -1};
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    if (errors && pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        throw std::runtime_error("pipe failed");
    }
    auto closeAll = [&] {
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
    };
    pid_t pid = -1;
    try {
        pid = Spawn(argv, env, [&] {
            dup2(out[1], 1);
            if (err[1] >= 0) dup2(err[1], 2);
            for (int fd : {out[0], out[1], err[0], err[1]})
                if (fd >= 0) close(fd);
        });
    } catch (...) {
        closeAll();
        throw;
    }
    close(out[1]);
    out[1] = -1;
    if (err[1] >= 0) {
        close(err[1]);
        err[1] = -1;
        fcntl(err[0], F_SETFL, O_NONBLOCK);
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    // What is there to read now; whether the standard output has ended. The
    // standard error is read after it, so that what was written to it before
    // the output ended is never left behind.
    auto drain = [&] {
        char buf[65536];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        if (err[0] >= 0)
            for (ssize_t e; (e = read(err[0], buf, sizeof buf)) > 0;) errors->append(buf, static_cast<std::size_t>(e));
        return n == 0;
    };
    const auto end = Clock::now() + timeout;
    int status = 0;
    bool exited = false;
    // The command's own exit ends the reading: a daemon that it started may
    // hold the pipes open for ever.
    for (;;) {
        if (drain() || exited) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;  // one more pass drains what is left
            continue;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    closeAll();
    if (!exited) {
        // Either the output ended first or time is up.
        while (!exited && Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
            else std::this_thread::sleep_for(milliseconds(2));
        }
        if (!exited) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    if (exitCode) *exitCode = exited ? DecodeStatus(status) : -1;
    return text;
}

std::string NeedEnv(const char* var) {
    const char* v = std::getenv(var);
    if (!v || !*v) throw std::runtime_error(std::string(var) + " is not set");
    return v;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace e2e
