#pragma once
// MD4 lives in the library's legacy provider. It is fetched from a private
// library context holding the legacy and default providers, so the
// process-wide context is left as it is. (RC4 is the suite's own core,
// base/Rc4.h.)

#include "OpenSslPtr.h"

namespace velmont {

// Null when the legacy provider cannot be loaded.
DigestPtr FetchMd4();

}  // namespace velmont
