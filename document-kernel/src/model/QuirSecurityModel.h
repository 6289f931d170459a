/*
 * Holds security and signature settings as nested data, with no logic of its own.
 * CQuirSecurityRoot owns its segments, local security and signatures through its members, while
 * CQuirBinarySignature stands apart with its own list of related pages and anchors. Owned pointers
 * start out null, so test them before use.
 */
#pragma once
// What the security part and the signature parts read into.
#include "model/ModelNode.h"
#include "model/QuirRecords.h"

struct CQuirSegment {
    int32_t SegID = 0;
    std::unique_ptr<CBracketList> PageRange;
    // Being a pointer, this can tell a segment without a method from one whose method is empty
    // text.
    std::unique_ptr<CWideString> EncryptMethod;
    std::vector<CWideString> Component;
};

struct CQuirSegmentTable {
    std::vector<std::unique_ptr<CQuirSegment>> Segment;
};

struct CQuirSecurityRecord {
    CWideString SegmentMethod;
    CQuirSegmentTable SegmentTable;
};

class CQuirLocalSecurity final : public CQuirModelNode {
    QUIR_MODEL_CLASS("LocalSecurity")
    CWideString PwdMethod;
    CWideString AdminPassword;
    CWideString UserPassword;
    CWideString CKEncryptMethod;
    CWideString ECK;
};

class CQuirSignature final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Signature")
    int32_t ID = 0;
    int32_t Type = 0;
    int32_t RevisionNumber = 0;
    CWideString TimeStamp;
    CWideString SignatureFile;
};

struct CQuirSecurityRoot {
    int32_t ID = 0;
    CWideString DigestMethod;
    CWideString EncryptMethod;
    int32_t EncryptMode = 0;
    std::unique_ptr<CQuirSecurityRecord> SegmentDescription;
    std::unique_ptr<CQuirLocalSecurity> LocalSecurity;
    QuirList<CQuirSignature> Signature;
};

struct CQuirRelatedList {
    std::vector<int32_t> RelatedPage;
    std::vector<CWideString> RelatedAnchor;
};

struct CQuirBinarySignature {
    int32_t DigestMethod = 0;
    CWideString DigestValue;
    int32_t SignatureMethod = 0;
    CWideString SignatureValue;
    int32_t CertificationType = 0;
    CWideString CertificationData;
    std::unique_ptr<CQuirRelatedList> RelatedList;
    CWideString ExtData;
    // Nothing here ties these bytes to the text, so code that replaces CertificationData has to
    // refresh them too.
    std::vector<uint8_t> Certificate;  // CertificationData decoded
};
