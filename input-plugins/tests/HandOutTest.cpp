// The converter's hand-out in both methods, the handshake and the plug-in's
// interface, loaded as a host loads it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BufferedJpegPage.h"
#include "EpsSink.h"
#include "HostHandshake.h"
#include "Jpg2PSConverter.h"
#include "Level2EpsWriter.h"
#include "PlugInTestSupport.h"
#include "base/Rc4CryptoEngine.h"
#include "input-plugins/InputPlugIn.h"

namespace {

using ipntest::Folder;
using ipntest::Quoted;
using ipntest::RunCommand;

// Checks the JPEG to PostScript conversion at two levels: by calling the converter, its sinks and
// writers directly, and by loading RasterInput.ipn and calling its exports. MakeJpeg supplies the
// source pictures, and ReadAll drains a converter so that the text and the number of calls can be
// compared for buffer sizes around the output's length. The plug-in tests play the host with
// Answer for the handshake and Collect for messages. They share g_messages, g_answerFault and the
// process environment, so a test has to set these before the call that depends on them.
std::string MakeJpeg(const Folder& folder, int width = 64, int height = 48, bool noise = false)
{
    ipntest::MakePicture(folder / "p.ppm", width, height, noise);
    std::string jpeg = folder / "f.jpg";
    int status = 0;
    RunCommand("cjpeg -outfile " + Quoted(jpeg) + " " + Quoted(folder / "p.ppm"), &status);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failure the path is returned all the same.
    EXPECT_EQ(status, 0);
    return jpeg;
}

// Reads everything in pieces of `capacity`; the count of calls in *calls.
std::string ReadAll(ipn::Jpg2PSConverter& converter, unsigned capacity, int* calls)
{
    std::string out;
    std::vector<char> buffer(capacity + 1);
    *calls = 0;
    for (;;) {
        unsigned size = capacity;
        // A non-zero result marks the last piece, which may still carry data, so the bytes are
        // appended before the result is looked at. size holds the capacity on entry and the byte
        // count afterwards.
        unsigned last = converter.ReadConvertedData(buffer.data(), &size);
        ++*calls;
        EXPECT_LE(size, capacity);
        out.append(buffer.data(), size);
        // The limit on calls ends the loop if a converter never reports its last piece.
        if (last != 0 || *calls > 1000000)
            return out;
    }
}

TEST(HandOut, BufferedMethodAtCapacityBoundaries)
{
    Folder folder;
    std::string jpeg = MakeJpeg(folder);
    ipn::Jpg2PSConverter whole(0);
    ASSERT_TRUE(whole.PrepareConversion(jpeg.c_str()));
    int calls = 0;
    std::string job = ReadAll(whole, 1 << 20, &calls);
    EXPECT_EQ(calls, 1);
    ASSERT_GT(job.size(), 100u);
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
    // The 64 by 48 picture fits 10 + 64 - 1 = 73 on the right and 633 - 48 = 585 below. The page
    // of size zero in the BufferedPage test fits the same sums, with 9 and 633.
    EXPECT_NE(job.find("%%BoundingBox: 10 585 73 631\r\n"), std::string::npos);

    const unsigned n = static_cast<unsigned>(job.size());
    struct Boundary {
        unsigned capacity;
        int calls;
    };
    // The buffered method knows its length, so a piece that fills the buffer exactly is already
    // the last: n takes one call, n - 1 takes two. (n + 1) / 2 rounds up so that two pieces
    // suffice for an odd length too: 101 bytes go as 51 and 50, where 50 would need a third call.
    for (Boundary b : {Boundary{n, 1}, Boundary{n - 1, 2}, Boundary{n + 1, 1}, Boundary{(n + 1) / 2, 2}}) {
        ipn::Jpg2PSConverter converter(0);
        ASSERT_TRUE(converter.PrepareConversion(jpeg.c_str()));
        EXPECT_EQ(ReadAll(converter, b.capacity, &calls), job) << b.capacity;
        EXPECT_EQ(calls, b.calls) << b.capacity;
        unsigned size = 10;
        char byte[10];
        EXPECT_EQ(converter.ReadConvertedData(byte, &size), 1u);
        EXPECT_EQ(size, 0u);
    }
    // Preparing again (a new paper size) restarts the same text.
    ipn::Jpg2PSConverter again(0);
    ASSERT_TRUE(again.PrepareConversion(jpeg.c_str()));
    char head[10];
    unsigned size = sizeof head;
    // This moves the reading position by up to 10 bytes; if preparing again did not reset it, the
    // text read below would lack its beginning.
    again.ReadConvertedData(head, &size);
    ASSERT_TRUE(again.PrepareConversion(jpeg.c_str()));
    EXPECT_EQ(ReadAll(again, 4096, &calls), job);
}

TEST(HandOut, StreamedMethodAtCapacityBoundaries)
{
    Folder folder;
    std::string jpeg = MakeJpeg(folder);
    int calls = 0;
    ipn::Jpg2PSConverter first(1);
    ASSERT_TRUE(first.PrepareConversion(jpeg.c_str()));
    std::string eps = ReadAll(first, 1 << 20, &calls);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(eps.find("\n%%EOF\n"), std::string::npos);
    // With capacity n + 1 the first piece comes up short, which already shows the end. With
    // capacity 1, n calls deliver a byte and call n + 1 reports the end.
    const unsigned n = static_cast<unsigned>(eps.size());
    struct Boundary {
        unsigned capacity;
        int calls;
    };
    // A piece that fills the buffer exactly is not yet the last: the next call
    // finds the pipe closed and returns 1 with nothing.
    for (Boundary b : {Boundary{n, 2}, Boundary{n - 1, 2}, Boundary{n + 1, 1}, Boundary{1, int(n) + 1}}) {
        ipn::Jpg2PSConverter converter(1);
        ASSERT_TRUE(converter.PrepareConversion(jpeg.c_str()));
        std::string got = ReadAll(converter, b.capacity, &calls);
        // The creation date may tick between two runs.
        size_t at = got.find("%%BoundingBox");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(got.substr(at), eps.substr(eps.find("%%BoundingBox"))) << b.capacity;
        // The expected calls are derived from the first run's length, so they hold only while this
        // run's text is as long.
        if (got.size() == eps.size()) {
            EXPECT_EQ(calls, b.calls) << b.capacity;
        }
    }
}

TEST(HandOut, ClosingBeforeTheEndReleasesABlockedWriter)
{
    Folder folder;
    // Far more than a pipe holds, so the writer blocks while nobody reads.
    std::string jpeg = MakeJpeg(folder, 600, 400, true);
    // Guards the test's premise: with a much smaller picture the writer could finish without
    // blocking, and the deletions below would prove nothing.
    ASSERT_GT(ipntest::ReadFile(jpeg).size(), 100000u);
    for (unsigned readFirst : {0u, 1u, 70000u}) {
        // Held by a plain pointer so that the deletion happens at a chosen point. A converter that
        // waits for its writer shows up as a test that hangs, not as a failed expectation.
        auto* converter = new ipn::Jpg2PSConverter(1);
        ASSERT_TRUE(converter->PrepareConversion(jpeg.c_str()));
        std::vector<char> buffer(readFirst + 1);
        unsigned size = readFirst;
        if (readFirst > 0) {
            EXPECT_EQ(converter->ReadConvertedData(buffer.data(), &size), 0u);
        }
        delete converter;  // must return, not wait for a reader
    }
}

TEST(HandOut, StagingBufferKeepsOrderAcrossItsBound)
{
    ipn::StringEpsSink sink;
    std::string expected;
    // The running totals pass through 999, 1000 and 2000, and the list includes an empty piece and
    // one of 5000. Different lengths here get different letters (998 gives 'k', 1000 gives 'm'),
    // so swapped pieces would not compare equal.
    for (size_t n : {1u, 998u, 1u, 1000u, 0u, 3u, 999u, 5000u, 2u}) {
        std::string piece(n, static_cast<char>('a' + n % 26));
        sink.Stage(piece);
        expected += piece;
    }
    // Part of the text is still staged at this point; Finish has to run before sink.text is
    // complete.
    EXPECT_LT(sink.text.size(), expected.size());
    sink.Finish();
    EXPECT_TRUE(sink.closed);
    EXPECT_EQ(sink.text, expected);
    EXPECT_FALSE(sink.Stage("x", 1));
}

TEST(Ascii85, GroupsZerosAndLineRule)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Four bytes form one big-endian number written as five base-85 digits, each offset by 33:
    // "Man " is 1298230816, whose first digit is 24, so '9'. A full group of zeros shrinks to 'z'.
    // A tail of n bytes gives n + 1 digits and is not shortened, so six zeros give 'z' and then
    // "!!!".
    const Case cases[] = {
        {std::string(4, '\0'), "z~>"},
        {std::string("\0\0\0\0\0\0", 6), "z!!!~>"},
        {"Man ", "9jqo^~>"},
        {"Ma", "9jn~>"},
        {"M", "9`~>"},
    };
    for (const Case& c : cases) {
        FILE* file = fmemopen(const_cast<char*>(c.in.data()), c.in.size(), "rb");
        ASSERT_NE(file, nullptr);
        ipn::StringEpsSink sink;
        ipn::Ascii85Encode(file, sink);
        sink.Finish();
        std::fclose(file);
        EXPECT_EQ(sink.text, c.out);
    }
    // 4096 bytes that all encode to 5 digits: lines of 64, none starting with '%'.
    std::string data;
    // Neighbouring bytes differ, so no group is all zeros and none becomes 'z': 1024 groups give
    // 5120 digits, enough for many line breaks.
    for (int k = 0; k < 4096; ++k)
        data += static_cast<char>(k * 37 + 11);
    FILE* file = fmemopen(data.data(), data.size(), "rb");
    ipn::StringEpsSink sink;
    ipn::Ascii85Encode(file, sink);
    sink.Finish();
    std::fclose(file);
    size_t start = 0;
    while (start < sink.text.size()) {
        size_t end = sink.text.find('\n', start);
        if (end == std::string::npos)
            end = sink.text.size();
        EXPECT_LE(end - start, 64u);
        // A '%' may begin a line only when it is alone on it. So no line of data starts with "%%"
        // or "%!", which readers of PostScript's structuring conventions would take for a comment
        // of theirs.
        if (sink.text[start] == '%') {
            EXPECT_EQ(end - start, 1u);
        }
        start = end + 1;
    }
}

