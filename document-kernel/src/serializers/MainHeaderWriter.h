#pragma once
// The main header part "/__main.xml": its XML form, its storing into a
// package, and the revision records of the documents. A revision track
// belongs to the document entry of the same position; a null slot is a
// document without one.
#include <cstdint>

class CQuirDocBody;
class CQuirDocInfoItem;
class CQuirFileContext;
class IEosStream;
class IXmlWriter;
struct CQuirMainHeader;

// The whole part; reduced: without revision tracks and security parts and
// with new DocIDs. 5 null stream, 3998 no writer, 3002 and 3001 a version
// or subset outside the format (QUIR_M below 1.1: 1), 1 no documents, an
// empty track or a writer failure, 1182 a document without DocRoot.
int32_t WriteMainHeader(IEosStream* stream, const CQuirMainHeader& header, int32_t version, int32_t subset,
                        bool reduced);
int32_t WriteDocRevisions(IXmlWriter* writer, const CQuirDocInfoItem& track);
int32_t WriteDocBody(IXmlWriter* writer, const CQuirDocBody& body, int32_t version, bool reduced);

// Stores the part through the context (deflated); an ordinary save stores
// only a modified header. The caller clears its modified state on success.
int32_t SaveMainHeader(const CQuirMainHeader& header, CQuirFileContext& context, bool modified, bool explicitTarget,
                       int32_t version, int32_t subset);

// A new revision of document `index`: (physicalSeq, largest revision + 1).
// 1 for a bad index, a member below 1, or a track whose largest revision
// number is already the largest 32-bit value (never wrapped); 8 on memory.
int32_t AddDocRevision(CQuirMainHeader& header, int32_t index, int32_t physicalSeq);
int32_t AppendDocRevision(CQuirDocInfoItem& track, int32_t physicalSeq, int32_t revision);
// The track of document `index`, null when it has none.
CQuirDocInfoItem* DocRevisionTrack(const CQuirMainHeader& header, int32_t index);
