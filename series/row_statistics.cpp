// Mean and root mean square (about zero) of every row of a matrix, skipping
// the entries equal to a missing-value code and those that are not numbers.
#include "orvalis.h"

#include <cmath>

namespace {

// Rows are taken in blocks: within a block the matrix is walked column by
// column, down contiguous runs of the block's rows, so that memory is read
// in order whatever the shape. Each row's sums still add its entries in
// column order, as a walk along the row would.
constexpr int kBlockRows = 256;

} // namespace

extern "C" void c_AVRG(int m, int n, const double* code, const double* matrix, double* mean, double* rms)
{
    const double missing = *code;
    for (int first = 0; first < m; first += kBlockRows) {
        const int rows = m - first < kBlockRows ? m - first : kBlockRows;
        double sum[kBlockRows], squares[kBlockRows];
        int count[kBlockRows];
        for (int k = 0; k < rows; ++k) {
            sum[k] = 0.0;
            squares[k] = 0.0;
            count[k] = 0;
        }
        for (int j = 0; j < n; ++j) {
            const double* column = matrix + static_cast<long long>(j) * m + first;
            for (int k = 0; k < rows; ++k) {
                const double v = column[k];
                if (v != missing && v == v) {
                    sum[k] += v;
                    squares[k] += v * v;
                    ++count[k];
                }
            }
        }
        for (int k = 0; k < rows; ++k) {
            const int i = first + k;
            if (count[k] > 0) {
                const double r = 1.0 / count[k];
                mean[i] = sum[k] * r;
                rms[i] = std::sqrt(r * squares[k]);
            } else {
                mean[i] = missing;
                rms[i] = missing;
            }
        }
    }
}
