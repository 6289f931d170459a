#pragma once
// The cover of a printed book made from its page 1 after the save, when the
// job named no cover file.
#include <cstdint>
#include <string>

namespace printcap {

// The screen resolution the cover is drawn at: the registry stand-in's DWORD
// "ScreenDpi" of "HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\PrintCapture"
// (24 to 1200), else 96.
int32_t CoverScreenDpi();

// Pixel size of the cover of an area of width x height inches at dpi and
// half scale: dpi x length x 0.5 + 0.5, cut to an integer.
int32_t CoverPixels(int32_t dpi, double inches);

// Draws page 1 of the saved book at half scale and stores it as its JPEG
// cover; nothing when the book is missing or already has a cover. 0, the
// document kernel's code, 20225 (no document entry) or 20226 (no page 1);
// the book is then left as saved.
int32_t MakeCoverFromFirstPage(const std::u16string& book);

}  // namespace printcap
