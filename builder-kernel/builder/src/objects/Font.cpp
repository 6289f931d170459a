/*
 * Collects a font's settings and writes them out in one pass. The setters check little; the rules
 * on names, encoding, widths and descriptor are applied only when WriteFontElement runs, so a bad
 * setting shows up at save time. The font's program comes either from a buffer of its own or from
 * a place in a font package, and CQOBFontFile keeps one of the two. Once an error is returned,
 * elements already started stay open, so the output cannot be carried on from there.
 */
#include <new>

#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/FontObject.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

// These codes report settings that cannot be written, whereas QOB_E_FAIL stands for a failed
// writer call or a null font.
constexpr int32_t kNoName = 4201;
constexpr int32_t kNotEmbedded = 4202;
constexpr int32_t kNoProgram = 4204;
constexpr int32_t kBadEncoding = 4205;
constexpr int32_t kBadWidths = 4206;
constexpr int32_t kBadDescriptor = 4207;
// Values equal to these are left out of the width table.
constexpr int32_t kDefaultWidth = 1000;
constexpr int32_t kDefaultVMetrics[2] = {-880, 1000};

// Gives null for an encoding that has no word. The caller sorts out QOB_ENCODING_UCS2 and
// QOB_ENCODING_OTHER beforehand, so null there means an encoding to refuse.
const char16_t* EncodingWord(int32_t encoding)
{
    switch (encoding) {
    case QOB_ENCODING_SYMBOL: return u"Symbol";
    case QOB_ENCODING_SHIFT_JIS: return u"ShiftJIS";
    case QOB_ENCODING_PRC: return u"PRC";
    case QOB_ENCODING_BIG5: return u"Big5";
    default: return nullptr;
    }
}

}  // namespace

// Clears the package reference so that the last source set is the one that counts. The result
// points into this holder's data and is not the caller's to free.
const QOBNamedBuffer* CQOBFontFile::SetFontData(const QOBNamedBuffer* data)
{
    m_data.Assign(data);
    m_clusterId = 0;
    m_index = 0;
    return m_data.get();
}

// Only the package's ID is kept, read at this moment, so the package must have its final ID before
// the call. A null package leaves the earlier source in place. The index has to be 1 or more, or
// the write ends with kNoProgram.
void CQOBFontFile::SetClusterFont(IQOBFontPackage* package, int32_t index)
{
    if (package == nullptr)
        return;
    m_data.Reset();
    m_clusterId = package->GetID();
    m_index = index;
}

void CQOBFont::Assign(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

// A font has at most one file holder, so later calls return the same one, and the font owns it.
// Calling this commits the font to an embedded program: if the holder is left empty, writing fails
// with kNoProgram.
IQOBFontFile* CQOBFont::AddFontFile()
{
    if (m_file == nullptr)
        m_file.reset(new (std::nothrow) CQOBFontFile);
    return m_file.get();
}

// The default numbers are replaced on each call, but a null widths or verticalMetrics keeps the
// text from an earlier call instead of clearing it. Nothing here resets m_widthInfoSet, so the
// width table is written from then on, even if all its values are defaults.
void CQOBFont::SetFontWidthsInfo(const FontWidthsInfo* info)
{
    if (info == nullptr)
        return;
    m_widthInfoSet = true;
    m_defaultWidth = info->defaultWidth;
    m_defaultVMetrics[0] = info->defaultVMetrics[0];
    m_defaultVMetrics[1] = info->defaultVMetrics[1];
    if (info->widths != nullptr)
        m_widths = info->widths;
    if (info->verticalMetrics != nullptr)
        m_verticalMetrics = info->verticalMetrics;
}

// The writer takes the existence of the structure as the sign that a descriptor was given, so a
// call with 0, 0, 0 still counts as one.
void CQOBFont::SetFontDescriptor(uint8_t fixedPitch, uint8_t serif, uint8_t italic)
{
    if (m_descriptor == nullptr)
        m_descriptor.reset(new (std::nothrow) FontDescriptorFlags);
    if (m_descriptor != nullptr)
        *m_descriptor = {fixedPitch, serif, italic};
}

void CQOBFont::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Fonts";
    element = u"Font";
}

