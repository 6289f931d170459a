/*
 * Builds one CKeptThreads on the first call and hands it to every caller.
 */
#include "platform/FilterHelpers.h"

#include "platform/PictureCoders.h"

namespace platform {

CKeptThreads& FilterHelpers()
{
    static CKeptThreads helpers(kFilterThreadName, CPictureCoders::DefaultThreads() - 1);
    return helpers;
}

}  // namespace platform
