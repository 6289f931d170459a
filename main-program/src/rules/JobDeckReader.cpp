/*
 * Reads a job script through functions looked up in a shared library that is loaded on demand.
 * ReadJobDeckScript lets the library fill the pointers of a JobDeckLists, and that object's
 * destructor hands them back to the same library to be freed.
 */
#include "JobDeckReader.h"

#include "platform/LazyLibrary.h"
#include "platform/NeverDestroyed.h"

namespace {

using ParseScriptCall = int (*)(const char*, CZidJob**, CPsJob**, CPageMerge**, SecuritySetRecord**, CWaterMarkSet**,
                                CAttachmentFile**);
using FreeListsCall = int (*)(CZidJob**, CPsJob**, CPageMerge**, SecuritySetRecord**, CWaterMarkSet**,
                              CAttachmentFile**);

// These values pick the entries of kNames by position, so both must keep the same order.
enum JobDeckCall { kParseScript, kFreeLists };

platform::LazyLibrary& JobDeckLibrary()
{
    static const char* const kNames[] = {"PARAMS_ParserJobDeck", "PARAMS_DeltetAllJobList", nullptr};
    // Never destroyed: the library stays mapped for the process.
    static platform::NeverDestroyed<platform::LazyLibrary> library("libJobDeck.so", kNames);
    return library.Get();
}

}  // namespace

JobDeckLists::~JobDeckLists()
{
    // An object that was never filled has nothing to free and leaves the library alone.
    if (!zid && !ps && !merge && !security && !waterMark && !attachments)
        return;
    // Lists are only ever filled by the loaded library.
    auto release = reinterpret_cast<FreeListsCall>(JobDeckLibrary().Function(kFreeLists));
    if (release)
        release(&zid, &ps, &merge, &security, &waterMark, &attachments);
}

int ReadJobDeckScript(const char* scriptPath, JobDeckLists& lists)
{
    platform::LazyLibrary& library = JobDeckLibrary();
    // Without the library the lists stay as they were, so their destructor has nothing new to
    // release.
    if (!library.Load())
        return -1;
    auto parse = reinterpret_cast<ParseScriptCall>(library.Function(kParseScript));
    return parse(scriptPath, &lists.zid, &lists.ps, &lists.merge, &lists.security, &lists.waterMark,
                 &lists.attachments);
}
