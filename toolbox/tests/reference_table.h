// Shared by the programs that write the reference runs the Scilab tests
// read: a portable generator of forcing and a writer of whitespace-separated
// tables whose numbers read back exactly (17 significant digits).
#ifndef ORVALIS_TOOLBOX_TESTS_REFERENCE_TABLE_H
#define ORVALIS_TOOLBOX_TESTS_REFERENCE_TABLE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace reference {

// 64-bit linear congruential generator (Knuth's MMIX constants): the same
// numbers on every platform.
struct Generator {
    std::uint64_t state;
    double uniform()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    }
    // Rain on about a third of the steps, exponential depths of the given mean.
    double rain(double mean) { return uniform() < 0.35 ? -std::log(1.0 - uniform()) * mean : 0.0; }
};

class Table {
public:
    Table(const std::string& path, const char* header) : path_(path), out_(std::fopen(path.c_str(), "w"))
    {
        if (out_ == nullptr) std::perror(path.c_str());
        ok_ = out_ != nullptr && std::fprintf(out_, "%s\n", header) > 0;
    }
    ~Table()
    {
        if (out_ != nullptr) std::fclose(out_);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void row(const std::vector<double>& values)
    {
        if (!ok_) return;
        for (double v : values) ok_ = ok_ && std::fprintf(out_, " %.17g", v) > 0;
        ok_ = ok_ && std::fputc('\n', out_) != EOF;
    }
    bool close()
    {
        const bool closed = out_ != nullptr && std::fclose(out_) == 0;
        out_ = nullptr;
        if (!(ok_ && closed)) std::fprintf(stderr, "%s: write failed\n", path_.c_str());
        return ok_ && closed;
    }

private:
    std::string path_;
    std::FILE* out_;
    bool ok_ = false;
};

} // namespace reference

#endif
