#pragma once
// Queries and fix-ups of the main header read from "/__main.xml": package
// paths of its entries made absolute, documents found by DocID, and the
// lookups of a revision track.
#include <cstdint>
#include <string>

struct CQuirMainHeader;
class CQuirDocInfoItem;

// `path` joined to `base` ("/" when null) as a package path rooted at "/",
// with "." and ".." resolved ("..' at the root stays there) and "\" read as "/".
std::u16string CombinePackagePath(const char16_t* base, const char16_t* path);

// Makes every entry's DocRoot and non-empty SecDescription absolute.
void CompleteMainHeader(CQuirMainHeader& header);

// Index of the first entry whose DocID equals `docId` ignoring the case of
// A-Z; -1 for an empty text or no match.
int32_t FindDocumentIndex(const CQuirMainHeader& header, const char16_t* docId);

// A revision track: 1 when it has no pair or a pair has a member below 1, else 0.
int32_t CheckRevisionTrack(const CQuirDocInfoItem* track);
// The RevisionNumber of the first pair with that PhysicalSeqNumber, and the
// reverse; 0 when none or for an argument <= 0.
int32_t GetRevisionNumber(const CQuirDocInfoItem* track, int32_t physicalSeqNumber);
int32_t GetPhysicalSeqNumber(const CQuirDocInfoItem* track, int32_t revisionNumber);
int32_t GetMaxRevisionNumber(const CQuirDocInfoItem* track);
