// The save rules of the shading, pattern, composite, table, media,
// annotation, animation, action, outline, script, structure, style and
// security families, case by case over every subset and version, built
// through the public interfaces: the documented code, and no output file
// unless the save succeeded.
#include <gtest/gtest.h>

#include <functional>

#include "SaveRulesSupport.h"
#include "qob/objects/Action.h"
#include "qob/objects/ColorSpace.h"
#include "qob/objects/Animation.h"
#include "qob/objects/Annotation.h"
#include "qob/objects/CompositeUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Media.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"
#include "qob/objects/Pattern.h"
#include "qob/objects/Permission.h"
#include "qob/objects/StructureStyle.h"
#include "qob/objects/Script.h"
#include "qob/objects/Security.h"
#include "qob/objects/Shading.h"
#include "qob/objects/Structure.h"
#include "qob/objects/Table.h"

namespace {

// Cases build their objects through these plain pointers, and the struct frees nothing itself. It
// sits in the unnamed namespace because FamilyValidationTest.cpp has another struct called Book
// with other members; at global scope the two would break the one-definition rule once linked into
// one program.
struct Book {
    IQOBDoc* doc;
    IQOBPage* page;
    IQOBResource* res;

    // The object joins the page resources before the case sets its properties, so the rules see
    // whatever state the case leaves behind by the time of the save. The cast is unchecked: T must
    // be the interface that belongs to kind.
    template <class T>
    T* Add(int32_t kind)
    {
        auto* object = static_cast<T*>(doc->GetObjectFactory()->CreateObject(kind));
        res->AddObject(object);
        return object;
    }

    // A real 5 by 5 rectangle keeps the annotation cases clear of the path rules for missing
    // segments and zero width, so the code they get comes from the annotation.
    IQOBPath* Path()
    {
        auto* path = Add<IQOBPath>(QOB_KIND_PATH);
        path->AddRect(0, 0, 5, 5);
        return path;
    }

    // The event is stored as given. Passing 0 is how a case gets an action without an event, which
    // gives 4001 in every column.
    IQOBAction* PageAction(int32_t event)
    {
        IQOBAction* action = page->GetActions()->AddAction();
        action->SetEvent(event);
        return action;
    }

    IQOBSection* Section()
    {
        IQOBStory* story = doc->GetStructureRoot()->AddStory();
        story->SetName(u"Main");
        IQOBSection* section = story->AddSection();
        section->SetName(u"One");
        return section;
    }

