/*
 * ReadPartText runs one in-memory part through a new reader and returns the result code, the log
 * and the filled part object together, so that a test can examine each of them.
 */
#pragma once
// Reads small parts as XML text against the real grammars of a cached
// schema, and lists the diagnostics as (level, code, element path).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "schema/Diagnostics.h"
#include "schema/PartReader.h"
#include "storage/SaxHandler.h"

struct PartLog {
    int32_t level;
    int32_t code;
    std::string path;
};
inline bool operator==(const PartLog& a, const PartLog& b)
{
    return a.level == b.level && a.code == b.code && a.path == b.path;
}
// GoogleTest finds this overload by argument lookup and uses it to show entries when a match
// fails.
inline void PrintTo(const PartLog& l, std::ostream* os)
{
    *os << "{" << l.level << ", " << l.code << ", \"" << l.path << "\"}";
}

struct PartRead {
    int32_t result = 0;
    std::vector<PartLog> log;
    CQuirPartObject part;
};

inline PartRead ReadPartText(int32_t version, int32_t subset, const std::string& xml)
{
    PartRead read;
    CQuirDiagnostics diagnostics;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirSchema* schema = GetSchema(version, subset);
    read.result = ReadQuirPartBytes(*schema, *reader, xml.data(), xml.size(), u"/part.xml", diagnostics, read.part);
    // The entries are copied out because the diagnostics object ends with this function. A path
    // that cannot be converted to UTF-8 shows as "?".
    for (int32_t i = 0; i < diagnostics.GetCount(); ++i) {
        QuirDiagnosticEntry entry = diagnostics.GetEntry(i);
        read.log.push_back({entry.level, entry.code, platform::Utf16ToUtf8(diagnostics.GetPath(i)).value_or("?")});
    }
    return read;
}
