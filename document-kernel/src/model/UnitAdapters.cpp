// The writer adapters of annotations, page content, media, fonts, draw
// parameters, scripts, forms, template pages and borders.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "model/DocumentHooks.h"
#include "model/QuirAnimations.h"
#include "model/UnitAdapters.h"
#include "zem/ZemResult.h"

namespace {

// "MM/DD/YY HH:MM:SS" of the local time.
void StampModDate(CWideString& date)
{
    // localtime_r is not required to read the time zone setting itself, so it is loaded first.
    tzset();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 has month 2 and year 124, which
    // print as 03 and 24.
    std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    // The text is plain ASCII, so widening each char is enough; the loop bound keeps one place for
    // the terminator.
    char16_t wide[32];
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof(wide) / sizeof(wide[0]); ++i)
        wide[i] = static_cast<char16_t>(text[i]);
    wide[i] = 0;
    date.AssignText(wide);
}

}  // namespace

CQuirWriterAdapter* CQuirResourceObject::GetWriterAdapter()
{
    return AdapterOf<TQuirResourceLevel<CQuirResourceObject>>();
}
// A graphic without a more specific adapter gets the graphic level stacked on the resource level,
// and so the visibility and alpha setters.
CQuirWriterAdapter* CQuirGraphic::GetWriterAdapter() { return AdapterOf<TQuirGraphicLevel<CQuirGraphic>>(); }
namespace {

// A change of the time line or of anything below it makes its steps stale.
class CQuirTimeLineAdapter final : public TQuirResourceLevel<CQuirTimeLine> {
public:
    explicit CQuirTimeLineAdapter(CQuirNode* owner) : TQuirResourceLevel<CQuirTimeLine>(owner) {}
    void* NotifyChanged(int32_t kind) override
    {
        // The flag is set before the base class passes the change on, so code reached by that call
        // already finds the steps marked stale.
        static_cast<CQuirTimeLine*>(m_owner)->Dirty = true;
        return TQuirResourceLevel<CQuirTimeLine>::NotifyChanged(kind);
    }
    // Changes below the time line arrive through this call and not through NotifyChanged, so both
    // overrides must set the flag.
    void* ChildChanged(CQuirNode* child, int32_t kind) override
    {
        static_cast<CQuirTimeLine*>(m_owner)->Dirty = true;
        return TQuirResourceLevel<CQuirTimeLine>::ChildChanged(child, kind);
    }
};

}  // namespace

CQuirWriterAdapter* CQuirTimeLine::GetWriterAdapter() { return AdapterOf<CQuirTimeLineAdapter>(); }

class CQuirAnnotAdapter final
    : public TQuirWriterLevel<CQuirAnnot, CQuirPlainAdapter, IQuirAnnotWriter, QUIR_ID_ANNOT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetCreator(const char16_t* creator) override { return Stamped(&CQuirAnnot::Creator, creator); }
    void* SetType(int32_t type) override
    {
        Node().Type = type;
        // The date is stamped before the notification, so a listener that reads the annotation
        // sees the new type and the new date together.
        StampModDate(Node().LastModDate);
        return NotifyModified();
    }
    void* SetRemark(const char16_t* remark) override { return Stamped(&CQuirAnnot::Remark, remark); }
    void* SetAssociate(const char16_t* associate) override { return Stamped(&CQuirAnnot::Associate, associate); }
    // Bits 0 to 4 can be switched: bit 3 has mask 8, so a Flag of 1 becomes 9 when on and 1 again
    // when off. Another bit number leaves Flag as it was, though the notification is still sent.
    // Unlike the other setters here, this one does not stamp the date.
    void* SetFlagBit(int32_t bit, uint8_t on) override
    {
        if (bit >= 0 && bit <= 4) {
            int32_t mask = 1 << bit;
            Node().Flag = on ? (Node().Flag | mask) : (Node().Flag & ~mask);
        }
        return NotifyModified();
    }
    // Works only on stamp annotations and with a non-zero signature. The gallery holder is made on
    // first use and reused afterwards; running out of memory gives the same ZEM_E_FAIL as a wrong
    // type.
    int32_t SetSignature(int32_t signature) override
    {
        CQuirAnnot& annot = Node();
        if (annot.Type != CQuirAnnot::kStampType || signature == 0)
            return ZEM_E_FAIL;
        if (!annot.Galleries) {
            annot.Galleries.reset(new (std::nothrow) CQuirGalleries());
            if (!annot.Galleries)
                return ZEM_E_FAIL;
            // Attached as soon as it exists, so that the new holder has the annotation as its
            // parent.
            annot.Galleries->Attach(&annot);
        }
        annot.Galleries->Signature = signature;
        StampModDate(annot.LastModDate);
        NotifyModified();
        return ZEM_OK;
    }

