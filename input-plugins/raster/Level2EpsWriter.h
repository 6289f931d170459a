#pragma once
// The streamed method of RasterInput: a one-page level-2 EPS document that
// carries the JPEG data from the SOI marker on, ASCII85-encoded, decoded by
// the interpreter with DCTDecode.
#include <cstdio>
#include <ctime>

#include "EpsSink.h"
#include "JpegAnalysis.h"

namespace ipn {

// Encodes the rest of the file in lines of at most 64 characters and ends
// with "~>". Stops early when the sink breaks.
void Ascii85Encode(FILE* file, EpsSink& sink);

// Analyses the JPEG and writes the document; any failure finishes the stream
// before any data (an empty output). The sink is always finished. `now` is
// the creation date written.
void WriteLevel2Eps(JpegImageInfo& info, EpsSink& sink, std::time_t now);

// Opens a JPEG source: regular files only (never waits on a FIFO); null
// when it cannot be opened.
FILE* OpenJpegFile(const char* path);

// The writer thread's body: opens the file, writes, closes; notes go to the
// standard error stream.
void RunStreamedWriter(const char* path, EpsSink& sink);

}  // namespace ipn
