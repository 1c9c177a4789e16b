/*
 * Streams text in and out through buffers. LineReader hands out one line at a time from a
 * descriptor or from text in memory; split_line(), read_number() and quote_field() then work on
 * views of that line. OutputFile gathers rows in a buffer, flushes them to a temporary file and
 * puts the result in place in commit(), so an output destroyed before that leaves a regular target
 * as it was. set_durable_outputs() affects the outputs constructed after it, because the
 * constructor copies the setting.
 */
#include "cli/text_io.h"

#include "cli/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace orvalis::cli {

namespace {

// Starting size of the read buffer, 1 MiB, and also the margin it may grow beyond kMaxLineBytes.
constexpr std::size_t kChunk = 1 << 20;
// Room beyond kFlushSize in an output's buffer, for the row being written.
constexpr std::size_t kSlack = 1 << 16;

bool is_standard_stream(const std::string& file) { return file.empty() || file == "-"; }

} // namespace

LineReader::LineReader(const std::string& file)
{
    if (is_standard_stream(file)) {
        source_ = "<stdin>";
        fd_ = 0;
    } else {
        source_ = file;
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw Failure(file + ": cannot open: " + std::strerror(errno));
        own_fd_ = true;
        struct stat st;
        // open() accepts a directory for reading, and the error would otherwise appear only at the
        // first read. The descriptor is closed by hand because a destructor does not run when its
        // constructor throws.
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw Failure(file + ": cannot open: " + std::strerror(EISDIR));
        }
    }
    buffer_.resize(kChunk);
}

// The text is not copied: its owner must keep it alive as long as the reader and the lines taken
// from it are in use.
LineReader::LineReader(std::string source, std::string_view text)
    : source_(std::move(source)), eof_(true), memory_(text), from_memory_(true)
{
}

LineReader::~LineReader()
{
    // Descriptor 0 is left open, since own_fd_ is set only for a file opened by the constructor.
    if (own_fd_ && fd_ >= 0)
        ::close(fd_);
}

bool LineReader::fill()
{
    if (eof_)
        return false;
    // Moves the unfinished line to the front, which frees the space of lines already handed out
    // and makes their views stale. The ranges may overlap, hence memmove.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A line longer than the buffer: room for it up to the longest line
    // allowed and its '\n' (next() refuses a longer one before it gets
    // here with the buffer full).
    if (end_ == buffer_.size())
        buffer_.resize(std::min(buffer_.size() * 2, kMaxLineBytes + kChunk));
    for (;;) {
        // There must be free space after end_ here: a read of 0 bytes returns 0, which would pass
        // for the end of the input.
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure(source_ + ": read error: " + std::strerror(errno));
        if (got == 0)
            eof_ = true;
        end_ += static_cast<std::size_t>(got);
        return got > 0;
    }
}

void LineReader::refuse_long_line() const
{
    // line_number_ counts the lines already returned, so the refused one is the next.
    throw Failure(source_ + ":" + std::to_string(line_number_ + 1) + ": a line longer than "
                  + std::to_string(kMaxLineBytes) + " bytes (" + std::to_string(kMaxLineBytes >> 20)
                  + " MiB), the longest an input line may be");
}

