#pragma once
// PostScript image output on printers: raw bytes through the driver's
// pass-through escape (POSTSCRIPT_PASSTHROUGH), formatted text, the colour
// operator, and a 1-bit image mask whose rows go through the Group 4 fax and
// ASCII85 encoders of the filter layer. Every send fills a pass-through buffer of its
// own (a 16-bit count, then up to 32767 bytes), so devices printing on
// different threads never mix their bytes.
#include <cstdint>

#include "HULFaxStencil.h"
#include "platform/Gdi.h"

constexpr int32_t kPsPassThroughEscape = GDI_POSTSCRIPT_PASSTHROUGH;
constexpr int32_t kPsMaxPiece = 0x7FFF;

// Sends count bytes (at most 32767; more are cut) with one escape; the escape's answer.
int PsSendRaw(CGdiDc* dc, const void* data, int32_t count);
// Formats into 4096 bytes and sends the text when it is 1 to 4095 bytes long;
// the send's answer, or the formatted length when nothing was sent.
int PsPrintf(CGdiDc* dc, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "\n%.2f %.2f %.2f setrgbcolor\n" of a COLORREF (0x00BBGGRR).
int PsSetRgbColor(CGdiDc* dc, uint32_t colorref);
// One image mask at (x, y) of width by height device pixels, painted in the
// current colour, from a 1-bit bitmap (others send nothing). Palette entry 0
// decides the polarity (below 760 for the sum of its channels: bits 0 paint).
// Rows go top first, each cut to the width drawn, so a mask narrower than its
// bitmap is not sheared.
void PsImageMask(CGdiDc* dc, int32_t x, int32_t y, int32_t width, int32_t height, const GdiBitmapInfo* info,
                 const void* bits);
// One image mask over the device box (x, y, width, height) from fax data
// passed on as it is (through ASCII85 only), decoded by the printer with the
// stencil's own parameters. False when nothing could be sent.
bool PsFaxImageMask(CGdiDc* dc, int32_t x, int32_t y, int32_t width, int32_t height, const HULFaxStencil& stencil);

// The encoders' output callbacks: into the next encoder, and to the printer
// in pieces of at most 32767 bytes (target: the CGdiDc).
int PsChainSink(void* target, const uint8_t* data, int32_t length, int32_t* written);
int PsEncoderSink(void* target, const uint8_t* data, int32_t length, int32_t* written);
