/*
 * Signs a document and verifies its signatures by way of one digest over the package items in the
 * document's folder. Signing saves the document, digests the stored items together with a time
 * stamp, signs the result and then writes the signature file, the security part and a new
 * revision. Verifying finds the entry by ID, reads its signature file, rebuilds the digest from
 * the entry's time stamp and the signature's digest method, and compares. Both directions go
 * through ComputeDocumentDigest, so a change to its item choice, order or layout invalidates
 * signatures made before. The security part and signature files stay outside the digest because
 * they are written after it is taken.
 */
#include "parts/DocumentSigning.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/Crypto.h"
#include "base/XmlWriter.h"
#include "model/QuirSecurityModel.h"
#include "package/XdaPackage.h"
#include "parts/BinarySignature.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/DocSecurity.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/MainHeader.h"
#include "parts/SignatureEntry.h"
#include "model/QuirDocModel.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/MainHeaderWriter.h"
#include "serializers/PartNaming.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// Maps the document's digest method to the crypto library's id; -1 marks an unknown method, which
// ComputeDocumentDigest turns into result 5.
int DigestIdOf(int32_t method)
{
    switch (method) {
    case 1: return VelmontMd5;
    case 2: return VelmontSha1;
    case 3: return VelmontSha256;
    default: return -1;
    }
}

// Appends the raw digest to out instead of replacing it, which lets ComputeDocumentDigest chain
// the item digests in one buffer. Returns 8 when memory runs out and 1 for other failures.
int32_t DigestBytes(const uint8_t* data, int64_t length, int digestId, std::string& out)
{
    // The library takes the length as an int, so anything longer must be refused before the cast
    // below.
    if (length > INT32_MAX)
        return 1;
    uint8_t* digest = nullptr;
    int digestLength = 0;
    const int result = Velmont_Digest(data, static_cast<int>(length), &digest, &digestLength, digestId);
    if (result != VelmontOk || !digest) {
        // The digest comes from the library's allocation and is released with free on both paths;
        // free accepts the null case too.
        std::free(digest);
        return result == VelmontNoMemory ? 8 : 1;
    }
    out.append(reinterpret_cast<const char*>(digest), static_cast<size_t>(digestLength));
    std::free(digest);
    return 0;
}

bool StartsWith(const CWideString& text, const std::u16string& prefix)
{
    return static_cast<size_t>(text.GetLength()) >= prefix.size() &&
           std::u16string_view(text.GetText(), prefix.size()) == prefix;
}

// The folder of a part path, up to and including its last "/".
CWideString FolderOf(const CWideString& path)
{
    const std::u16string text(path.GetText() ? path.GetText() : u"");
    const size_t slash = text.find_last_of(u"/\\");
    // "/A/Root.xml" gives "/A/", and a path with no separator gives "/". The trailing slash
    // matters, since callers append names directly and use the result as a prefix.
    return CWideString(slash == std::u16string::npos ? u"/" : text.substr(0, slash + 1).c_str());
}

// The signature entry `id` of the security part and its signature file read.
int32_t ReadSignature(CQuirFileContext& context, const CQuirDocSecurity& security, int32_t id,
                      const CQuirSignature** entry, std::unique_ptr<CQuirBinarySignature>& signature)
{
    const CQuirSecurityRoot* root = security.GetRoot();
    if (!root)
        return 1;
    *entry = nullptr;
    // The loop runs to the end, so with duplicate IDs the last entry wins. The entry remains owned
    // by the security object and must not outlive its root.
    for (const auto& candidate : root->Signature)
        if (candidate && candidate->ID == id)
            *entry = candidate.get();
    if (!*entry || (*entry)->SignatureFile.IsEmpty())
        return 1;
    // The file name in the entry is relative to the security part's folder, which matches how
    // SignDocument stores it.
    const CWideString folder = FolderOf(security.GetPartPath());
    const std::u16string path = CombinePackagePath(folder.GetText(), (*entry)->SignatureFile.GetText());
    signature.reset(CreateSignatureObject((*entry)->Type));
    CQuirSchemaElement* element = GetQuirRoot(context.GetVersion(), context.GetSubset(), QUIR_ROOT_SIGNATURE);
    if (!signature || !element)
        return 1;
    context.GetDiagnostics()->SetCurrentPath(path.c_str());
    int32_t result = 0;
    {
        // The handler fills the signature while the part is parsed. Its scope ends before
        // OnBinarySignatureLoaded runs, so that step sees a finished object.
        CQuirSchemaSaxHandler handler(element, signature.get(), context.GetDiagnostics());
        result = context.OpenPartStream(QuirKeyInfo(), path.c_str(), &handler, nullptr);
    }
    return result != 0 ? result : OnBinarySignatureLoaded(*signature);
}

}  // namespace

