#pragma once
// Helpers of the encode-filter tests: rasters made by make_raster.py, a
// scratch folder, outside tools, and the stream decoders of platform/filters.
#include "pixelcodec/Encode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pctest {

using Bytes = std::vector<uint8_t>;

struct Raster {
    uint32_t width = 0, height = 0, components = 0;  // components 0: bilevel (packed, 1 = black)
    Bytes pixels;
};

// A folder of its own below TMPDIR, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// make_raster.py KIND W H SEED, read back.
Raster MakeRaster(const ScratchDir& dir, const std::string& kind, uint32_t w, uint32_t h, int seed = 1);
// The PNM file's pixels (P4, P5, P6).
bool ReadPnm(const std::string& path, Raster& out);
// Bilevel PBM rows (1 = black) as the encoders' input (0 = black).
Bytes MonoInput(const Raster& r);

// Runs a shell command; its exit status, with stdout in *out when given.
int Run(const std::string& command, std::string* out = nullptr);
std::string Quote(const std::string& text);

void WriteFile(const std::string& path, const Bytes& data);
void WriteFile(const std::string& path, const std::string& data);
Bytes ReadFile(const std::string& path);

// One request through the dispatch (raw when mode is 0).
Bytes EncodeWith(int32_t type, const Bytes& data, EncodeImageInfo* info = nullptr, int32_t mode = 0);
EncodeImageInfo ImageInfo(uint32_t w, uint32_t h, uint32_t components);

// A PDF of one stream object (object 1) with that dictionary text.
std::string OneStreamPdf(const std::string& dictionary, const Bytes& data);

// A PDF of one page of w x h points showing one image XObject (its
// dictionary text without /Length) over the whole page.
std::string ImagePagePdf(const std::string& imageDictionary, const Bytes& data, uint32_t w, uint32_t h);

// The decoded bytes of a platform/filters decoder; `ok` false on an error.
Bytes DecodeWith(int32_t kind, const void* params, const Bytes& data, bool* ok = nullptr);

std::string ToString(const Bytes& b);
Bytes ToBytes(const std::string& s);

}  // namespace pctest
