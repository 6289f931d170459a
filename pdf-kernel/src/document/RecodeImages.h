#pragma once
// The steps of a save with re-encoded images (RecodeImagesSave.cpp).
#include <cstdint>
#include <map>

#include "pixelcodec/PixelCodec.h"

class CDLDoc;
class IDKEstimateEngine;

// libPixelCodec.so from the kernel's own folder (dladdr), by absolute path;
// the module (dlclose it) with its entry in method, or null.
void* LoadPixelCodec(PixelCodecMethodFn* method);
// Re-encodes the images of one page (0-based); done holds the image objects
// already handled. False when the page has no dictionary, no Resources or
// an image without a dictionary.
bool RecodePageImages(CDLDoc* document, int32_t index, EncodeRequest* request, PixelCodecMethodFn method,
                      std::map<int64_t, bool>* done);
// Every page through method, then the save; the operation behind
// SaveWithRecodedImages with its entry given (the fuzz target's stand-in).
bool PdfRecodeImagesAndSave(CDLDoc* document, const char16_t* path, EncodeRequest* request,
                            IDKEstimateEngine* progress, PixelCodecMethodFn method);
