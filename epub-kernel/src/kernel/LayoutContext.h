#pragma once
// EKLayoutContext: the settings of one book that the layout reads: page
// profiles and margins in millimetres, dpi, font sizes, the item parameter and
// hyphenation. Embedded in the book.
#include <cstdint>

struct EKBookModel;
class CJOVBookCallBack;

struct EKRecordArray {
    void* records = nullptr;
    int32_t count = 0;
};

struct EKLayoutContext {
    EKBookModel* bookModel = nullptr;   // owned by the book
    CJOVBookCallBack* callback = nullptr;  // the book's CJOVCallBack, owned by the book
    double pageRect0[4] = {0, 0, 600, 800};  // left, top, right, bottom
    double margins0[4] = {0, 0, 0, 0};       // top, bottom, left, right
    double pageRect1[4] = {0, 0, 800, 600};
    double margins1[4] = {0, 0, 0, 0};
    int32_t marginMergeMode = 2;  // 0 the book's, 1 the host's, 2 the larger, 3 the smaller
    int32_t profileSelector = 0;  // 1 selects profile 1
    EKRecordArray firstRecords;
    double baseFontSize = 10.0;   // points
    double maxFontSize = 0;       // 0 or less: none
    int32_t dpi = 96;
    double fontScale = 1.0;
    int32_t itemParameter = 2;
    int32_t hyphenation = 1;      // 1 none, 2 English, 3 German, 4 German traditional
    EKRecordArray secondRecords;
    uint8_t exemptionFlag = 1;
    uint8_t punctuationSwitch = 0;
    int32_t overrideSwitches = 0;
    double lineSpacing = 1.0;
    double paragraphSpacing = 0.5;
    double firstLineIndent = 2.0;
    int32_t alignment = 1;
    uint8_t structureRecords = 1;

    double* SelectedPageRect() { return profileSelector == 1 ? pageRect1 : pageRect0; }
    double* SelectedMargins() { return profileSelector == 1 ? margins1 : margins0; }
};
