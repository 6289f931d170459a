// pixelcodec --type N [--a85] --width W --height H --components C [--bpp B]
//            [--loss L] [--color-targets a,b,c] [--gray-targets a,b,c] IN.raw OUT
// Encodes one file with one filter type, as PixelCodecMethod does (tests only).
#include "pixelcodec/Encode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Accepts only a whole decimal number that fits 32 bits: empty text leaves end at text, and "12x"
// stops at the x, so both are refused. value is written only on success.
bool ParseNumber(const char* text, uint32_t& value) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// Cuts the text at its commas: for "10,20,30" the first comma is at 2, so the part is "10" and the
// next search starts at 3. The first two numbers must each be followed by a comma, so "10,20"
// fails on its second pass. Targets read before a failure stay written, which is harmless because
// main then exits.
bool ParseTargets(const char* text, uint32_t (&targets)[3]) {
    std::string s(text);
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = s.find(',', at);
        const std::string part = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!ParseNumber(part.c_str(), targets[i]) || (i < 2 && comma == std::string::npos))
            return false;
        at = comma + 1;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pixelcodec --type N [--a85] --width W --height H --components C [--bpp B] [--loss L]\n"
                 "                  [--color-targets a,b,c] [--gray-targets a,b,c] IN.raw OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    EncodeImageInfo info{};
    EncodeRequest request{};
    int32_t type = 0;
    bool haveType = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option given as the last argument matches no branch that needs a value, and
        // since it starts with a dash it ends in the usage text.
        const bool hasValue = i + 1 < argc;
        uint32_t v = 0;
        if (arg == "--a85") {
            request.Mode = 1;
        } else if (arg == "--type" && hasValue) {
            type = std::atoi(argv[++i]);
            // Type starts at 0, so this flag, not the number, tells whether --type was given.
            haveType = true;
        } else if ((arg == "--width" || arg == "--height" || arg == "--components" || arg == "--bpp" ||
                    arg == "--loss") && hasValue) {
            // Parsed into v first, so the chain below only has to choose the field; its last arm
            // can only be --loss, as the condition above admits just these five names.
            if (!ParseNumber(argv[++i], v))
                return Usage();
            (arg == "--width" ? info.Width : arg == "--height" ? info.Height : arg == "--components" ? info.Components
                                             : arg == "--bpp" ? info.BitsPerPixel : info.LossLevel) = v;
        } else if (arg == "--color-targets" && hasValue) {
            if (!ParseTargets(argv[++i], info.ColorTargets))
                return Usage();
        } else if (arg == "--gray-targets" && hasValue) {
            if (!ParseTargets(argv[++i], info.GrayTargets))
                return Usage();
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(argv[i]);
        } else {
            return Usage();
        }
    }
    // Exactly two names are needed, input first and output second. Usage errors exit with 2, later
    // failures with 1.
    if (!haveType || files.size() != 2)
        return Usage();
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pixelcodec: cannot read %s\n", files[0]);
        return 1;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, and the request's Size has 32 bits, so both cases must stop
    // before the casts below.
    if (length < 0 || length > 0xFFFFFFFF) {
        std::fprintf(stderr, "pixelcodec: %s is too large\n", files[0]);
        return 1;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(data.data()), length)) {
        std::fprintf(stderr, "pixelcodec: cannot read %s\n", files[0]);
        return 1;
    }
    // The request only points at info and data, so both must stay alive and data must not be
    // resized until Encode returns.
    request.Image = &info;
    request.Data = data.data();
    request.Size = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> out;
    const uint32_t n = pixelcodec::Encode(request, type, out);
    // A result of 0 counts as failure, and stopping here leaves an existing output file untouched,
    // since it is truncated only below.
    if (n == 0) {
        std::fprintf(stderr, "pixelcodec: the encoding failed\n");
        return 1;
    }
    std::ofstream file(files[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing pushes out buffered bytes while the exit status can still report an error; a failed
    // open or write above also shows here.
    if (!file.flush()) {
        std::fprintf(stderr, "pixelcodec: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