private:
    // Text setters stamp the modification date as well.
    void* Stamped(CWideString CQuirAnnot::*member, const char16_t* text)
    {
        // The member pointer lets the creator, remark and associate setters share one sequence:
        // store, stamp, notify.
        AssignTextMember(Node().*member, text);
        StampModDate(Node().LastModDate);
        return NotifyModified();
    }
};
CQuirWriterAdapter* CQuirAnnot::GetWriterAdapter() { return AdapterOf<CQuirAnnotAdapter>(); }

class CQuirPageObjectAdapter final
    : public TQuirWriterLevel<CQuirPageObject, TQuirResourceLevel<CQuirPageObject>, IQuirPageObjectWriter,
                              QUIR_ID_PAGE_OBJECT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetBoundary(const CGeoRect& box) override { return SetMember(Node(), &CQuirPageObject::Boundary, box); }
};
CQuirWriterAdapter* CQuirPageObject::GetWriterAdapter() { return AdapterOf<CQuirPageObjectAdapter>(); }

// A page block keeps its children in two lists, PageObject and PageBlock, while ChildOrder records
// how they interleave: 0 for an object, 1 for a block. Code that adds or removes a child must
// update the list and the order together.
class CQuirPageBlockAdapter final
    : public TQuirWriterLevel<CQuirPageBlock, TQuirResourceLevel<CQuirPageBlock>, IQuirPageBlockWriter,
                              QUIR_ID_PAGE_BLOCK_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetBoundary(const CGeoRect& box) override { return SetMember(Node(), &CQuirPageBlock::Boundary, box); }
    void* SetLayout(int32_t layout) override { return SetMember(Node(), &CQuirPageBlock::Layout, layout); }
    IQuirPageBlockWriter* AppendPageBlock() override
    {
        auto& list = Node().PageBlock;
        return Noted(InsertNewNode<IQuirPageBlockWriter, CQuirPageBlock>(Node(), list, list.size(),
                                                                         QUIR_ID_PAGE_BLOCK_WRITER),
                     1);
    }
    IQuirPageObjectWriter* AppendPageObject() override
    {
        auto& list = Node().PageObject;
        return Noted(InsertNewNode<IQuirPageObjectWriter, CQuirPageObject>(Node(), list, list.size(),
                                                                           QUIR_ID_PAGE_OBJECT_WRITER),
                     0);
    }

    // The index is a position among all children in document order, not an index into either list.
    // Negative values are refused before the cast to size_t, which would turn them into huge
    // positions. Listeners hear only of a removal that succeeded.
    int32_t RemoveChild(int32_t index) override
    {
        if (index < 0)
            return ZEM_E_INVALID_ARG;
        int32_t result = Node().RemoveChildAt(static_cast<size_t>(index));
        if (result == ZEM_OK)
            NotifyModified();
        return result;
    }

private:
    // Notes an appended child's place in the block's document order.
    template <typename W>
    W* Noted(W* child, uint8_t kind)
    {
        // The kind is recorded only once the child is really in its list; a failed insertion must
        // not leave an order entry without a child.
        if (child)
            InsertListItem(Node().ChildOrder, Node().ChildOrder.size(), kind);
        return child;
    }
};
// Translates a document position into a kind and an index in that kind's list by counting the
// entries before it. With ChildOrder {0, 1, 0}, position 2 has one object and one block before it
// and is itself an object, so the result is 0 with listIndex 1.
uint8_t CQuirPageBlock::ChildKindAt(size_t index, size_t& listIndex) const
{
    if (!OrderMatches()) {
        // Objects are taken to come first: with 2 objects, position 3 is block 1.
        listIndex = index < PageObject.size() ? index : index - PageObject.size();
        return index < PageObject.size() ? 0 : 1;
    }
    size_t objects = 0;
    size_t blocks = 0;
    for (size_t i = 0; i < index && i < ChildOrder.size(); ++i)
        (ChildOrder[i] == 0 ? objects : blocks) += 1;
    // A position past the end reads as a block whose listIndex is the number of blocks in the
    // order, so callers must check the range first, as RemoveChildAt does.
    const uint8_t kind = index < ChildOrder.size() ? ChildOrder[index] : 1;
    listIndex = kind == 0 ? objects : blocks;
    return kind;
}

