#pragma once
// The exports of libJobDeck.so: writing and reading job scripts in their saved
// form (the job model lists of JobModel.h) and their run form (the job record
// of JobRecords.h), and a few queries on script files.
//
// Paths are UTF-16 (the narrow ones of the saved form are in the ANSI code
// page). Results follow no common rule; each function states its own. No
// function keeps state between calls or takes a lock; each works on documents
// of its own.
#include <cstddef>
#include <cstdint>

#include "jobdeck/JobModel.h"
#include "jobdeck/JobRecords.h"
#include "platform/Export.h"

// Result of PARAMS_ParserJobDeck_Ex for a script whose text does not fit the
// fixed field it is meant for (the items read so far stay in the record).
inline constexpr int kJobDeckTextTooLong = -2;
// Result for a PageNumberStart or PageNumberEnd that is no page number: not an
// integer, or outside 1 ... 2147483647 (0 reads as 1 for a start and as -1 for
// an end; -1 means the last page for an end only).
inline constexpr int kJobDeckBadPageRange = -3;

// Writes a run-form script. type: 2 Merge, 3 Unbind, anything else Convert.
// Only the low byte of addAllCover is tested for 1. A non-null keyText (the
// Base64 key) is never written into the script: it goes to a key file of mode
// 0600 in the private temporary folder that the script names and that the
// reader removes once it has read it.
// Returns 1 when the script was written, 0 when it could not be built or saved.
DRAVO_EXPORT int PARAMS_CreatJobDeck_Ex(const char16_t* scriptPath, const JobSourceItem* sources,
                                        const JobTargetItem* targets, int type, const char16_t* picture,
                                        int addAllCover, const char16_t* redHeadFile,
                                        const CAttachmentFile* attachments, const char16_t* workDir,
                                        const char16_t* appDir, int jobId, const char16_t* wndName,
                                        const char16_t* server, const char16_t* printerName,
                                        const char16_t* keyText, int keyType);

// Reads a run-form (or saved-form) script into a zero-filled record whose
// Sources and Targets are null. Returns 1 read; 0 no ZIDItem or out of memory;
// -1 no file, no document or no root element (also a script whose text cannot
// be represented exactly, see CXmlDomDocument); kJobDeckTextTooLong for a text
// longer than its field; kJobDeckBadPageRange for a page number out of range. Every result below 1 is a failure; whatever was read
// is still released by PARAMS_DeleteJobParam_Ex.
DRAVO_EXPORT int PARAMS_ParserJobDeck_Ex(const char16_t* scriptPath, JobParamEx* job);

// Frees both lists (and each source's Template) and KeyData; leaves Sources,
// Targets and KeyLength as they were and does not free the record.
DRAVO_EXPORT void PARAMS_DeleteJobParam_Ex(JobParamEx* job);

// Sets JobID (and Server, when not null) in an existing script.
// Returns 0 updated and written; 1 null path, no document, no root element,
// an element that could not be added, or the file could not be written.
DRAVO_EXPORT int PARAMS_APPENDJOBPARAM(const char16_t* scriptPath, int jobId, const char16_t* server);

// Writes a saved-form script from the job model lists (each may be null).
// Returns 1 written, 0 when it could not be built or saved.
DRAVO_EXPORT int PARAMS_CreatJobDeck(const char* scriptPath, const CZidJob* zidJobs, const CPsJob* psJobs,
                                     const CPageMerge* pageMerges, int type, const SecuritySetRecord* security,
                                     const CWaterMarkSet* waterMark, const CAttachmentFile* attachments);

// Reads a saved-form script into new lists (the three list heads must be null;
// a SecuritySetRecord or CWaterMarkSet already pointed to is filled in place).
// Returns 1 Convert, 2 Merge, 3 Unbind; -1 no document, no root element or
// another root name. The caller frees with PARAMS_DeltetAllJobList.
DRAVO_EXPORT int PARAMS_ParserJobDeck(const char* scriptPath, CZidJob** zidJobs, CPsJob** psJobs,
                                      CPageMerge** pageMerges, SecuritySetRecord** security,
                                      CWaterMarkSet** waterMark, CAttachmentFile** attachments);

// Frees every list and record through its destructor and nulls all six heads.
// The result has no meaning.
DRAVO_EXPORT int PARAMS_DeltetAllJobList(CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                                         SecuritySetRecord** security, CWaterMarkSet** waterMark,
                                         CAttachmentFile** attachments);

// One PostScript page description found below a PSItem/PSFile element.
struct PSCTMNode
{
    double PageWidth;
    double PageHeight;
    double Ctm[6];  // a, b, c, d, e, f in the order written
    int32_t Valid;  // 1 when the three attributes were read, else 0 (numbers 0)
    int32_t Reserved;
    PSCTMNode* Next;
};
static_assert(sizeof(PSCTMNode) == 80);
static_assert(offsetof(PSCTMNode, Valid) == 64 && offsetof(PSCTMNode, Next) == 72);

// Replaces the list at *head by one entry per PSFile child of a PSItem, in
// document order. Returns 0 in every case.
DRAVO_EXPORT int PARAMS_ParsePSCTMList(const char* path, PSCTMNode** head);

// Frees the list and nulls the head; returns null.
DRAVO_EXPORT PSCTMNode* PARAMS_DeletePSCTMList(PSCTMNode** head);

// Copies the first target path and the first template name of a script into
// buffers of 260 characters (at most 259 and a terminator each); a buffer
// whose element is missing keeps its content. Returns 0 in every case.
DRAVO_EXPORT int PARSER_GetDestFileName(const char16_t* scriptPath, char16_t* destFile, char16_t* parameterName);

// Copies the first template name into a buffer of 260 characters.
// Returns 1 when one was found and copied, else 0.
DRAVO_EXPORT int PARSER_GetParameterName(const char16_t* scriptPath, char16_t* parameterName);
