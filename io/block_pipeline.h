// The block pipeline of the series subcommands: the input read and parsed
// in blocks of rows on a thread of its own, one block ahead; each block run
// through the routine on the caller's thread, its state carried to the
// next; the rows formatted on the worker threads (ordered_work.h) and
// written in the order of the blocks. A block holds numbers, its dates
// packed into one number each, so that memory holds a few blocks however
// long the series, and the text is byte for byte that of one thread.
#ifndef ORVALIS_IO_BLOCK_PIPELINE_H
#define ORVALIS_IO_BLOCK_PIPELINE_H

#include "io/error.h"
#include "io/ordered_work.h"
#include "io/series_io.h"
#include "io/text_io.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::io {

// Rows a block of the series subcommands holds.
constexpr std::size_t kPipelineRows = 16384;

// A date as written (YYYY-MM-DD or YYYYMMDDhhmm, a valid date) in one
// number: its digits as the date code YYYYMMDDhhmm, times two, plus one for
// the YYYY-MM-DD form.
using PackedDate = std::uint64_t;
PackedDate pack_date(std::string_view date);
// Writes the date as it was written at out (at most 12 characters); returns
// the end.
char* write_date(PackedDate date, char* out);

// Rows of a dated series as read: dates packed (when kept), values row
// after row, value c of row i at values[i * columns + c].
struct DatedBlock {
    std::vector<PackedDate> dates;
    std::vector<double> values;
    std::size_t n = 0;
    bool last = false; // no row follows these
};

// Blocks of at most rows rows of reader's series of columns values. The
// reader is kept one row ahead, so that a block knows whether it is the
// last: a last block holds at least one row (a series without rows is
// refused by the reader).
class DatedBlocks {
public:
    DatedBlocks(DatedReader& reader, std::size_t columns, std::size_t rows = kPipelineRows, bool keep_dates = true);
    std::shared_ptr<DatedBlock> next();
    // The first row's date (once a block has been read).
    PackedDate first_date() const { return first_date_; }

private:
    DatedReader& reader_;
    std::size_t columns_, rows_;
    bool keep_dates_;
    bool started_ = false, ahead_ = false;
    PackedDate first_date_ = 0;
};

// Rows of numbers as read, row after row: value c of row i at
// values[i * columns + c].
struct NumberBlock {
    std::vector<double> values;
    std::size_t n = 0, columns = 0;
    bool last = false; // no row follows these (a last block may hold none)
};

// Blocks of reader's rows, as many as hold about values_per_block numbers
// (one row at least).
class NumberBlocks {
public:
    NumberBlocks(NumberReader& reader, std::size_t values_per_block);
    std::shared_ptr<NumberBlock> next();

private:
    NumberReader& reader_;
    std::size_t values_per_block_;
};

// Gives the blocks read_block returns (std::shared_ptr to a block with a
// member last) to run_block on the caller's thread, in order, the next one
// read on a thread of its own meanwhile. A refusal of the reader comes out
// here when the block it stopped comes to be run.
template <class ReadBlock, class RunBlock>
void read_ahead(ReadBlock read_block, RunBlock run_block)
{
    auto next = std::async(std::launch::async, read_block);
    for (;;) {
        auto block = next.get();
        const bool last = block->last;
        if (!last)
            next = std::async(std::launch::async, read_block);
        run_block(std::move(block));
        if (last)
            return;
    }
}

// The output of a pipeline: text put by the caller (a header), then the
// texts of the tasks submitted (each a BlockText made on a worker thread),
// in order, put in place by commit() once whole.
//
// Refusals::as_they_come reports an output that cannot be made or written
// when it fails. Refusals::input_first holds the failure back until the
// caller commits, after reading the whole input, so that a refused input
// is reported first, as when the input was read whole before the output was
// opened; once an output has failed, tasks are dropped (writing() is false)
// and the caller need only read on.
class BlockOutput {
public:
    enum class Refusals { as_they_come, input_first };
    BlockOutput(const std::string& file, Refusals refusals, std::size_t in_flight = format_threads());
    ~BlockOutput();
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

    void put(std::string_view text);
    template <class Task>
    void submit(Task task)
    {
        if (failure_)
            return;
        try {
            texts_->submit(std::move(task));
        } catch (const Error& e) {
            hold_or_throw(e);
        }
    }
    bool writing() const { return !failure_; }
    // Waits until every text is written, then puts the output in place;
    // throws the failure held back, if any.
    void commit();

private:
    void hold_or_throw(const Error& e);

    Refusals refusals_;
    std::size_t in_flight_;
    std::optional<OutputFile> out_;
    std::optional<OrderedOutput> texts_;
    std::exception_ptr failure_;
};

} // namespace orvalis::io

#endif
