// Annotation lists over outside input: each page's list built from Annots,
// every getter and embedded file read, an edit chosen by the input's last
// bytes (contents, colour, border, rectangle, an addition, a removal, all
// removed, an appearance drawn or discarded, the public setters of the kind),
// the page data with the appearances run, the commit and a save into memory,
// which is opened again.
#include "FuzzWalk.h"
#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotList.h"
#include "object/PdfValueHelpers.h"

namespace {

// Calls the getters of one annotation and follows its links. The results are added into a volatile
// sum so that the compiler cannot drop the reads of the returned memory.
void ReadAll(CPdfAnnot* annot)
{
    double rect[4];
    annot->GetRect(rect);
    const double* values = nullptr;
    volatile uint32_t sum = annot->GetDashArray(&values) + annot->GetColor(&values);
    // The two calls above may run in either order, so values could come from either of them. The
    // condition passes it to GetColor again before each access, which ties the index to the
    // colour's own count.
    for (uint32_t i = 0; values && i < annot->GetColor(&values); ++i)
        sum = sum + static_cast<uint32_t>(values[i] * 100);
    (void)annot->GetContents();
    (void)annot->GetName();
    (void)annot->GetModDate();
    // The static_cast relies on IsMarkup being true only for objects of the markup class.
    if (annot->IsMarkup()) {
        auto* markup = static_cast<CPdfMarkupAnnot*>(annot);
        // Asking for the kind goes through the pointer, so a link to an annotation that no longer
        // exists would be touched, not just returned.
        if (CPdfAnnot* popup = markup->GetPopup())
            sum = sum + static_cast<uint32_t>(popup->GetKind());
        if (CPdfAnnot* reply = markup->GetInReplyTo())
            sum = sum + static_cast<uint32_t>(reply->GetKind());
        (void)markup->GetTitle();
    }
    // The two arrays run in parallel: sizes holds the points of each stroke, and a point takes two
    // numbers, so 3 points mean 6 reads.
    if (auto* ink = dynamic_cast<CPdfInkAnnot*>(annot))
        for (size_t s = 0; s < ink->ink.strokes.size(); ++s)
            for (uint32_t p = 0; p < ink->ink.sizes[s] * 2; ++p)
                sum = sum + static_cast<uint32_t>(ink->ink.strokes[s][p]);
    if (auto* attachment = dynamic_cast<CPdfFileAttachmentAnnot*>(annot))
        sum = sum + static_cast<uint32_t>(attachment->file.LoadData(1 << 20).size());
    if (auto* movie = dynamic_cast<CPdfMovieAnnot*>(annot))
        sum = sum + static_cast<uint32_t>(movie->file.LoadData(1 << 20).size());
    if (auto* screen = dynamic_cast<CPdfScreenAnnot*>(annot))
        sum = sum + static_cast<uint32_t>(screen->mediaFile.LoadData(1 << 20).size());
    (void)sum;
}

// Makes one edit. The choice modulo 7 selects the case, and index supplies both the target and the
// values: choice 9 with index 25 reaches case 2 and adds kind 25 % 23 = 2.
void Edit(CDLPage* page, CPdfAnnotList* list, uint8_t choice, uint8_t index)
{
    const int32_t count = list->GetCount();
    // The test also avoids a modulo by zero. On an empty list annot is null, and the cases that
    // need one do nothing.
    CPdfAnnot* annot = count ? list->GetAnnot(index % count) : nullptr;
    switch (choice % 7) {
    case 0:
        if (annot) {
            annot->SetContents(u"edited \u4e2d");
            const double color[3] = {1, 0.5, 0};
            annot->SetColor(color, 3);
            annot->MarkModified();
        }
        break;
    case 1:
        if (annot) {
            const double rect[4] = {1, 50, 40, 2};
            annot->SetRect(rect);
            annot->SetBorderWidth(index / 10.0);
            const double dash[2] = {3, 1};
            // An odd index sets a two-part dash, an even one passes a count of 0. Index 25 gives a
            // width of 2.5 and a dash.
            annot->SetDashArray(dash, index & 1 ? 2 : 0);
            annot->MarkModified();
        }
        break;
    case 2:
        if (CPdfAnnot* added = list->AddAnnot(index % 23)) {
            const double rect[4] = {10, 100, 50, 20};
            added->SetRect(rect);
        }
        break;
    case 3:
        // The extra 1 keeps the divisor above zero and lets the position fall one past the end:
        // with 3 annotations, index 7 asks for position 3.
        list->RemoveAnnot(index % (count + 1));
        break;
    case 4:
        page->RemoveAllAnnotations();
        break;
    case 5: {
        // The public setters, whatever the kind.
        auto* common = annot ? static_cast<IHULAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_ANNOT)) : nullptr;
        if (!common)
            break;
        // Sixteen numbers are enough for eight x,y pairs or two quadrilaterals, the largest counts
        // passed below.
        const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        // Counts from 0 to 5 include 2 and 5, which are not lengths of a PDF annotation colour,
        // and the components go above 1.
        common->SetColor(index % 6, values);
        // The byte is promoted to int before the minus, so widths run from 0 down to -255.
        common->SetBorderWidth(-index);
        if (auto* markup = static_cast<IHULMarkupAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_MARKUP))) {
            // The link may name any kind, a position past the end, or the annotation itself: with
            // 3 annotations, index 1 picks number 1 both times.
            markup->SetPopup(list->GetAnnot(index % (count + 1)));
            markup->SetInReplyTo(index & 1, list->GetAnnot((index / 2) % (count + 1)));
            // Opacity reaches 2.55, beyond the valid limit of 1.
            markup->SetOpacity(index / 100.0);
        }
        if (auto* ink = static_cast<IHULInkAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_INK))) {
            ink->InsertStroke(index, values, 8);
            ink->MoveStroke(index % 3, index % 2);
            ink->RemoveStroke(index);
        }
        if (auto* link = static_cast<IHULLinkAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_LINK)))
            link->SetQuadPoints(index % 3, values);
        if (auto* popup = static_cast<IHULPopupAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_POPUP)))
            popup->SetParent(list->GetAnnot(index % (count + 1)));
        if (auto* polygon = static_cast<IHULPolygonAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_POLYGON)))
            polygon->SetVertices(values, index % 9);
        if (auto* square = static_cast<IHULSquareCircleAnnot*>(annot->QueryInterface(PDFANNOT_IID_PUBLIC_SQUARECIRCLE)))
            square->SetRectDifferences(index, 1, 2, 3);
        break;
    }
    default:
        if (annot) {
            // Painting comes before BeginText because PDF does not allow path operators inside a
            // text object.
            if (CPdfAnnotAppearance* builder = annot->BeginAppearance()) {
                const double rect[4] = {0, 20, 20, 0};
                builder->SetOpacity(0.5);
                builder->Rectangle(rect);
                builder->Fill(true);
                builder->BeginText();
                builder->SetFont(index & 1, 9);
                // Parentheses and the backslash need escaping in a PDF literal string, and the
                // last character lies outside the Latin encodings.
                builder->ShowTextAt(u"(\\)\u4e2d", 2, 2);
                builder->EndText();
            }
            // Bit 1 decides on discarding while bit 0 chose the font, so index 3 draws with font 1
            // and then discards.
            if (index & 2)
                annot->DiscardAppearance();
            annot->MarkModified();
        }
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP input(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&input, 0, 1) || doc.GetPageCount() > 64)
        return 0;
    // The choices come from the end of the input, so changing them leaves the PDF header at the
    // front alone.
    const uint8_t choice = size ? data[size - 1] : 0;
    const uint8_t index = size > 1 ? data[size - 2] : 0;
    for (int32_t i = 0; i < doc.GetPageCount(); ++i) {
        CDLPage* page = PdfDocGetPage(&doc, i);
        CPdfAnnotList* list = page ? page->GetAnnotations() : nullptr;
        if (!list)
            continue;
        // The reading comes before the edit, so the getters see the list as it was built from the
        // file.
        for (int32_t a = 0; a < list->GetCount(); ++a)
            ReadAll(list->GetAnnot(a));
        // Adding the page number gives neighbouring pages different edits: choice 5 makes pages 0,
        // 1 and 2 take cases 5, 6 and 0.
        Edit(page, list, static_cast<uint8_t>(choice + i), index);
        // The appearances as the list now holds them.
        CHULDataObjs objects;
        page->GetPageData(&objects, nullptr, nullptr);
        page->ReleasePageData();
    }
    CHULMemoryFileOP saved;
    doc.SaveTo(&saved);
    // Walking the saved bytes puts the serialised edits through the parser again. Whether they
    // open does not matter to the result.
    if (!saved.Data().empty())
        WalkDocument(saved.Data().data(), saved.Data().size());
    return 0;
}
