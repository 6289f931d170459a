/*
 * Runs a builder callback through eight pairs of subset and version, each saved at once and page
 * by page, and compares the return codes with a table. ExpectSaveCodes drives the sixteen saves,
 * and the callbacks get their starting document from NewDocument.
 */
#include "SaveRulesSupport.h"

#include <cctype>

namespace {

// Read in parallel with kVersions: index i of both, and of a case's codes, means the same pair.
// Index 3, for example, is M with 1.1.
const int32_t kSubsets[8] = {QOB_SUBSET_A, QOB_SUBSET_A, QOB_SUBSET_A, QOB_SUBSET_M,
                             QOB_SUBSET_M, QOB_SUBSET_FULL, QOB_SUBSET_FULL, QOB_SUBSET_FULL};
const int32_t kVersions[8] = {QOB_VERSION_10, QOB_VERSION_11, QOB_VERSION_12, QOB_VERSION_11,
                              QOB_VERSION_12, QOB_VERSION_10, QOB_VERSION_11, QOB_VERSION_12};

}  // namespace

IQOBDoc* SaveRulesTest::NewDocument(int32_t subset)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    // The call is made for its effect: asking for the structure root creates it.
    if (subset == QOB_SUBSET_M)
        doc->GetStructureRoot();
    return doc;
}

void SaveRulesTest::ExpectSaveCodes(const char* name, const int32_t (&codes)[8],
                                    const std::function<void(int32_t subset)>& build)
{
    for (int i = 0; i < 8; ++i) {
        for (bool progressive : {false, true}) {
            // The name is different for each save, such as "3s.quir" and "3p.quir", so the file
            // check cannot be fooled by an earlier book.
            std::string book = Path(std::to_string(i) + (progressive ? "p" : "s") + ".quir");
            build(kSubsets[i]);
            int32_t code;
            if (progressive) {
                code = m_file->BeginSave(U16(book).c_str(), kSubsets[i], kVersions[i], nullptr);
                // EndSave follows only a save that began; otherwise BeginSave's code is the
                // result.
                if (code == 0)
                    code = m_file->EndSave();
            } else {
                code = m_file->Save(U16(book).c_str(), kSubsets[i], kVersions[i], nullptr);
            }
            SCOPED_TRACE(testing::Message() << name << ", subset " << kSubsets[i] << ", version " << kVersions[i]
                                            << (progressive ? ", page by page" : ", at once"));
            EXPECT_EQ(code, codes[i]);
            EXPECT_EQ(FileExists(book), code == 0);
        }
    }
}

std::string CaseTestName(const char* name)
{
    std::string result;
    for (const char* c = name; *c != '\0'; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}
