// Each reflow item kind's XHTML, the page context of a writing pass, and
// pictures and media stored through the sink.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "reflow/PageContext.h"
#include "reflow/XhtmlWriter.h"
#include "zem/ZemEPub.h"

CQuirPage* CQuirPageContext::FindPage(int32_t pageId)
{
    // The cast gives null when the object with this ID is not a CQuirPage, so callers need to test
    // just one result.
    return pageId > 0 && m_document ? dynamic_cast<CQuirPage*>(m_scope.GetPageByID(pageId)) : nullptr;
}

double CQuirPageContext::GetDocumentUnit() const { return m_document ? m_document->UnitsToMm(1.0) : 0.1; }

CQuirResourceObject* CQuirPageContext::FindResource(CQuirPage* page, int32_t id) const
{
    if (id == 0)
        return nullptr;
    // The page's own resources come first and hide a document resource with the same ID. A page
    // that fails to load falls through to the document.
    if (page && page->EnsureLoaded(2) == 0)
        if (CQuirResourceObject* found = LookupResource(page->GetResourceContainer(), 0, id))
            return found;
    return m_document ? LookupResource(m_document->GetResourceContainer(), 0, id) : nullptr;
}

namespace {

const char16_t* RubyAlignmentName(int32_t alignment)
{
    static const char16_t* const names[] = {u"center", u"left", u"right", u"distribute-letter",
                                            u"distribute-space"};
    // The range check guards the array; an unknown value leaves the choice to the reader through
    // auto.
    return alignment >= 0 && alignment < 5 ? names[alignment] : u"auto";
}

bool WriteRuby(CQuirPageContext* page, const CQuirRubyItem& ruby, CWideString& out, IZemEPubSink* sink)
{
    CWideString head;
    head.Format(u"<span><ruby style=\"ruby-align:%s;ruby-position:above;\">", RubyAlignmentName(ruby.rubyAlignment));
    out += head;
    out += u"<rb>";
    WriteItemList(page, ruby.base, out, sink);
    out += u"</rb>";
    // The rp elements hold parentheses that readers without ruby support show around the
    // annotation. Without an annotation both are left out, so no empty pair appears.
    if (!ruby.annotation.empty()) {
        out += u"<rp>(</rp><rt>";
        WriteItemList(page, ruby.annotation, out, sink);
        out += u"</rt><rp>)</rp>";
    }
    out += u"</ruby></span>";
    return true;
}

// A name the sink gives back through ReleaseString.
class SinkName {
public:
    explicit SinkName(IZemEPubSink* sink) : m_sink(sink) {}
    ~SinkName() { Reset(nullptr); }
    SinkName(const SinkName&) = delete;
    SinkName& operator=(const SinkName&) = delete;
    // Gives back the name held so far before taking the new one, so each name is released once.
    // Copying is deleted because two holders would release the same name twice.
    void Reset(char16_t* name)
    {
        if (m_name && m_sink)
            m_sink->ReleaseString(m_name);
        m_name = name;
    }
    // An empty name counts as unset, so no attribute is written for it.
    bool IsSet() const { return m_name && *m_name; }
    const char16_t* Get() const { return m_name; }

private:
    IZemEPubSink* m_sink;
    char16_t* m_name = nullptr;
};

// The record's data goes back to the producer after StoreMedia.
char16_t* StoreAndRelease(IZemEPubSink* sink, int32_t first, int32_t second, int32_t pageId, MediaRecord& media)
{
    // The sink must be done with the data when StoreMedia returns, since the buffer is deleted
    // next. Resetting the record drops the dangling pointer and lets the caller fill it again.
    char16_t* name = sink->StoreMedia(first, second, pageId, &media);
    delete[] media.data;
    media = MediaRecord{};
    return name;
}

// The media item a unit names, with the extension of its file name.
bool ReadMediaData(const CQuirMediaUnit& unit, MediaRecord& media)
{
    CQuirFileContext* context = unit.GetFileContext();
    if (!context || unit.File.IsEmpty())
        return false;
    uint8_t* data = nullptr;
    int64_t length = 0;
    const char16_t* path = unit.File.GetText();
    if (context->ReadItem(context->GetItemKeyInfo(path, 0), path, &data, &length) != 0 || !data)
        return false;
    // The record's size is an int32_t, so longer data is refused. The buffer belongs to this
    // function until it is put into the record, hence the delete here.
    if (length <= 0 || length > INT32_MAX) {
        delete[] data;
        return false;
    }
    media = MediaRecord{};
    const int32_t dot = unit.File.ReverseFind(u'.');
    const int32_t slash = std::max(unit.File.ReverseFind(u'/'), unit.File.ReverseFind(u'\\'));
    // The dot must come after the last slash: "media/clip.mp4" gives "mp4", while the dot in
    // "a.b/clip" belongs to a folder and gives no extension.
    if (dot > slash) {
        // Copies at most 31 units and writes no terminator; that comes from the record having been
        // zeroed above.
        for (int32_t i = dot + 1, k = 0; i < unit.File.GetLength() && k < 31; ++i, ++k)
            media.extension[k] = unit.File.GetAt(i);
    }
    media.size = int32_t(length);
    media.data = data;
    return true;
}

struct PictureNames {
    explicit PictureNames(IZemEPubSink* sink) : src(sink), dynsrc(sink) {}
    SinkName src;
    SinkName dynsrc;
};

void StorePictureMedia(IZemEPubSink* sink, const CQuirPictureItem& item, CQuirResourceObject* resource,
                       double pixelsPerUnit, PictureNames& names)
{
    // The absolute value gives a positive size even when the bounds are stored in reverse order.
    const double width = std::fabs(item.bounds[2] - item.bounds[0]);
    const double height = std::fabs(item.bounds[3] - item.bounds[1]);
    MediaRecord media{};
    const int32_t kind = resource->GetResourceType();
    // These kinds can produce two files: a still picture for src and the media itself for dynsrc.
    // Kind 16 renders the unit itself as the still, kind 17 the image of the video's poster, if it
    // has one.
    if (kind == 16 || kind == 17) {
        auto* unit = static_cast<CQuirMediaUnit*>(resource);
        CQuirGraphic* cover = unit;
        int32_t coverSecond = item.resourceId;
        if (kind == 17) {
            auto* video = static_cast<CQuirVideo*>(resource);
            cover = video->Poster ? static_cast<CQuirGraphic*>(video->Poster->ImageObject) : nullptr;
            coverSecond = item.unitId;
        }
        // A cover that is absent or fails to render does not stop the media below, so either name
        // can be set without the other.
        if (cover && RenderUnitToJpeg(cover, width, height, pixelsPerUnit, &media) == 0)
            names.src.Reset(StoreAndRelease(sink, item.unitId, coverSecond, item.pageId, media));
        if (ReadMediaData(*unit, media))
            names.dynsrc.Reset(StoreAndRelease(sink, item.resourceId, item.resourceId, item.pageId, media));
        return;
    }
    // The cast relies on WritePicture having checked with dynamic_cast that the resource is a
    // CQuirGraphic.
    if (RenderUnitToJpeg(static_cast<CQuirGraphic*>(resource), width, height, pixelsPerUnit, &media) == 0)
        names.src.Reset(StoreAndRelease(sink, item.unitId, item.resourceId, item.pageId, media));
}

bool WritePicture(CQuirPageContext* page, const CQuirPictureItem& item, CWideString& out, IZemEPubSink* sink)
{
    CQuirPage* found = page ? page->FindPage(item.pageId) : nullptr;
    CQuirResourceObject* resource = found ? page->FindResource(found, item.resourceId) : nullptr;
    // A resource is found only through a page context, so `page` is not null from here on.
    // Returning before `out` is emptied leaves the caller's text as it was.
    if (!resource)
        return false;
    out.Empty();
    double unit = page->GetDocumentUnit();
    // The negated comparison catches NaN as well as values near zero, and isfinite catches
    // infinity.
    if (!(unit > 0.0001) || !std::isfinite(unit))
        unit = 0.1;
    CWideString element;
    // Without a sink nothing can be stored, so the element carries just the resource's ID.
    if (!sink) {
        element.Format(u"<img id=\"image%d\"></img>", item.resourceId);
    } else {
        // 96 pixels per inch over 25.4 mm per inch gives pixels per millimetre. With unit 0.1 and
        // scale 2 the product is about 0.756 pixels per unit, so a width of 1000 units (100 mm)
        // renders to about 756 pixels.
        const double scale = sink->GetImageScale();
        // Holds the sink's names until the attributes below have been written, then releases them
        // at the end of the block.
        PictureNames names(sink);
        if (dynamic_cast<CQuirGraphic*>(resource))
            StorePictureMedia(sink, item, resource, unit * scale * 96.0 / 25.4, names);
        // The tag stays open so that src and dynsrc can follow. If neither was stored, the element
        // still takes up its space: 300 units at 0.1 give 30.0mm.
        element.Format(u"<img id=\"image%d\" style=\"width:%.1fmm;height:%.1fmm;\"", item.resourceId,
                       std::fabs(item.bounds[2] - item.bounds[0]) * unit,
                       std::fabs(item.bounds[3] - item.bounds[1]) * unit);
        if (names.src.IsSet()) {
            element += u" src=\"";
            AppendXhtmlAttribute(element, names.src.Get());
            element += u"\"";
        }
        if (names.dynsrc.IsSet()) {
            element += u" dynsrc=\"";
            AppendXhtmlAttribute(element, names.dynsrc.Get());
            element += u"\" start=\"mouseover\" loop=\"1\"";
        }
        element += u"></img>";
    }
    CWideString wrapper;
    // Placement 0 floats the picture, 1 gives it a paragraph of its own, and other values leave it
    // inline. Alignment 2 centres in a paragraph, but a floated picture goes left for anything
    // other than 1.
    switch (item.placement) {
    case 0:
        out += item.alignment == 1 ? u"<span style=\"float:right\">" : u"<span style=\"float:left\">";
        out += element;
        out += u"</span>";
        break;
    case 1:
        if (item.alignment == 1 || item.alignment == 2) {
            const char16_t* align = item.alignment == 1 ? u"right" : u"center";
            // The style class is written just for right and centred paragraphs; other alignments
            // get a plain p.
            if (item.style)
                wrapper.Format(u"<p class=\"style%d\" style=\"text-align:%s\">", StyleIdOf(&item), align);
            else
                wrapper.Format(u"<p style=\"text-align:%s\">", align);
            out += wrapper;
        } else {
            out += u"<p>";
        }
        out += element;
        out += u"</p>";
        break;
    default:
        out += element;
    }
    return true;
}

}  // namespace

