// Documents of hostile packages: the input is written to a private temporary
// file, opened, and each document opened (without and with a password),
// counted, its pages, outline, resources and forms walked, links and object
// actions of its first page hit at a few points, and checked.
#include <cstdint>
#include <string>
#include <system_error>
#include <unistd.h>

#include "FuzzInputFile.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "model/QuirViews.h"
#include "zem/QuirOutline.h"
#include "zem/QuirPage.h"
#include "zem/QuirResources.h"

namespace {

// Bounded: deep outlines are walked to a few levels only.
void WalkOutline(IQuirOutlineItem* item, int depth)
{
    // The depth limit bounds the recursion and the limit of 16 bounds the breadth, so a package
    // that claims a huge child count cannot stall the run. A child without a title is not entered.
    for (int32_t i = 0; item && depth < 8 && i < item->GetChildCount() && i < 16; ++i) {
        IQuirOutlineItem* child = item->GetChild(i);
        if (child && child->GetTitle())
            WalkOutline(child, depth + 1);
    }
}

// Expects an open document and leaves releasing it to the caller. Most results are ignored, since
// the calls only have to survive what the package holds.
void Examine(IQuirDocument* document)
{
    int32_t pages = 0;
    document->GetPageCount(&pages);
    // Asks for one number below the first page and one past the last: with 3 pages, n runs from 0
    // to 4. Whatever GetPageID returns goes straight into FindPageNumber.
    for (int32_t n = 0; n <= pages + 1 && n < 64; ++n)
        document->FindPageNumber(document->GetPageID(n));
    QuirRect box{};
    // Type 4 lies one past the four boxes that BookInfo.cpp names.
    for (int32_t type = 0; type < 5; ++type)
        document->GetBox(type, &box);
    WalkOutline(static_cast<IQuirOutlineItem*>(document->GetOutlines()), 0);
    if (auto* lookup = static_cast<IQuirResourceLookup*>(document->GetResourceLookup()))
        for (int32_t i = 0; i < lookup->GetCount() && i < 64; ++i)
            if (IQuirResource* resource = lookup->GetAt(i))
                lookup->HasResource(resource->GetID());
    int32_t* ids = nullptr;
    int32_t count = 0;
    // On success the array belongs to the caller.
    if (document->GetSegmentIDs(&ids, &count) == 0)
        delete[] ids;
    QuirExtPartInfo info{};
    if (document->GetExtPart(0, &info) == 0)
        document->FreeExtPartInfo(&info);
    QuirPageSection section{};
    document->GetPageSection(0, &section);
    if (IQuirObject* object = document->GetForms())
        if (auto* forms = static_cast<IQuirForms*>(object->CastTo(QUIR_FORMS_INTERFACE))) {
            const char16_t* value = nullptr;
            // Looks up names taken from the forms themselves, so the search runs with names the
            // container holds; the fixed path below need not match any form.
            for (int32_t i = 0; i < forms->GetFormCount() && i < 8; ++i)
                if (IQuirForm* form = forms->GetForm(i); form && form->GetName())
                    forms->FindForm(form->GetName());
            forms->GetFieldValue(u"F:a", &value);
        }
    if (pages > 0)
        if (IQuirPage* page = document->GetPage(1)) {
            if (auto* hit = static_cast<IQuirPageHitTest*>(page->CastTo(154))) {
                QuirLinkInfo link{};
                // Each point is the corner of a square of side 2, so 5.0 gives 5,5 to 7,7. The
                // negative one starts outside the positive quadrant.
                for (double at : {-1.0, 5.0, 50.0, 400.0}) {
                    const QuirRect rect{at, at, at + 2, at + 2};
                    hit->GetLinkAtPoint(&rect, &link);
                    // Tries kinds 0, 3, 6 and 9, with the last argument alternating 0, 1, 0, 1.
                    for (int32_t kind = 0; kind <= 10; kind += 3)
                        hit->GetActionValue(&rect, kind, kind & 1);
                }
            }
            // Comes after the hit tests, because hit was obtained from this page.
            document->ReleasePage(1);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = WriteFuzzInput(data, size, "fuzzdoc");
    if (path.empty())
        return 0;
    {
        // The inner block destroys the file object before the temporary file is unlinked.
        CQuirFile file(u"/nonexistent", nullptr);
        std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
        int32_t count = 0;
        if (file.Open(wide.c_str(), 0) == 0 && file.GetDocumentCount(&count) == 0) {
            for (int32_t i = 0; i < count && i < 2; ++i) {
                file.IsDocumentSecured(i);
                // Each document is opened, examined and released once per password. The cast gives
                // both list elements the same type, without which the braced list would not
                // compile.
                for (const char16_t* password : {static_cast<const char16_t*>(nullptr), u"owner"}) {
                    IQuirDocument* document = nullptr;
                    if (file.GetDocument(&document, i, password) == 0 && document) {
                        Examine(document);
                        file.ReleaseDocument(document);
                    }
                }
                QuirCheckRecord* records = nullptr;
                uint32_t checks = 0;
                // Records are freed even when the check reports a failure but still handed some
                // back.
                if (file.CheckDocument(i, &records, &checks, u"owner") == 0 || records)
                    file.FreeCheckRecords(records, checks);
            }
        }
    }
    unlink(path.c_str());
    return 0;
}
