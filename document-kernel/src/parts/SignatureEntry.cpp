/*
 * Formats signature time stamps, writes the content of a signature entry's element and picks the
 * object and reader for a signature type. MakeSignatureTimeStamp feeds the clock to
 * FormatSignatureTimeStamp, and WriteSignatureElement expects the resulting text to be in the
 * entry already. The functions share no state and report failure through nonzero codes or null.
 */
#include "parts/SignatureEntry.h"

#include <ctime>
#include <new>

#include "base/XmlWriter.h"
#include "model/QuirSecurityModel.h"
#include "parts/FileContext.h"
#include "shared/XmlHelpers.h"
#include "schema/SchemaItems.h"

int32_t FormatSignatureTimeStamp(int64_t seconds, CWideString& timeStamp)
{
    timeStamp.Empty();
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // The round trip through time_t catches seconds that a narrower time_t would cut off, and the
    // year test keeps the year within the four digits of the format.
    if (static_cast<int64_t>(when) != seconds || !gmtime_r(&when, &utc) || utc.tm_year + 1900 < 0 ||
        utc.tm_year + 1900 > 9999)
        return 1;
    timeStamp.Format(u"%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                     utc.tm_min, utc.tm_sec);
    return 0;
}

int32_t MakeSignatureTimeStamp(CWideString& timeStamp)
{
    return FormatSignatureTimeStamp(static_cast<int64_t>(std::time(nullptr)), timeStamp);
}

// Each value is checked just before it is written, so a failure can leave earlier attributes in
// the writer: an empty TimeStamp returns 3032 after ID, Type and RevisionNumber have gone out.
int32_t WriteSignatureElement(IXmlWriter* writer, const CQuirSignature& entry, const CQuirBinarySignature* object,
                              int32_t version)
{
    if (version < kQuirVersion11)
        return 22;
    if (!writer)
        return 5;
    if (!object)
        return 3039;
    if (entry.ID == 0)
        return 3030;
    if (WriteAttrLong(writer, u"ID", entry.ID) != 0 || WriteAttributeText(writer, u"Type", u"Binary") != 0)
        return 1;
    if (entry.RevisionNumber < 1)
        return 3031;
    if (WriteAttrLong(writer, u"RevisionNumber", entry.RevisionNumber) != 0)
        return 1;
    if (entry.TimeStamp.IsEmpty())
        return 3032;
    if (WriteAttributeString(writer, u"TimeStamp", entry.TimeStamp) != 0)
        return 1;
    if (entry.SignatureFile.IsEmpty())
        return 3038;
    return WriteTextElement(writer, u"SignatureFile", entry.SignatureFile) != 0 ? 1 : 0;
}

CQuirBinarySignature* CreateSignatureObject(int32_t type)
{
    return type == 1 ? new (std::nothrow) CQuirBinarySignature : nullptr;
}

CQuirSchema* GetSignatureReader(int32_t type, CQuirFileContext* context)
{
    return type == 1 && context ? context->GetSchema() : nullptr;
}
