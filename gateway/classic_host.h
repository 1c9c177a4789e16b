// What the toolbox uses of the classic Scilab host interface: the common
// areas it reads and writes and the host routines it calls. These symbols
// are provided by the host process that loads ORVALISv01; the toolbox only
// imports them.
#ifndef ORVALIS_GATEWAY_CLASSIC_HOST_H
#define ORVALIS_GATEWAY_CLASSIC_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*orvalis_interface_fn)(char* fname);

// Common area: function number at byte 32, input count at byte 44.
extern int com_[];
// Data stack: a real matrix with stack index l starts 8 (l - 1) bytes in,
// an integer matrix 4 (l - 1) bytes in.
extern double stack_[];
// Interface area: result designation k at byte 28676 + 4 (k - 1).
extern int intersci_[];

int sci_gateway(char* name, orvalis_interface_fn fn);
int checkrhs_(char* fname, int* minimum, int* maximum, unsigned long fname_len);
int checklhs_(char* fname, int* minimum, int* maximum, unsigned long fname_len);
int getrhsvar_(int* number, char* type, int* rows, int* cols, int* index,
               unsigned long type_len);
int createvar_(int* number, char* type, int* rows, int* cols, int* index,
               unsigned long type_len);
void sciprint(const char* format, ...);
int error_(int* number);

#ifdef __cplusplus
}
#endif

// Byte positions the toolbox relies on.
enum {
    ORVALIS_COM_FUNCTION_BYTE = 32,
    ORVALIS_COM_INPUT_COUNT_BYTE = 44,
    ORVALIS_INTERSCI_DESIGNATION_BYTE = 28676,
};

#endif
