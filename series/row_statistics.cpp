// Mean and root mean square (about zero) of every row of a matrix, skipping
// the entries equal to a missing-value code and those that are not numbers.
#include "orvalis.h"

#include <cmath>

extern "C" void c_AVRG(int m, int n, const double* code, const double* matrix, double* mean, double* rms)
{
    const double missing = *code;
    for (int i = 0; i < m; ++i) {
        double sum = 0.0, squares = 0.0;
        int count = 0;
        for (int j = 0; j < n; ++j) {
            const double v = matrix[i + static_cast<long long>(j) * m];
            if (v != missing && v == v) {
                sum += v;
                squares += v * v;
                ++count;
            }
        }
        if (count > 0) {
            const double r = 1.0 / count;
            mean[i] = sum * r;
            rms[i] = std::sqrt(r * squares);
        } else {
            mean[i] = missing;
            rms[i] = missing;
        }
    }
}
