// Outline and links of a Word source.
#include "WordLinks.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "PrnQUIRDoc.h"
#include "PrnQUIRPage.h"
#include "WordInfoLibrary.h"
#include "platform/CodePage.h"
#include "qob/QOBDoc.h"
#include "qob/QOBResource.h"
#include "qob/objects/Action.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"

namespace printcap {
namespace {

// Points to page units.
constexpr double kPointUnits = 3.5277777777777772;
// Readers are asked for at most this many records.
constexpr int32_t kMaxWordRecords = 1 << 20;

double FiniteOr0(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A destination of the builder: type 0 keeps the builder's default.
struct Destination {
    int32_t type = 0;
    double left = 0, top = 0, right = 0, bottom = 0, zoom = 0;
};

// The four values of an outline record or a go-to link; the two kinds
// differ only in the order of the fit-rectangle values.
Destination DestinationOf(int32_t kind, const double v[4], bool linkOrder)
{
    Destination d;
    const double k = kPointUnits;
    switch (kind) {
    case 0:
    case 2:
        d.type = QOB_DEST_FIT;
        break;
    case 1:
        d.type = QOB_DEST_XYZ;
        d.left = v[0] * k;
        d.top = v[1] * k;
        d.zoom = linkOrder ? v[2] : double(float(v[2]));
        break;
    case 3:
        d.type = QOB_DEST_FIT_H;
        d.top = v[0] * k;
        break;
    case 4:
        d.type = QOB_DEST_FIT_V;
        d.left = v[0] * k;
        break;
    case 5:
        d.type = QOB_DEST_FIT_R;
        d.left = v[0] * k;
        if (linkOrder) {
            d.top = v[3] * k;
            d.right = v[1] * k;
            d.bottom = v[2] * k;
        } else {
            d.top = v[1] * k;
            d.right = v[2] * k;
            d.bottom = v[3] * k;
        }
        break;
    default:
        break;
    }
    // A destination without a type, with a value that is not finite or
    // with a negative zoom would fail the whole save: it shows the page.
    if (d.type == 0)
        d.type = QOB_DEST_FIT;
    d.left = FiniteOr0(d.left);
    d.top = FiniteOr0(d.top);
    d.right = FiniteOr0(d.right);
    d.bottom = FiniteOr0(d.bottom);
    d.zoom = d.zoom > 0 && std::isfinite(d.zoom) ? d.zoom : 0.0;
    return d;
}

void SetDestination(IQOBActionGoto& go, const Destination& d, int32_t page)
{
    go.SetDestType(d.type);
    go.SetDestLeft(d.left);
    go.SetDestRight(d.right);
    go.SetDestTop(d.top);
    go.SetDestBottom(d.bottom);
    go.SetDestZoom(d.zoom);
    go.SetDestPageNum(page);
}

// A printed page number through the page map; numbers outside it stay.
int32_t Translate(const std::vector<int32_t>& map, int32_t page)
{
    return page >= 1 && size_t(page) <= map.size() ? map[size_t(page) - 1] : page;
}

// Count, then array; the count read is the capacity of the array.
template <typename Record, typename Function>
bool ReadRecords(Function function, const std::u16string& path, std::vector<Record>& out)
{
    int32_t count = 0;
    if (!function(path.c_str(), &count, nullptr) || count <= 0 || count > kMaxWordRecords)
        return false;
    out.assign(size_t(count), Record{});
    if (!function(path.c_str(), &count, out.data()))
        return false;
    out.resize(size_t(std::max<int32_t>(0, std::min<int32_t>(count, int32_t(out.size())))));
    return !out.empty();
}

// The page areas of the links, a draw parameter per page.
class CLinkAreas {
public:
    explicit CLinkAreas(CPrnQUIRDoc& document) : m_document(document) {}

    // The printed page that carries a link: its own (untranslated) number,
    // null when that page is missing or was removed.
    CPrnQUIRPage* Carrier(int32_t printed) const
    {
        const std::vector<int32_t>& map = m_document.PageNumberMap();
        if (printed < 1 || size_t(printed) > map.size() || map[size_t(printed) - 1] == 0)
            return nullptr;
        for (CPrnPage* page : m_document.Pages()) {
            auto* printedPage = dynamic_cast<CPrnQUIRPage*>(page);
            if (printedPage && printedPage->Index() + 1 == printed && printedPage->BuilderPage())
                return printedPage;
        }
        return nullptr;
    }

    // The area's path, placed on the page; null and a code when it fails.
    IQOBPath* AddArea(CPrnQUIRPage& page, const __tagLINKHEAD& head, int32_t& code)
    {
        IQOBObjectFactory* factory = m_document.Factory();
        if (!factory) {
            code = kPrintNoBuilderFile;
            return nullptr;
        }
        double box[4] = {double(head.left), double(head.top), double(head.right), double(head.bottom)};
        for (double& v : box)
            v = std::trunc(v * kPointUnits);
        auto* path = static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH));
        IQOBDrawParam* param = Param(page, head, factory);
        auto* reference = path && param ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF))
                                        : nullptr;
        IQOBPageBlock* block = reference ? page.MarginBlock() : nullptr;
        if (!path || !param || !reference || !block || !page.Resources()) {
            code = kPrintNoObject;
            return nullptr;
        }
        path->AddStart(box[0], box[1]);
        path->AddLine(box[2], box[1]);
        path->AddLine(box[2], box[3]);
        path->AddLine(box[0], box[3]);
        path->AddClose(true);
        path->SetStroke(true);
        path->SetFill(true);
        // The extraction writes 0 here: the area is a hot spot, not a drawing.
        path->SetInvisible(reinterpret_cast<const uint8_t*>(&head)[7] == 0);
        reference->SetDrawParam(param);
        reference->SetGraphicUnit(path);
        const int32_t version = m_document.QUIRVersion();
        if (version == 0 || version == 2)
            reference->SetBoundary(QOBRect{0, 0, 0, 0});
        page.Resources()->AddObject(path);
        block->AddPageObject(reference);
        code = 0;
        return path;
    }

