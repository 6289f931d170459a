// The rules a save checks, case by case over every subset and version: the
// documented code, and no output file unless the save succeeded. Each case
// is saved both in one go and page by page.
#include <gtest/gtest.h>

#include <functional>

#include "SaveRulesSupport.h"

namespace {

// Codes for A 1.0, A 1.1, A 1.2, M 1.1, M 1.2, Full 1.0, Full 1.1, Full 1.2.
struct RuleCase {
    // The text reaches both ExpectSaveCodes and, through CaseTestName, the test's own name, so no
    // two rows may end up with the same name: Google Test rejects duplicates.
    const char* name;
    // Should add only what the case is about and keep no state, since Build runs it on a new
    // document on each call.
    std::function<void(IQOBDoc*)> build;
    // Expected save code per column, 0 for success. "reading modes" has 0 at indexes 2, 4 and 7,
    // the three 1.2 columns, and 4312 elsewhere. A row with fewer than eight numbers still
    // compiles, and the rest silently become 0, that is, expected successes.
    int32_t codes[8];
};

// With content false just the content box is left out, which the table expects to fail with 4315
// before version 1.2 and to pass from then on.
void Boxes(IQOBPage* page, bool content)
{
    page->SetPageBox(QOB_BOX_PHYSICAL, QOBPageBox{0, 0, 100, 100});
    page->SetPageBox(QOB_BOX_APPLICATION, QOBPageBox{0, 0, 100, 100});
    if (content)
        page->SetPageBox(QOB_BOX_CONTENT, QOBPageBox{0, 0, 100, 100});
}

// Varies the three values the rules look at. An empty title or a first page of 0 leads to 4326;
// style 3 leads to 4327 in version 1.1 and style 1 in version 1.2, for subsets M and Full.
PageSectionInfo Section(const char16_t* title, int32_t first, int32_t style)
{
    return PageSectionInfo{title, first, 2, 1, style, nullptr, nullptr};
}

// Rows with one code in all columns hold for every subset and version. Several rows add no page
// and still expect 0 somewhere, so a missing page does not account for their codes.
const RuleCase kRules[] = {
    {"valid book", [](IQOBDoc* doc) { Boxes(doc->AddPage(), true); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"negative default unit", [](IQOBDoc* doc) { doc->SetDefaultUnit(-2); },
     {4311, 4311, 4311, 4311, 4311, 4311, 4311, 4311}},
    {"reading modes", [](IQOBDoc* doc) { doc->AddReadingMode(ReadingModeEntry{0, 1}); },
     {4312, 4312, 0, 4312, 0, 4312, 4312, 0}},
    {"unknown reading type", [](IQOBDoc* doc) { doc->SetDefaultReadingMode(5); },
     {4312, 4312, 0, 4312, 4312, 4312, 4312, 4312}},
    {"unknown screen size", [](IQOBDoc* doc) { doc->AddReadingMode(ReadingModeEntry{3, 0}); },
     {4312, 4312, 0, 4312, 4312, 4312, 4312, 4312}},
    {"comic document", [](IQOBDoc* doc) { doc->GetDocInfo()->SetDocType(5); },
     {4313, 4313, 0, 4313, 0, 4313, 4313, 0}},
    {"unknown document type", [](IQOBDoc* doc) { doc->GetDocInfo()->SetDocType(9); },
     {4313, 4313, 4313, 4313, 4313, 4313, 4313, 4313}},
    {"named modifier", [](IQOBDoc* doc) { doc->GetDocInfo()->SetModifier(CreatorRecord{u"m", u"d", u"v", u"i"}); },
     {4318, 4318, 0, 4318, 0, 4318, 4318, 0}},
    {"custom information", [](IQOBDoc* doc) { doc->GetDocInfo()->AddCustomInfo(u"k", u"v"); },
     {4319, 0, 0, 0, 0, 4319, 0, 0}},
    {"page section", [](IQOBDoc* doc) { doc->CreatePageSections()->AddPageSection(Section(u"t", 1, 0)); },
     {4314, 0, 0, 0, 0, 4314, 0, 0}},
    {"page sections without section", [](IQOBDoc* doc) { doc->CreatePageSections(); },
     {4314, 0, 0, 4325, 4325, 4314, 4325, 4325}},
    {"page section without title", [](IQOBDoc* doc) { doc->CreatePageSections()->AddPageSection(Section(u"", 1, 0)); },
     {4314, 0, 0, 4326, 4326, 4314, 4326, 4326}},
    {"page section from page 0", [](IQOBDoc* doc) { doc->CreatePageSections()->AddPageSection(Section(u"t", 0, 0)); },
     {4314, 0, 0, 4326, 4326, 4314, 4326, 4326}},
    {"upper-case Chinese numerals",
     [](IQOBDoc* doc) { doc->CreatePageSections()->AddPageSection(Section(u"t", 1, 3)); },
     {4314, 0, 0, 4327, 0, 4314, 4327, 0}},
    {"simple Chinese numerals",
     [](IQOBDoc* doc) { doc->CreatePageSections()->AddPageSection(Section(u"t", 1, 1)); },
     {4314, 0, 0, 0, 4327, 4314, 0, 4327}},
    {"page without content box", [](IQOBDoc* doc) { Boxes(doc->AddPage(), false); },
     {4315, 4315, 0, 4315, 0, 4315, 4315, 0}},
    {"page with only an application box",
     [](IQOBDoc* doc) { doc->AddPage()->SetPageBox(QOB_BOX_APPLICATION, QOBPageBox{0, 0, 1, 1}); },
     {4315, 4315, 4315, 4315, 4315, 4315, 4315, 4315}},
    {"page on a template",
     [](IQOBDoc* doc) {
         IQOBTemplatePage* templatePage = doc->AddTemplatePage();
         // Without this page the save would give 4341 in every column and hide the template rule.
         Boxes(templatePage->CreatePage(), true);
         doc->AddPage()->AddTemplate(templatePage);
     },
     {4316, 0, 0, 0, 0, 4316, 0, 0}},
    {"page on two templates",
     [](IQOBDoc* doc) {
         IQOBTemplatePage* first = doc->AddTemplatePage();
         IQOBTemplatePage* second = doc->AddTemplatePage();
         first->CreatePage();
         second->CreatePage();
         // No box is set on this page, yet version 1.2 expects 0; setting only an application box
         // would give 4315.
         IQOBPage* page = doc->AddPage();
         page->AddTemplate(first);
         page->AddTemplate(second);
     },
     {4316, 4316, 0, 4316, 0, 4316, 4316, 0}},
    {"template page without page", [](IQOBDoc* doc) { doc->AddTemplatePage(); },
     {4341, 4341, 4341, 4341, 4341, 4341, 4341, 4341}},
    {"template page z-order 2",
     [](IQOBDoc* doc) {
         IQOBTemplatePage* templatePage = doc->AddTemplatePage();
         // Rules out 4341, which leaves the z-order as the cause of 4342.
         templatePage->CreatePage();
         templatePage->SetZOrderType(2);
     },
     {4342, 4342, 4342, 4342, 4342, 4342, 4342, 4342}},
    {"reading modes before a bad section, both broken",
     [](IQOBDoc* doc) {
         // Pins the order of the checks: in M 1.1 the mode alone gives 4312 and the untitled
         // section alone 4326, and 4312 must win. A 1.2 expects 0 because it reports neither
         // fault.
         doc->SetDefaultReadingMode(7);
         doc->CreatePageSections()->AddPageSection(Section(u"", 1, 0));
     },
     {4312, 4312, 0, 4312, 4312, 4312, 4312, 4312}},
};

class SaveRules : public SaveRulesTest, public testing::WithParamInterface<RuleCase>
{
protected:
    // A fresh file with the case's document; subset M books carry a
    // structure root, as that subset requires.
    void Build(int32_t subset)
    {
        GetParam().build(NewDocument(subset));
    }
};

TEST_P(SaveRules, GiveTheirCodeAndNoFile)
{
    // The helper picks the subset for each save, so it gets a callback that rebuilds the document
    // rather than a finished one.
    ExpectSaveCodes(GetParam().name, GetParam().codes, [this](int32_t subset) { Build(subset); });
}

// Google Test allows only letters, digits and underscores in these names, so a text with spaces
// has to go through CaseTestName.
INSTANTIATE_TEST_SUITE_P(Rules, SaveRules, testing::ValuesIn(kRules),
                         [](const auto& info) { return CaseTestName(info.param.name); });

// A plain TEST_F has no parameter, so Build, which calls GetParam, must not be used here. The
// document is made by hand to leave out the structure root.
TEST_F(SaveRules, SubsetMWithoutStructureRootGivesEight)
{
    for (int32_t version : {QOB_VERSION_11, QOB_VERSION_12}) {
        NewFile()->AddDocument()->AddPage();
        EXPECT_EQ(m_file->Save(WidePath("m.quir").c_str(), QOB_SUBSET_M, version, nullptr), 8);
        EXPECT_FALSE(FileExists(Path("m.quir")));
    }
}

}  // namespace
