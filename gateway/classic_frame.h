#ifndef ORVALIS_GATEWAY_CLASSIC_FRAME_H
#define ORVALIS_GATEWAY_CLASSIC_FRAME_H

namespace orvalis {
struct FunctionDescription;

// The interface function frame shared by all toolbox functions: count
// checks, fetching, result creation (before or after the shape check), the
// wrong-inputs path, the computation and the result designations. Returns 0
// on every path.
int run_classic_frame(const FunctionDescription& f, char* fname);
} // namespace orvalis

#endif
