#pragma once
// An SXC writer whose work runs beside its caller: each call is copied into
// a block of calls, and a kept thread plays the full blocks into the coding
// writer (names narrowed, values formatted, the schema check, the records'
// coding). EndDocument hands the rest over without waiting; Verdict tells
// what the coder made of the document, and Accepted and Finish wait for the
// thread, so they answer as the coding writer's do. Calls answer at once:
// what the coding writer would refuse later (a name that cannot be narrowed,
// text it cannot take) refuses the document instead.
#include <base/XmlSxcWriter.h>

#include <memory>

namespace xmlutf {

// Takes ownership of `coder`; null without memory (the coder is then freed).
IXmlSxcWriter* CreateQueuedSxcWriter(std::unique_ptr<IXmlSxcWriter> coder);

}  // namespace xmlutf
