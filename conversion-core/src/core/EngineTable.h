#pragma once
// The engine table: which engine converts a source, by the extension of its
// path (from the last dot, compared without case; the first row wins).
//
//   .pdf .zid .tmp       Pdf       .tif .tiff   Tiff
//   .txt                 Text      .djvu        Djvu (through a temporary TIFF)
//   .html .htm           Html      .png .bmp .jpg .jpeg   Image
//   .epub                Epub      .zip .rar    Archive
//
// Engines live in the engines area, which makes them with CreateEngine; an
// engine that does not exist there yet is made as null, and its sources are
// refused like unknown ones (16386).
#include <cstdint>

class CQUIREngine;

enum class EngineKind { None, Pdf, Text, Html, Tiff, Djvu, Image, Epub, Archive };

EngineKind EngineKindForPath(const char16_t* sourcePath);

// A new engine of the kind; null for None, an engine not built yet, or when
// memory runs out. djvuPath: the DjVu source behind a temporary TIFF (Djvu only).
CQUIREngine* CreateEngine(EngineKind kind, const char16_t* djvuPath);

// The factory the engine selection uses; CreateEngine unless replaced.
using EngineFactory = CQUIREngine* (*)(EngineKind kind, const char16_t* djvuPath);
// Replaces the factory (null restores CreateEngine) and returns the previous one.
EngineFactory SetEngineFactory(EngineFactory factory);
EngineFactory GetEngineFactory();

struct ConvertContext;
class IDKEstimateEngine;
// Renders the pages of a DjVu source into a TIFF file for the TIFF engine;
// made by the engines area (false while it has no DjVu renderer).
bool RenderDjvuToTiff(const char16_t* djvuPath, const char16_t* tiffPath, ConvertContext* context,
                      IDKEstimateEngine* estimator);
