// The Scilab 6 conventions of each toolbox function (see
// scilab6_conventions.h). Defaults are those of the command line where it
// has one: the GR models start from fill fractions 0.6 and 0.7; ETP starts
// on 1 January 1900 (start code 0, as the routine takes 0) when no start is
// given.
#include "gateway/scilab6/scilab6_conventions.h"

#include "catalog/model_table.h"

#include <cstring>

namespace orvalis::scilab6 {

namespace {

const Conventions kConventions[] = {
    // name        main  whole  defaults
    {"GR4J",       2,    false, 1, {{4, 2, {kDefaultFill[0], kDefaultFill[1]}}}},
    {"GR2M",       2,    false, 1, {{4, 2, {kDefaultFill[0], kDefaultFill[1]}}}},
    {"PROPAG",     2,    false, 0, {}},
    {"CORRIGE",    0,    false, 0, {}},
    {"CONVDATE",   1,    true,  0, {}},
    {"ETP",        -1,   false, 1, {{4, 1, {0.0, 0.0}}}},
};

const Conventions kNone = {"", -1, false, 0, {}};

} // namespace

const Conventions& conventions_of(const FunctionSpec& f)
{
    for (const Conventions& c : kConventions)
        if (std::strcmp(c.name, f.name) == 0) return c;
    return kNone;
}

const InputDefault* default_of(const Conventions& c, int k)
{
    for (int d = 0; d < c.n_defaults; ++d)
        if (c.defaults[d].input == k) return &c.defaults[d];
    return nullptr;
}

int min_inputs(const FunctionSpec& f, const Conventions& c)
{
    int min = f.min_inputs;
    while (min > 0 && default_of(c, min - 1) != nullptr) --min;
    return min;
}

} // namespace orvalis::scilab6
