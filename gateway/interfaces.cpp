// The exported interface functions c_intNAME, one per toolbox function, each
// running the common frame over its function's description.
#include "catalog/catalog.h"
#include "catalog/function_list.h"
#include "gateway/classic_frame.h"
#include "orvalis.h"

#define ORVALIS_DEFINE_INTERFACE(num, NAME)                                  \
    extern "C" int c_int##NAME(char* fname)                                  \
    {                                                                        \
        return orvalis::run_classic_frame(*orvalis::function_by_number(num), \
                                          fname);                            \
    }
ORVALIS_FUNCTIONS(ORVALIS_DEFINE_INTERFACE)
#undef ORVALIS_DEFINE_INTERFACE