int32_t CQOBFont::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteFontElement(writer, this, subset, version);
}

namespace {

// Writes the names and style into "Base", then the program as either a stored file or a package
// reference. The caller has already refused an empty fontName, so the fallback for a missing
// embedded name is never empty.
int32_t WriteEmbeddedFont(IXmlWriter* writer, const CWideString& fontName,
                          const CWideString& embeddedName, const CWideString& embeddedFamily, int32_t italic,
                          int32_t weight, const CQOBFontFile& file, int32_t id, QOBDocumentKey key)
{
    if (writer->StartElement(u"EmbeddedFont") != 0 || writer->StartElement(u"Base") != 0)
        return QOB_E_FAIL;
    if (WriteAttributeString(writer, u"FontName", embeddedName.IsEmpty() ? fontName : embeddedName) != 0)
        return QOB_E_FAIL;
    if (!embeddedFamily.IsEmpty() && WriteAttributeString(writer, u"FamilyName", embeddedFamily) != 0)
        return QOB_E_FAIL;
    if (italic != 0 && WriteAttributeInt(writer, u"Italic", italic) != 0)
        return QOB_E_FAIL;
    if (weight != 0 && WriteAttributeInt(writer, u"Weight", weight) != 0)
        return QOB_E_FAIL;
    if (writer->EndElement(u"Base") != 0)
        return QOB_E_FAIL;
    if (const QOBNamedBuffer* data = file.GetData()) {
        // The buffer's name serves as the file extension and becomes part of the item name, so it
        // is checked before that name is built.
        if (!IsPlainExtension(data->name))
            return QOB_E_INVALID_INPUT;
        CWideString name;
        // Font 12 with the extension ttf gives "FontFile_12_.ttf". The same string goes into the
        // element and to the store, which is what ties the two together.
        name.Format(u"FontFile_%d_.%s", id, data->name);
        if (WriteTextElement(writer, u"FontFile", name) != 0)
            return QOB_E_FAIL;
        int32_t code = StoreBufferForDocument(name.GetText(), key, data->data, data->count);
        if (code != QOB_OK)
            return code;
    } else if (file.GetClusterId() != 0 && file.GetIndex() > 0) {
        // Reached only without a buffer, with a nonzero package ID and an index from 1 up. Package
        // 5 with index 0 ends in kNoProgram.
        if (writer->StartElement(u"FontFileEx") != 0 || WriteAttrLong(writer, u"BaseRef", file.GetClusterId()) != 0 ||
            WriteAttributeInt(writer, u"Index", file.GetIndex()) != 0 || writer->EndElement(u"FontFileEx") != 0)
            return QOB_E_FAIL;
    } else {
        return kNoProgram;
    }
    return writer->EndElement(u"EmbeddedFont") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

// Attributes have to be written before the first child element, so everything up to the encoding
// comes ahead of the embedded font, the width table and the descriptor.
int32_t WriteFontElement(IXmlWriter* writer, CQOBFont* font, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (font == nullptr)
        return QOB_E_FAIL;
    const CQOBFont& f = *font;
    int32_t code = font->m_identity.WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    if (f.m_fontName.IsEmpty())
        return kNoName;
    if (WriteAttributeString(writer, u"FontName", f.m_fontName) != 0)
        return QOB_E_FAIL;
    if (!f.m_familyName.IsEmpty() && WriteAttributeString(writer, u"FamilyName", f.m_familyName) != 0)
        return QOB_E_FAIL;
    if (f.m_italic != 0 && WriteAttributeInt(writer, u"Italic", f.m_italic) != 0)
        return QOB_E_FAIL;
    if (f.m_weight != 0 && WriteAttributeInt(writer, u"Weight", f.m_weight) != 0)
        return QOB_E_FAIL;
    if (!f.m_unicodeText && WriteAttrBool(writer, u"UnicodeText", false) != 0)
        return QOB_E_FAIL;
    // Subset A demands a file holder and never writes an encoding, whatever was set. Elsewhere
    // version 10 drops the encoding without an error, while later versions refuse one that has no
    // word.
    if (subset == QOB_SUBSET_A) {
        if (f.m_file == nullptr)
            return kNotEmbedded;
    } else if (version != QOB_VERSION_10 && f.m_encoding != QOB_ENCODING_UCS2 &&
               f.m_encoding != QOB_ENCODING_OTHER) {
        const char16_t* word = EncodingWord(f.m_encoding);
        if (word == nullptr)
            return kBadEncoding;
        if (WriteAttrWord(writer, u"Encoding", word) != 0)
            return QOB_E_FAIL;
    }
    if (f.m_file != nullptr) {
        code = WriteEmbeddedFont(writer, f.m_fontName, f.m_embeddedFontName, f.m_embeddedFamilyName,
                                 f.m_embeddedItalic, f.m_embeddedWeight, *f.m_file, f.m_identity.GetID(),
                                 f.m_identity.GetDocumentKey());
        if (code != QOB_OK)
            return code;
    }
    if (f.m_widthInfoSet) {
        if (writer->StartElement(u"WidthTable") != 0)
            return QOB_E_FAIL;
        // A width of 1000 writes nothing, 500 writes DefaultWidth 500, and 0 or less is an error.
        if (f.m_defaultWidth != kDefaultWidth) {
            if (f.m_defaultWidth <= 0)
                return kBadWidths;
            if (WriteAttributeInt(writer, u"DefaultWidth", f.m_defaultWidth) != 0)
                return QOB_E_FAIL;
        }
        // The pair is compared and written as a whole: {-900, 1000} gives "[-900 1000]" although
        // only the first number differs. Only the second number must be positive.
        if (f.m_defaultVMetrics[0] != kDefaultVMetrics[0] || f.m_defaultVMetrics[1] != kDefaultVMetrics[1]) {
            if (f.m_defaultVMetrics[1] <= 0)
                return kBadWidths;
            CWideString text;
            text.Format(u"[%d %d]", f.m_defaultVMetrics[0], f.m_defaultVMetrics[1]);
            if (WriteAttributeString(writer, u"DefaultVMetrics", text) != 0)
                return QOB_E_FAIL;
        }
        if (!f.m_widths.IsEmpty() && WriteTextElement(writer, u"Widths", f.m_widths) != 0)
            return QOB_E_FAIL;
        if (!f.m_verticalMetrics.IsEmpty() && WriteTextElement(writer, u"VMetrics", f.m_verticalMetrics) != 0)
            return QOB_E_FAIL;
        if (writer->EndElement(u"WidthTable") != 0)
            return QOB_E_FAIL;
    }
    // Tested before the subset, so a version 10 font with a descriptor is refused even in subset
    // A, where other versions just leave the descriptor out.
    if (f.m_descriptor != nullptr && version == QOB_VERSION_10)
        return kBadDescriptor;
    if (subset == QOB_SUBSET_A || f.m_descriptor == nullptr)
        return QOB_OK;
    if (writer->StartElement(u"FontDescriptor") != 0 ||
        WriteAttrBool(writer, u"FixedPitch", f.m_descriptor->fixedPitch != 0) != 0 ||
        WriteAttrBool(writer, u"Serif", f.m_descriptor->serif != 0) != 0)
        return QOB_E_FAIL;
    // Unlike the two flags above, italic is written only when set, since it needs version 12 or
    // later. Flags {1, 0, 0} are therefore accepted by version 11 rules, but {1, 0, 1} are not.
    if (f.m_descriptor->italic != 0) {
        if (version < QOB_VERSION_12)
            return kBadDescriptor;
        if (WriteAttrWord(writer, u"Italic", u"true") != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"FontDescriptor") != 0 ? QOB_E_FAIL : QOB_OK;
}
