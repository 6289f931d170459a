#pragma once
// The save-rule tables of the builder tests: each case builds a file that is
// saved under every subset and version, in one go and page by page.
#include <cstdint>
#include <functional>
#include <string>

#include "BuilderTestSupport.h"
#include "qob/QOBDoc.h"
#include "qob/QOBPage.h"

class SaveRulesTest : public KernelTest
{
protected:
    // A fresh file with one document; subset M documents carry a structure
    // root, as that subset requires.
    IQOBDoc* NewDocument(int32_t subset);

    // Before each of the sixteen saves, `build` makes the file anew for the
    // subset. Expects codes[i] for A 1.0, A 1.1, A 1.2, M 1.1, M 1.2,
    // Full 1.0, Full 1.1, Full 1.2, and a book on disk only when it is 0.
    void ExpectSaveCodes(const char* name, const int32_t (&codes)[8], const std::function<void(int32_t subset)>& build);
};

// A rule table whose cases build on one page: each case's `build` gets a
// PageBook{document, page, the page's resources} made anew for every save.
template <class Case, class PageBook>
class PageRulesTest : public SaveRulesTest, public testing::WithParamInterface<Case>
{
protected:
    void ExpectCaseCodes()
    {
        const Case& rule = this->GetParam();
        ExpectSaveCodes(rule.name, rule.codes, [this, &rule](int32_t subset) {
            IQOBDoc* doc = NewDocument(subset);
            IQOBPage* page = doc->AddPage();
            PageBook book{doc, page, page->AddPageRes()};
            rule.build(book);
        });
    }
};

// The test name of a case: its name with every character but letters and
// digits turned into '_'.
std::string CaseTestName(const char* name);
