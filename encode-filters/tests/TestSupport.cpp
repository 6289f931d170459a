/*
 * Gives the tests their common means: temporary directories, shell commands, raster pictures, and
 * calls into the encoders and decoders. A raster is drawn by a Python script into a PNM file, read
 * back by ReadPnm, and turned into coded bytes by EncodeWith. Those bytes then go through
 * DecodeWith, or into a small PDF that outside tools can read. Files last as long as the
 * ScratchDir they were named by, so that object must outlive the use of its paths.
 */
#include "TestSupport.h"

#include "filters/FilterLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <filesystem>

namespace pctest {

// An unset or empty TMPDIR falls back to /tmp.
ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/pixelcodec-XXXXXX";
    // mkdtemp replaces the six X in place, so templ holds the real name afterwards and is stored
    // after the call.
    char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    m_path = templ;
}

ScratchDir::~ScratchDir() {
    // With an error_code, remove_all reports a file system error there and does not throw, as an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so it
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Returns the exit code, or -1 if the pipe cannot be opened or the shell did not exit normally.
// Just standard output is collected; callers who want the error stream redirect it in the command.
int Run(const std::string& command, std::string* out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, so a command with much output does not block on a full pipe
    // or lose its reader.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (out != nullptr)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteFile(const std::string& path, const std::string& data) {
    WriteFile(path, ToBytes(data));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string ToString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Reads the binary formats P4, P5 and P6 and returns false for another magic or too few pixel
// bytes. Width and height are already stored by then, so the raster counts just when the result is
// true.
bool ReadPnm(const std::string& path, Raster& out) {
    const Bytes file = ReadFile(path);
    size_t at = 0;
    // Skips white space and # comment lines, then collects one word. It stops on the white space
    // after the word without consuming it, which the pixel start below relies on.
    auto token = [&]() {
        while (at < file.size() && (std::isspace(file[at]) || file[at] == '#')) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n')
                    ++at;
            else
                ++at;
        }
        std::string t;
        while (at < file.size() && !std::isspace(file[at]))
            t += static_cast<char>(file[at++]);
        return t;
    };
    const std::string magic = token();
    out.width = static_cast<uint32_t>(std::stoul(token()));
    out.height = static_cast<uint32_t>(std::stoul(token()));
    size_t rowBytes;
    if (magic == "P4") {
        out.components = 0;
        // P4 packs eight pixels into a byte and starts each row on a new byte: 10 pixels take (10
        // + 7) / 8 = 2 bytes. Zero components marks this form for the callers.
        rowBytes = (out.width + 7) / 8;
    } else if (magic == "P5" || magic == "P6") {
        // Read to move past it; each sample is taken as one byte.
        token();  // maxval
        out.components = magic == "P5" ? 1 : 3;
        rowBytes = size_t(out.width) * out.components;
    } else {
        return false;
    }
    // Exactly one byte is skipped, because a pixel byte may itself have the value of a space or
    // newline.
    ++at;  // the single white space after the header
    const size_t size = rowBytes * out.height;
    if (file.size() < at + size)
        return false;
    out.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

// The seed is not part of the file name, so a call with another seed overwrites the file; rasters
// already returned are unaffected, as they hold their own pixels.
Raster MakeRaster(const ScratchDir& dir, const std::string& kind, uint32_t w, uint32_t h, int seed) {
    const std::string path = dir.Path(kind + "-" + std::to_string(w) + "x" + std::to_string(h) + ".pnm");
    const std::string script = std::string(DRAVO_TEST_DATA) + "/make_raster.py";
    const std::string cmd = "/usr/bin/python3 " + Quote(script) + " " + kind + " " + std::to_string(w) + " " +
                            std::to_string(h) + " " + std::to_string(seed) + " " + Quote(path);
    Raster r;
    EXPECT_EQ(Run(cmd), 0) << cmd;
    EXPECT_TRUE(ReadPnm(path, r)) << path;
    return r;
}

// In PBM a set bit is black; after the inversion a set bit is white. The unused bits at the end of
// a row are flipped as well.
Bytes MonoInput(const Raster& r) {
    Bytes out = r.pixels;
    for (auto& b : out)
        b = static_cast<uint8_t>(~b);
    return out;
}

// Fields not named here are zero, so a caller whose type needs BitsPerPixel sets it afterwards.
EncodeImageInfo ImageInfo(uint32_t w, uint32_t h, uint32_t components) {
    EncodeImageInfo info{};
    info.Width = w;
    info.Height = h;
    info.Components = components;
    return info;
}

// Calls the encoder directly and not through the exported entry. The request just points at the
// caller's data and image. The status is not passed on, so tests recognise a refusal by the empty
// result.
Bytes EncodeWith(int32_t type, const Bytes& data, EncodeImageInfo* info, int32_t mode) {
    EncodeRequest request{};
    request.Mode = mode;
    request.Image = info;
    request.Data = data.data();
    request.Size = static_cast<uint32_t>(data.size());
    Bytes out;
    pixelcodec::Encode(request, type, out);
    return out;
}

// Puts the stream in object 1, the number the qpdf calls ask for. Each offset is taken just before
// its object is appended, because the cross-reference table needs the byte position where the
// object starts.
std::string OneStreamPdf(const std::string& dictionary, const Bytes& data) {
    std::string pdf = "%PDF-1.5\n";
    std::vector<size_t> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj\n<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n";
    pdf += ToString(data);
    pdf += "\nendstream\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "3 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const size_t xref = pdf.size();
    // Entry 0 is the head of the free list, so three objects make four entries.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes; the space before the newline makes up
        // the last one.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 4 /Root 2 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Builds a one-page PDF whose page is as large as the image, one unit for each pixel.
std::string ImagePagePdf(const std::string& imageDictionary, const Bytes& data, uint32_t w, uint32_t h) {
    const std::string W = std::to_string(w), H = std::to_string(h);
    // An image fills the unit square, so the matrix stretches it to w by h.
    const std::string content = "q " + W + " 0 0 " + H + " 0 0 cm /Im0 Do Q";
    // Object numbers are the places in this list plus one, and the references inside the strings
    // rely on that order: a new object belongs at the end.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + W + " " + H +
            "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width " + W + " /Height " + H + " " + imageDictionary + " /Length " +
            std::to_string(data.size()) + " >>\nstream\n" + ToString(data) + "\nendstream",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string pdf = "%PDF-1.5\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {
struct Source {
    const Bytes* data;
    // Position of the next unread byte; it does not pass the size of the data.
    size_t at = 0;
};
// Hands out the next piece and returns 1 while more remains, 0 along with the last. Ten bytes
// asked for in fours give 4, 4 and 2 with results 1, 1 and 0; an empty source gives 0 bytes and 0
// at once.
int ReadSource(void* context, uint8_t* buffer, int32_t size, int32_t* count) {
    auto* s = static_cast<Source*>(context);
    const size_t n = std::min<size_t>(static_cast<size_t>(size), s->data->size() - s->at);
    std::copy_n(s->data->data() + s->at, n, buffer);
    s->at += n;
    *count = static_cast<int32_t>(n);
    return s->at < s->data->size() ? 1 : 0;
}
}  // namespace

// Runs one decoder over the data and returns what it produced. After an error the bytes decoded so
// far are still returned, so callers look at ok.
Bytes DecodeWith(int32_t kind, const void* params, const Bytes& data, bool* ok) {
    Source source{&data};
    IFilterCodec* codec = CreateDecoder(kind);
    Bytes out;
    // The order matters: each step runs just if the one before succeeded, so a kind without a
    // decoder does not reach a call on null.
    bool good = codec != nullptr && codec->InitDecoder(&source, ReadSource) != 0 &&
                codec->Decode_Header(params) != -1;
    while (good) {
        uint8_t buffer[8192];
        // Goes in as the room in the buffer and comes back as the number of bytes written, so it
        // is set anew for each pass.
        int32_t length = sizeof buffer;
        const int rc = codec->Decode(buffer, &length);
        if (rc < 0) {
            good = false;
            break;
        }
        // Appended before the check for 0, because the call that reports the end may also deliver
        // the last bytes.
        out.insert(out.end(), buffer, buffer + length);
        if (rc == 0)
            break;
        // Stops a decoder that does not come to an end once it has produced more than 256 MiB.
        if (out.size() > (size_t(1) << 28)) {
            good = false;
            break;
        }
    }
    DestroyDecoder(&codec);
    if (ok != nullptr)
        *ok = good;
    return out;
}

}  // namespace pctest
