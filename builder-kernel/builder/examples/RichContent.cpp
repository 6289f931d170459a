/*
 * Fills an example book with objects of many families through two entry points. AddRichResources
 * puts shadings, composites, media and a script into the document's public resources and adds
 * outline entries and a document-open action; AddRichPage decorates page 1 and returns at once for
 * other pages. The helpers above them make an object, set its values and hand it to the resource,
 * page or parent object that holds it. Subset and version decide which families are added, partly
 * in the entry points and partly in the helpers, so a new family needs its check in one of the
 * two.
 */
#include "RichContent.h"

#include "ExampleHelpers.h"

#include "qob/objects/Action.h"
#include "qob/objects/Animation.h"
#include "qob/objects/Annotation.h"
#include "qob/objects/ColorSpace.h"
#include "qob/objects/CompositeUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Media.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"
#include "qob/objects/Pattern.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/StructureStyle.h"
#include "qob/objects/Script.h"
#include "qob/objects/Shading.h"
#include "qob/objects/Structure.h"
#include "qob/objects/Table.h"

namespace {

// These three arrays have static storage, so their bytes outlive the local QOBNamedBuffer records
// that point at them. The counts come from sizeof, here 12, which works only while they stay
// arrays and not pointers.
uint8_t g_clip[] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'};
uint8_t g_sound[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
uint8_t g_thumbnail[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void AddShadings(IQOBDoc* doc, IQOBResource* res)
{
    auto* space = Make<IQOBColorSpace>(doc, QOB_KIND_COLOR_SPACE);
    space->SetType(QOB_CS_RGB);
    space->SetBitsPerComponent(8);
    // One colour space serves all three shadings below, so its component order and 8 bits also
    // govern their colour values.
    res->AddObject(space);

    auto* axial = Make<IQOBAxialShd>(doc, QOB_KIND_AXIAL_SHADING);
    axial->SetColorSpace(space);
    axial->SetMapType(QOB_MAP_REPEAT);
    axial->SetMapUnit(10);
    axial->SetStartPoint(0, 0);
    axial->SetEndPoint(100, 0);
    axial->SetStartColor(255, 0, 0);
    axial->SetEndColor(0, 0, 255);
    res->AddObject(axial);

    auto* radial = Make<IQOBRadialShd>(doc, QOB_KIND_RADIAL_SHADING);
    radial->SetColorSpace(space);
    radial->SetEccentricity(0.5);
    // Both ellipses start with 50, 50; the third value grows from 0 to 40 while the colour goes
    // from white to green.
    radial->SetStartEllipse(ShadingEllipse{50, 50, 0, false, 255, 255, 255});
    radial->SetEndEllipse(ShadingEllipse{50, 50, 40, true, 0, 128, 0});
    res->AddObject(radial);

    auto* triangle = Make<IQOBTriShd>(doc, QOB_KIND_TRIANGLE_SHADING);
    triangle->SetColorSpace(space);
    // Each call adds one corner with its own pure colour: red, green, then blue. The last argument
    // numbers them 1 to 3.
    triangle->SetPointInfo(0, 0, 255, 0, 0, 1);
    triangle->SetPointInfo(100, 0, 0, 255, 0, 2);
    triangle->SetPointInfo(50, 80, 0, 0, 255, 3);
    res->AddObject(triangle);
}

void AddComposites(IQOBDoc* doc, IQOBResource* res, int32_t subset, int32_t version)
{
    auto* pattern = Make<IQOBPattern>(doc, QOB_KIND_PATTERN);
    pattern->SetWidth(100);
    pattern->SetHeight(50);
    // With 100 by 50 for the pattern and 20 by 10 for a cell, 5 cells fit across and 5 down.
    pattern->SetCellWidth(20);
    pattern->SetCellHeight(10);
    pattern->SetReflectMethod(QOB_REFLECT_ROW);
    // The returned content is not used, so nothing is drawn into the cell here.
    pattern->GetCellContent();
    res->AddObject(pattern);

    auto* unit = Make<IQOBCGU>(doc, QOB_KIND_COMPOSITE_UNIT);
    unit->SetWidth(40);
    unit->SetHeight(30);
    unit->GetContent();
    QOBNamedBuffer thumbnail{u"png", sizeof g_thumbnail, g_thumbnail};
    unit->SetThumbnail(&thumbnail);
    // Subset A gets the composite unit without a function; the unit itself is added in every
    // subset.
    if (subset != QOB_SUBSET_A) {
        auto* function = Make<IQOBFunction>(doc, QOB_KIND_FUNCTION);
        const double domain[2] = {0, 1};
        function->SetFirstArray(2, domain);
        res->AddObject(function);
        unit->SetFunction(function);
    }
    res->AddObject(unit);

    // The pattern and unit are already in the resource at this point, so this return drops only
    // the table. Subset M with version 1.0, for example, still gets the function but no table.
    if (subset == QOB_SUBSET_A || version == QOB_VERSION_10)
        return;
    auto* table = Make<IQOBTable>(doc, QOB_KIND_TABLE);
    table->SetWidth(300);
    table->SetHeight(100);
    const double columns[2] = {1, 0.5};
    // The count must match the array, and the cell loop below uses the same 2: its cells start at
    // grid columns 0 and 1.
    table->SetGridV(2, columns);
    table->SetGridH(1, nullptr);
    table->SetTitle(u"Figures");
    table->GetContent();
    IQOBTableRow* row = table->AddTableRow();
    row->SetMaxHeight(1);
    row->SetStartGridH(0);
    for (int32_t column = 0; column < 2; ++column) {
        IQOBTableCell* cell = row->AddTableCell();
        cell->SetStartGridV(column);
        cell->GetContent();
    }
    res->AddObject(table);
}

// Does not look at the subset itself; AddRichResources keeps it from running for subset A.
void AddMedia(IQOBDoc* doc, IQOBResource* res, int32_t version)
{
    auto* video = Make<IQOBVideo>(doc, QOB_KIND_VIDEO);
    QOBNamedBuffer clip{u"mp4", sizeof g_clip, g_clip};
    video->SetFile(&clip);
    video->SetWidth(320);
    video->SetHeight(240);
    video->SetPoster(1, nullptr);
    video->SetBorderBC(255, 0, 0);
    // Only version 1.2 gets an explicit type. For 1.0 and 1.1 the format is named by the buffer's
    // "mp4" alone; the audio below follows the same rule.
    if (version == QOB_VERSION_12)
        video->SetType(u"mp4");
    res->AddObject(video);

    auto* audio = Make<IQOBAudio>(doc, QOB_KIND_AUDIO);
    QOBNamedBuffer sound{u"wav", sizeof g_sound, g_sound};
    audio->SetAudioFile(&sound);
    audio->SetIconType(1);
    audio->SetTitle(u"Theme");
    if (version == QOB_VERSION_12)
        audio->SetType(u"wav");
    res->AddObject(audio);
}

// Builds a two-level outline: "Start", whose left-button action goes to page 1, and a child entry
// "First page" that has a title but no action.
void AddOutlines(IQOBDoc* doc)
{
    IQOBOutline* start = doc->GetOutlines()->AddOutlineItem();
    start->SetTitle(u"Start");
    IQOBAction* jump = start->GetActions()->AddAction();
    jump->SetEvent(QOB_EVENT_LEFT_DOWN);
    IQOBActionGoto* go = jump->AddGotoAction();
    go->SetDestType(QOB_DEST_FIT);
    go->SetDestPageNum(1);
    start->AddOutlineItem()->SetTitle(u"First page");

    // This action hangs on the document and not on an outline entry, so it answers the opening of
    // the document.
    IQOBAction* open = doc->GetActions()->AddAction();
    open->SetEvent(QOB_EVENT_DOCUMENT_OPEN);
    open->AddURIAction()->SetURI(u"https://example.org/welcome");
}

void AddTimeLine(IQOBDoc* doc, IQOBPage* page, int32_t target)
{
    IQOBTimeLine* line = page->CreateTimeLine();
    // A page's time line takes an ID of the document from the factory.
    auto* spare = Make<IQOBTimeLine>(doc, QOB_KIND_TIME_LINE);
    line->SetID(spare->GetID());
    IQOBAnimation* animation = line->AddAnimation();
    animation->SetTrigger(QOB_TRIGGER_CLICK);
    // The list is the single ID in target, passed by address with a count of 1.
    animation->SetRefIDList(&target, 1);
    IQOBAnimationOp* fade = animation->AddSimpleAnimationOp();
    fade->SetFrom(u"1");
    fade->SetTo(u"0.25");
    fade->SetDuration(QOBTimeValue{1500, false});
    fade->SetAttribute(2);
}

// Builds one chain from story through section, paragraph and fragment down to a piece. The
// fragment names the page and the piece names the block on it, so both must exist before this
// runs.
void AddStructure(IQOBDoc* doc, IQOBPage* page, IQOBPageBlock* block)
{
    IQOBStructureRoot* root = doc->GetStructureRoot();
    IQOBPieceStyle* body = root->GetStyleTable()->AddPieceStyle();
    body->SetName(u"Body");
    body->SetIndent(0);
    IQOBStory* story = root->AddStory();
    story->SetName(u"Main");
    IQOBSection* section = story->AddSection();
    section->SetName(u"Opening");
    IQOBFragment* fragment = section->AddParagraph()->AddFragment();
    fragment->SetPage(page);
    IQOBPiece* piece = fragment->AddPiece();
    piece->SetStyle(body);
    piece->AddPageBlock(block);
    IQOBMarker* end = fragment->AddMarker();
    end->SetType(QOB_MARKER_NEW_PARAGRAPH);
    end->SetValue(1);
}

}  // namespace

void AddRichResources(IQOBDoc* doc, int32_t subset, int32_t version)
{
    IQOBResource* res = doc->GetPublicRes();
    AddShadings(doc, res);
    AddComposites(doc, res, subset, version);
    if (subset != QOB_SUBSET_A)
        AddMedia(doc, res, version);
    // Of the nine subset and version pairs, only Full with 1.2 gets the script.
    if (subset == QOB_SUBSET_FULL && version == QOB_VERSION_12) {
        auto* script = Make<IQOBScript>(doc, QOB_KIND_SCRIPT);
        script->SetCode(u"function greet() { return 'hello'; }");
        res->AddObject(script);
    }
    AddOutlines(doc);
}

void AddRichPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t subset, int32_t version)
{
    if (number != 1)
        return;
    auto* mark = Make<IQOBPath>(doc, QOB_KIND_PATH);
    mark->AddRect(20, 20, 10, 10);
    IQOBAnnotation* note = mark->GetAnnot(true);
    note->SetType(QOB_ANNOT_TEXT);
    note->SetCreator(u"qob_book_example");
    note->SetRemark(u"The first page");
    note->SetModifyDate(u"12/17/26 10:00:00");
    // The path goes into the page's own resources and is placed on the page through the graphic
    // reference made next, not directly.
    page->AddPageRes()->AddObject(mark);

    auto* placed = Make<IQOBGraphicRef>(doc, QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(mark);
    placed->SetBoundary(QOBRect{20, 20, 30, 30});
    IQOBPageBlock* block = page->GetContent()->AddLayer()->AddPageBlock();
    block->AddPageObject(placed);

    IQOBAction* enter = page->GetActions()->AddAction();
    enter->SetEvent(QOB_EVENT_MOUSE_ENTER);
    IQOBActionGoto* top = enter->AddGotoAction();
    top->SetDestType(QOB_DEST_FIT_H);
    top->SetDestTop(10);
    top->SetDestPageNum(1);

    // Only the annotation, the placed mark and the page action remain for subset A or version 1.0.
    // Version 1.1 goes on to the structure but skips the time line.
    if (subset == QOB_SUBSET_A || version == QOB_VERSION_10)
        return;
    // The animation finds its target by the mark's ID.
    if (version == QOB_VERSION_12)
        AddTimeLine(doc, page, mark->GetID());
    AddStructure(doc, page, block);
}