// The digest covers the UTF-8 time stamp followed by the raw digest of each item in path order,
// and that whole buffer is digested once more. With SHA-256 and three items, 3 x 32 = 96 bytes
// follow the stamp. It reads what the package holds, so edits not yet saved are not counted.
int32_t ComputeDocumentDigest(CQuirFileContext& context, const CWideString& folder, const CWideString& timeStamp,
                              int32_t digestMethod, std::vector<uint8_t>& digest)
{
    const int digestId = DigestIdOf(digestMethod);
    if (digestId < 0)
        return 5;
    IXdaPackage* package = context.GetPackage();
    if (!package || timeStamp.IsEmpty() || folder.IsEmpty())
        return 1;
    std::vector<CWideString> items;
    int32_t result = package->ListItems(u"/", items);
    if (result != 0)
        return result;
    const std::u16string base(folder.GetText());
    std::vector<std::u16string> paths;
    try {
        // The security part and the signature folder change when a signature is added. Including
        // them would make each new signature break the earlier ones.
        for (const CWideString& item : items)
            if (StartsWith(item, base) && !StartsWith(item, base + u"Sec.xml") &&
                !StartsWith(item, base + u"Signature/"))
                paths.emplace_back(item.GetText());
        // Sorting makes the digest independent of the order in which the package lists its items,
        // and removing duplicates keeps an item listed twice from being counted twice.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        if (paths.empty())
            return 1;
        CWideString stamp = timeStamp;
        std::string buffer(stamp.GetUtf8() ? stamp.GetUtf8() : "");
        for (const std::u16string& path : paths) {
            uint8_t* bytes = nullptr;
            int64_t length = 0;
            result = context.ReadItem(QuirKeyInfo(), path.c_str(), &bytes, &length);
            // Takes ownership before the result is checked, so the buffer is freed on every return
            // and on an exception.
            std::unique_ptr<uint8_t[]> owned(bytes);
            if (result != 0)
                return result;
            // An empty item fails the whole digest instead of being skipped.
            if (!bytes || length <= 0)
                return 1;
            if ((result = DigestBytes(bytes, length, digestId, buffer)) != 0)
                return result;
        }
        std::string whole;
        if ((result = DigestBytes(reinterpret_cast<const uint8_t*>(buffer.data()),
                                  static_cast<int64_t>(buffer.size()), digestId, whole)) != 0)
            return result;
        // Assigned only at the end, so the caller's vector is untouched on every earlier failure.
        digest.assign(whole.begin(), whole.end());
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Writes the whole security part anew from the entry list, so the caller must pass the old entries
// along with the new one; entries left out are lost.
int32_t WriteSignedSecurityXml(IEosStream* stream, int32_t id, const std::vector<QuirSignatureEntryText>& entries,
                               int32_t version)
{
    if (!stream)
        return 5;
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return 8;
    // Checked before the first write, so an ID of 0 leaves the stream empty.
    if (id == 0)
        return 1;
    int32_t result = 0;
    if ((result = writer->StartDocument(nullptr)) != 0 || (result = writer->StartElement(u"Security")) != 0 ||
        (result = WriteAttrLong(writer.get(), u"ID", id)) != 0 ||
        (result = WriteTextElement(writer.get(), u"DigestMethod", u"SHA-1")) != 0 ||
        (result = WriteTextElement(writer.get(), u"EncryptMethod", u"AES-128-CTR")) != 0 ||
        (result = WriteLongElement(writer.get(), u"EncryptMode", 0)) != 0)
        return result;
    CQuirBinarySignature object;
    for (const QuirSignatureEntryText& text : entries) {
        CQuirSignature entry;
        entry.ID = text.id;
        // Only the ID, revision, time stamp and file come from the list; every entry is written as
        // type 1.
        entry.Type = 1;
        entry.RevisionNumber = text.revision;
        entry.TimeStamp = text.timeStamp;
        entry.SignatureFile = text.file;
        if ((result = writer->StartElement(u"Signature")) != 0 ||
            (result = WriteSignatureElement(writer.get(), entry, &object, version)) != 0 ||
            (result = writer->EndElement(u"Signature")) != 0)
            return result;
    }
    if ((result = writer->EndElement(u"Security")) != 0)
        return result;
    return writer->EndDocument();
}

// Kind 1 only; the document must be at least version 1.1, and a security
// part it has must hold signatures only (signing enciphered or segmented
// documents comes with the editing of read security parts): its entries are
// kept and the new one appended. The parts are saved first, then the digest
// of the saved items is signed, and the signature file, the security part
// and the new revision are stored by a second save.
int32_t CQuirDocumentEdit::SignDocument(int32_t kind, QuirSignKey* key, bool* saved, QuirSignatureAppearance*)
{
    // Reset first, so it is true on return only if the first save below succeeded, whatever the
    // final result.
    if (saved)
        *saved = false;
    if (kind == 2)
        return 3;
    if (kind != 1 || !key)
        return 5;
    CQuirFile* file = m_document ? m_document->GetFile() : nullptr;
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    CQuirDocBody* entry = m_document ? m_document->GetEntry() : nullptr;
    CQuirMainHeader* header = file ? file->GetMainHeaderForEdit() : nullptr;
    IXdaPackage* package = context ? context->GetPackage() : nullptr;
    if (!file || !context || !entry || !header || !package)
        return 1;
    if (context->GetVersion() <= 0x100)
        return 22;
    // The folder of the document's root part is both the prefix that selects items for the digest
    // and the place where Sec.xml goes.
    const CWideString folder = FolderOf(m_document->GetRootPath());
    std::vector<QuirSignatureEntryText> entries;
    int32_t securityId = 1;
    CQuirDocSecurity* security = nullptr;
    if (!entry->SecDescription.IsEmpty()) {
        if (file->LoadSecurity(m_document->GetIndex(), &security) != 0 || !security || !security->GetRoot())
            return 1;
        const CQuirSecurityRoot& root = *security->GetRoot();
        // The security part is rewritten below from its signature entries alone and to a fixed
        // path, so anything else it holds would be lost. A part stored elsewhere than directly in
        // the document's folder is refused as well.
        if (security->IsSecured() || root.LocalSecurity || root.SegmentDescription ||
            !(security->GetPartPath() == CWideString((std::u16string(folder.GetText()) + u"Sec.xml").c_str())))
            return ZEM_E_PENDING;
        // An existing part keeps its ID; a new one gets 1, as WriteSignedSecurityXml refuses 0.
        securityId = root.ID;
        for (const auto& signed_ : root.Signature) {
            if (!signed_)
                continue;
            QuirSignatureEntryText text;
            text.id = signed_->ID;
            text.revision = signed_->RevisionNumber;
            text.timeStamp = signed_->TimeStamp;
            text.file = signed_->SignatureFile;
            entries.push_back(text);
        }
    }
    QuirSignatureEntryText signatureEntry;
    signatureEntry.id = 1;
    // One above the highest ID in use: entries 1 and 4 give 5, and gaps are not reused. With no
    // entries it stays 1.
    for (const QuirSignatureEntryText& text : entries)
        signatureEntry.id = std::max(signatureEntry.id, text.id + 1);
    const CQuirDocInfoItem* track = DocRevisionTrack(*header, m_document->GetIndex());
    int32_t revision = 0;
    // The highest number is searched for, so the list need not be sorted. Revisions 1 and 3 give 4
    // for the signature, and a document without a track gives 1.
    if (track)
        for (const auto& pair : track->DocRevision)
            revision = std::max(revision, pair.RevisionNumber);
    signatureEntry.revision = revision + 1;
    // Made before the save so that a failure here leaves the file untouched. The same text goes
    // into the digest and the entry, which is how verification can repeat the digest.
    int32_t result = MakeSignatureTimeStamp(signatureEntry.timeStamp);
    if (result != 0)
        return result;

    // The digest reads the stored items, so pending edits must reach the package first; otherwise
    // the signature would cover the old content.
    if ((result = Save(1)) != 0)
        return result;
    // From here on a failure still leaves the document saved, and the caller can tell that from
    // this flag.
    if (saved)
        *saved = true;
    std::vector<uint8_t> digest;
    if ((result = ComputeDocumentDigest(*context, folder, signatureEntry.timeStamp, key->digestMethod, digest)) != 0)
        return result;
    QuirSigningParameters parameters;
    parameters.DigestMethod = key->digestMethod;
    parameters.SignatureMethod = key->signatureMethod;
    parameters.KeyFormat = key->keyFormat;
    parameters.Key = key->key;
    parameters.KeyLength = key->keyLength;
    parameters.CertificationType = key->certificationType;
    parameters.Certificate = key->certificate;
    parameters.CertificateLength = key->certificateLength;
    CQuirBinarySignature signature;
    if ((result = SignBinarySignature(signature, digest.data(), static_cast<int32_t>(digest.size()), parameters)) != 0)
        return result;

    CQuirPartNameRegistry* namer = context->GetPartNamer();
    CWideString signaturePath;
    if (!namer || (result = NameSignaturePart(*namer, signatureEntry.id, signaturePath)) != 0)
        return result != 0 ? result : 1;
    const std::u16string base(folder.GetText());
    // The entry stores the path relative to the folder, so the prefix must be there before it is
    // cut off: with base "/A/", "/A/Signature/S.xml" becomes "Signature/S.xml".
    if (!StartsWith(signaturePath, base))
        return 1;
    signatureEntry.file = CWideString(signaturePath.GetText() + base.size());
    CQuirSignature node;
    node.ID = signatureEntry.id;
    IEosStream* raw = nullptr;
    if ((result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw)) != 0 || !raw)
        return result != 0 ? result : 8;
    std::unique_ptr<IEosStream> stream(raw);
    if ((result = WriteBinarySignaturePart(stream.get(), signature, &node)) != 0 ||
        (result = context->WriteItemStream(2, QuirKeyInfo(), signaturePath.GetText(), stream.get())) != 0)
        return result;
    if ((result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw)) != 0 || !raw)
        return result != 0 ? result : 8;
    stream.reset(raw);
    const std::u16string securityPath = base + u"Sec.xml";
    // Appended only after the signature file has been written, so the security part never names a
    // file whose writing failed.
    entries.push_back(signatureEntry);
    if ((result = WriteSignedSecurityXml(stream.get(), securityId, entries, context->GetVersion())) != 0 ||
        (result = context->WriteItemStream(2, QuirKeyInfo(), securityPath.c_str(), stream.get())) != 0)
        return result;
    // The document entry must point to the security part before the second save; for a first
    // signature this is what links it to the document.
    entry->SecDescription = CWideString(securityPath.c_str());
    if ((result = AddDocRevision(*header, m_document->GetIndex(),
                                 static_cast<int32_t>(package->GetEntryCount()) + 1)) != 0)
        return result;
    // Marks the header as changed, since the link and the revision above were set directly on its
    // objects.
    file->SetHeaderModified(true);
    if ((result = Save(1)) != 0)
        return result;
    // A security object read before lists the new entry from now on.
    return security ? security->Load() : 0;
}

