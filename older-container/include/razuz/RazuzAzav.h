#pragma once
// The exported functions of libRazuzAzav.so over ZID files. Paths are UTF-16
// (at most 260 units); results are 1 for success and 0 for failure.
//
// Arrays are fetched in two calls: first with a null array, which reports the
// count; then with an array of that many records, the count passed in being
// the array's capacity: at most that many records are copied and the count
// comes back as the number copied. Read-only calls never change the file; a
// write is made on a copy beside the file and renamed over it.
#include <cstdint>

#include "razuz/ZidRecords.h"

extern "C" {

void GetZIDVersion(const char16_t* path, char16_t* text, uint8_t* major, uint8_t* minor);
int GetCatalog(const char16_t* path, __tagCATALOGNODE* nodes, int* count);
int GetCatalogZID2X(const char16_t* path, __tagCATALOGNODE_ZID2X* nodes, int* count);
int SetCatalog(const char16_t* path, const __tagCATALOGNODE* nodes, int count);
int GetHyperLink(const char16_t* path, __tagGOTOPAGELINK* gotoLinks, int* gotoCount, __tagADDRESSLINK* addressLinks,
                 int* addressCount, __tagSOUNDLINK* soundLinks, int* soundCount, __tagMOVIELINK* movieLinks,
                 int* movieCount, __tagSOUNDLINK* fifthList, int* fifthCount, __tagFFNLINK* ffnLinks, int* ffnCount);
int SetHyperLink(const char16_t* path, const __tagGOTOPAGELINK* gotoLinks, int gotoCount,
                 const __tagADDRESSLINK* addressLinks, int addressCount, const __tagSOUNDLINK* soundLinks,
                 int soundCount, const __tagMOVIELINK* movieLinks, int movieCount, const __tagSOUNDLINK* fifthList,
                 int fifthCount, const __tagFFNLINK* ffnLinks, int ffnCount);
int GetMediaInfoList(const char16_t* path, __tagMEDIAINFO* infos, int* count);
int GetMediaData(const char16_t* path, int identifier, int length, uint8_t* buffer);
int AddOneMediaData(const char16_t* path, __tagMEDIAINFO info, const uint8_t* data);
int GetFFNMediaInfoList(const char16_t* path, __tagFFNMEDIAINFO* entries, int* count);
int GetFFNMediaData(const char16_t* path, __tagFFNMEDIAINFO entry, uint8_t* out);
int AddOneFFNMediaData(const char16_t* path, __tagFFNMEDIAINFO entry, const uint8_t* data);
// size: in, the buffer's capacity (when buffer is not null); out, the item's length.
int GetCoverData(const char16_t* path, uint8_t* buffer, int* size);
int SetCoverData(const char16_t* path, const uint8_t* data, int size);
int GetBookInfoData(const char16_t* path, uint8_t* buffer, int* size);
int GetPageSegInfoData(const char16_t* path, __tagPAGESEGINFO* records, int* count);
int SetZIDItemData(const char16_t* path, int type, const uint8_t* identifier, const uint8_t* data, int length);
int Convert2XTo40(const char16_t* path);

}  // extern "C"

// The signature text GetZIDVersion fills holds at least this many units.
inline constexpr int kZidVersionTextUnits = 260;

// The function types, for callers that look the exports up by name.
using ZidGetVersionFunction = void (*)(const char16_t*, char16_t*, uint8_t*, uint8_t*);
using ZidGetCatalogFunction = int (*)(const char16_t*, __tagCATALOGNODE*, int*);
using ZidGetCatalog2XFunction = int (*)(const char16_t*, __tagCATALOGNODE_ZID2X*, int*);
using ZidSetCatalogFunction = int (*)(const char16_t*, const __tagCATALOGNODE*, int);
using ZidGetHyperLinkFunction = int (*)(const char16_t*, __tagGOTOPAGELINK*, int*, __tagADDRESSLINK*, int*,
                                        __tagSOUNDLINK*, int*, __tagMOVIELINK*, int*, __tagSOUNDLINK*, int*,
                                        __tagFFNLINK*, int*);
using ZidSetHyperLinkFunction = int (*)(const char16_t*, const __tagGOTOPAGELINK*, int, const __tagADDRESSLINK*,
                                        int, const __tagSOUNDLINK*, int, const __tagMOVIELINK*, int,
                                        const __tagSOUNDLINK*, int, const __tagFFNLINK*, int);
using ZidGetMediaInfoListFunction = int (*)(const char16_t*, __tagMEDIAINFO*, int*);
using ZidGetMediaDataFunction = int (*)(const char16_t*, int, int, uint8_t*);
using ZidGetBytesFunction = int (*)(const char16_t*, uint8_t*, int*);  // GetCoverData, GetBookInfoData
using ZidConvertFunction = int (*)(const char16_t*);
