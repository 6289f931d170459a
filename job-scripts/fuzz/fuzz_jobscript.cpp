// Fuzz target: job scripts of any bytes through the run-form reader, the
// saved-form reader and the page-matrix query.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "script/JobScripts.h"
#include "script/ScriptQueries.h"
#include "script/TemplateFactory.h"
#include "xml/XmlDomDocument.h"

namespace {

// Template objects read files and scan the installed fonts; the reader's
// handling of them is all that matters here.
jobdeck::CParaTPLX* NoTemplate(const CWideString&, jobdeck::FontNameCache&)
{
    return nullptr;
}

std::string g_runFolder;

void RemoveRunFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_runFolder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Key files named by an input are looked for in a private folder of this
    // run only, never in the user's own.
    std::string folder = "/tmp/fuzz_jobscript-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
        g_runFolder = folder;
        std::atexit(RemoveRunFolder);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    jobdeck::SetTemplateFactory(&NoTemplate);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<jobdeck::CXmlDomDocument> document = jobdeck::CXmlDomDocument::CreateFromBuffer(data, size);
    if (!document)
        return 0;

    JobParamEx job {};
    jobdeck::ReadRunForm(*document, CWideString(u"/fuzz/script.job"), &job);
    jobdeck::DeleteJobParam(&job);

    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* mark = nullptr;
    CAttachmentFile* attach = nullptr;
    jobdeck::ReadSavedForm(*document, &zid, &ps, &merge, &security, &mark, &attach);
    jobdeck::DeleteAllJobLists(&zid, &ps, &merge, &security, &mark, &attach);

    PSCTMNode* list = nullptr;
    jobdeck::CollectPsCtmList(*document, &list);
    jobdeck::DeletePsCtmList(&list);
    return 0;
}
