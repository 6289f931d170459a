#pragma once
// CQOBFont (kind 17) with its font file holder, and CQOBFontPackage (kind
// 18), the embedded font cluster. Neither has a graphic part.
// WriteFontElement fills an open "Font" element and stores the font's
// program as a data item; WriteFontPackageElement fills an open
// "EmbeddedFontCluster" element and stores the "!EFC" stream.
#include <memory>

#include "base/WideString.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "objects/NamedCopy.h"
#include "package/ResCluster.h"
#include "qob/objects/Font.h"

class CQOBFontFile final : public IQOBFontFile
{
public:
    const QOBNamedBuffer* SetFontData(const QOBNamedBuffer* data) override;
    void SetClusterFont(IQOBFontPackage* package, int32_t index) override;

    const QOBNamedBuffer* GetData() const { return m_data.get(); }
    int32_t GetClusterId() const { return m_clusterId; }
    int32_t GetIndex() const { return m_index; }

private:
    NamedCopy m_data;
    int32_t m_clusterId = 0;
    int32_t m_index = 0;
};

struct FontDescriptorFlags {
    uint8_t fixedPitch;
    uint8_t serif;
    uint8_t italic;
};

class CQOBFont final : public IQOBFont, public IQOBKernelObject
{
public:
    CQOBFont() : m_identity(QOB_KIND_FONT) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetFontName(const char16_t* name) override { Assign(m_fontName, name); }
    void SetFamilyName(const char16_t* name) override { Assign(m_familyName, name); }
    void SetItalic(int32_t italic) override { m_italic = italic; }
    void SetWeight(int32_t weight) override { m_weight = weight; }
    void SetUnicodeText(bool unicode) override { m_unicodeText = unicode; }
    void SetEncoding(int32_t encoding) override { m_encoding = encoding; }
    IQOBFontFile* AddFontFile() override;
    void SetEmbeddedFontName(const char16_t* name) override { Assign(m_embeddedFontName, name); }
    void SetEmbeddedFamilyName(const char16_t* name) override { Assign(m_embeddedFamilyName, name); }
    void SetEmbeddedItalic(int32_t italic) override { m_embeddedItalic = italic; }
    void SetEmbeddedWeight(int32_t weight) override { m_embeddedWeight = weight; }
    void SetFontWidthsInfo(const FontWidthsInfo* info) override;
    void SetFontDescriptor(uint8_t fixedPitch, uint8_t serif, uint8_t italic) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    bool IsUnicodeText() const { return m_unicodeText; }

private:
    friend int32_t WriteFontElement(IXmlWriter* writer, CQOBFont* font, int32_t subset, int32_t version);
    static void Assign(CWideString& target, const char16_t* text);

    CWideString m_fontName;
    CWideString m_familyName;
    int32_t m_italic = 0;
    int32_t m_weight = 0;
    bool m_unicodeText = true;
    int32_t m_encoding = QOB_ENCODING_UCS2;
    std::unique_ptr<FontDescriptorFlags> m_descriptor;
    std::unique_ptr<CQOBFontFile> m_file;
    CWideString m_embeddedFontName;
    CWideString m_embeddedFamilyName;
    int32_t m_embeddedItalic = 0;
    int32_t m_embeddedWeight = 0;
    bool m_widthInfoSet = false;
    int32_t m_defaultWidth = 1000;
    int32_t m_defaultVMetrics[2] = {-880, 1000};
    CWideString m_widths;
    CWideString m_verticalMetrics;
    CQOBIdentity m_identity;
};

class CQOBFontPackage final : public IQOBFontPackage, public IQOBKernelObject
{
public:
    CQOBFontPackage();
    // Waits for an item still being prepared.
    ~CQOBFontPackage() override;
    CQOBFontPackage(const CQOBFontPackage&) = delete;
    CQOBFontPackage& operator=(const CQOBFontPackage&) = delete;

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    int32_t AddFontData(const QOBNamedBuffer* data, int32_t* index) override;
    int32_t AddMapTable(const FontMapTableRecord* table, int32_t* index) override;
    int32_t AddFont(int32_t fontIndex, int32_t tableIndex, int32_t* count) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    // Only a package with a directory entry is written; it leads the fonts.
    bool LeadsFontGroup() override { return !IsEmpty(); }

    bool IsEmpty() const { return m_store.GetDirCount() == 0; }

    // Starts coding the package's item (the "!EFC" stream, deflated as the
    // package would) on a thread of its own, for a save about to write it:
    // the next write stores those bytes instead of coding them itself, and
    // any change before it drops them. Nothing for an empty package, one
    // already being prepared, or when no thread can be made.
    void PrepareItem();
    bool ItemPrepared() const { return m_prepared != nullptr; }

private:
    friend int32_t WriteFontPackageElement(IXmlWriter* writer, CQOBFontPackage* package);
    struct PreparedItem;

    // The prepared item once its thread is through (null when none was
    // started); the package has none afterwards.
    std::unique_ptr<PreparedItem> TakePrepared();

    CFontClusterStore m_store;
    std::unique_ptr<PreparedItem> m_prepared;
    CQOBIdentity m_identity;
};

int32_t WriteFontElement(IXmlWriter* writer, CQOBFont* font, int32_t subset, int32_t version);
int32_t WriteFontPackageElement(IXmlWriter* writer, CQOBFontPackage* package);
