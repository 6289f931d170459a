// Font, embedded font cluster and width table writers.
#include "serializers/FontWriters.h"

#include <memory>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "package/ResCluster.h"
#include "parts/FileContext.h"
#include "parts/FontBinding.h"
#include "serializers/SerializationFrame.h"
#include "zem/ZemResult.h"

namespace {

// Attribute writers that stop at the first failure: `code` keeps it.
struct FontAttributeWriter {
    IXmlWriter* writer;
    // Once this is nonzero the methods below do nothing, so a caller can chain calls and test the
    // code once at the end.
    int32_t code = 0;

    template <typename Value>
    void Write(const char16_t* name, Value&& value)
    {
        // The value callback runs only while no earlier call has failed. A failure here is
        // recorded as ZEM_E_FAIL, while TextElement keeps the code the writer returned.
        if (code != 0)
            return;
        if (WriteAttributeWith(writer, name, value) != 0)
            code = ZEM_E_FAIL;
    }
    void Int(const char16_t* name, int32_t value)
    {
        Write(name, [&] { return writer->WriteInt(value); });
    }
    void Long(const char16_t* name, int32_t value)
    {
        Write(name, [&] { return writer->WriteLong(value); });
    }
    void Text(const char16_t* name, const CWideString& value)
    {
        Write(name, [&] { return writer->WriteString(value); });
    }
    void Bool(const char16_t* name, bool value)
    {
        Write(name, [&] { return writer->WriteBool(value); });
    }
    // A child element holding a text.
    void TextElement(const char16_t* name, const CWideString& text)
    {
        if (code != 0)
            return;
        code = writer->StartElement(name);
        if (code == 0)
            code = writer->WriteString(text);
        if (code == 0)
            code = writer->EndElement(name);
    }
};

const char16_t* EncodingWord(int32_t encoding)
{
    // Value 1 and unknown values give null, and the caller then writes no Encoding attribute.
    switch (encoding) {
    case 0: return u"Symbol";
    case 2: return u"ShiftJIS";
    case 3: return u"PRC";
    case 4: return u"Big5";
    default: return nullptr;
    }
}

}  // namespace

int32_t WriteWidthTable(CQuirWidthTable& table, IXmlWriter* writer)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    FontAttributeWriter out{writer};
    // A width of 1000 is left out, as is 0 or less; 500 is written. Both attributes must precede
    // the Widths and VMetrics elements.
    if (table.DefaultWidth != 1000 && table.DefaultWidth > 0)
        out.Int(u"DefaultWidth", table.DefaultWidth);
    if (table.DefaultVMetrics && table.DefaultVMetricsValues[0] > 0)
        out.Text(u"DefaultVMetrics", table.DefaultVMetricsText());
    CWideString widths = table.WidthsText();
    if (table.WidthMap)
        out.TextElement(u"Widths", widths);
    CWideString vmetrics = table.VMetricsText();
    if (table.VMetricMap)
        out.TextElement(u"VMetrics", vmetrics);
    return out.code;
}

