#include "io/text_io.h"

#include "io/error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvalis::io {

namespace {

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
            throw Error(file + ": cannot open: " + std::strerror(errno));
        own_fd_ = true;
        struct stat st;
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw Error(file + ": cannot open: " + std::strerror(EISDIR));
        }
    }
    buffer_.resize(kChunk);
}

LineReader::LineReader(std::string source, std::string_view text)
    : source_(std::move(source)), eof_(true), memory_(text), from_memory_(true)
{
}

LineReader::~LineReader()
{
    if (own_fd_ && fd_ >= 0)
        ::close(fd_);
}

bool LineReader::fill()
{
    if (eof_)
        return false;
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
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Error(source_ + ": read error: " + std::strerror(errno));
        if (got == 0)
            eof_ = true;
        end_ += static_cast<std::size_t>(got);
        return got > 0;
    }
}

void LineReader::refuse_long_line() const
{
    throw Error(source_ + ":" + std::to_string(line_number_ + 1) + ": a line longer than "
                  + std::to_string(kMaxLineBytes) + " bytes (" + std::to_string(kMaxLineBytes >> 20)
                  + " MiB), the longest an input line may be");
}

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
            if (end_ - begin_ > kMaxLineBytes)
                refuse_long_line();
            scanned = end_ - begin_; // offset after fill() moves the rest to the front
            if (!fill()) {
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
    if (result.ptr != end)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset beyond the range of doubles;
        // strtod gives 0 or the nearest subnormal below it, infinity above.
        const std::string text(field);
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
    const bool cut = field.size() > kShown;
    std::string_view shown = field.substr(0, kShown);
    // Cut before a character whose UTF-8 sequence would be split.
    if (cut)
        while (!shown.empty() && (static_cast<unsigned char>(field[shown.size()]) & 0xC0) == 0x80)
            shown.remove_suffix(1);
    std::string q = "'";
    for (char c : shown) {
        const unsigned char u = static_cast<unsigned char>(c);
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

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string folder_of(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string base_of(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// What an output names: the file that exists under that name (through
// links), or else the name in its folder.
struct Target {
    bool exists = false;
    struct stat st {};         // of the file, or of its folder when there is none
    bool folder_known = false; // the folder exists (when the file does not)
    std::string base;
};

Target target_of(const std::string& file)
{
    Target t;
    if (::stat(file.c_str(), &t.st) == 0) {
        t.exists = true;
        return t;
    }
    t.base = base_of(file);
    t.folder_known = ::stat(folder_of(file).c_str(), &t.st) == 0;
    return t;
}

bool same_target(const Target& a, const std::string& a_file, const Target& b, const std::string& b_file)
{
    if (a.exists || b.exists)
        return a.exists && b.exists && same_file(a.st, b.st);
    if (a.folder_known && b.folder_known)
        return a.base == b.base && same_file(a.st, b.st);
    return a_file == b_file;
}

std::string output_named(const NamedFile& output)
{
    return output.option.empty() ? output.file : output.option + " " + output.file;
}

std::string input_named(const NamedFile& input)
{
    std::string text = "the input";
    if (!input.option.empty())
        text += " " + input.option;
    return text + (is_standard_stream(input.file) ? std::string(" on standard input") : " " + input.file);
}

} // namespace

void refuse_overwriting(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs)
{
    std::vector<Target> targets(outputs.size());
    std::vector<bool> compared(outputs.size(), false);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const NamedFile& output = outputs[k];
        if (is_standard_stream(output.file))
            continue;
        const Target target = target_of(output.file);
        if (target.exists && !S_ISREG(target.st.st_mode))
            continue; // a device or a pipe, written as it is
        if (target.exists)
            for (const NamedFile& input : inputs) {
                if (input.file.empty())
                    continue;
                struct stat in;
                const bool known = input.file == "-" ? ::fstat(0, &in) == 0 : ::stat(input.file.c_str(), &in) == 0;
                if (known && S_ISREG(in.st_mode) && same_file(in, target.st))
                    throw Error(output_named(output) + " is the same file as " + input_named(input)
                                  + ": the results would replace what they are computed from; write them to "
                                    "another file");
            }
        for (std::size_t j = 0; j < k; ++j)
            if (compared[j] && same_target(targets[j], outputs[j].file, target, output.file))
                throw Error(output_named(outputs[j]) + " and " + output_named(output)
                              + " name the same file: the one written last would replace the other; give each its "
                                "own file");
        targets[k] = target;
        compared[k] = true;
    }
}

// ---- Temporaries -----------------------------------------------------------------

namespace {

// The names of this process's temporaries not yet in place, written before
// the file is made so that a signal handler can remove every one with
// unlink alone. A slot taken by a handler is never freed: the process is
// ending.
enum SlotState : int { kFree, kFilling, kLive, kRemoving, kRemoved };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char name[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");
constexpr int kTemporarySlots = 16;
TemporarySlot g_temporaries[kTemporarySlots];

// The slot now holding name, or -1 when every slot is taken (a temporary
// then left by a signal is removed by a later output of the same file).
int hold_temporary(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int free = kFree;
        if (g_temporaries[i].state.compare_exchange_strong(free, kFilling)) {
            std::memcpy(g_temporaries[i].name, name.c_str(), name.size() + 1);
            g_temporaries[i].state.store(kLive);
            return i;
        }
    }
    return -1;
}

// Whether no handler has taken the slot (-1 for a name not held).
bool still_held(int slot) { return slot < 0 || g_temporaries[slot].state.load() == kLive; }

void release_temporary(int slot)
{
    if (slot < 0)
        return;
    int live = kLive;
    g_temporaries[slot].state.compare_exchange_strong(live, kFree);
}

extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (TemporarySlot& slot : g_temporaries) {
        int live = kLive;
        if (slot.state.compare_exchange_strong(live, kRemoving)) {
            ::unlink(slot.name);
            slot.state.store(kRemoved);
        }
    }
    // A handler on another thread at the same moment: its removals finish
    // before this one ends the process.
    for (TemporarySlot& slot : g_temporaries)
        for (long spin = 0; slot.state.load() == kRemoving && spin < (1L << 28); ++spin) {
        }
    // Blocked until the handler returns, the signal then ends the process
    // by its default action.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The machine and process namespace a temporary's process number belongs
// to, "HOST.NS": the host name (letters, digits, '-' and '_', any other
// byte as '_', at most 64 of them) and the inode of the process-number
// namespace, 0 when it cannot be read: temporaries are then never judged
// stale, their processes being impossible to tell apart.
struct ProcessSpace {
    std::string name;
    bool known = false;
};

const ProcessSpace& process_space()
{
    static const ProcessSpace space = [] {
        char host[256] = {};
        std::string tag;
        if (::gethostname(host, sizeof host - 1) == 0)
            for (const char* c = host; *c && tag.size() < 64; ++c)
                tag += is_letter_or_digit(*c) || *c == '-' ? *c : '_';
        if (tag.empty())
            tag = "host";
        struct stat ns;
        const bool known = ::stat("/proc/self/ns/pid", &ns) == 0;
        return ProcessSpace{tag + "." + std::to_string(known ? ns.st_ino : 0), known};
    }();
    return space;
}

// Digits of the largest process number, a '.' and the random characters.
constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kProcessRoom = 10 + 1 + kRandomLetters;

// ".BASE.orvalis.HOST.NS.": the name of BASE's temporaries before the
// process number, BASE cut (between characters) so the whole fits NAME_MAX.
std::string temporary_prefix(const std::string& base)
{
    const std::string tail = ".orvalis." + process_space().name + ".";
    const std::size_t room = NAME_MAX - 1 - tail.size() - kProcessRoom;
    std::string kept = base.substr(0, room);
    if (kept.size() < base.size())
        while (!kept.empty() && (static_cast<unsigned char>(base[kept.size()]) & 0xC0) == 0x80)
            kept.pop_back();
    return "." + kept + tail;
}

std::uint64_t mixed(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::string random_letters()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLetters];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<std::uint64_t> calls{0};
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t x = mixed(static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30)
                                ^ (calls++ << 48) ^ static_cast<std::uint64_t>(::getpid()));
        for (unsigned char& b : bytes) {
            x = mixed(x);
            b = static_cast<unsigned char>(x);
        }
    }
    std::string letters;
    for (unsigned char b : bytes)
        letters += kLetters[b % (sizeof kLetters - 1)];
    return letters;
}

