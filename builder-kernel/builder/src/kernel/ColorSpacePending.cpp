// Stand-ins while the colour space family is not linked in: no colour space
// can be configured or named by ID.
#include "kernel/FamilyHooks.h"

bool ConfigureClusterColorSpace(IQOBObject* colorSpace, int32_t type, int32_t bitsPerComponent)
{
    return false;
}

int32_t ColorSpaceIdOf(IQOBColorSpace* colorSpace)
{
    return 0;
}