// When reading from a descriptor, the view lasts only until the next call, which may move or
// reallocate the buffer. The '\n' is left out, but a '\r' stays for trim_field() to drop.
bool LineReader::next(std::string_view* line)
{
    if (from_memory_) {
        if (memory_.empty())
            return false;
        const std::size_t newline = memory_.find('\n');
        *line = memory_.substr(0, newline);
        if (line->size() > kMaxLineBytes)
            refuse_long_line();
        memory_.remove_prefix(newline == std::string_view::npos ? memory_.size() : newline + 1);
    } else {
        // Where the search for '\n' resumes. Bytes already searched are skipped after a refill, so
        // a long line is not scanned from its start for each chunk.
        std::size_t scanned = begin_;
        for (;;) {
            const void* found = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
            if (found) {
                const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
                if (at - begin_ > kMaxLineBytes)
                    refuse_long_line();
                *line = std::string_view(buffer_.data() + begin_, at - begin_);
                begin_ = at + 1;
                break;
            }
            // Checked before fill(), so that input without any '\n' is refused instead of growing
            // the buffer further.
            if (end_ - begin_ > kMaxLineBytes)
                refuse_long_line();
            scanned = end_ - begin_; // offset after fill() moves the rest to the front
            if (!fill()) {
                // A last line without '\n' is still returned; input that ends in '\n' leaves
                // nothing over and gives no extra line.
                if (!eof_ || begin_ == end_)
                    return false;
                *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
                begin_ = end_;
                break;
            }
            scanned += begin_;
        }
    }
    ++line_number_;
    if (first_) {
        first_ = false;
        // A UTF-8 byte order mark would otherwise stick to the first field of the input and spoil
        // its number or name.
        if (line->size() >= 3 && line->substr(0, 3) == "\xEF\xBB\xBF")
            line->remove_prefix(3);
    }
    return true;
}

std::string_view trim_field(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

void split_line(std::string_view line, std::vector<std::string_view>* fields)
{
    // clear() keeps the capacity, so a caller that passes the same vector for each line avoids an
    // allocation per line.
    fields->clear();
    for (;;) {
        const std::size_t comma = line.find(',');
        fields->push_back(trim_field(line.substr(0, comma)));
        if (comma == std::string_view::npos)
            return;
        line.remove_prefix(comma + 1);
    }
}

bool read_number(std::string_view field, double* value)
{
    const bool plus = !field.empty() && field.front() == '+';
    if (plus)
        field.remove_prefix(1);
    if (field.empty() || (plus && field.front() == '-'))
        return false;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, *value);
    // Tested before the error code: from_chars moves ptr past the whole number even when it is out
    // of range, so "1e-400x" is refused here.
    if (result.ptr != end)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset beyond the range of doubles;
        // strtod gives 0 or the nearest subnormal below it, infinity above.
        const std::string text(field);
        // "1e-400" gives 0 and is accepted; "1e400" gives infinity and is refused. strtod needs a
        // terminated string, hence the copy.
        char* stop = nullptr;
        const double v = std::strtod(text.c_str(), &stop);
        if (stop != text.c_str() + text.size() || !std::isfinite(v))
            return false;
        *value = v;
        return true;
    }
    return result.ec == std::errc() && std::isfinite(*value);
}

std::string quote_field(std::string_view field)
{
    constexpr std::size_t kShown = 60;
    // When cut holds, field[shown.size()] below is the first byte left out. If a three-byte
    // character starts at offset 59, byte 60 is a continuation byte, so shown shrinks to 59; byte
    // 59 is a lead byte and ends the loop.
    const bool cut = field.size() > kShown;
    std::string_view shown = field.substr(0, kShown);
    // Cut before a character whose UTF-8 sequence would be split.
    if (cut)
        while (!shown.empty() && (static_cast<unsigned char>(field[shown.size()]) & 0xC0) == 0x80)
            shown.remove_suffix(1);
    std::string q = "'";
    for (char c : shown) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control characters are spelled out so that they cannot act on a terminal: 0x1b has the
        // halves 1 and 11 and becomes \x1b. Bytes from 0x80 up pass unchanged, which keeps UTF-8
        // text readable.
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            q += "\\x";
            q += kHex[u >> 4];
            q += kHex[u & 15];
        } else {
            q += c;
        }
    }
    q += cut ? "...'" : "'";
    if (cut)
        q += " (" + std::to_string(field.size()) + " characters)";
    return q;
}

// ---- Outputs -----------------------------------------------------------------

namespace {

// Device and inode identify a file whatever path leads to it, so hard links and symbolic links are
// recognized.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string folder_of(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    // "out.csv" gives ".", "/out.csv" gives "/" and "a/b.csv" gives "a".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string base_of(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A temporary file made with mkstemp from the template; -1 when it fails.
int make_temporary(std::string* name)
{
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy. On
    // failure *name keeps the template.
    std::vector<char> path(name->begin(), name->end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd >= 0)
        *name = path.data();
    return fd;
}

} // namespace