// The process number of a temporary named prefix + "PID.XXXXXX", 0 when
// name is not one of that form exactly.
pid_t temporary_process(const char* name, const std::string& prefix)
{
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return 0;
    const char* at = name + prefix.size();
    if (*at < '1' || *at > '9')
        return 0;
    long long pid = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        if (++digits > 10 || (pid = pid * 10 + (*at - '0')) > INT_MAX)
            return 0;
    if (*at++ != '.')
        return 0;
    for (std::size_t i = 0; i < kRandomLetters; ++i, ++at)
        if (!is_letter_or_digit(*at))
            return 0;
    return *at == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Removes from folder the temporaries of prefix's file left by processes of
// this machine and namespace that no longer run: only plain files of this
// user with no other link, named exactly as this program names them.
void remove_stale_temporaries(const std::string& folder, const std::string& prefix)
{
    if (!process_space().known)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const pid_t self = ::getpid();
    while (const struct dirent* entry = ::readdir(dir)) {
        const pid_t pid = temporary_process(entry->d_name, prefix);
        if (pid == 0 || pid == self)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // running, or another user's
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// A new temporary stem + six random characters, its name held for the
// signal handler before the file exists; -1 (errno set) when none can be made.
int make_temporary(const std::string& stem, std::string* name, int* held)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + random_letters();
        const int slot = hold_temporary(candidate);
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int error = errno;
        if (fd >= 0 && still_held(slot)) {
            *name = candidate;
            *held = slot;
            return fd;
        }
        if (fd >= 0) {
            // A signal handler took the name before the file existed.
            ::close(fd);
            ::unlink(candidate.c_str());
        }
        release_temporary(slot);
        errno = error;
        if (fd < 0 && error != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// A file without a name in TMPDIR (or /tmp), for standard output held until
// commit(); -1 when none can be made.
int unnamed_temporary()
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string name = folder + "/orvalis-stdout.XXXXXX";
    const int made = ::mkstemp(name.data());
    if (made >= 0)
        ::unlink(name.c_str());
    return made;
}

} // namespace

void remove_temporaries_on_signals()
{
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (int s : kCleanedSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kCleanedSignals) {
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(s, &action, nullptr);
    }
}

namespace {
// Whether outputs are synced before they are put in place (orvalis --sync).
std::atomic<bool> g_durable{false};
} // namespace

OutputFile::OutputFile(const std::string& file)
    : file_(file), durable_(g_durable), data_(new char[kFlushSize + kSlack]), capacity_(kFlushSize + kSlack)
{
    if (is_standard_stream(file)) {
        // Held in an unnamed temporary file (in memory when none can be
        // made) until commit(), so that a failure writes nothing.
        to_stdout_ = true;
        fd_ = unnamed_temporary();
        return;
    }
    struct stat existing;
    if (::stat(file.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A device or a pipe (/dev/null, a named pipe) is written as it is:
        // it cannot be replaced.
        fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw Error(file + ": cannot write: " + std::strerror(errno), Error::output_failed);
        return;
    }
    const std::string folder = folder_of(file);
    const std::string prefix = temporary_prefix(base_of(file));
    remove_stale_temporaries(folder, prefix);
    // Made with the usual permissions (0666 less the umask), as the file
    // it becomes.
    fd_ = make_temporary(folder + "/" + prefix + std::to_string(::getpid()) + ".", &temporary_, &held_);
    if (fd_ < 0)
        throw Error(file + ": cannot write: " + std::strerror(errno), Error::output_failed);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    release_temporary(held_);
}

void OutputFile::write_all(int fd, const char* data, std::size_t size, const std::string& name)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Error(name + ": write error: " + std::strerror(put < 0 ? errno : EIO), Error::output_failed);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void OutputFile::flush()
{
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
    std::unique_ptr<char[]> data(new char[capacity]);
    std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void OutputFile::put_large(std::string_view text)
{
    flush();
    if (fd_ >= 0 && text.size() >= kFlushSize) {
        write_all(fd_, text.data(), text.size(), to_stdout_ ? std::string("<stdout>") : file_);
        start_writeback(text.size());
        return;
    }
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
}

void OutputFile::finish()
{
    if (finished_)
        return;
    flush();
    if (!to_stdout_) {
        if (durable_ && !temporary_.empty() && ::fsync(fd_) != 0)
            throw Error(file_ + ": write error: " + std::strerror(errno), Error::output_failed);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw Error(file_ + ": write error: " + std::strerror(errno), Error::output_failed);
    }
    finished_ = true;
}

void OutputFile::put_in_place()
{
    if (committed_)
        return;
    if (to_stdout_) {
        if (fd_ < 0) {
            write_all(1, data_.get(), used_, "<stdout>");
        } else {
            if (::lseek(fd_, 0, SEEK_SET) != 0)
                throw Error(std::string("<stdout>: write error: ") + std::strerror(errno), Error::output_failed);
            for (;;) {
                const ssize_t got = ::read(fd_, data_.get(), capacity_);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    throw Error(std::string("<stdout>: write error: ") + std::strerror(errno), Error::output_failed);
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
    if (!temporary_.empty() && ::rename(temporary_.c_str(), file_.c_str()) != 0)
        throw Error(file_ + ": cannot write: " + std::strerror(errno), Error::output_failed);
    committed_ = true;
    release_temporary(held_);
    held_ = -1;
}

void OutputFile::commit()
{
    finish();
    put_in_place();
}

void OutputFile::commit_together(const std::vector<OutputFile*>& outputs)
{
    for (OutputFile* out : outputs)
        if (out)
            out->finish();
    // Standard output first: it is the one most likely to fail (a closed
    // pipe, a full disk), and once written it cannot be taken back.
    for (OutputFile* out : outputs)
        if (out && out->to_stdout_)
            out->put_in_place();
    for (OutputFile* out : outputs)
        if (out && !out->to_stdout_)
            out->put_in_place();
}

void write_standard_output(std::string_view text)
{
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t put = ::write(1, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Error(std::string("<stdout>: write error: ") + std::strerror(put < 0 ? errno : EIO),
                          Error::output_failed);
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
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace orvalis::io
