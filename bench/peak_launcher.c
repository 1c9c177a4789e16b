/* Runs a program and writes its peak resident set, in KiB, on descriptor 3.
 *
 * Linux counts, in the peak of a process, the resident pages of the process
 * it was forked from: until it runs exec, the child holds a copy of its
 * parent's memory, and exec keeps the larger peak. A program forked
 * straight from the benchmarks, which hold series of millions of rows,
 * would be charged with their pages. This launcher is started afresh with
 * exec, holds almost nothing when it forks the program, and so leaves the
 * program's peak its own.
 *
 * Usage: orvalis_peak_launcher PROGRAM [ARGS...] 3>FIGURE
 * The exit status is the program's (128 + the signal that ended it, 127
 * when it could not be run). */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 127;
    /* The figure's descriptor is the launcher's alone. */
    if (fcntl(3, F_SETFD, FD_CLOEXEC) != 0)
        return 127;
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        return 127;
    dprintf(3, "%ld\n", usage.ru_maxrss);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
