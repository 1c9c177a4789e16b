// Gateway entry and table: the host stores the function number and input
// count in its common area and calls ORVALISv01_gateway_, which hands the
// interface function of that number to the host's sci_gateway.
#include "catalog/function_list.h"
#include "gateway/classic_host.h"
#include "orvalis.h"

#include <cstring>

namespace {

struct GatewayEntry {
    int (*host_routine)(char* name, orvalis_interface_fn fn);
    orvalis_interface_fn interface_fn; // null: not provided by this build
    char* name;
};

char kEntryName[] = "error msg";

orvalis_interface_fn interface_of(int number)
{
    switch (number) {
#define ORVALIS_INTERFACE_CASE(num, NAME) \
    case num: return c_int##NAME;
        ORVALIS_FUNCTIONS(ORVALIS_INTERFACE_CASE)
#undef ORVALIS_INTERFACE_CASE
    default: return nullptr;
    }
}

const GatewayEntry* gateway_table()
{
    static const GatewayEntry table[10] = {
        {sci_gateway, interface_of(1), kEntryName}, {sci_gateway, interface_of(2), kEntryName},
        {sci_gateway, interface_of(3), kEntryName}, {sci_gateway, interface_of(4), kEntryName},
        {sci_gateway, interface_of(5), kEntryName}, {sci_gateway, interface_of(6), kEntryName},
        {sci_gateway, interface_of(7), kEntryName}, {sci_gateway, interface_of(8), kEntryName},
        {sci_gateway, interface_of(9), kEntryName}, {sci_gateway, interface_of(10), kEntryName},
    };
    return table;
}

int* com_word(int byte)
{
    return reinterpret_cast<int*>(reinterpret_cast<char*>(com_) + byte);
}

} // namespace

extern "C" int ORVALISv01_gateway_(void)
{
    int* input_count = com_word(ORVALIS_COM_INPUT_COUNT_BYTE);
    if (*input_count < 0) *input_count = 0;

    const int number = *com_word(ORVALIS_COM_FUNCTION_BYTE);
    if (number < 1 || number > 10) return 0;
    const GatewayEntry& entry = gateway_table()[number - 1];
    if (entry.interface_fn == nullptr) return 0;
    entry.host_routine(entry.name, entry.interface_fn);
    return 0;
}
