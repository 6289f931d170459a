#pragma once
// The signature entries of the security part ("Signature"): their time
// stamp, their element, and the signature objects and readers of their
// signature files by signature type (1: binary signature).
#include <cstdint>

#include "base/WideString.h"

struct CQuirBinarySignature;
class CQuirFileContext;
class CQuirSchema;
class CQuirSignature;
class IXmlWriter;

// The current UTC time as "YYYY-MM-DDThh:mm:ssZ"; 1 when it cannot be had.
int32_t MakeSignatureTimeStamp(CWideString& timeStamp);
// A time stamp of that form at `seconds` since 1970; 1 when out of range.
int32_t FormatSignatureTimeStamp(int64_t seconds, CWideString& timeStamp);
// The attributes and the "SignatureFile" child of a "Signature" element whose
// start tag the caller opened; `object` is the entry's signature object.
int32_t WriteSignatureElement(IXmlWriter* writer, const CQuirSignature& entry, const CQuirBinarySignature* object,
                              int32_t version);
// A new signature object of the type, or null (another type, no memory).
CQuirBinarySignature* CreateSignatureObject(int32_t type);
// The reader of signature files of the type: the context's schema; null for
// other types or without a context.
CQuirSchema* GetSignatureReader(int32_t type, CQuirFileContext* context);