int32_t WriteFontElement(CQuirFont& font, IXmlWriter* writer, int32_t subset, int32_t version,
                         const CWideString& folder)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    int32_t code = WriteObjectIdAttribute(writer, font.ID, font.GetFileContext());
    if (code != 0)
        return code;
    // The ID attribute has already been written when 1054 is returned, so a failed font leaves a
    // partial element behind.
    if (font.FontName.IsEmpty())
        return 1054;
    FontAttributeWriter out{writer};
    out.Text(u"FontName", font.FontName);
    if (!font.FamilyName.IsEmpty())
        out.Text(u"FamilyName", font.FamilyName);
    if (font.Italic != 0)
        out.Int(u"Italic", font.Italic);
    if (font.Weight != 0)
        out.Int(u"Weight", font.Weight);
    // Only a value other than 1 is written: 0 gives false, and another number such as 2 gives
    // true.
    if (font.UnicodeText != 1)
        out.Bool(u"UnicodeText", font.UnicodeText != 0);
    // Subset 1 needs an embedded font and never gets Encoding or FontDescriptor, whatever the
    // version.
    const bool quirA = subset == 1;
    if (quirA && !font.EmbeddedFont)
        return ZEM_E_FAIL;
    if (!quirA && version >= 0x101)
        if (const char16_t* word = EncodingWord(font.Encoding))
            out.Write(u"Encoding", [&] { return writer->WriteText(word, -1, 0); });
    // Attributes end here. Returning now keeps a failed attribute from being followed by child
    // elements, and means out.code is 0 when the embedded font block starts.
    if (out.code != 0)
        return out.code;

    if (const CQuirEmbeddedFont* embedded = font.EmbeddedFont.get()) {
        // Either a reference or an attached cluster marks the font as clustered. It then needs
        // both a nonzero BaseRef and an Index of at least 1, so an attached cluster with BaseRef 0
        // fails; a font outside a cluster needs a file name. The test comes before EmbeddedFont is
        // opened.
        const bool inCluster = embedded->FontFileEx.BaseRef != 0 || embedded->FontFileEx.Cluster;
        if (inCluster ? embedded->FontFileEx.BaseRef == 0 || embedded->FontFileEx.Index <= 0
                      : embedded->FontFile.IsEmpty())
            return ZEM_E_FAIL;
        if ((code = writer->StartElement(u"EmbeddedFont")) != 0 || (code = writer->StartElement(u"Base")) != 0)
            return code;
        // An embedded font without its own name takes the name of the outer font, which was
        // checked above, so Base always carries a name that is not empty. FamilyName has no such
        // fallback and is left out when empty.
        out.Text(u"FontName", embedded->Base.FontName.IsEmpty() ? font.FontName : embedded->Base.FontName);
        if (!embedded->Base.FamilyName.IsEmpty())
            out.Text(u"FamilyName", embedded->Base.FamilyName);
        if (embedded->Base.Italic != 0)
            out.Int(u"Italic", embedded->Base.Italic);
        if (embedded->Base.Weight != 0)
            out.Int(u"Weight", embedded->Base.Weight);
        if (out.code == 0)
            out.code = writer->EndElement(u"Base");
        // Exactly one of FontFile and FontFileEx is written. A file name is made relative to the
        // folder, while a cluster item is named by its mapped ID and its index.
        if (!inCluster) {
            out.TextElement(u"FontFile", CWideString(RelativeItemName(embedded->FontFile, folder).c_str()));
        } else if (out.code == 0) {
            // If this start fails, the two attribute calls below skip themselves and the end tag
            // is not attempted.
            out.code = writer->StartElement(u"FontFileEx");
            out.Long(u"BaseRef", FinalObjectId(embedded->FontFileEx.BaseRef, font.GetFileContext()));
            out.Int(u"Index", embedded->FontFileEx.Index);
            if (out.code == 0)
                out.code = writer->EndElement(u"FontFileEx");
        }
        if (out.code == 0)
            out.code = writer->EndElement(u"EmbeddedFont");
        if (out.code != 0)
            return out.code;
    }
    // The block above returned on failure, so out.code is still 0 here. These calls report through
    // code instead, and && or || order matters: the end tag is written only after the body
    // succeeds.
    if (font.WidthTable) {
        if ((code = writer->StartElement(u"WidthTable")) != 0 ||
            (code = WriteWidthTable(*font.WidthTable, writer)) != 0 ||
            (code = writer->EndElement(u"WidthTable")) != 0)
            return code;
    }
    // FixedPitch and Serif are written even when false. Italic appears only from 0x102 on and only
    // when set, so a 0x101 target loses it without an error.
    if (!quirA && version >= 0x101 && font.FontDescriptor) {
        if ((code = writer->StartElement(u"FontDescriptor")) != 0)
            return code;
        out.Bool(u"FixedPitch", font.FontDescriptor->FixedPitch != 0);
        out.Bool(u"Serif", font.FontDescriptor->Serif != 0);
        if (version >= 0x102 && font.FontDescriptor->Italic)
            out.Bool(u"Italic", true);
        if (out.code == 0)
            out.code = writer->EndElement(u"FontDescriptor");
    }
    return out.code;
}

int32_t WriteFontClusterElement(CQuirEmbeddedFontCluster& cluster, IXmlWriter* writer, const CWideString& folder)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    int32_t code = WriteObjectIdAttribute(writer, cluster.ID, cluster.GetFileContext());
    if (code != 0)
        return code;
    FontAttributeWriter out{writer};
    // BaseLoc is written even when it is empty; no check refuses it here.
    out.Text(u"BaseLoc", CWideString(RelativeItemName(cluster.BaseLoc, folder).c_str()));
    return out.code;
}

int32_t SaveFontCluster(CQuirEmbeddedFontCluster& cluster)
{
    CQuirFileContext* context = cluster.GetFileContext();
    if (!context)
        return ZEM_E_FAIL;
    // A cluster with no loaded store returns 0 and its package item is not rewritten. A missing
    // file context is the case that gives 1.
    CFontClusterStore* store = LoadedFontCluster(cluster);
    if (!store)
        return 0;
    IEosStream* raw = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw) != EOS_OK || !raw)
        return ZEM_E_NO_MEMORY;
    // Takes ownership at once, so the early returns below release the stream.
    std::unique_ptr<IEosStream> stream(raw);
    int32_t code = store->Write(stream.get());
    if (code != 0)
        return code;
    // The stream has just been written to, so it is opened for reading before the context copies
    // it into the package item. The entries are built in memory first, so a failing store write
    // never reaches the item.
    if ((code = stream->Open(EOS_MODE_READ)) != 0)
        return code;
    return context->WriteItemStream(1, context->GetDefaultItemKeyInfo(cluster.BaseLoc.GetText(), 0),
                                    cluster.BaseLoc.GetText(), stream.get());
}
