// Runs a callable with the process's standard output sent to a temporary
// file and returns what it printed (the trace lines of the routines).
#ifndef ORVALIS_TESTS_STDOUT_CAPTURE_H
#define ORVALIS_TESTS_STDOUT_CAPTURE_H

#include <cstdio>
#include <string>
#include <unistd.h>

template <class F>
std::string capture_stdout(F&& run)
{
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    std::FILE* tmp = std::tmpfile();
    dup2(fileno(tmp), fileno(stdout));
    run();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    std::rewind(tmp);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, got);
    std::fclose(tmp);
    return text;
}

#endif
