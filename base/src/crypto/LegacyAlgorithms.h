#pragma once
// MD4 and RC4 live in the library's legacy provider. They are fetched from a
// private library context holding the legacy and default providers, so the
// process-wide context is left as it is.

#include "OpenSslPtr.h"

namespace velmont {

// Null when the legacy provider cannot be loaded.
DigestPtr FetchMd4();
CipherPtr FetchRc4();

}  // namespace velmont