private:
    // Made on the page's first link; later links reuse it, whatever their colour.
    IQOBDrawParam* Param(CPrnQUIRPage& page, const __tagLINKHEAD& head, IQOBObjectFactory* factory)
    {
        IQOBDrawParam*& param = m_params[page.Index()];
        if (param)
            return param;
        param = static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM));
        if (!param || !page.Resources())
            return param = nullptr;
        param->SetFillColor(int32_t(0), int32_t(255), int32_t(255), int32_t(255));
        const uint32_t color = head.value11;
        param->SetStrokeColor(int32_t(255), int32_t(color & 0xFF), int32_t((color >> 8) & 0xFF),
                              int32_t((color >> 16) & 0xFF));
        page.Resources()->AddObject(param);
        return param;
    }

    CPrnQUIRDoc& m_document;
    std::map<int32_t, IQOBDrawParam*> m_params;
};

// The action of an area: event "left button down".
IQOBAction* AreaAction(IQOBPath* path)
{
    IQOBActionList* list = path->GetActions();
    IQOBAction* action = list ? list->AddAction() : nullptr;
    if (action)
        action->SetEvent(QOB_EVENT_LEFT_DOWN);
    return action;
}

void AddGotoLinks(CPrnQUIRDoc& document, CLinkAreas& areas, const std::vector<__tagGOTOPAGELINK>& links)
{
    const std::vector<int32_t>& map = document.PageNumberMap();
    for (const __tagGOTOPAGELINK& link : links) {
        CPrnQUIRPage* page = areas.Carrier(link.head.ownerPage);
        const int32_t target = Translate(map, link.destPage);
        // A link to a page that was removed leads nowhere: it is dropped.
        if (!page || target <= 0)
            continue;
        int32_t code = 0;
        IQOBPath* path = areas.AddArea(*page, link.head, code);
        IQOBAction* action = path ? AreaAction(path) : nullptr;
        IQOBActionGoto* go = action ? action->AddGotoAction() : nullptr;
        if (!go) {
            document.Log().Write("链接未写入，错误ID：%d", int(path ? kPrintNoAction : code));
            continue;
        }
        double values[4];
        std::memcpy(values, link.dest, sizeof values);
        SetDestination(*go, DestinationOf(link.flag, values, true), target);
    }
}

