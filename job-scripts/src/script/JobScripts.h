#pragma once
// The writers and readers of job scripts behind the exports. The document
// forms (Read*Form) let a caller parse once and read, as the fuzz target does.
#include "base/WideString.h"
#include "jobdeck/JobModel.h"
#include "jobdeck/JobRecords.h"
#include "xml/XmlDomDocument.h"

namespace jobdeck {

// Saved form: the job model lists. Results as PARAMS_CreatJobDeck and
// PARAMS_ParserJobDeck.
int WriteJobDeckFile(const char* path, const CZidJob* zidJobs, const CPsJob* psJobs, const CPageMerge* pageMerges,
                     int type, const SecuritySetRecord* security, const CWaterMarkSet* waterMark,
                     const CAttachmentFile* attachments);
int ReadJobDeckFile(const char* path, CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                    SecuritySetRecord** security, CWaterMarkSet** waterMark, CAttachmentFile** attachments);
int ReadSavedForm(const CXmlDomDocument& document, CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                  SecuritySetRecord** security, CWaterMarkSet** waterMark, CAttachmentFile** attachments);

// Run form: the job record. Results as PARAMS_CreatJobDeck_Ex and
// PARAMS_ParserJobDeck_Ex.
struct RunFormValues
{
    const char16_t* picture = nullptr;
    int addAllCover = 0;
    const char16_t* redHeadFile = nullptr;
    const CAttachmentFile* attachments = nullptr;
    const char16_t* workDir = nullptr;
    const char16_t* appDir = nullptr;
    int jobId = 0;
    const char16_t* wndName = nullptr;
    const char16_t* server = nullptr;
    const char16_t* printerName = nullptr;
    const char16_t* keyText = nullptr;
    int keyType = 0;
};
int WriteJobDeckFileEx(const CWideString& path, const JobSourceItem* sources, const JobTargetItem* targets,
                       int type, const RunFormValues& values);
int ReadJobDeckFileEx(const CWideString& path, JobParamEx* job);
int ReadRunForm(const CXmlDomDocument& document, const CWideString& path, JobParamEx* job);

// Frees what the run-form reader put into the record (see PARAMS_DeleteJobParam_Ex).
void DeleteJobParam(JobParamEx* job);

// Frees the saved-form lists and records and nulls every head.
void DeleteAllJobLists(CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges, SecuritySetRecord** security,
                       CWaterMarkSet** waterMark, CAttachmentFile** attachments);

// Sets JobID and Server in an existing script (see PARAMS_APPENDJOBPARAM).
int AppendJobParam(const CWideString& path, int jobId, const char16_t* server);

// The attachment group, written alike by both forms.
void WriteAttachments(const CXmlDomHandle& root, const CAttachmentFile* attachments);

}  // namespace jobdeck