    // GetSecurity() alone already makes the document a secured one, as the "secured document" case
    // shows: 4420 in the A columns and 53 in Full 1.0. The permission cases repeat these codes, so
    // their own rule shows only in the M, Full 1.1 and Full 1.2 columns.
    QOBPermission* Permissions() { return doc->GetSecurity()->GetPermission(); }
};

uint8_t kClip[] = {0, 0, 0, 24, 'f', 't', 'y', 'p'};
// Has static storage like the bytes it points to, so both still exist when the save runs after
// build has returned.
const QOBNamedBuffer kClipFile{u"mp4", sizeof kClip, kClip};

// Codes for A 1.0, A 1.1, A 1.2, M 1.1, M 1.2, Full 1.0, Full 1.1, Full 1.2.
struct RuleCase {
    // Goes through CaseTestName to become the test's name. GoogleTest wants these names unique
    // within an instantiation, so two rows must not share one.
    const char* name;
    std::function<void(Book&)> build;
    // Indexed in the order given above, so codes[4] is M 1.2. M 1.0 has no column because that
    // pair is refused with 1 whatever the case builds, see FileSaveTest.cpp. A row with fewer than
    // eight numbers still compiles and is filled up with zeros, which would read as "save
    // succeeds".
    int32_t codes[8];
};

const RuleCase kCases[] = {
    {"axial shading without colour space", [](Book& b) { b.Add<IQOBAxialShd>(QOB_KIND_AXIAL_SHADING); },
     {4100, 4100, 4100, 4100, 4100, 4100, 4100, 4100}},
    {"triangle with a corner missing",
     [](Book& b) {
         // The colour space is complete here, so 4100 from the case above cannot come first. The
         // last argument numbers the corners: 1 and 3 are set and 2 is left out, which gives 4103.
         auto* shading = b.Add<IQOBTriShd>(QOB_KIND_TRIANGLE_SHADING);
         auto* space = b.Add<IQOBColorSpace>(QOB_KIND_COLOR_SPACE);
         space->SetType(2);
         space->SetBitsPerComponent(8);
         shading->SetColorSpace(space);
         shading->SetPointInfo(0, 0, 255, 0, 0, 1);
         shading->SetPointInfo(9, 9, 0, 0, 255, 3);
     },
     {4103, 4103, 4103, 4103, 4103, 4103, 4103, 4103}},
    {"pattern reflect method 4",
     [](Book& b) {
         auto* pattern = b.Add<IQOBPattern>(QOB_KIND_PATTERN);
         pattern->SetWidth(10);
         pattern->SetHeight(10);
         pattern->SetReflectMethod(4);
     },
     {4112, 4112, 4112, 4112, 4112, 4112, 4112, 4112}},
    {"composite unit without content",
     [](Book& b) {
         // Width and height are set so that the missing content is the one thing left to report.
         auto* unit = b.Add<IQOBCGU>(QOB_KIND_COMPOSITE_UNIT);
         unit->SetWidth(10);
         unit->SetHeight(10);
     },
     {4160, 4160, 4160, 4160, 4160, 4160, 4160, 4160}},
    {"table without rows",
     [](Book& b) {
         auto* table = b.Add<IQOBTable>(QOB_KIND_TABLE);
         table->SetWidth(10);
         table->SetHeight(10);
         table->SetGridV(1, nullptr);
         table->SetGridH(1, nullptr);
         // The returned content is dropped on purpose; the call matters for what it does to the
         // table, which then has content but no row. The A columns and Full 1.0 accept such a
         // table, and the others give 4172.
         table->GetContent();
     },
     {0, 0, 0, 4172, 4172, 0, 4172, 4172}},
    {"video without type",
     [](Book& b) { b.Add<IQOBVideo>(QOB_KIND_VIDEO)->SetFile(&kClipFile); },
     {0, 0, 0, 0, 4067, 0, 0, 4067}},
    {"video rotated 45 degrees",
     [](Book& b) {
         // The type is left unset here too, so two rules compete. In M 1.2 and Full 1.2 the
         // missing type wins with 4067, as in the case above; in M 1.1, Full 1.0 and Full 1.1,
         // where a missing type is accepted, the angle is reported with 4063.
         auto* video = b.Add<IQOBVideo>(QOB_KIND_VIDEO);
         video->SetFile(&kClipFile);
         video->SetRotate(45);
     },
     {0, 0, 0, 4063, 4067, 4063, 4063, 4067}},
    {"note annotation",
     [](Book& b) {
         IQOBAnnotation* note = b.Path()->GetAnnot(true);
         note->SetType(QOB_ANNOT_NOTE);
         // Without a creator the code would be 4426 in all columns. With one, what remains is the
         // note type itself, refused with 4425 in version 1.0 and accepted from 1.1 on.
         note->SetCreator(u"me");
     },
     {4425, 0, 0, 0, 0, 4425, 0, 0}},
    {"annotation without creator", [](Book& b) { b.Path()->GetAnnot(true)->SetType(QOB_ANNOT_TEXT); },
     {4426, 4426, 4426, 4426, 4426, 4426, 4426, 4426}},
    {"page time line without ID", [](Book& b) { b.page->CreateTimeLine(); },
     {4317, 4317, 0, 4317, 1, 4317, 4317, 1}},
    {"action without event", [](Book& b) { b.PageAction(0)->AddGotoAction()->SetDestType(QOB_DEST_FIT); },
     {4001, 4001, 4001, 4001, 4001, 4001, 4001, 4001}},
    {"action whose only kind is submit",
     [](Book& b) {
         // Type and URI are filled in, so Full accepts the action. A and M answer 4002, the same
         // code they give for the run script action below.
         IQOBActionSubmit* submit = b.PageAction(QOB_EVENT_LEFT_UP)->AddSubmitAction();
         submit->SetType(1);
         submit->SetURI(u"https://example.org/form");
     },
     {4002, 4002, 4002, 4002, 4002, 0, 0, 0}},
    {"goto a page by its ID",
     [](Book& b) {
         IQOBActionGoto* go = b.PageAction(QOB_EVENT_LEFT_UP)->AddGotoAction();
         go->SetDestType(QOB_DEST_FIT);
         // Takes the page object, not a number. Version decides here and not subset: 1.0 and 1.1
         // give 4019, while 1.2 accepts it in A, M and Full alike.
         go->SetPageID(b.page);
     },
     {4019, 4019, 0, 4019, 0, 4019, 4019, 0}},
    {"run script without script", [](Book& b) { b.PageAction(QOB_EVENT_LEFT_UP)->AddRunScriptAction(); },
     {4002, 4002, 4002, 4002, 4002, 1, 1, 4014}},
    {"outline without title", [](Book& b) { b.doc->GetOutlines()->AddOutlineItem(); },
     {4336, 4336, 4336, 4336, 4336, 4336, 4336, 4336}},
    {"empty outline root", [](Book& b) { b.doc->GetOutlines(); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"script in another language",
     [](Book& b) {
         // Below 1.2 the script is refused with 4022 whatever the subset. In 1.2 the language is
         // checked in Full alone, with 4421, while A and M let the save pass.
         auto* script = b.Add<IQOBScript>(QOB_KIND_SCRIPT);
         script->SetLanguageType(1);
     },
     {4022, 4022, 0, 4022, 0, 4022, 4022, 4421}},
    {"heading section", [](Book& b) { b.Section()->SetType(QOB_SECTION_HEADING); },
     {0, 0, 0, 0, 4256, 0, 0, 4256}},
    {"fragment without page", [](Book& b) { b.Section()->AddParagraph()->AddFragment(); },
     {0, 0, 0, 4261, 4261, 0, 4261, 4261}},
    {"empty style table", [](Book& b) { b.doc->GetStructureRoot()->GetStyleTable(); },
     {0, 0, 0, 4274, 4274, 0, 4274, 4274}},
    {"graph piece style", [](Book& b) { b.doc->GetStructureRoot()->GetStyleTable()->AddPieceStyle()->SetType(2); },
     {0, 0, 0, 0, 4270, 0, 0, 4270}},
    {"secured document", [](Book& b) { b.doc->GetSecurity(); }, {4420, 4420, 4420, 0, 0, 53, 0, 0}},
    {"fill permission", [](Book& b) { b.Permissions()->AddPermission(QOB_PERMISSION_FILL); },
     {4420, 4420, 4420, 0, 4417, 53, 0, 4417}},
    {"export for accessibility",
     [](Book& b) { b.Permissions()->AddPermission(QOB_PERMISSION_EXPORT_FOR_ACCESSIBILITY); },
     {4420, 4420, 4420, 4417, 0, 53, 4417, 0}},
    {"body content constraint",
     [](Book& b) { b.Permissions()->AddConstraint(QOB_PERMISSION_VIEW, QOB_CONTENT_BODY, nullptr); },
     {4420, 4420, 4420, 4415, 0, 53, 4415, 0}},
};

// Binds the shared rule check to this table's case type and Book. It needs a class name of its own
// because GoogleTest uses it as the suite name, which keeps these rows apart from FamilyRules,
// instantiated under the same "Families" prefix.
class FamilyRulesTable : public PageRulesTest<RuleCase, Book>
{
};

// Runs once per row of kCases, so a failure names its row and leaves the other rows to run.
TEST_P(FamilyRulesTable, GiveTheirCodeAndNoFile)
{
    ExpectCaseCodes();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRulesTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseTestName(info.param.name); });

}  // namespace