// Recomputes the digest from the package as it now stands and checks it against the stored
// signature. The digest method is taken from the signature, so the key only needs its format,
// bytes and length. Kind 2 returns 3, and a missing key or key format returns 5.
int32_t CQuirDocument::VerifySignature(int32_t kind, QuirSignKey* key, int32_t signatureId, const char16_t*)
{
    if (kind == 2)
        return 3;
    if (kind != 1 || !key || key->keyFormat == 0)
        return 5;
    CQuirFileContext* context = GetFileContext();
    CQuirDocSecurity* security = nullptr;
    if (!context || !m_file || m_file->LoadSecurity(m_index, &security) != 0 || !security)
        return 1;
    const CQuirSignature* entry = nullptr;
    std::unique_ptr<CQuirBinarySignature> signature;
    // On success entry points into the security object and supplies the time stamp, while
    // signature is owned here and supplies the digest method.
    int32_t result = ReadSignature(*context, *security, signatureId, &entry, signature);
    if (result != 0)
        return result;
    std::vector<uint8_t> digest;
    // Must use the same folder and time stamp text as SignDocument did, or even an unchanged
    // document would give a different digest.
    if ((result = ComputeDocumentDigest(*context, FolderOf(GetRootPath()), entry->TimeStamp, signature->DigestMethod,
                                        digest)) != 0)
        return result;
    return VerifyBinarySignature(*signature, key->keyFormat, key->key, key->keyLength, digest.data(),
                                 static_cast<int32_t>(digest.size()));
}
