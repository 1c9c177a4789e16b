#include "catalog/fitting_checks.h"

#include <cstdio>

namespace orvalis {

std::string refusal_text(const char* format, std::va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

} // namespace orvalis
