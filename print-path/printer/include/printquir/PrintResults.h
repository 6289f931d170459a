#pragma once
// The document printer's result codes.
#include <cstdint>

// Result codes of PrintQUIR (0: the output exists and is not empty).
inline constexpr int32_t kPrintWordNotStarted = 4000;
inline constexpr int32_t kPrintExcelNotStarted = 4010;
inline constexpr int32_t kPrintExcelTooOld = 4012;
inline constexpr int32_t kPrintPowerPointNotStarted = 4020;
inline constexpr int32_t kPrintWpsWriterNotStarted = 4100;
inline constexpr int32_t kPrintWpsSheetNotStarted = 4110;
inline constexpr int32_t kPrintWpsShowNotStarted = 4120;
// No filter takes the source's extension (nothing was printed).
inline constexpr int32_t kPrintNoFilter = 4200;
// The EIO command line does not fit its 512-unit buffer.
inline constexpr int32_t kPrintCommandTooLong = 4210;
// A spreadsheet cannot give each sheet its own output without PrintJobIni.
inline constexpr int32_t kPrintNoJobSettingsLibrary = 4220;
// No job id of 20000-29999 was free for a sheet.
inline constexpr int32_t kPrintNoJobId = 4230;
// An automation error or other exception, or a print that left no output.
inline constexpr int32_t kPrintFailed = 20000;

// MeldDocFile: the requested page size was refused, A4 was used.
inline constexpr int32_t kMeldPageSizeRefused = 501;