// objectIndex counts objects only, unlike the position RemoveChildAt takes. Ownership passes to
// the caller, an index past the end gives null, and no notification is sent from here.
std::unique_ptr<CQuirPageObject> CQuirPageBlock::TakeObjectAt(size_t objectIndex)
{
    if (objectIndex >= PageObject.size())
        return nullptr;
    if (OrderMatches()) {
        size_t seen = 0;
        // seen grows only on object entries, because the test before it stops the evaluation for
        // blocks. With {1, 0, 0} and objectIndex 1, entry 1 raises seen to 1 and entry 2 matches
        // and is erased.
        for (size_t i = 0; i < ChildOrder.size(); ++i)
            if (ChildOrder[i] == 0 && seen++ == objectIndex) {
                ChildOrder.erase(ChildOrder.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    } else {
        // An order that does not fit the lists cannot be corrected entry by entry, so it is
        // dropped and the objects-first rule applies.
        ChildOrder.clear();
    }
    // Moved out before the erase, which then destroys only an empty pointer and not the object.
    std::unique_ptr<CQuirPageObject> taken = std::move(PageObject[objectIndex]);
    PageObject.erase(PageObject.begin() + static_cast<std::ptrdiff_t>(objectIndex));
    return taken;
}

int32_t CQuirPageBlock::RemoveChildAt(size_t index)
{
    // The check covers both lists, so the subtraction and the lookups below stay within them.
    if (index >= PageObject.size() + PageBlock.size())
        return ZEM_E_INVALID_ARG;
    if (!OrderMatches()) {
        // Without a matching order the objects come first.
        ChildOrder.clear();
        // With 2 objects and 1 block, index 2 falls past the objects and removes block 0.
        if (index < PageObject.size())
            return RemoveListItem(PageObject, index);
        return RemoveListItem(PageBlock, index - PageObject.size());
    }
    size_t listIndex = 0;
    // The position must be resolved while the order still has its entry, since ChildKindAt counts
    // through ChildOrder; erasing first would make it look up the following child.
    const uint8_t kind = ChildKindAt(index, listIndex);
    ChildOrder.erase(ChildOrder.begin() + static_cast<std::ptrdiff_t>(index));
    return kind == 0 ? RemoveListItem(PageObject, listIndex) : RemoveListItem(PageBlock, listIndex);
}

CQuirWriterAdapter* CQuirPageBlock::GetWriterAdapter() { return AdapterOf<CQuirPageBlockAdapter>(); }

class CQuirLayerAdapter final
    : public TQuirWriterLevel<CQuirLayer, CQuirPlainAdapter, IQuirLayerWriter, QUIR_ID_LAYER_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    IQuirPageBlockWriter* AppendPageBlock() override
    {
        auto& list = Node().PageBlock;
        return InsertNewNode<IQuirPageBlockWriter, CQuirPageBlock>(Node(), list, list.size(), QUIR_ID_PAGE_BLOCK_WRITER);
    }
};
CQuirWriterAdapter* CQuirLayer::GetWriterAdapter() { return AdapterOf<CQuirLayerAdapter>(); }

namespace {

// A new layer of `type` attached to the content; with a root page block
// (a new object ID) when asked. Null without memory.
std::unique_ptr<CQuirLayer> MakeContentLayer(CQuirContent& content, int32_t type, bool rootBlock)
{
    std::unique_ptr<CQuirLayer> layer(new (std::nothrow) CQuirLayer());
    if (!layer)
        return nullptr;
    // The content's file context is handed to the layer, and further down to the root block, so
    // both belong to the same file as the content.
    layer->SetFileContext(content.GetFileContext());
    layer->Attach(&content);
    layer->Type.type = type;
    if (rootBlock) {
        std::unique_ptr<CQuirPageBlock> block(new (std::nothrow) CQuirPageBlock());
        // Returning here destroys the half-built layer through its unique_ptr, so the content is
        // never left with a layer lacking the root block asked for.
        if (!block || InsertListItem(layer->PageBlock, 0, std::move(block)) != 0)
            return nullptr;
        // The block was moved into the list, so it has to be reached through the list from here
        // on.
        CQuirPageBlock& root = *layer->PageBlock.front();
        root.SetFileContext(content.GetFileContext());
        root.Attach(layer.get());
        root.ID = QuirNewObjectID(content.GetFileContext());
    }
    return layer;
}

}  // namespace

int32_t EnsureFirstLayer(CQuirContent& content)
{
    // Existing layers are left alone, so repeated calls are harmless; a caller that needs
    // listeners told must notify them itself, as InsertLayer does.
    if (!content.Layer.empty())
        return ZEM_OK;
    std::unique_ptr<CQuirLayer> body = MakeContentLayer(content, 4, true);
    if (!body || InsertListItem(content.Layer, 0, std::move(body)) != 0)
        return ZEM_E_NO_MEMORY;
    return ZEM_OK;
}

class CQuirContentAdapter final
    : public TQuirWriterLevel<CQuirContent, CQuirPlainAdapter, IQuirContentWriter, QUIR_ID_CONTENT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* NotifyChanged(int32_t kind) override
    {
        // The owning composite unit is told before the change travels upwards; the same is done
        // for changes that come from the layers below.
        DropOwnersDrawing();
        return TQuirWriterLevel::NotifyChanged(kind);
    }
    void* ChildChanged(CQuirNode* child, int32_t kind) override
    {
        DropOwnersDrawing();
        return TQuirWriterLevel::ChildChanged(child, kind);
    }

    // The index is clamped, not refused: with 3 layers, 7 appends at 3 and -2 inserts at 0. Empty
    // content first gets its body layer, so inserting at 0 there leaves two layers, the new one in
    // front of the body.
    int32_t InsertLayer(int32_t index, IQuirLayerWriter** layer) override
    {
        // Cleared up front, so the caller gets null on every failure.
        if (layer)
            *layer = nullptr;
        CQuirContent& content = Node();
        if (EnsureFirstLayer(content) != 0)
            return ZEM_E_NO_MEMORY;
        std::unique_ptr<CQuirLayer> made = MakeContentLayer(content, 4, false);
        // Saved before the move below, which empties made; the cast at the end still needs the
        // layer.
        CQuirLayer* raw = made.get();
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), content.Layer.size());
        if (!made || InsertListItem(content.Layer, at, std::move(made)) != 0)
            return ZEM_E_NO_MEMORY;
        NotifyModified();
        if (layer)
            *layer = static_cast<IQuirLayerWriter*>(raw->CastTo(QUIR_ID_LAYER_WRITER));
        return ZEM_OK;
    }
    int32_t RemoveLayer(int32_t index) override { return RemoveNotifying(Node(), Node().Layer, index); }
    int32_t MoveLayer(int32_t from, int32_t to) override
    {
        // Empty content is reported as ZEM_E_FAIL before the positions are looked at.
        if (Node().Layer.empty())
            return ZEM_E_FAIL;
        return MoveNotifying(Node(), Node().Layer, from, to);
    }

