#pragma once
// The exported functions of libDocInfoProbe.so. Callers load the library and
// look the functions up by name. Strings are zero-terminated UTF-16; bool
// results are 1 for success and 0 for failure. Readers that hand out arrays
// are called twice: with a null array for the count, then with an array of
// that many records (the count passed is the array's capacity).
#include <cstdint>

#include "docinfo/WordInfoRecords.h"

extern "C" {

uint8_t ExtractWordInfo(void* progress, const char16_t* documentPath, const char16_t* xmlPath, uint8_t addPage);
uint8_t ExtractWordInfoForZul(void* estimator, const char16_t* documentPath, const char16_t* xmlPath,
                              uint8_t addPage, uint8_t structure);
uint8_t ExtractWordInfoForAddin(void* estimator, void* application, const char16_t* xmlPath,
                                const WordInfoOptions* options, uint8_t structure);

// The two strings stay valid until the next call of this function.
uint8_t GetWordFilePathAndName(const char16_t* xmlPath, const char16_t** path, const char16_t** name);
uint8_t GetWordOutlineForZID(const char16_t* xmlPath, int32_t* count, __tagCATALOGNODE* nodes);
uint8_t GetWordOutlineForQUIR(const char16_t* xmlPath, int32_t* count, QuirOutlineRecord* records);
uint8_t GetWordGotoPageLinkForZID(const char16_t* xmlPath, int32_t* count, __tagGOTOPAGELINK* links);
uint8_t GetWordAddressLinkForZID(const char16_t* xmlPath, int32_t* count, __tagADDRESSLINK* links);
uint8_t SetWordInfoToZID(const char16_t* xmlPath, const char16_t* zidPath);

uint8_t GetIdlePageArray(const int32_t* pages, int32_t count);
void ClearIdlePageArray();

uint8_t WriteInfoXml(const char16_t* xmlPath, int32_t outlineCount, const __tagCATALOGNODE* nodes,
                     int32_t gotoCount, const __tagGOTOPAGELINK* gotoLinks, int32_t addressCount,
                     const __tagADDRESSLINK* addressLinks);
uint8_t GetWordStructInfo(const char16_t* xmlPath, int32_t* paragraphCount, int32_t* pageCount,
                          ParagraphInfoRecord* paragraphs, PageInfoRecord* pages);
uint8_t GetWordStructInfoByPageNum(const char16_t* xmlPath, int32_t page, int32_t* count,
                                   ParagraphInfoRecord* paragraphs, PageInfoRecord* pageRecord);

int32_t XMLParserInitialize();
int32_t XMLParserUninitialize();

int32_t DllRegisterServer();
int32_t DllUnregisterServer();
int32_t DllGetClassObject(const void* classId, const void* interfaceId, void** object);
int32_t DllCanUnloadNow();

}  // extern "C"

// The function types, for callers that look the exports up by name.
using DocInfoOutlineForQuirFunction = uint8_t (*)(const char16_t*, int32_t*, QuirOutlineRecord*);
using DocInfoGotoLinksFunction = uint8_t (*)(const char16_t*, int32_t*, __tagGOTOPAGELINK*);
using DocInfoAddressLinksFunction = uint8_t (*)(const char16_t*, int32_t*, __tagADDRESSLINK*);
using DocInfoStructByPageFunction = uint8_t (*)(const char16_t*, int32_t, int32_t*, ParagraphInfoRecord*,
                                                PageInfoRecord*);
using DocInfoParserFunction = int32_t (*)();