void AddAddressLinks(CPrnQUIRDoc& document, CLinkAreas& areas, const std::vector<__tagADDRESSLINK>& links)
{
    for (const __tagADDRESSLINK& link : links) {
        const std::string_view narrow(link.address, strnlen(link.address, sizeof link.address));
        const std::u16string address = platform::AnsiToUtf16(narrow).value_or(u"");
        CPrnQUIRPage* page = address.empty() ? nullptr : areas.Carrier(link.head.ownerPage);
        if (!page)
            continue;
        int32_t code = 0;
        IQOBPath* path = areas.AddArea(*page, link.head, code);
        IQOBAction* action = path ? AreaAction(path) : nullptr;
        IQOBActionURI* uri = action ? action->AddURIAction() : nullptr;
        if (!uri) {
            document.Log().Write("链接未写入，错误ID：%d", int(path ? kPrintNoAction : code));
            continue;
        }
        uri->SetURI(address.c_str());
    }
}

}  // namespace

int32_t BuildWordOutline(CPrnQUIRDoc& document, CWordInfoLibrary& library, const std::u16string& xmlPath)
{
    std::vector<QuirOutlineRecord> records;
    if (!library.outline || !ReadRecords(library.outline, xmlPath, records))
        return kPrintNoWordOutline;
    IQOBOutlineRoot* root = document.BuilderDoc() ? document.BuilderDoc()->GetOutlines() : nullptr;
    if (!root)
        return kPrintNoOutline;
    const std::vector<int32_t>& map = document.PageNumberMap();
    // Entries with children, by entry number, among those seen so far.
    std::map<uint16_t, IQOBOutline*> parents;
    for (const QuirOutlineRecord& record : records) {
        IQOBOutline* item = nullptr;
        if (record.parentId == 0) {
            item = root->AddOutlineItem();
        } else {
            const auto parent = parents.find(record.parentId);
            // An entry whose parent is not among the earlier ones is left
            // out, and so are its own children.
            if (parent == parents.end())
                continue;
            item = parent->second->AddOutlineItem();
        }
        if (!item)
            return kPrintNoWordOutline;
        // The title is read within its units, terminated or not.
        size_t length = 0;
        while (length < 255 && record.title[length] != u'\0')
            ++length;
        const std::u16string title(record.title, length);
        item->SetTitle(title.empty() ? u" " : title.c_str());
        item->SetExpanded(0);
        const int32_t page = record.page == 0 ? 0 : Translate(map, record.page);
        if (page > 0) {
            IQOBActionList* list = item->GetActions();
            IQOBAction* action = list ? list->AddAction() : nullptr;
            IQOBActionGoto* go = action ? action->AddGotoAction() : nullptr;
            if (go) {
                action->SetEvent(QOB_EVENT_LEFT_DOWN);
                const double values[4] = {record.param1, record.param2, record.zoom, record.value4};
                SetDestination(*go, DestinationOf(record.destKind, values, false), page);
            }
        }
        if (record.hasChildren)
            parents[record.id] = item;
    }
    return 0;
}

int32_t AddWordLinks(CPrnQUIRDoc& document, CWordInfoLibrary& library, const std::u16string& xmlPath)
{
    if (!library.Load())
        return kPrintNoWordLibrary;
    const int32_t outline = BuildWordOutline(document, library, xmlPath);
    if (outline != 0)
        document.Log().Write("目录未写入，错误ID：%d", int(outline));
    if (!library.gotoLinks || !library.addressLinks)
        return kPrintNoWordLibrary;
    CLinkAreas areas(document);
    std::vector<__tagGOTOPAGELINK> gotoLinks;
    if (ReadRecords(library.gotoLinks, xmlPath, gotoLinks))
        AddGotoLinks(document, areas, gotoLinks);
    if (document.QUIRFileType() == 2)
        return 0;
    std::vector<__tagADDRESSLINK> addressLinks;
    if (ReadRecords(library.addressLinks, xmlPath, addressLinks))
        AddAddressLinks(document, areas, addressLinks);
    return 0;
}

}  // namespace printcap
