#pragma once
// CZulEnvironment: a settings record of 776 bytes made by CreateEnvironmentEx
// with its defaults and freed by DeleteEnvironmentEx. No conversion step
// reads it; the layout is fixed.
#include <cstddef>
#include <cstdint>

enum ENVIRONMENTTYPE : int32_t {
    ENVIRONMENT_TYPE_0 = 0,
    ENVIRONMENT_TYPE_1 = 1,
};

struct CZulEnvironment {
    int32_t Type;
    int32_t Version;                  // 1
    uint8_t Flag8;                    // 0 for type 1, else 1
    uint8_t Reserved9[3];
    uint8_t Flag12;                   // 0 for type 1, else 1
    uint8_t Reserved13;
    uint8_t Flag14;                   // 0 for type 1, else 1
    uint8_t Reserved15[17];
    double PageWidth;                 // millimetres
    double PageHeight;
    float Margins[4];
    int32_t Mode64;                   // 3 for type 1, else 1
    int32_t Mode68;                   // 3 for type 1, else 1
    int32_t Value72;                  // 1
    int32_t ResolutionX;              // 150
    int32_t ResolutionY;              // 150
    int32_t Resolution84;             // 300
    uint8_t Switch88;                 // 0
    uint8_t Switch89;                 // 1 for type 1, else 0
    uint8_t Reserved90[6];
    double FontSize;                  // 10.5
    char16_t FontFace[32];            // "宋体"
    char16_t LatinFontFace[32];       // "Times New Roman"
    float Value232;                   // 2.0
    int32_t Value236;                 // 2
    float Value240;                   // 0.5
    char16_t Path[260];               // empty
    uint8_t Reserved764[12];
};
static_assert(offsetof(CZulEnvironment, Flag14) == 14);
static_assert(offsetof(CZulEnvironment, PageWidth) == 32);
static_assert(offsetof(CZulEnvironment, Margins) == 48);
static_assert(offsetof(CZulEnvironment, Mode64) == 64);
static_assert(offsetof(CZulEnvironment, Resolution84) == 84);
static_assert(offsetof(CZulEnvironment, Switch88) == 88);
static_assert(offsetof(CZulEnvironment, FontSize) == 96);
static_assert(offsetof(CZulEnvironment, FontFace) == 104);
static_assert(offsetof(CZulEnvironment, LatinFontFace) == 168);
static_assert(offsetof(CZulEnvironment, Value232) == 232);
static_assert(offsetof(CZulEnvironment, Path) == 244);
static_assert(sizeof(CZulEnvironment) == 776);

// Subset of a finished QUIR file.
enum GLA_QUIRFORMAT_TYPE : int32_t {
    QUIR_TYPE_NONE = 0,  // not a QUIR file, or unreadable
    QUIR_TYPE_FULL = 1,
    QUIR_TYPE_A = 2,
    QUIR_TYPE_M = 3,
};