private:
    void DropOwnersDrawing()
    {
        // For content whose parent is not a composite unit the cast gives null and nothing
        // happens.
        if (auto* unit = dynamic_cast<CQuirCompositeGraphicUnit*>(Node().GetParent()))
            QuirCompositeContentChanged(unit);
    }
};
CQuirWriterAdapter* CQuirContent::GetWriterAdapter() { return AdapterOf<CQuirContentAdapter>(); }

class CQuirClipsAdapter final
    : public TQuirWriterLevel<CQuirClips, CQuirPlainAdapter, IQuirClipsWriter, QUIR_ID_CLIPS_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // The unit must be a graphic, otherwise nothing is added. The draw parameter is optional: null
    // or an object of another class is stored as null with ID 0. Each area keeps the object
    // pointer and its ID side by side, so the two have to be changed together.
    int32_t AddClip(IQuirObject* unit, const CFloatMatrix& ctm, IQuirObject* drawParam) override
    {
        auto* graphic = unit ? dynamic_cast<CQuirGraphic*>(unit) : nullptr;
        if (!graphic)
            return ZEM_E_INVALID_ARG;
        CQuirClipArea area;
        area.CTM = ctm;
        area.Unit = graphic;
        area.PageObject = graphic->ID;
        area.DrawParamObject = drawParam ? dynamic_cast<CQuirDrawParam*>(drawParam) : nullptr;
        area.DrawParam = area.DrawParamObject ? area.DrawParamObject->ID : 0;
        auto& list = Node().Area;
        if (InsertListItem(list, list.size(), area) != 0)
            return ZEM_E_NO_MEMORY;
        return Changed();
    }
    int32_t AddClipArea(IQuirObject* unit, const CFloatMatrix& ctm, IQuirObject* drawParam) override
    {
        return AddClip(unit, ctm, drawParam);
    }
    int32_t RemoveClip(int32_t index) override
    {
        auto& list = Node().Area;
        // The sign is tested first, because the cast would make a negative index a huge one.
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return ZEM_E_INVALID_ARG;
        list.erase(list.begin() + index);
        return Changed();
    }
    int32_t ClearClips() override
    {
        // Swapping with an empty temporary also releases the storage, which clear() would keep.
        std::vector<CQuirClipArea>().swap(Node().Area);
        return Changed();
    }

