// The security part "Sec.xml" of a secured document. A reader opens the
// document from exactly this part: the elements, their order and their
// texts are fixed.
#include <memory>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "document/SecurityObjects.h"
#include "shared/XmlHelpers.h"
#include "kernel/XmlPart.h"
#include "objects/ObjectXml.h"
#include "objects/PermissionObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kLocalSecurityVersion = 53;

// Turns any nonzero writer code into QOB_E_FAIL, so that the writer's own codes do not reach the
// callers as if they were QOB codes.
int32_t Fail(int32_t writerCode)
{
    return writerCode != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

int32_t FormatPageRanges(const std::vector<CQOBSegment::Range>& ranges, CWideString& text)
{
    // Each item brings a trailing space, and the last is trimmed before the bracket closes: "[1-3
    // 7 " becomes "[1-3 7]". No ranges give "[]".
    text = u"[";
    for (const CQOBSegment::Range& range : ranges) {
        // The text is left half built on this error, so it must not be used then.
        if (range.count < 1)
            return QOB_E_FAIL;
        CWideString item;
        // The last page is worked out in 64 bits: for first 2147483000 and count 648 the sum
        // 2147483648 exceeds int32_t, though the last page 2147483647 fits.
        if (range.count == 1)
            item.Format(u"%d ", range.first);
        else
            item.Format(u"%d-%d ", range.first, static_cast<int32_t>(static_cast<int64_t>(range.first) + range.count - 1));
        text += item;
    }
    text.TrimRight(u" \t\r\n");
    text.AppendChar(u']');
    return QOB_OK;
}

int32_t CQOBSecurity::WriteSegments(IXmlWriter* writer)
{
    if (writer->StartElement(u"SegmentDescription") != 0 ||
        WriteTextElement(writer, u"SegmentMethod", u"Standard") != 0 || writer->StartElement(u"SegmentTable") != 0)
        return QOB_E_FAIL;
    for (const auto& segment : m_segments) {
        CWideString range;
        int32_t code = FormatPageRanges(segment->GetRanges(), range);
        if (code != QOB_OK)
            return code;
        if (writer->StartElement(u"Segment") != 0 || WriteAttrLong(writer, u"SegID", segment->GetID()) != 0 ||
            WriteAttributeString(writer, u"PageRange", range) != 0)
            return QOB_E_FAIL;
        // Left out when no method was set. As an attribute it has to come before the first
        // "Component" child.
        if (!segment->GetEncryptMethod().IsEmpty() &&
            WriteAttributeString(writer, u"EncryptMethod", segment->GetEncryptMethod()) != 0)
            return QOB_E_FAIL;
        for (const CWideString& component : segment->GetComponents()) {
            if (WriteTextElement(writer, u"Component", component) != 0)
                return QOB_E_FAIL;
        }
        if (writer->EndElement(u"Segment") != 0)
            return QOB_E_FAIL;
    }
    if (writer->EndElement(u"SegmentTable") != 0)
        return QOB_E_FAIL;
    return Fail(writer->EndElement(u"SegmentDescription"));
}

int32_t CQOBSecurity::WriteLocalSecurity(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer->StartElement(u"LocalSecurity") != 0 || WriteTextElement(writer, u"PwdMethod", u"Standard") != 0)
        return QOB_E_FAIL;
    IEosStream* rawRights = nullptr;
    // This is the display form, which goes into the part. The keys rest on the canonical form,
    // which PrepareSecurityKeys makes for itself.
    int32_t code = WriteRightsObject(m_permission.get(), false, subset, version, &rawRights);
    std::unique_ptr<IEosStream> rights(rawRights);
    if (code != QOB_OK)
        return code;
    // Must come before the elements below, since it fills the digests and the wrapped key. If the
    // keys were prepared earlier, it just returns the kept result.
    code = PrepareSecurityKeys(subset, version);
    if (code != QOB_OK)
        return code;
    if (WriteTextElement(writer, u"AdminPassword", m_adminDigest) != 0 ||
        WriteTextElement(writer, u"UserPassword", m_userDigest) != 0 || writer->WriteStream(rights.get()) != 0 ||
        WriteTextElement(writer, u"CKEncryptMethod", u"Standard") != 0)
        return QOB_E_FAIL;
    if (!m_encryptedContentKey.empty() &&
        (writer->StartElement(u"ECK") != 0 ||
         writer->WriteAnsiText(m_encryptedContentKey.data(), static_cast<int32_t>(m_encryptedContentKey.size())) != 0 ||
         writer->EndElement(u"ECK") != 0))
        return QOB_E_FAIL;
    return Fail(writer->EndElement(u"LocalSecurity"));
}

int32_t CQOBSecurity::WriteSecurityPart(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // Written first, because an attribute cannot follow child elements.
    if (WriteAttrLong(writer, u"ID", m_id) != 0)
        return QOB_E_FAIL;
    // For this subset the element carries its ID and nothing else, and no keys are prepared here.
    if (subset == QOB_SUBSET_A)
        return QOB_OK;
    if (WriteTextElement(writer, u"DigestMethod", u"SHA-1") != 0 ||
        WriteTextElement(writer, u"EncryptMethod", u"AES-128-CTR") != 0 || WriteIntElement(writer, u"EncryptMode", 0) != 0)
        return QOB_E_FAIL;
    if (!m_segments.empty()) {
        int32_t code = WriteSegments(writer);
        if (code != QOB_OK)
            return code;
    }
    // This code is not QOB_OK, so WriteSecurityItem gives up and stores no part, although the
    // elements above were already written.
    if (version == QOB_VERSION_10)
        return kLocalSecurityVersion;
    return WriteLocalSecurity(writer, subset, version);
}

int32_t WriteSecurityItem(CPackageWriter* package, CQOBSecurity* security, const CWideString& folder,
                          int32_t subset, int32_t version)
{
    if (package == nullptr || security == nullptr)
        return QOB_E_FAIL;
    CXmlPart part;
    // The part is completed before the package is touched, so an error while building it stores
    // nothing.
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Security") != 0)
        return QOB_E_FAIL;
    code = security->WriteSecurityPart(part.Writer(), subset, version);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->EndElement(u"Security") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    // With the folder cleared the path counts from the root. It is plain joining, so `folder` must
    // bring its own separator: "A/" gives "A/Sec.xml". The earlier folder is restored whether or
    // not the write succeeds.
    CWideString current = package->GetCurrentFolder();
    package->SetCurrentFolder(nullptr);
    // A reader needs this part to derive the keys, so it cannot be encrypted with one of them.
    code = package->WritePartStream((folder + u"Sec.xml").GetText(), part.Stream(), CPackageWriter::kDeflate, true,
                                    false);
    package->RestoreCurrentFolder(current);
    return code;
}
