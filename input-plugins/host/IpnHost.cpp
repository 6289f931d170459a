// ipn-host: a host of the input plug-ins for tests and for the command line.
// It loads a plug-in, calls its interface in the host's order, answers the
// handshake with the shared key and mask, and writes the PostScript it pulls
// to a file.
//
//   ipn-host PLUGIN SOURCE OUT [--method 0|1] [--piece BYTES] [--stop-after BYTES]
//            [--answer good|wrong|short|none] [--paper W H]
//   ipn-host --setup PLUGIN [--method 0|1]
//
// --setup shows the plug-in's setup over a default parameter buffer (the
// method field set first when given) and prints the method field after it
// as "method N" (RasterInput's buffer; other buffers print nothing).
//
// Messages of the plug-in go to the standard error stream as "message K: TEXT".
// Exit status: 0 done, 2 the plug-in refused the source, 3 reading failed,
// 1 wrong use or a plug-in that cannot be loaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/HostHandshake.h"
#include "base/Rc4CryptoEngine.h"
#include "input-plugins/InputPlugIn.h"

namespace {

// Drives one plug-in from the command line. main reads the options, loads the library, prepares
// the parameter buffer and has InitializeInputPlugIn convert the source; during that call the
// plug-in can call back into AnswerChallenge and ShowMessage. It then pulls the PostScript in
// pieces into the output file and closes the instance before the library. RunSetup is the separate
// path for --setup, which shows the plug-in's setup and never makes an instance.
enum class Answer { Good, Wrong, Short, None };
// The callback's signature has no room for a context pointer, so the --answer choice reaches
// AnswerChallenge through this global; main sets it before it initializes the plug-in.
Answer g_answer = Answer::Good;

int AnswerChallenge(const void* challenge, int challengeSize, void* answer, int* answerSize)
{
    // A refusal leaves answer and *answerSize as the caller preset them. AuthenticateHost does not
    // look at the return value, it judges the size and the bytes.
    if (challenge == nullptr || answer == nullptr || answerSize == nullptr || challengeSize != ipn::kChallengeBytes)
        return 0;
    ipn::EncipherChallenge(ipn::SharedHandshakeKey(), Rc4EngineKeyMask(), static_cast<const uint8_t*>(challenge),
                           challengeSize, static_cast<uint8_t*>(answer));
    // Flips one bit of the last byte, so the answer has the right size and fails only when the
    // bytes are compared.
    if (g_answer == Answer::Wrong)
        static_cast<uint8_t*>(answer)[challengeSize - 1] ^= 0x01;
    *answerSize = g_answer == Answer::Short ? challengeSize - 1 : challengeSize;
    return 1;
}

int ShowMessage(const char* text, int kind)
{
    std::fprintf(stderr, "message %d: %s\n", kind, text != nullptr ? text : "");
    return 0;
}

template <typename F>
F Find(void* library, const char* name)
{
    // A missing export gives null. The callers insist on the functions they cannot do without and
    // skip the optional ones.
    return reinterpret_cast<F>(dlsym(library, name));
}

int Usage()
{
    std::fprintf(stderr, "usage: ipn-host PLUGIN SOURCE OUT [--method 0|1] [--piece BYTES] [--stop-after BYTES] "
                         "[--answer good|wrong|short|none] [--paper W H]\n"
                         "       ipn-host --setup PLUGIN [--method 0|1]\n");
    return 1;
}

std::string LibraryPath(std::string plugin)
{
    // dlopen searches the system's library folders for a name without a slash; with "./" in front,
    // "EioInput.ipn" means the file in the current folder.
    return plugin.find('/') == std::string::npos ? "./" + plugin : plugin;
}

bool ParseCount(const char* text, unsigned long& out)
{
    char* end = nullptr;
    out = std::strtoul(text, &end, 10);
    // The number must reach to the end of the text: "12x" stops at the x and is refused, and so is
    // an empty text, where end stays at the start.
    return end != text && *end == '\0';
}


// The setup of the plug-in over a default buffer.
int RunSetup(int argc, char** argv)
{
    long method = -1;
    unsigned long number = 0;
    // The count is exact: five arguments with --method and its number, three without; anything
    // else shows the usage.
    if (argc == 5 && std::strcmp(argv[3], "--method") == 0 && ParseCount(argv[4], number))
        method = static_cast<long>(number);
    else if (argc != 3)
        return Usage();
    // RTLD_NOW resolves the symbols at load time, so a missing one is reported here and not in the
    // middle of a call. RTLD_NODELETE keeps the library mapped after dlclose.
    void* library = dlopen(LibraryPath(argv[2]).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        std::fprintf(stderr, "ipn-host: %s\n", dlerror());
        return 1;
    }
    auto getSize = Find<GetInputPlugInParameterBufferSizeInBytesFn>(library, "GetInputPlugInParameterBufferSizeInBytes");
    auto setDefault = Find<SetInputPlugInParametersToDefaultFn>(library, "SetInputPlugInParametersToDefault");
    auto setup = Find<SetupInputPlugInFn>(library, "SetupInputPlugIn");
    if (getSize == nullptr || setup == nullptr) {
        std::fprintf(stderr, "ipn-host: %s has no setup\n", argv[2]);
        dlclose(library);
        return 1;
    }
    const int bufferSize = getSize();
    // At least one byte, so the plug-in gets a real pointer even when it reports no size. The
    // vector starts zeroed, which is what remains when there is no default function.
    std::vector<unsigned char> parameters(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1));
    if (setDefault != nullptr)
        setDefault(parameters.data());
    // The size of 272 bytes is what tells RasterInput's buffer apart. The cast must not touch
    // other buffers: method lies at offset 268, far beyond the single byte of EioInput's.
    const bool raster = bufferSize == kRasterInputParameterBytes;
    if (method >= 0 && raster)
        reinterpret_cast<RasterInputParameters*>(parameters.data())->method = static_cast<int32_t>(method);
    setup(parameters.data());
    if (raster)
        std::printf("method %d\n", static_cast<int>(reinterpret_cast<RasterInputParameters*>(parameters.data())->method));
    std::fflush(stdout);
    dlclose(library);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--setup") == 0)
        return RunSetup(argc, argv);
    if (argc < 4)
        return Usage();
    std::string plugin = argv[1];
    const char* source = argv[2];
    const char* outPath = argv[3];
    // -1 stands for not given, since 0 is a method of its own.
    long method = -1;
    unsigned long piece = 4096;
    unsigned long stopAfter = 0;
    bool paper = false;
    float paperWidth = 0, paperHeight = 0;
    for (int k = 4; k < argc; ++k) {
        std::string option = argv[k];
        unsigned long number = 0;
        if (option == "--method" && k + 1 < argc && ParseCount(argv[k + 1], number)) {
            method = static_cast<long>(number);
            ++k;
        } else if (option == "--piece" && k + 1 < argc && ParseCount(argv[k + 1], piece) && piece > 0) {
            // A size of 0 is refused above: an empty buffer could never take any output, and the
            // reading loop would not get forward.
            ++k;
        } else if (option == "--stop-after" && k + 1 < argc && ParseCount(argv[k + 1], stopAfter)) {
            // 0, the initial value, means no limit.
            ++k;
        } else if (option == "--answer" && k + 1 < argc) {
            std::string value = argv[++k];
            if (value == "good")
                g_answer = Answer::Good;
            else if (value == "wrong")
                g_answer = Answer::Wrong;
            else if (value == "short")
                g_answer = Answer::Short;
            else if (value == "none")
                g_answer = Answer::None;
            else
                return Usage();
        } else if (option == "--paper" && k + 2 < argc) {
            paper = true;
            paperWidth = std::strtof(argv[k + 1], nullptr);
            paperHeight = std::strtof(argv[k + 2], nullptr);
            k += 2;
        } else {
            // An option whose value is missing or malformed also ends here, because the conditions
            // above include their values.
            return Usage();
        }
    }
    plugin = LibraryPath(plugin);
    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        std::fprintf(stderr, "ipn-host: %s\n", dlerror());
        return 1;
    }
    auto getSize = Find<GetInputPlugInParameterBufferSizeInBytesFn>(library, "GetInputPlugInParameterBufferSizeInBytes");
    auto setDefault = Find<SetInputPlugInParametersToDefaultFn>(library, "SetInputPlugInParametersToDefault");
    auto initialize = Find<InitializeInputPlugInFn>(library, "InitializeInputPlugIn");
    auto getOutput = Find<GetOutputDataFromInputPlugInFn>(library, "GetOutputDataFromInputPlugIn");
    auto closePlugIn = Find<CloseInputPlugInFn>(library, "CloseInputPlugIn");
    auto setPaper = Find<SetPaperSizeInMMFn>(library, "SetPaperSizeInMM");
    if (getSize == nullptr || initialize == nullptr || getOutput == nullptr || closePlugIn == nullptr) {
        std::fprintf(stderr, "ipn-host: %s is not an input plug-in\n", plugin.c_str());
        dlclose(library);
        return 1;
    }
    int bufferSize = getSize();
    std::vector<unsigned char> parameters(static_cast<size_t>(bufferSize > 0 ? bufferSize : 1));
    if (setDefault != nullptr)
        setDefault(parameters.data());
    if (method >= 0 && bufferSize == kRasterInputParameterBytes)
        reinterpret_cast<RasterInputParameters*>(parameters.data())->method = static_cast<int32_t>(method);

    // With "none" the plug-in gets no callback at all, which AuthenticateHost refuses before it
    // draws a challenge.
    AuthenticateCallback authenticate = g_answer == Answer::None ? nullptr : AnswerChallenge;
    // The conversion runs inside this call. The plug-in may keep the parameter pointer, as
    // EioInput does, so the vector has to outlive the instance.
    InputPlugInInstance* instance = initialize(parameters.data(), authenticate, 0, source, ShowMessage);
    if (instance == nullptr) {
        dlclose(library);
        return 2;
    }
    if (paper && setPaper != nullptr)
        setPaper(instance, paperWidth, paperHeight);

    // Opened only after the plug-in has accepted the source, so a refused source leaves an
    // existing output file untouched.
    FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr) {
        std::perror(outPath);
        closePlugIn(instance);
        dlclose(library);
        return 1;
    }
    std::vector<char> buffer(piece);
    unsigned long total = 0;
    int status = 0;
    for (;;) {
        // Set anew in each round: it goes in as the room in the buffer and comes back as the bytes
        // copied, so a short piece would otherwise shrink the next request.
        unsigned size = static_cast<unsigned>(buffer.size());
        int result = getOutput(instance, buffer.data(), &size);
        if (result < 0) {
            status = 3;
            break;
        }
        // Must be tested before the write, which would otherwise read past the end of the buffer.
        if (size > buffer.size()) {
            std::fprintf(stderr, "ipn-host: the plug-in reported %u bytes for a buffer of %zu\n", size, buffer.size());
            status = 3;
            break;
        }
        // Written before the result is tested, because the last bytes can arrive together with the
        // end mark.
        std::fwrite(buffer.data(), 1, size, out);
        total += size;
        // The limit is tested after whole pieces: with full pieces of 4096, --stop-after 5000 ends
        // at 8192 bytes.
        if (result != 0 || (stopAfter > 0 && total >= stopAfter))
            break;
    }
    // fclose writes out what is still buffered, so a full disk may show only here. A status of 3
    // from the reading is kept.
    if (std::fclose(out) != 0)
        status = status != 0 ? status : 1;
    // Must come before dlclose, since the function belongs to the library and frees what the
    // plug-in allocated.
    closePlugIn(instance);
    dlclose(library);
    return status;
}