private:
    int32_t Changed()
    {
        NotifyModified();
        // A page object that owns these clips is told separately, after the ordinary notification;
        // every successful edit ends here, so new editing methods should too.
        if (auto* object = dynamic_cast<CQuirPageObject*>(Node().GetParent()))
            QuirClipsChanged(object);
        return ZEM_OK;
    }
};
CQuirWriterAdapter* CQuirClips::GetWriterAdapter() { return AdapterOf<CQuirClipsAdapter>(); }

namespace {

// 90, 180 and 270 are kept; any other direction reads as 0.
int32_t QuarterTurn(int32_t direction)
{
    // Values are compared as they stand and not reduced to one turn: 450 and -90 both give 0, not
    // 90 and 270.
    return direction == 90 || direction == 180 || direction == 270 ? direction : 0;
}

}  // namespace

class CQuirTextUnitAdapter final
    : public TQuirWriterLevel<CQuirTextUnit, TQuirGraphicLevel<CQuirTextUnit>, IQuirTextUnitWriter,
                              QUIR_ID_TEXT_UNIT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetStroke(uint8_t stroke) override { return SetMember(Node(), &CQuirTextUnit::Stroke, stroke); }
    void* SetFill(uint8_t fill) override { return SetMember(Node(), &CQuirTextUnit::Fill, fill); }
    void* SetReadDirection(int32_t direction) override
    {
        return SetMember(Node(), &CQuirTextUnit::ReadDirection, QuarterTurn(direction));
    }
    void* SetCharDirection(int32_t direction) override
    {
        return SetMember(Node(), &CQuirTextUnit::CharDirection, QuarterTurn(direction));
    }
    void* SetHScale(double scale) override
    {
        // The scale is stored before the box is updated, so the box is worked out from the new
        // value; the setter's result is kept to be returned afterwards.
        void* result = SetMember(Node(), &CQuirTextUnit::HScale, scale);
        Node().UpdateBoundingBox();
        return result;
    }
};
CQuirWriterAdapter* CQuirTextUnit::GetWriterAdapter() { return AdapterOf<CQuirTextUnitAdapter>(); }

