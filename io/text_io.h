// Text input and output of the command line at the speed of the routines:
// lines read in large chunks from a file or standard input (a leading UTF-8
// byte-order mark dropped, 64-bit line numbers), fields split without
// allocating, numbers read with std::from_chars and written with
// std::to_chars into a large buffer, and outputs that replace their file
// only once they are whole.
#ifndef ORVALIS_IO_TEXT_IO_H
#define ORVALIS_IO_TEXT_IO_H

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// The longest line an input may hold, in bytes without its '\n': 64 MiB,
// well above the longest line the program writes and may read back (a row
// of 'orvalis areg --leads 1000000', about 25 MB; a GR4J state file, at
// most about 40 kB), so that an endless line (/dev/zero) is refused before it fills
// the memory.
constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

// Lines of a file, of standard input ("" or "-") or of a text in memory,
// without their '\n' (a trailing '\r' is left to the field trimming).
class LineReader {
public:
    // Opens file; throws Error "FILE: cannot open: ..." when it cannot,
    // or when file is a directory.
    explicit LineReader(const std::string& file);
    // Lines of a text held by the caller, named source in messages.
    LineReader(std::string source, std::string_view text);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, valid until the next call; false at the end. Throws
    // Error "SOURCE: read error" when reading fails, and "SOURCE:LINE: a
    // line longer than ..." for a line beyond kMaxLineBytes.
    bool next(std::string_view* line);
    // Number of the line last returned, from 1.
    std::uint64_t line_number() const { return line_number_; }
    const std::string& source() const { return source_; }

private:
    bool fill();
    [[noreturn]] void refuse_long_line() const;

    std::string source_;
    int fd_ = -1;
    bool own_fd_ = false;
    bool eof_ = false;
    bool first_ = true;
    std::string_view memory_;
    bool from_memory_ = false;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t line_number_ = 0;
};

// Blanks and tabs around a field, and a '\r' at its end, removed.
std::string_view trim_field(std::string_view s);

// Splits line at commas into fields (trimmed), reusing fields' storage.
void split_line(std::string_view line, std::vector<std::string_view>* fields);

// A finite number filling the whole field, a leading '+' allowed. A
// magnitude below the smallest double reads as strtod reads it (0 or the
// nearest subnormal); one beyond the largest is refused, as infinities are.
bool read_number(std::string_view field, double* value);

// The field in quotes for a message: at most its first 60 characters, then
// "...", with control bytes, quotes and backslashes escaped.
std::string quote_field(std::string_view field);

// An output file written whole or not at all: the text goes to a temporary
// file in the same folder, renamed onto the file by commit() once written
// and flushed (and synced, with set_durable_outputs); an output never
// committed is removed, leaving any earlier file untouched. Standard output
// ("" or "-") receives the text at commit() only, so a failure midway writes
// nothing there either.
//
// The temporary of FILE in folder F is F/.FILE.orvalis.HOST.NS.PID.XXXXXX:
// the writing machine's name, its process-number namespace, the process
// number and six random letters and digits (FILE cut short when the whole
// would be too long a name). Its name is held where a signal handler can
// remove it (see remove_temporaries_on_signals), and a later output of FILE
// removes the temporaries of FILE that processes of the same machine and
// namespace left and that no longer run: plain files of the same user,
// with no other link, named exactly so.
class OutputFile {
public:
    // Throws Error (output_failed) when the temporary file cannot be made.
    explicit OutputFile(const std::string& file);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Text appended to the output: it goes out in writes of about
    // kFlushSize bytes, the numbers formatted straight into the buffer.
    void put(std::string_view text)
    {
        if (text.size() > capacity_ - used_) {
            put_large(text);
            return;
        }
        std::memcpy(data_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void put(char c)
    {
        if (used_ == capacity_)
            make_room(1);
        data_[used_++] = c;
    }
    // The shortest text that reads back as value (std::to_chars).
    void put_number(double value)
    {
        char* at = room(kNumberRoom);
        used_ = static_cast<std::size_t>(std::to_chars(at, at + kNumberRoom, value).ptr - data_.get());
    }
    // Room for n more bytes at the end of the text: write them from the
    // pointer returned, then give the end of what was written to advance().
    char* room(std::size_t n)
    {
        if (n > capacity_ - used_)
            make_room(n);
        return data_.get() + used_;
    }
    void advance(char* end) { used_ = static_cast<std::size_t>(end - data_.get()); }
    // Writes the text out once kFlushSize bytes or more are held.
    void flush_if_full()
    {
        if (used_ >= kFlushSize)
            flush();
    }
    void write(std::string_view text)
    {
        put(text);
        flush_if_full();
    }
    // Writes what is left and puts the output in place. Throws Error
    // (output_failed) naming the file when a write, the sync, the close or the
    // rename fails.
    void commit();
    // Several outputs put in place together: each one written whole (its
    // last writes, sync and close) before any is put in place, then
    // standard output written, then the files renamed; so a failed write
    // of any of them leaves every file as it was. Null entries are skipped.
    static void commit_together(const std::vector<OutputFile*>& outputs);

    static constexpr std::size_t kFlushSize = 1 << 20;
    // Characters of the longest shortest form of a double
    // (-2.2250738585072014e-308 is 24).
    static constexpr std::size_t kNumberRoom = 32;

private:
    void finish();
    void put_in_place();
    void flush();
    void start_writeback(std::size_t size);
    void make_room(std::size_t n);
    void put_large(std::string_view text);
    void write_all(int fd, const char* data, std::size_t size, const std::string& name);

    std::string file_;
    bool durable_ = false;
    std::string temporary_;
    int held_ = -1; // where a signal handler finds the temporary's name
    bool to_stdout_ = false;
    bool finished_ = false;
    int fd_ = -1;
    bool committed_ = false;
    // The text not yet written: used_ bytes of capacity_, which is
    // kFlushSize and some slack, more only while standard output is held in
    // memory.
    std::unique_ptr<char[]> data_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::uint64_t written_ = 0; // bytes written to the file so far
};

// Outputs made from now on are synced to disk before they are put in place
// (orvalis --sync), so that a power cut leaves the old file or the whole new
// one; without it the file system is left to write them in its own time, as
// the shell's tools do.
void set_durable_outputs(bool durable);

// A file option as given on the command line: the option ("--output",
// "--pe-from"; "" for the positional FILE) and the file it names ("-" the
// standard stream, "" for an option not given).
struct NamedFile {
    std::string option;
    std::string file;
};

// Throws Error (bad input), naming both options and the files, when
// an output would replace a file the run needs: an output that is the same
// file as an input (compared by device and inode, so through any link or
// second path; standard input counts when it is a regular file), or two
// outputs naming the same file (the same existing file, or the same name
// in the same folder). Options not given and standard output are skipped,
// and so are existing devices and pipes, which are written as they are.
void refuse_overwriting(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporaries of the
// outputs not yet in place, then end the process by the signal, as its
// default action would (the exit status stays the signal's). A signal
// ignored when the program starts (nohup, a background job) stays ignored.
void remove_temporaries_on_signals();

// Writes text to standard output now; throws Error (output_failed) when it
// fails (for help, summaries and other texts written after the results).
void write_standard_output(std::string_view text);

// Makes sure descriptors 0, 1 and 2 are open, so that no file the program
// opens takes their place: a closed one is opened on /dev/null the wrong way
// round, so that reading or writing it fails rather than succeeds silently.
void guard_standard_descriptors();

} // namespace orvalis::io

#endif