void refuse_same_file(const std::string& output, const std::vector<std::string>& inputs)
{
    if (is_standard_stream(output))
        return;
    struct stat out;
    // An output that does not exist yet cannot be one of the inputs.
    if (::stat(output.c_str(), &out) != 0)
        return;
    for (const std::string& input : inputs) {
        struct stat in;
        // Standard input may be redirected from a file, which fstat on descriptor 0 reveals. Only
        // regular files count: a terminal or /dev/null on both sides is let through.
        const bool known = is_standard_stream(input) ? ::fstat(0, &in) == 0 : ::stat(input.c_str(), &in) == 0;
        if (known && S_ISREG(in.st_mode) && same_file(in, out))
            throw Failure("--output " + output + " is the same file as the input "
                          + (is_standard_stream(input) ? std::string("on standard input") : input)
                          + ": the results would replace what they are computed from; write them to another file");
    }
}

namespace {
// Whether outputs are synced before they are put in place (orvalis --sync).
std::atomic<bool> g_durable{false};
} // namespace

OutputFile::OutputFile(const std::string& file, const std::vector<std::string>& inputs)
    : file_(file), durable_(g_durable), data_(new char[kFlushSize + kSlack]), capacity_(kFlushSize + kSlack)
{
    if (is_standard_stream(file)) {
        // Held in an unnamed temporary file (in memory when none can be
        // made) until commit(), so that a failure writes nothing.
        to_stdout_ = true;
        const char* folder = std::getenv("TMPDIR");
        temporary_ = std::string(folder && *folder ? folder : "/tmp") + "/orvalis-stdout.XXXXXX";
        fd_ = make_temporary(&temporary_);
        // Unlinked at once: the data lives until the descriptor is closed, and no file stays
        // behind however the program ends. The cleared name below also makes start_writeback()
        // skip its disk hints.
        if (fd_ >= 0)
            ::unlink(temporary_.c_str());
        temporary_.clear();
        return;
    }
    refuse_same_file(file, inputs);
    struct stat existing;
    if (::stat(file.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A device or a pipe (/dev/null, a named pipe) is written as it is:
        // it cannot be replaced.
        fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw Failure(file + ": cannot write: " + std::strerror(errno), kExitOutputFailed);
        return;
    }
    // Made in the target's own folder, because rename() cannot move a file to another file system.
    temporary_ = folder_of(file) + "/." + base_of(file) + ".XXXXXX";
    fd_ = make_temporary(&temporary_);
    if (fd_ < 0)
        throw Failure(file + ": cannot write: " + std::strerror(errno), kExitOutputFailed);
    // mkstemp makes the file private; an output gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    // committed_ is still false after a failed rename, so the temporary file is removed in that
    // case as well.
    if (!committed_ && !to_stdout_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void OutputFile::write_all(int fd, const char* data, std::size_t size, const std::string& name)
{
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped. A result
    // of 0 sets no errno; it is reported as EIO rather than retried forever.
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Failure(name + ": write error: " + std::strerror(put < 0 ? errno : EIO), kExitOutputFailed);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void OutputFile::flush()
{
    // used_ stays as it is, which tells make_room() that nothing was freed and the buffer may have
    // to grow.
    if (fd_ < 0)
        return; // standard output held in memory
    write_all(fd_, data_.get(), used_, to_stdout_ ? std::string("<stdout>") : file_);
    start_writeback(used_);
    used_ = 0;
}

void OutputFile::start_writeback(std::size_t size)
{
    // Durable outputs: the disk starts on what was just written while the
    // next rows are computed, and what was written before it is waited for,
    // so that the sync before the rename has little left to wait for.
    // Hints only: a failure is the sync's to report.
    if (durable_ && !temporary_.empty()) {
        ::sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
        if (written_ > 0)
            ::sync_file_range(fd_, 0, static_cast<off_t>(written_),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
    // Added last, since the calls above need the offset at which this piece began.
    written_ += size;
}

void set_durable_outputs(bool durable) { g_durable = durable; }

void OutputFile::make_room(std::size_t n)
{
    flush();
    if (n <= capacity_ - used_)
        return;
    // Standard output held in memory, or a piece longer than the buffer.
    const std::size_t capacity = std::max(2 * capacity_, used_ + n);
    // used_ bytes are carried over, as they are the only copy when standard output is held in
    // memory. With a capacity of 100, used_ at 90 and n at 200, the new capacity is max(200, 290)
    // = 290.
    std::unique_ptr<char[]> data(new char[capacity]);
    std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void OutputFile::put_large(std::string_view text)
{
    // What is already buffered goes out first, so that the output keeps its order.
    flush();
    if (fd_ >= 0 && text.size() >= kFlushSize) {
        write_all(fd_, text.data(), text.size(), to_stdout_ ? std::string("<stdout>") : file_);
        start_writeback(text.size());
        return;
    }
    // Shorter pieces are copied into the buffer, and so is text of any length while standard
    // output is held in memory, where there is no descriptor to write to.
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
}

void OutputFile::commit()
{
    // A repeated call does nothing, so standard output is not written twice.
    if (committed_)
        return;
    if (to_stdout_) {
        if (fd_ < 0) {
            write_all(1, data_.get(), used_, "<stdout>");
        } else {
            flush();
            // The descriptor stands at the end of what was written, so it goes back to the start
            // for reading. flush() has emptied data_, which now serves as the copy buffer.
            if (::lseek(fd_, 0, SEEK_SET) != 0)
                throw Failure(std::string("<stdout>: write error: ") + std::strerror(errno), kExitOutputFailed);
            for (;;) {
                const ssize_t got = ::read(fd_, data_.get(), capacity_);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    throw Failure(std::string("<stdout>: write error: ") + std::strerror(errno), kExitOutputFailed);
                if (got == 0)
                    break;
                write_all(1, data_.get(), static_cast<std::size_t>(got), "<stdout>");
            }
            ::close(fd_);
            fd_ = -1;
        }
        used_ = 0;
        committed_ = true;
        return;
    }
    flush();
    // Synced before the rename: otherwise a crash could leave the output's name on data that never
    // reached the disk. Devices and pipes have no temporary file and are not synced.
    if (durable_ && !temporary_.empty() && ::fsync(fd_) != 0)
        throw Failure(file_ + ": write error: " + std::strerror(errno), kExitOutputFailed);
    // fd_ is cleared before close(), so that the destructor does not close the same number again
    // when close() reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw Failure(file_ + ": write error: " + std::strerror(errno), kExitOutputFailed);
    // rename() replaces the target in one step, so whoever opens it gets the old contents or the
    // new, not a mixture.
    if (!temporary_.empty() && ::rename(temporary_.c_str(), file_.c_str()) != 0)
        throw Failure(file_ + ": cannot write: " + std::strerror(errno), kExitOutputFailed);
    committed_ = true;
}

void write_standard_output(std::string_view text)
{
    const char* data = text.data();
    std::size_t size = text.size();
    // Goes to descriptor 1 without a buffer, so an error shows up in this call and not at exit.
    while (size > 0) {
        const ssize_t put = ::write(1, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Failure(std::string("<stdout>: write error: ") + std::strerror(put < 0 ? errno : EIO),
                          kExitOutputFailed);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void guard_standard_descriptors()
{
    // A file-size limit makes a write fail with EFBIG instead of ending the
    // program before it can remove its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        // EBADF means that the descriptor is closed. Left so, a later open() could take its
        // number, and text meant for standard output or error would land in that file.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened in the direction in which the descriptor is not used, so reading 0 or writing 1
        // and 2 fails instead of passing for an empty input or a finished write. open() returns
        // the lowest free number, normally fd itself as the loop goes up from 0; dup2 covers any
        // other.
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace orvalis::cli