// The media writer over Audio and Video.
template <typename Owner, typename Interface, int32_t Id>
class TQuirMediaAdapter : public TQuirWriterLevel<Owner, TQuirGraphicLevel<Owner>, Interface, Id> {
    using Level = TQuirWriterLevel<Owner, TQuirGraphicLevel<Owner>, Interface, Id>;

public:
    using Level::Level;
    // The base depends on the template parameters, so Node() has to be reached through this->. The
    // member pointers name CQuirMediaUnit, so an Owner must derive from it.
    void* SetType(const char16_t* type) override { return SetTextMember(this->Node(), &CQuirMediaUnit::Type, type); }
    void* SetTitle(const char16_t* title) override
    {
        return SetTextMember(this->Node(), &CQuirMediaUnit::Title, title);
    }
    void* SetUnitWidth(double width) override { return SetMember(this->Node(), &CQuirMediaUnit::UnitWidth, width); }
    void* SetUnitHeight(double height) override
    {
        return SetMember(this->Node(), &CQuirMediaUnit::UnitHeight, height);
    }
};

class CQuirAudioAdapter final : public TQuirMediaAdapter<CQuirAudio, IQuirAudioWriter, QUIR_ID_AUDIO_WRITER> {
public:
    using TQuirMediaAdapter::TQuirMediaAdapter;
    void* SetIconType(int32_t type) override { return SetMember(Node(), &CQuirAudio::IconType, type); }
};
CQuirWriterAdapter* CQuirAudio::GetWriterAdapter() { return AdapterOf<CQuirAudioAdapter>(); }

class CQuirVideoAdapter final : public TQuirMediaAdapter<CQuirVideo, IQuirVideoWriter, QUIR_ID_VIDEO_WRITER> {
public:
    using TQuirMediaAdapter::TQuirMediaAdapter;
    // These integer sizes are separate members from the UnitWidth and UnitHeight doubles set at
    // the media level; setting one pair does not touch the other here.
    void* SetWidth(int32_t width) override { return SetMember(Node(), &CQuirVideo::Width, width); }
    void* SetHeight(int32_t height) override { return SetMember(Node(), &CQuirVideo::Height, height); }
    void* SetRotate(int32_t rotate) override { return SetMember(Node(), &CQuirVideo::Rotate, rotate); }
};
CQuirWriterAdapter* CQuirVideo::GetWriterAdapter() { return AdapterOf<CQuirVideoAdapter>(); }

class CQuirDrawParamAdapter final
    : public TQuirWriterLevel<CQuirDrawParam, TQuirResourceLevel<CQuirDrawParam>, IQuirDrawParamWriter,
                              QUIR_ID_DRAW_PARAM_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // The value is stored as given; no range is checked in this adapter.
    void* SetWidth(double width) override { return SetMember(Node(), &CQuirDrawParam::Width, width); }
    void* SetMiterLimit(double limit) override { return SetMember(Node(), &CQuirDrawParam::MiterLimit, limit); }
};
CQuirWriterAdapter* CQuirDrawParam::GetWriterAdapter() { return AdapterOf<CQuirDrawParamAdapter>(); }

class CQuirFontAdapter final
    : public TQuirWriterLevel<CQuirFont, TQuirResourceLevel<CQuirFont>, IQuirFontWriter, QUIR_ID_FONT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetFontName(const char16_t* name) override { return SetTextMember(Node(), &CQuirFont::FontName, name); }
    void* SetFamilyName(const char16_t* name) override { return SetTextMember(Node(), &CQuirFont::FamilyName, name); }
    void* SetItalic(int32_t italic) override { return SetMember(Node(), &CQuirFont::Italic, italic); }
    void* SetWeight(int32_t weight) override { return SetMember(Node(), &CQuirFont::Weight, weight); }
    void* SetEncoding(int32_t encoding) override { return SetMember(Node(), &CQuirFont::Encoding, encoding); }
};
CQuirWriterAdapter* CQuirFont::GetWriterAdapter() { return AdapterOf<CQuirFontAdapter>(); }