// The plug-in as a host sees it.
class PlugIn : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of at its first call, and
        // RTLD_LOCAL keeps the plug-in's exports from satisfying symbols of libraries loaded
        // later. The handle is shared by the suite's tests.
        s_library = dlopen(ipntest::BinPath("RasterInput.ipn").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(s_library, nullptr) << dlerror();
    }
    template <typename F>
    F Get(const char* name)
    {
        // Nothing checks that F matches the export's real signature. A missing name is recorded as
        // a failure, but null is still returned, and calling it would crash.
        auto f = reinterpret_cast<F>(dlsym(s_library, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    static void* s_library;
};
void* PlugIn::s_library = nullptr;

std::string g_messages;
// Stores kind and text as one line, so "3:text" in an expectation also checks the kind. Messages
// accumulate until a test clears them.
int Collect(const char* text, int kind)
{
    g_messages += std::to_string(kind) + ":" + text + "\n";
    return 0;
}
int g_answerFault = 0;  // 0 none, 1 a wrong byte, 2 a wrong size
int Answer(const void* challenge, int size, void* answer, int* answerSize)
{
    ipn::EncipherChallenge(ipn::SharedHandshakeKey(), Rc4EngineKeyMask(), static_cast<const uint8_t*>(challenge), size,
                           static_cast<uint8_t*>(answer));
    // Fault 1 changes one bit and keeps the size right; fault 2 leaves the bytes right and changes
    // just the reported size. The plug-in has to check both.
    if (g_answerFault == 1)
        static_cast<uint8_t*>(answer)[7] ^= 0x80;
    *answerSize = g_answerFault == 2 ? 16 : size;
    return 1;
}

TEST_F(PlugIn, HandshakeAcceptsTheHostAndRefusesAWrongAnswer)
{
    setenv("LANG", "C", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the caller would
    // defeat the setting above.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    Folder folder;
    std::string jpeg = MakeJpeg(folder);
    auto init = Get<InitializeInputPlugInFn>("InitializeInputPlugIn");
    auto close = Get<CloseInputPlugInFn>("CloseInputPlugIn");
    auto defaults = Get<SetInputPlugInParametersToDefaultFn>("SetInputPlugInParametersToDefault");
    RasterInputParameters parameters;
    defaults(&parameters);
    EXPECT_EQ(parameters.method, 1);

    g_messages.clear();
    g_answerFault = 0;
    InputPlugInInstance* instance = init(&parameters, Answer, 0, jpeg.c_str(), Collect);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(g_messages, "");
    close(instance);
    close(nullptr);  // does nothing

    for (int fault : {1, 2}) {
        g_messages.clear();
        g_answerFault = fault;
        EXPECT_EQ(init(&parameters, Answer, 0, jpeg.c_str(), Collect), nullptr);
        EXPECT_EQ(g_messages, "3:The calling program is not the expected host !\n");
    }
    g_messages.clear();
    EXPECT_EQ(init(&parameters, nullptr, 0, jpeg.c_str(), Collect), nullptr);
    EXPECT_EQ(g_messages, "3:The calling program is not the expected host !\n");
    // Without this reset the handshake would be refused first, and the missing file would never be
    // reported.
    g_answerFault = 0;
    g_messages.clear();
    EXPECT_EQ(init(&parameters, Answer, 0, (folder / "missing.jpg").c_str(), Collect), nullptr);
    EXPECT_EQ(g_messages, "3:The JPG file is a unknown one !\n");

    // The Chinese texts reach the host in the ANSI code page.
    setenv("LANG", "zh_CN.UTF-8", 1);
    g_messages.clear();
    g_answerFault = 1;
    EXPECT_EQ(init(&parameters, Answer, 0, jpeg.c_str(), Collect), nullptr);
    EXPECT_EQ(g_messages, std::string("3:\xB7\xC7\xB7\xA8\xB5\xC4\xB5\xF7\xD3\xC3\xD5\xDF !\n"));
    // Later tests in the same process would otherwise inherit the Chinese language and the faulty
    // answer.
    setenv("LANG", "C", 1);
    g_answerFault = 0;
}

TEST_F(PlugIn, HandshakeKeyIsASharedSetting)
{
    Folder folder;
    std::string registry = folder / "registry.ini";
    ipntest::WriteFile(registry, "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InputPlugIn]\n"
                                 "HandshakeKey = 00112233445566778899aabbccddeeff\n"
                                 "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\RC4Engine]\nKeyMask = dword:00000041\n");
    const char* old = getenv("DRAVO_REGISTRY");
    // Copied because the pointer from getenv may become invalid once setenv changes the variable.
    std::string saved = old ? old : "";
    setenv("DRAVO_REGISTRY", registry.c_str(), 1);
    ipn::HandshakeKey key = ipn::SharedHandshakeKey();
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[15], 0xFF);
    EXPECT_EQ(Rc4EngineKeyMask(), 0x41);
    std::string jpeg = MakeJpeg(folder);
    // Runs with the changed registry in its environment; success shows that host and plug-in agree
    // on the new key.
    ipntest::HostRun run = ipntest::RunHost(jpeg);
    EXPECT_EQ(run.status, 0) << run.messages;
    if (old)
        setenv("DRAVO_REGISTRY", saved.c_str(), 1);
    else
        unsetenv("DRAVO_REGISTRY");
    // The key differs again once the variable is restored, so it is read anew and not kept from
    // the first call.
    EXPECT_NE(ipn::SharedHandshakeKey(), key);
}

TEST_F(PlugIn, DataTypeVersionAndProfile)
{
    setenv("LANG", "C", 1);
    char name[260], filter[260], notice[260];
    int type = 7;
    EXPECT_EQ(Get<GetInputPlugInInputDataTypeFn>("GetInputPlugInInputDataType")(name, filter, &type), 0);
    EXPECT_STREQ(name, "JPG Format Files");
    EXPECT_STREQ(filter, "*.JPG");
    EXPECT_EQ(type, 0);
    // The name stays English after this call: the displayed texts do not follow the language type
    // set here.
    Get<SetUserInterfaceLanguageTypeFn>("SetUserInterfaceLanguageType")(2052);
    Get<GetInputPlugInInputDataTypeFn>("GetInputPlugInInputDataType")(name, filter, &type);
    EXPECT_STREQ(name, "JPG Format Files");
    Get<GetVersionNoticeInformationFn>("GetVersionNoticeInformation")(notice);
    EXPECT_NE(std::string(notice).find("1.0 0"), std::string::npos);
    EXPECT_EQ(Get<GetInputPlugInParameterBufferSizeInBytesFn>("GetInputPlugInParameterBufferSizeInBytes")(), 272);

    Folder folder;
    std::string profile = folder / "host.ini";
    auto save = Get<SaveInputPlugInParametersToProfileFn>("SaveInputPlugInParametersToProfile");
    auto restore = Get<RestoreInputPlugInParametersFromProfileFn>("RestoreInputPlugInParametersFromProfile");
    RasterInputParameters p{};
    p.method = 0;
    save(&p, profile.c_str(), "JPG");
    EXPECT_NE(ipntest::ReadFile(profile).find("JPGSELECTMETHOD=FALSE"), std::string::npos) << ipntest::ReadFile(profile);
    struct Restore {
        const char* text;
        int before;
        int after;
    };
    // "true" and "FALSE" each start from the opposite value, so the change proves that the text
    // was read. In the other cases the method is expected to stay as it was.
    for (Restore r : {Restore{"true", 0, 1}, Restore{"FALSE", 1, 0}, Restore{"yes", 0, 0}, Restore{"", 1, 1},
                      Restore{"", 0, 0}}) {
        ipntest::WriteFile(profile, std::string("[JPG]\r\nJPGSELECTMETHOD=") + r.text + "\r\n");
        p.method = r.before;
        restore(&p, profile.c_str(), "JPG");
        EXPECT_EQ(p.method, r.after) << r.text;
    }
}

TEST_F(PlugIn, OutputWithoutConverterIsAnError)
{
    setenv("LANG", "C", 1);
    Folder folder;
    std::string jpeg = MakeJpeg(folder);
    // The plug-in writes through the pointer it is given: the paper size set later appears in this
    // struct, which must therefore outlive the instance.
    RasterInputParameters parameters;
    Get<SetInputPlugInParametersToDefaultFn>("SetInputPlugInParametersToDefault")(&parameters);
    parameters.method = 0;
    g_answerFault = 0;
    InputPlugInInstance* instance =
        Get<InitializeInputPlugInFn>("InitializeInputPlugIn")(&parameters, Answer, 0, jpeg.c_str(), Collect);
    ASSERT_NE(instance, nullptr);
    // The source goes away: a new paper size cannot prepare it again.
    std::remove(jpeg.c_str());
    Get<SetPaperSizeInMMFn>("SetPaperSizeInMM")(instance, 100, 200);
    EXPECT_FLOAT_EQ(parameters.paperWidthMM, 100);
    // Drops whatever setting the paper size may have reported, so that the comparison below covers
    // the read alone.
    g_messages.clear();
    char buffer[100];
    unsigned size = sizeof buffer;
    EXPECT_EQ(Get<GetOutputDataFromInputPlugInFn>("GetOutputDataFromInputPlugIn")(instance, buffer, &size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(g_messages, "3:" + jpeg + "The JPG file is a unknown one !\n");
    Get<CloseInputPlugInFn>("CloseInputPlugIn")(instance);
}

TEST(BufferedPage, HeaderScanAndPageByComponents)
{
    Folder folder;
    std::string jpeg = MakeJpeg(folder);
    ipn::JpegHeaderScan scan;
    ASSERT_TRUE(ipn::ScanJpegHeader(jpeg.c_str(), scan));
    EXPECT_EQ(scan.width, 64);
    EXPECT_EQ(scan.height, 48);
    EXPECT_EQ(scan.components, 3);
    EXPECT_EQ(scan.precision, 8);
    EXPECT_EQ(scan.density, 1);  // cjpeg's JFIF aspect ratio 1:1
    EXPECT_FALSE(ipn::ScanJpegHeader((folder / "none.jpg").c_str(), scan));

    ipn::JpegHeaderScan grey{100, 50, 1, 8, 0, false};
    std::string page;
    // Inside a PostScript string a backslash is an escape character, so the path's backslashes
    // must appear doubled. One component selects DeviceGray, and the scale 1030 by 515 keeps the
    // picture's 2:1 shape.
    ipn::WritePage(page, "C:\\a\\b.jpg", grey);
    EXPECT_NE(page.find("(C:\\\\a\\\\b.jpg) CanOpen { closefile 0 0 tr 1030 515  scale/DeviceGray setcolorspace "
                        "100 50 8\r\nDecode101\r\n(C:\\\\a\\\\b.jpg) false jpgimage }if gr 0 setgray\r\nEOP\r\nend\r\n"),
              std::string::npos)
        << page;
    std::string trailer;
    // Here the path stands in comment lines, not in a PostScript string, so its backslashes stay
    // single.
    ipn::WriteTrailer(trailer, "C:\\a\\b.jpg");
    EXPECT_EQ(trailer, "%%Trailer\r\n%%Pages: TOPS 1\r\n%%%DocumentNeededResources: C:\\a\\b.jpg\r\n"
                       "%%+ file C:\\a\\b.jpg\r\n%%EOFF\r\n");
    // A header without usable values still yields a finished job: the box is inverted (right edge
    // 9, left edge 10), no image operator follows the scale, and the page end is written.
    ipn::JpegHeaderScan none{0, 0, 0, 0, 0, false};
    std::string job = ipn::BufferedJob("x.jpg", none);
    EXPECT_NE(job.find("%%BoundingBox: 10 633 9 631\r\n"), std::string::npos);
    EXPECT_NE(job.find("(x.jpg) CanOpen { closefile 0 0 tr 0 0  }if\r\nEOP\r\n"), std::string::npos);
    EXPECT_LT(job.size(), 0x9000u);
}

}  // namespace

namespace {

// A damaged EXIF rational (a resolution far below one dot per inch) would
// give a page beyond any coordinate: it is ignored as if none were given.
TEST(StreamedWriter, UnusableResolutionIsIgnored)
{
    std::string bytes = ipntest::ReadFile(std::string(DRAVO_TEST_DATA) + "/tiny-exif-resolution.jpg");
    ASSERT_FALSE(bytes.empty());
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    ipn::JpegImageInfo info;
    info.file = file;
    info.path = "tiny.jpg";
    ipn::StringEpsSink sink;
    ipn::WriteLevel2Eps(info, sink, 0);
    std::fclose(file);
    // The test never calls Finish, so the writer itself must have closed the sink.
    EXPECT_TRUE(sink.closed);
    bool warned = false;
    for (const std::string& note : info.notes)
        warned = warned || note.find("unusable resolution") != std::string::npos;
    ASSERT_FALSE(sink.text.empty());
    EXPECT_TRUE(warned);
    EXPECT_EQ(info.dpi, -1);
    EXPECT_NE(sink.text.find("%%BoundingBox: 0 0 "), std::string::npos);
}

}  // namespace
