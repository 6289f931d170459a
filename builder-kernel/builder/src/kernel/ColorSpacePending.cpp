// Stand-ins while the colour-space family is not linked in.
#include "kernel/FamilyHooks.h"

#include "qob/QOBReturnCodes.h"

bool ConfigureClusterColorSpace(IQOBObject* colorSpace, int32_t type, int32_t bitsPerComponent)
{
    return false;
}

int32_t ColorSpaceIdOf(IQOBColorSpace* colorSpace)
{
    return 0;
}