class CQuirScriptAdapter final
    : public TQuirWriterLevel<CQuirScript, TQuirResourceLevel<CQuirScript>, IQuirScriptWriter, QUIR_ID_SCRIPT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetLanguageType(int32_t type) override { return SetMember(Node(), &CQuirScript::LanguageType, type); }
    void* SetCode(const char16_t* code) override { return SetTextMember(Node(), &CQuirScript::Code, code); }
    // Only the ID is stored, with no check that such a script exists or is already listed.
    // CollectScriptText resolves it later, skipping IDs it cannot find, and the append order
    // decides the order of the included text.
    int32_t AppendInclude(int32_t id) override
    {
        auto& list = Node().Include;
        if (InsertListItem(list, list.size(), id) != 0)
            return ZEM_E_NO_MEMORY;
        NotifyModified();
        return ZEM_OK;
    }
};
CQuirWriterAdapter* CQuirScript::GetWriterAdapter() { return AdapterOf<CQuirScriptAdapter>(); }

class CQuirFormAdapter final
    : public TQuirWriterLevel<CQuirForm, TQuirResourceLevel<CQuirForm>, IQuirFormWriter, QUIR_ID_FORM_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // Renaming and loading are left to shared functions that work on the whole form, so their
    // results go back unchanged and this adapter sends no notification of its own.
    int32_t SetName(const char16_t* name) override { return QuirRenameForm(&Node(), name); }
    int32_t LoadFormData(const uint8_t* buffer, int64_t size) override
    {
        return QuirLoadFormData(&Node(), buffer, size, false);
    }
    int32_t LoadDefaultFormData(const uint8_t* buffer, int64_t size) override
    {
        // Differs from LoadFormData only in the last argument, which selects the default data.
        return QuirLoadFormData(&Node(), buffer, size, true);
    }
};
CQuirWriterAdapter* CQuirForm::GetWriterAdapter() { return AdapterOf<CQuirFormAdapter>(); }

// Adds no setters of its own; it lets a template page be reached through its own writer interface
// on top of the resource level.
class CQuirTemplatePageAdapter final
    : public TQuirWriterLevel<CQuirTemplatePage, TQuirResourceLevel<CQuirTemplatePage>, IQuirTemplatePageWriter,
                              QUIR_ID_TEMPLATE_PAGE_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
};
CQuirWriterAdapter* CQuirTemplatePage::GetWriterAdapter() { return AdapterOf<CQuirTemplatePageAdapter>(); }

class CQuirBorderAdapter final
    : public TQuirWriterLevel<CQuirBorder, CQuirPlainAdapter, IQuirBorderWriter, QUIR_ID_BORDER_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetAppearance(int32_t appearance) override
    {
        return SetMember(Node(), &CQuirBorder::Appearance, appearance);
    }
    void* SetLineWidth(double width) override { return SetMember(Node(), &CQuirBorder::LineWidth, width); }
    void* SetType(int32_t type) override { return SetMember(Node(), &CQuirBorder::Type, type); }
    void* SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override
    {
        // Components outside 0..255 are clamped, so an alpha of 300 is stored as 255 and a red of
        // -5 as 0.
        SetClampedArgb(Node().Color, alpha, red, green, blue);
        return NotifyNodeModified(Node());
    }
    int32_t SetTop(const QuirBorderSideArgs& side) override { return SetSide(Node().Top, side); }
    int32_t SetBottom(const QuirBorderSideArgs& side) override { return SetSide(Node().Bottom, side); }
    int32_t SetLeft(const QuirBorderSideArgs& side) override { return SetSide(Node().Left, side); }
    int32_t SetRight(const QuirBorderSideArgs& side) override { return SetSide(Node().Right, side); }

private:
    // The holder is taken by reference so that a side made here stays owned by the border. An
    // existing side is overwritten in place, with width, type and colour all replaced, so a caller
    // cannot change just one of them.
    int32_t SetSide(std::unique_ptr<CQuirBorderSide>& holder, const QuirBorderSideArgs& side)
    {
        if (!holder)
            holder.reset(new (std::nothrow) CQuirBorderSide());
        // Without memory the border is unchanged and no notification goes out.
        if (!holder)
            return 8;
        holder->LineWidth = side.LineWidth;
        holder->Type = side.Type;
        SetClampedArgb(holder->Color, side.Alpha, side.Red, side.Green, side.Blue);
        // Reported once, on the border and not on the side, after all the values are in place.
        NotifyNodeModified(Node());
        return 0;
    }
};
CQuirWriterAdapter* CQuirBorder::GetWriterAdapter() { return AdapterOf<CQuirBorderAdapter>(); }
