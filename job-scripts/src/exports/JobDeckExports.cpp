// The C entry points of libJobDeck.so.
#include "jobdeck/JobDeck.h"
#include "script/JobScripts.h"
#include "script/ScriptQueries.h"
#include "script/ScriptText.h"

using namespace jobdeck;

// Gathers the loose arguments into one RunFormValues for WriteJobDeckFileEx. The structure takes
// the caller's pointers, not copies, so the texts and the attachment list must stay valid during
// the call.
DRAVO_EXPORT int PARAMS_CreatJobDeck_Ex(const char16_t* scriptPath, const JobSourceItem* sources,
                                        const JobTargetItem* targets, int type, const char16_t* picture,
                                        int addAllCover, const char16_t* redHeadFile,
                                        const CAttachmentFile* attachments, const char16_t* workDir,
                                        const char16_t* appDir, int jobId, const char16_t* wndName,
                                        const char16_t* server, const char16_t* printerName,
                                        const char16_t* keyText, int keyType)
{
    RunFormValues values;
    values.picture = picture;
    values.addAllCover = addAllCover;
    values.redHeadFile = redHeadFile;
    values.attachments = attachments;
    values.workDir = workDir;
    values.appDir = appDir;
    values.jobId = jobId;
    values.wndName = wndName;
    values.server = server;
    values.printerName = printerName;
    values.keyText = keyText;
    values.keyType = keyType;
    return WriteJobDeckFileEx(CWideString(scriptPath), sources, targets, type, values);
}

// Gives -1 when job is null or no document with a root could be loaded, 0 when the script has no
// ZIDItem or memory ran out, and 1 when that group was read; a refused page number or an over-long
// text has its own code. Items read before a refusal are already linked into the record, so
// PARAMS_DeleteJobParam_Ex is needed then too.
DRAVO_EXPORT int PARAMS_ParserJobDeck_Ex(const char16_t* scriptPath, JobParamEx* job)
{
    return ReadJobDeckFileEx(CWideString(scriptPath), job);
}

// Frees what hangs off the record, not the record itself, which stays the caller's.
DRAVO_EXPORT void PARAMS_DeleteJobParam_Ex(JobParamEx* job)
{
    DeleteJobParam(job);
}

DRAVO_EXPORT int PARAMS_APPENDJOBPARAM(const char16_t* scriptPath, int jobId, const char16_t* server)
{
    if (scriptPath == nullptr)
        return 1;
    return AppendJobParam(CWideString(scriptPath), jobId, server);
}

DRAVO_EXPORT int PARAMS_CreatJobDeck(const char* scriptPath, const CZidJob* zidJobs, const CPsJob* psJobs,
                                     const CPageMerge* pageMerges, int type, const SecuritySetRecord* security,
                                     const CWaterMarkSet* waterMark, const CAttachmentFile* attachments)
{
    return WriteJobDeckFile(scriptPath, zidJobs, psJobs, pageMerges, type, security, waterMark, attachments);
}

DRAVO_EXPORT int PARAMS_ParserJobDeck(const char* scriptPath, CZidJob** zidJobs, CPsJob** psJobs,
                                      CPageMerge** pageMerges, SecuritySetRecord** security,
                                      CWaterMarkSet** waterMark, CAttachmentFile** attachments)
{
    return ReadJobDeckFile(scriptPath, zidJobs, psJobs, pageMerges, security, waterMark, attachments);
}

// Takes the addresses of the heads so that each can be nulled once its list or record is freed; a
// null address skips that one.
DRAVO_EXPORT int PARAMS_DeltetAllJobList(CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                                         SecuritySetRecord** security, CWaterMarkSet** waterMark,
                                         CAttachmentFile** attachments)
{
    DeleteAllJobLists(zidJobs, psJobs, pageMerges, security, waterMark, attachments);
    return 0;
}

// The result is 0 whether or not anything was read, so only *head tells: it is null when no entry
// was found. A list already in *head is freed first, so on entry it must be null or a valid list.
DRAVO_EXPORT int PARAMS_ParsePSCTMList(const char* path, PSCTMNode** head)
{
    return ParsePsCtmList(FromAnsi(path), head);
}

DRAVO_EXPORT PSCTMNode* PARAMS_DeletePSCTMList(PSCTMNode** head)
{
    DeletePsCtmList(head);
    return nullptr;
}

DRAVO_EXPORT int PARSER_GetDestFileName(const char16_t* scriptPath, char16_t* destFile, char16_t* parameterName)
{
    // A null path gives 0 and leaves both output buffers untouched.
    if (scriptPath == nullptr)
        return 0;
    return GetDestFileName(CWideString(scriptPath), destFile, parameterName);
}

DRAVO_EXPORT int PARSER_GetParameterName(const char16_t* scriptPath, char16_t* parameterName)
{
    if (scriptPath == nullptr)
        return 0;
    return GetParameterName(CWideString(scriptPath), parameterName);
}
