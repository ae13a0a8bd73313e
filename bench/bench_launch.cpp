// bench_launch PEAKFILE PROGRAM [ARGS...]: runs PROGRAM and writes its peak resident memory
// (KiB, wait4's ru_maxrss) to PEAKFILE, then ends as PROGRAM did.
//
// Linux counts in a process's ru_maxrss the memory of the process it was forked from, up to
// its exec: a child of a benchmark that already holds a large reference would report the
// benchmark's memory, not its own. Forked from this small launcher, PROGRAM reports its own.
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_launch PEAKFILE PROGRAM [ARGS...]\n");
        return 125;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return 126;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the launcher killed at a deadline takes it along
        if (getppid() != parent)
            _exit(126);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
