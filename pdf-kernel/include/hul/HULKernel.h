#pragma once
// The exported entry points of libSNUParserKernel.so.
#include <cstdint>
#include <memory>
#include <vector>

#include "hul/Document.h"
#include "hul/PdfSecurity.h"
#include "hul/PdfWriterDocs.h"
#include "hul/ProcDoc.h"
#include "hul/SharedFontFace.h"
#include "platform/Export.h"

class CPdfAnnotEntry;
class CPdfOutlineItem;
class IHULAnnotList;

using HULZidPasswordCallback = int (*)(void* user);

// Counted start and end of the kernel: the first call makes the file-read
// lock, the platform object, the font tables, the font manager and the CMYK
// table; the last releases them.
DRAVO_EXPORT int HUL_Initialize(const char16_t* resourceFolder, const char16_t* tempFolder);
DRAVO_EXPORT int HUL_Destroy();
DRAVO_EXPORT int HUL_CreateDoc(CDLDoc** out);
// Destroys *doc and clears it; null arguments are ignored. Always 0.
DRAVO_EXPORT int HUL_DestroyDoc(CDLDoc** doc);
// The processing document (made by the render layer, which the shared
// library carries); destroy clears *doc as HUL_DestroyDoc.
DRAVO_EXPORT int HUL_CreateProcDoc(IHULProcDoc** out);
DRAVO_EXPORT int HUL_DestroyProcDoc(IHULProcDoc** doc);
DRAVO_EXPORT int HUL_SetCheckPwdCallbackFunc(HULPasswordCallback callback);
DRAVO_EXPORT int HUL_SetCheckSecurityZIDPwdCallbackFunc(HULZidPasswordCallback callback);
// Stores the kernel-wide information callback (null: none); always 0.
DRAVO_EXPORT int HUL_SetInformationCallbackFunc(void (*callback)(int code));
DRAVO_EXPORT int HUL_IsInitialized();
// Sets the use flag of the CMYK table; always 0.
DRAVO_EXPORT int HUL_SetUseColorCMS(int use);
// The kernel-wide image data type: bit 1 keeps CCITT fax data, 2 DCT and
// 4 JPX data of direct RGB images encoded. HUL_Destroy resets it. Always 0.
DRAVO_EXPORT int HUL_SetImageDataType(int type);
// The process-wide bound on each page's work (operators, path points,
// glyphs; 0 keeps a value): past it a page's drawing or data run ends and
// fails. Always 0.
DRAVO_EXPORT int HUL_SetPageWorkLimits(uint64_t operators, uint64_t points, uint64_t glyphs);
// Sets the process-wide GB-to-Big5 option of text drawing (nonzero: on); always 0.
DRAVO_EXPORT int HUL_SetGBToBig5(int on);
// The page's data objects (CDLPage::GetPageData): 1, or 0 when the page's
// content is not usable. Without images the page's image map keeps no
// bitmaps (HUL_DecodePageImage gives an image object's pixels).
DRAVO_EXPORT int HUL_GetPageData(CDLPage* page, CHULDataObjs* objects, CHULFontResMap* fonts,
                                 CHULImageResMap* images);
// CDLPage::ReleasePageData: 1, or 0 for a null page.
DRAVO_EXPORT int HUL_ReleasePageData(CDLPage* page);
// For a reader done with the page: CDLPage::ReleasePageData and
// ReleaseAnnotEntries, then the document's object cache trimmed
// (CILXRefTable::TrimCache). 1, or 0 for a null page.
DRAVO_EXPORT int HUL_ReleaseReadPage(CDLPage* page);
// 1 when the open document is enciphered and no password was accepted.
DRAVO_EXPORT int HUL_IsPasswordMissing(CDLDoc* doc);
// The stored bytes of an image XObject that is plain JPEG data (DCTDecode as
// its only filter, a grey or RGB colour space, no mask and no Decode array),
// deciphered, at most maxBytes of them: 1, else 0 with out empty.
DRAVO_EXPORT int HUL_GetJpegImageBytes(CDLDoc* doc, int32_t objectNumber, int64_t maxBytes,
                                       std::vector<uint8_t>* out);
// 1 when the image XObject of that number is what HUL_GetJpegImageBytes
// may give the bytes of (its dictionary and filter those of plain JPEG
// data; its bytes are not read), else 0: its pixels are never passed through.
DRAVO_EXPORT int HUL_MayPassJpegImage(CDLDoc* doc, int32_t objectNumber);
// The pixels of the image XObject of that number as the page decodes them
// (CDLPage::DecodeImage: 1 bit with two palette entries or 24 bits, bottom
// row first), or with mask those of its mask; named colour spaces resolve
// through the page's resources. The page owns them until its next decode.
// 1, or 0 when the image (or its mask) has no pixels.
DRAVO_EXPORT int HUL_DecodePageImage(CDLDoc* doc, CDLPage* page, int32_t objectNumber, int mask,
                                     const PdfDibHeader** header, const uint8_t** bits);
