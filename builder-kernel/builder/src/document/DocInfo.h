/*
 * Holds the values between the public setters and the writer: the setters fill private fields, and
 * the writer reads them back through const accessors that hand out references or borrowed
 * pointers. The document ID and key come from the builder's side, not from the public interface.
 * Texts and lists manage their own memory, while the cover and metadata buffers are raw pointers
 * that the class frees itself.
 */
#pragma once
// CQOBDocInfo: a document's information, owned by the document; written by
// WriteDocInfo (kernel/DocInfoWriter.h) as the children of "DocInfo".
// CQOBCustomObject: application data of a graphic unit.
#include <utility>
#include <vector>

#include "base/FileUtils.h"
#include "base/WideString.h"
#include "qob/QOBDocInfo.h"

// Replace casts between the public and the internal buffer type in both directions, so size and
// member offsets must agree; a change to only one of the structs stops the build here.
static_assert(sizeof(QOBNamedBuffer) == sizeof(NamedBuffer));
static_assert(offsetof(QOBNamedBuffer, count) == offsetof(NamedBuffer, count));
static_assert(offsetof(QOBNamedBuffer, data) == offsetof(NamedBuffer, data));

struct CreatorFields {
    CWideString name;
    CWideString date;
    CWideString version;
    CWideString id;
    // Set by any creator or modifier setter, even one given null, and not cleared again. It tells
    // a group that was touched but is empty from one that was never set.
    bool present = false;
};

class CQOBDocInfo final : public IQOBDocInfo
{
public:
    explicit CQOBDocInfo(QOBDocumentKey key) : m_documentKey(key) {}
    ~CQOBDocInfo() override;
    // A copy would share the two raw buffers, and both destructors would free them.
    CQOBDocInfo(const CQOBDocInfo&) = delete;
    CQOBDocInfo& operator=(const CQOBDocInfo&) = delete;

    void SetTitle(const char16_t* text) override { SetField(m_title, text); }
    void SetAuthor(const char16_t* text) override { SetField(m_author, text); }
    void SetSubject(const char16_t* text) override { SetField(m_subject, text); }
    void SetKeywords(const char16_t* text) override { SetField(m_keywords, text); }
    void SetCreatorName(const char16_t* text) override;
    void SetCreationDate(const char16_t* text) override;
    void SetCreatorVersion(const char16_t* text) override;
    void SetCreatorID(const char16_t* text) override;
    void SetModDate(const char16_t* text) override;
    // Stored unchecked; an unknown number shows up only as an error code when the information is
    // written. 0 means no type.
    void SetDocType(int32_t type) override { m_docType = type; }
    const QOBNamedBuffer* SetCover(const QOBNamedBuffer* cover) override;
    void AddCustomInfo(const char16_t* name, const char16_t* value) override;
    const QOBNamedBuffer* SetMetadata(const QOBNamedBuffer* metadata) override;
    void SetCreator(const CreatorRecord& creator) override;
    void SetModifier(const CreatorRecord& modifier) override;

    // Must get a non-empty ID before writing: WriteDocInfo fails without one, and the ID is also
    // part of the cover and metadata part names.
    void SetDocumentId(const CWideString& id) { m_documentId = id; }

    QOBDocumentKey documentKey() const { return m_documentKey; }
    const CWideString& documentId() const { return m_documentId; }
    const CWideString& title() const { return m_title; }
    const CWideString& author() const { return m_author; }
    const CWideString& subject() const { return m_subject; }
    const CWideString& keywords() const { return m_keywords; }
    int32_t docType() const { return m_docType; }
    // Borrowed and possibly null; the next SetCover frees the buffer, so the pointer must not be
    // kept across that call.
    const NamedBuffer* cover() const { return m_cover; }
    const NamedBuffer* metadata() const { return m_metadata; }
    const std::vector<std::pair<CWideString, CWideString>>& customItems() const { return m_custom; }
    const CreatorFields& creator() const { return m_creator; }
    const CreatorFields& modifier() const { return m_modifier; }

    // null or "" empties the field; the field's own text leaves it as it is.
    static void SetField(CWideString& field, const char16_t* text);

private:
    // Frees the old buffer, so a pointer returned by an earlier call for the same slot becomes
    // invalid.
    static const QOBNamedBuffer* Replace(NamedBuffer*& slot, const QOBNamedBuffer* source);

    // Used by the writer to find the package writer that receives the cover and metadata parts.
    QOBDocumentKey m_documentKey;
    CWideString m_documentId;
    CWideString m_title;
    CWideString m_author;
    CWideString m_subject;
    CWideString m_keywords;
    int32_t m_docType = 0;
    NamedBuffer* m_cover = nullptr;
    NamedBuffer* m_metadata = nullptr;
    // Name and value pairs in the order added, which is also the order written; pairs with an
    // empty name are kept here but skipped by the writer.
    std::vector<std::pair<CWideString, CWideString>> m_custom;
    CreatorFields m_creator;
    CreatorFields m_modifier;
};

class CQOBCustomObject final : public IQOBCustomObject
{
public:
    // Shares the document information's text rule, so null or an empty text clears the name, which
    // then fails the write.
    void SetAppName(const char16_t* name) override { CQOBDocInfo::SetField(m_appName, name); }
    void SetAppVersion(const char16_t* version) override { CQOBDocInfo::SetField(m_appVersion, version); }
    void AddProperty(const char16_t* type, const char16_t* data) override;

    const CWideString& appName() const { return m_appName; }
    const CWideString& appVersion() const { return m_appVersion; }
    const std::vector<std::pair<CWideString, CWideString>>& properties() const { return m_properties; }

private:
    CWideString m_appName;
    CWideString m_appVersion;
    std::vector<std::pair<CWideString, CWideString>> m_properties;
};