bool CQuirReflowItem::WriteXHTML(CQuirPageContext* page, CWideString& out, IZemEPubSink* sink)
{
    switch (GetKind()) {
    case QUIR_REFLOW_LINE_BREAK:
        out += u"<br/>";
        return true;
    case QUIR_REFLOW_PAGE_BREAK:
        out += u"<span style=\"page-break-after: always;\"></span>";
        return true;
    case QUIR_REFLOW_TEXT: {
        const CWideString& text = static_cast<CQuirTextPiece*>(this)->text;
        // False tells the caller that nothing was written, so an empty piece leaves no stray sup
        // or sub tags.
        if (text.IsEmpty())
            return false;
        out += verticalKind == 14 ? u"<sup>" : verticalKind == 15 ? u"<sub>" : u"";
        AppendXhtmlText(out, text);
        // Must test the same values as the opening tag above, or the elements would not be
        // balanced.
        out += verticalKind == 14 ? u"</sup>" : verticalKind == 15 ? u"</sub>" : u"";
        return true;
    }
    case QUIR_REFLOW_PICTURE:
        return WritePicture(page, *static_cast<CQuirPictureItem*>(this), out, sink);
    case QUIR_REFLOW_FLAG_GROUP:
    case QUIR_REFLOW_INT_GROUP:
        // Groups and pictures replace what `out` held, while breaks, text and ruby append to it.
        // Emptying it first also lets the test below tell whether the children wrote anything.
        out.Empty();
        WriteItemList(page, static_cast<CQuirListItem*>(this)->children, out, sink);
        return !out.IsEmpty();
    case QUIR_REFLOW_RUBY:
        return WriteRuby(page, *static_cast<CQuirRubyItem*>(this), out, sink);
    default:
        return false;
    }
}
