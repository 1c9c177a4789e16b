// The toolbox functions this build provides, as (gateway number, NAME).
// NAME names the user-facing function, its interface function c_intNAME and
// its computation routine c_NAME. Adding a function adds one line here.
#ifndef ORVALIS_CATALOG_FUNCTION_LIST_H
#define ORVALIS_CATALOG_FUNCTION_LIST_H

#define ORVALIS_FUNCTIONS(X) \
    X(1, AREG)                   \
    X(2, AVRG)                   \
    X(3, CONVDATE)               \
    X(4, GR4J)                   \
    X(5, GR2M)                   \
    X(6, ETP)                    \
    X(7, PROPAG)                 \
    X(8, GENEPAR)                \
    X(9, GENEPLUIE)              \
    X(10, CORRIGE)

#endif
