/*
 * Cuts the rows of a reader into blocks and sends finished text to an output file. Each call of
 * next() fills a fresh block and marks the one after which no row remains. On the output side,
 * put() and commit() first wait for the submitted tasks through texts_, so the text keeps its
 * order. A failure held in failure_ silences later output until commit() rethrows it.
 */
#include "io/block_pipeline.h"

#include <algorithm>
#include <cstring>

namespace orvalis::io {

// 2001-02-03 has the digits 20010203 and packs to 400204060001; 200102030000 packs to
// 400204060000, so only the lowest bit tells the two forms apart. The date must be valid:
// characters other than '-' are taken as digits unchecked.
PackedDate pack_date(std::string_view date)
{
    PackedDate code = 0;
    for (char c : date)
        if (c != '-')
            code = code * 10 + static_cast<PackedDate>(c - '0');
    // YYYY-MM-DD has 8 digits: its code is that of 00:00.
    return date.size() == 10 ? code * 20000 + 1 : code * 2;
}

char* write_date(PackedDate date, char* out)
{
    PackedDate code = date >> 1;
    char digits[12];
    for (int k = 11; k >= 0; --k, code /= 10)
        digits[k] = static_cast<char>('0' + code % 10);
    if ((date & 1) == 0) {
        std::memcpy(out, digits, 12);
        return out + 12;
    }
    std::memcpy(out, digits, 4);
    out[4] = '-';
    std::memcpy(out + 5, digits + 4, 2);
    out[7] = '-';
    std::memcpy(out + 8, digits + 6, 2);
    return out + 10;
}

DatedBlocks::DatedBlocks(DatedReader& reader, std::size_t columns, std::size_t rows, bool keep_dates)
    : reader_(reader), columns_(columns), rows_(std::max<std::size_t>(rows, 1)), keep_dates_(keep_dates)
{
}

std::shared_ptr<DatedBlock> DatedBlocks::next()
{
    auto b = std::make_shared<DatedBlock>();
    if (!started_) {
        started_ = true;
        ahead_ = reader_.next();
        if (ahead_)
            first_date_ = pack_date(reader_.date());
    }
    if (keep_dates_)
        b->dates.resize(rows_);
    b->values.resize(rows_ * columns_);
    // The reader already stands on a row not yet copied, so its date and values are taken before
    // next() moves it on. The row read past a full block stays in the reader for the next call.
    while (ahead_ && b->n < rows_) {
        if (keep_dates_)
            b->dates[b->n] = pack_date(reader_.date());
        for (std::size_t c = 0; c < columns_; ++c)
            b->values[b->n * columns_ + c] = reader_.value(c);
        ++b->n;
        ahead_ = reader_.next();
    }
    b->last = !ahead_;
    if (keep_dates_)
        b->dates.resize(b->n);
    b->values.resize(b->n * columns_);
    return b;
}

NumberBlocks::NumberBlocks(NumberReader& reader, std::size_t values_per_block)
    : reader_(reader), values_per_block_(values_per_block)
{
}

std::shared_ptr<NumberBlock> NumberBlocks::next()
{
    auto b = std::make_shared<NumberBlock>();
    std::size_t rows = 0;
    for (;;) {
        if (!reader_.next()) {
            b->last = true;
            break;
        }
        if (rows == 0) {
            b->columns = reader_.columns();
            // With 1000 values per block and 300 columns a block has 3 rows; with 5000 columns it
            // still has 1.
            rows = std::max<std::size_t>(1, values_per_block_ / b->columns);
            b->values.reserve(rows * b->columns);
        }
        b->values.insert(b->values.end(), reader_.values(), reader_.values() + b->columns);
        if (++b->n == rows)
            break;
    }
    return b;
}

BlockOutput::BlockOutput(const std::string& file, Refusals refusals, std::size_t in_flight)
    : refusals_(refusals), in_flight_(in_flight)
{
    try {
        out_.emplace(file);
        texts_.emplace(*out_, in_flight_);
    } catch (const Error& e) {
        hold_or_throw(e);
    }
}

BlockOutput::~BlockOutput() = default;

void BlockOutput::hold_or_throw(const Error& e)
{
    // The bare throw and current_exception() both need an exception being handled, so this may
    // only be called from a catch block.
    if (refusals_ == Refusals::as_they_come || e.kind != Error::output_failed)
        throw;
    failure_ = std::current_exception();
    texts_.reset(); // waits for the tasks still running, which write nothing more
}

void BlockOutput::put(std::string_view text)
{
    if (failure_)
        return;
    try {
        // Once tasks are submitted the output is theirs: text put after
        // them waits for them.
        texts_->finish();
        out_->put(text);
        out_->flush_if_full();
    } catch (const Error& e) {
        hold_or_throw(e);
    }
}

void BlockOutput::commit()
{
    if (!failure_) {
        try {
            texts_->finish();
        } catch (const Error& e) {
            hold_or_throw(e);
        }
    }
    // Tested after finish(), since that call may itself have set failure_ just above.
    if (failure_)
        std::rethrow_exception(failure_);
    out_->commit();
}

} // namespace orvalis::io