// The bitmaps the page data kept of the image XObject of that number, as
// kept (bottom row first; palettes of 4 and 8 bits not widened), shared
// with the store: readable on any thread while `owner` lives, without the
// kernel. Only what HUL_DecodePageImage would give from them: images of 1
// (two colours), 4, 8 or 24 bits; the mask's view is set when the entry keeps
// a soft or explicit mask, and `servesMask` says whether HUL_DecodePageImage
// asked for the mask answers from the entry (masks of other kinds are decoded
// from the stream). 1, or 0 (out empty) when no usable entry is kept or the
// document was changed.
struct HULKeptPageImage {
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    const PdfDibHeader* maskHeader = nullptr;
    const uint8_t* maskBits = nullptr;
    bool servesMask = false;
    std::shared_ptr<const void> owner;
};
DRAVO_EXPORT int HUL_GetKeptPageImage(CDLDoc* doc, int32_t objectNumber, HULKeptPageImage* out);
// A listener of the store: the data runs call it with each image XObject
// entry they keep (generation 0, usable as HUL_GetKeptPageImage gives it),
// on the thread of the run, under its lock, before the run goes on, with the
// mask kind of the image's records (IMAGE_MASK_*). A null listener takes
// the one set away; once this returns the store calls it no more from runs
// that start later. 1, or 0 without a document.
using HULKeptImageListener = void (*)(void* context, int32_t objectNumber, int32_t maskKind,
                                      const HULKeptPageImage& kept);
DRAVO_EXPORT int HUL_SetKeptImageListener(CDLDoc* doc, HULKeptImageListener listener, void* context);
// Kinds of embedded font programs.
enum HULFontProgramKind : int {
    HUL_FONT_PROGRAM_TYPE1 = 1,
    HUL_FONT_PROGRAM_TRUETYPE = 2,
    HUL_FONT_PROGRAM_CFF = 3,
    HUL_FONT_PROGRAM_CID_CFF = 4,
    HUL_FONT_PROGRAM_OPENTYPE = 5,
};
// The decoded program of the font dictionary of that number (of its
// descendant for a Type 0 font), at most maxBytes: its kind, or 0 (out
// empty) when the font carries no program or it cannot be read.
DRAVO_EXPORT int HUL_GetFontProgram(CDLDoc* doc, int32_t fontObjectNumber, int64_t maxBytes,
                                    std::vector<uint8_t>* out);
// The face of the program HUL_GetFontProgram gives, as a parsed page's font
// opened it, into *out: kept alive for the caller, shared with the kernel
// (see IHULFontFace). 1, or 0 (out null) when no parsed font holds that very
// program (the caller opens the program's bytes itself).
DRAVO_EXPORT int HUL_ShareFontFace(CDLDoc* doc, int32_t fontObjectNumber, std::shared_ptr<const IHULFontFace>* out);
// A font of the document's font-embedding registry (CDLDoc::RegisterTextGlyphs):
// the program HUL_GetFontProgram gives and its kind (0 and no bytes without
// one), and the glyphs the parsed pages' texts show in first-use order.
struct HULEmbedFont {
    int programKind = 0;
    std::vector<uint8_t> program;
    std::vector<HUL_DATA_FONT_GLYPH> glyphs;
};
// The registered font of the font dictionary of that number: 1, or 0 (out
// emptied) when no text of it was registered.
DRAVO_EXPORT int HUL_GetEmbedFont(CDLDoc* doc, int32_t fontObjectNumber, int64_t maxProgramBytes, HULEmbedFont* out);
// How many glyphs of that font the registry holds so far (0 for none).
DRAVO_EXPORT size_t HUL_GetEmbedGlyphCount(CDLDoc* doc, int32_t fontObjectNumber);
// A page's Link annotations in Annots order (CDLPage::GetLinks; they live as
// long as the page): the count, or 0 for a null page.
DRAVO_EXPORT int HUL_GetPageLinks(CDLPage* page, std::vector<const CPdfAnnotEntry*>* out);
// The page's annotation list (CDLPage::GetAnnotations: made on the first
// request, over a new Annots array when the page has none); it lives as long
// as the document. IHULAnnotList reaches the read side by QueryInterface (10,
// IPdfAnnotList). 1, or 0 (out null) for a null page or when no list can be
// made.
DRAVO_EXPORT int HUL_GetPageAnnotations(CDLPage* page, IHULAnnotList** out);
// Removes every annotation of the page (CDLPage::RemoveAllAnnotations); the
// save drops them from the file. 1, or 0 for a null page.
DRAVO_EXPORT int HUL_RemoveAllPageAnnotations(CDLPage* page);
// The matrix that maps the page's user space (link rectangles, destinations)
// into the device space of its data objects (CDLPage::GetBaseMatrix): 1, or
// 0 for a null page.
DRAVO_EXPORT int HUL_GetPageBaseMatrix(CDLPage* page, double out[6]);
// The document's outline (PdfReadOutline): 1, or 0 (out null) when the
// catalog has none.
DRAVO_EXPORT int HUL_ReadOutline(CDLDoc* doc, std::unique_ptr<CPdfOutlineItem>* out);
// The watermark and modify documents over an output opened for writing (not
// owned): 0 with *out set, 10 when the kernel is not initialised, 8 when the
// object cannot be made. Destroy frees *doc and clears it; always 0.
DRAVO_EXPORT int HUL_CreateWaterMarkDoc(IHULWaterMarkDoc** out, IHULCBFileOP* output);
DRAVO_EXPORT int HUL_DestroyWaterMarkDoc(IHULWaterMarkDoc** doc);
DRAVO_EXPORT int HUL_CreateModifyDoc(IHULModifyDoc** out, CDLDoc* source, IHULCBFileOP* output);
DRAVO_EXPORT int HUL_DestroyModifyDoc(IHULModifyDoc** doc);
