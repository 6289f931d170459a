// Shading objects from dictionaries and streams, and their drawing: the
// cases of the builders, mesh reading at the end of the data whatever Length
// says, and strips, meshes and function grids kept inside the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentContext.h"
#include "content/GraphicsState.h"
#include "content/Shading.h"

namespace {

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document whose object 3 is the given body.
struct ShadingDoc {
    explicit ShadingDoc(const std::string& body)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, body}},
                       "/Root 1 0 R"))
    {
        doc.doc.GetXRef()->FetchObject(&value, 3, 0);
    }
    // The shading of object 3 as a resource builds it (a stream with its data).
    std::unique_ptr<CSLShading> Build() const
    {
        return std::unique_ptr<CSLShading>(
            PdfCreateShading(value, value.GetType() == PDFOBJ_STREAM ? value : CHULObjectHandle()));
    }
    MemoryDoc doc;
    CHULObjectHandle value;
};

const std::string kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

std::string Axial(const std::string& more)
{
    return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " + kRedToBlue + " " + more +
           " >>";
}

TEST(PdfShading, BuildersAcceptAndRefuseAsTheEntriesSay)
{
    struct Case {
        const char* name;
        std::string body;
        bool built;
    };
    const std::string mesh = "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8";
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
    const std::vector<Case> cases = {
        {"axial", Axial(""), true},
        {"type 5", Stream("/ShadingType 5 /VerticesPerRow 2 " + mesh, std::string(12, '\0')), false},
        {"type 6", Stream("/ShadingType 6 " + mesh, std::string(12, '\0')), false},
        {"type 7", Stream("/ShadingType 7 " + mesh, std::string(12, '\0')), false},
        {"type as a real", "<< /ShadingType 2.0 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + kRedToBlue +
                               " >>",
         false},
        {"five coordinates", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0 1] /Function " + kRedToBlue +
                                 " >>",
         false},
        {"radial with four coordinates",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function " + kRedToBlue + " >>", false},
        {"no colour space", "<< /ShadingType 2 /Coords [0 0 1 0] /Function " + kRedToBlue + " >>", false},
        {"function missing", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>", false},
        {"nine functions", "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function [" + nine + "] >>",
         false},
        {"mesh without stream data", "<< /ShadingType 4 " + mesh + " >>", false},
        {"mesh with no bits per coordinate", Stream("/ShadingType 4 " + mesh + " /BitsPerCoordinate 0", "x"), false},
        {"function-based", "<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] "
                           "/C0 [0] /C1 [1] /N 1 >> >>",
         true},
    };
    for (const Case& c : cases) {
        ShadingDoc doc(c.body);
        EXPECT_EQ(doc.Build() != nullptr, c.built) << c.name;
    }
}

TEST(PdfShading, OptionalEntriesFallBackToTheirDefaults)
{
    {
        auto shading = ShadingDoc(Axial("/Domain [0 1 2] /Extend [true 1] /BBox [(a) 1 (b) 3]")).Build();
        ASSERT_TRUE(shading);
        auto* axial = static_cast<CSLAxialShading*>(shading.get());
        EXPECT_EQ(axial->t0, 0);
        EXPECT_EQ(axial->t1, 1);
        EXPECT_TRUE(axial->extendStart);
        EXPECT_FALSE(axial->extendEnd);
        EXPECT_TRUE(axial->hasBBox);
        EXPECT_EQ(axial->bbox[0], 0);
        EXPECT_EQ(axial->bbox[1], 1);
        EXPECT_EQ(axial->bbox[2], 0);
    }
    {
        auto rgb = ShadingDoc(Axial("/Background [1 0 0]")).Build();
        ASSERT_TRUE(rgb);
        EXPECT_TRUE(rgb->hasBackground);
        auto gray = ShadingDoc("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Background [1 0 0] "
                               "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>")
                        .Build();
        ASSERT_TRUE(gray);
        EXPECT_FALSE(gray->hasBackground);
    }
    {
        auto shading = ShadingDoc("<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 "
                                  "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Matrix [1 0 0 1 5] >>")
                           .Build();
        ASSERT_TRUE(shading);
        auto* function = static_cast<CSLFunctionShading*>(shading.get());
        EXPECT_EQ(function->xMin, 0);
        EXPECT_EQ(function->xMax, 1);
        EXPECT_EQ(function->yMin, 0);
        EXPECT_EQ(function->yMax, 1);
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(function->matrix[i], identity[i]);
    }
}

TEST(PdfShading, OneFunctionPerComponentFillsEachComponent)
{
    auto shading = ShadingDoc("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function ["
                              "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"
                              "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"
                              "<< /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >>] >>")
                       .Build();
    ASSERT_TRUE(shading);
    double out[8] = {};
    static_cast<CSLAxialShading*>(shading.get())->EvalFunctions(0.25, out);
    EXPECT_DOUBLE_EQ(out[0], 0.25);
    EXPECT_DOUBLE_EQ(out[1], 0.75);
    EXPECT_DOUBLE_EQ(out[2], 0.5);
}

TEST(PdfShading, PatternsOfTypeTwoGiveTheirShadingPlacedByTheirMatrix)
{
    const std::string shading = "/Shading " + Axial("");
    ShadingDoc doc("<< /Pattern << /Placed << /PatternType 2 /Matrix [2 0 0 2 10 20] " + shading +
                   " >> /FiveNumbers << /PatternType 2 /Matrix [2 0 0 2 10] " + shading +
                   " >> /TilingAsDict << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 "
                   "/YStep 1 >> /NoShading << /PatternType 2 >> >> >>");
    CPdfContentContext context(&doc.doc.doc, doc.value, nullptr, doc.doc.doc.GetObjectCache(), 0);
    struct Case {
        const char* name;
        bool found;
        double a, e;
    };
    for (const Case& c : std::vector<Case>{{"Placed", true, 2, 10},
                                           {"FiveNumbers", true, 1, 0},
                                           {"TilingAsDict", false, 0, 0},
                                           {"NoShading", false, 0, 0},
                                           {"Missing", false, 0, 0}}) {
        CSLGraphicObject* object = context.GetPattern(doc.doc.doc.GetNameTable()->Intern(c.name));
        ASSERT_EQ(object != nullptr, c.found) << c.name;
        if (object == nullptr)
            continue;
        ASSERT_EQ(object->GetKind(), GRAPHIC_SHADING) << c.name;
        auto* found = static_cast<CSLShading*>(object);
        EXPECT_TRUE(found->HasPatternMatrix()) << c.name;
        EXPECT_EQ(found->GetPatternMatrix()[0], c.a) << c.name;
        EXPECT_EQ(found->GetPatternMatrix()[4], c.e) << c.name;
        object->Release();
    }
}

// Vertices of 8-bit flags, coordinates and colour samples.
std::string Vertices(const std::vector<std::vector<int>>& list)
{
    std::string out;
    for (const auto& v : list)
        for (int byte : v)
            out += static_cast<char>(byte);
    return out;
}

const std::string kMeshEntries = "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                                 "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]";

TEST(PdfShading, MeshReadsEveryCompleteVertexWhateverLengthSays)
{
    std::vector<std::vector<int>> list;
    for (int i = 0; i < 200; ++i)
        list.push_back({i == 0 ? 7 : 1, i % 250, (i * 7) % 250, 255, 0, 0});
    const std::string data = Vertices(list);
    struct Case {
        const char* name;
        std::string data;
        size_t vertices;
    };
    const std::vector<Case> cases = {
        {"all", data, 200},
        {"last vertex cut", data + std::string("\0\x10\x10\xff", 4), 200},
    };
    for (const Case& c : cases) {
        // Compressed, the stream's Length is far below the vertex data it holds.
        ShadingDoc doc(Stream(kMeshEntries + " /Filter /FlateDecode", Deflate(c.data)));
        auto shading = doc.Build();
        ASSERT_TRUE(shading) << c.name;
        auto* mesh = static_cast<CSLMeshShading*>(shading.get());
        ASSERT_EQ(mesh->vertices.size(), c.vertices * 6) << c.name;
        EXPECT_EQ(mesh->vertices[0], 3) << "a flag of 7 is stored as 3";
        EXPECT_EQ(mesh->vertices[3], 1);
        EXPECT_EQ(mesh->vertices[4], 0);
    }
}

// A raster target of w x h white pixels.
struct RasterPage {
    RasterPage(int32_t w, int32_t h) : device(NewHULRenderDevice(1)), pixels(size_t(w) * size_t(h), 0xFFFFFFFFu)
    {
        target.width = w;
        target.height = h;
        target.pixelFormat = 2;
        target.dpi = 72;
        target.pixels = pixels.data();
        double dpi[2] = {72, 72};
        context = device->CreateContext(HUL_TARGET_BUFFER, &target, &dpi[0], &dpi[1]);
        width = w;
    }
    ~RasterPage() { device->ReleaseContext(context); }
    RasterPage(const RasterPage&) = delete;
    RasterPage& operator=(const RasterPage&) = delete;
    // Draws with a fresh state, shading space as device space.
    void Draw(CSLGraphicObject& object)
    {
        CSLState state;
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        object.Draw(device.get(), context, identity, nullptr, nullptr, &state, false, false);
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu; }

    std::unique_ptr<IHULRenderDevice> device;
    std::vector<uint32_t> pixels;
    RenderTarget target;
    void* context = nullptr;
    int32_t width = 0;
};

TEST(PdfShading, MeshFarOutsideTheTargetIsDrawnOnlyInside)
{
    // One triangle across a huge area and one inside: a 40 x 40 target takes
    // the part inside its clip.
    const std::string entries = "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                "/BitsPerFlag 8 /Decode [-100000 100000 -100000 100000 0 1 0 1 0 1]";
    auto at = [](double v) {
        const int raw = static_cast<int>((v + 100000) / 200000 * 65535 + 0.5);
        return std::vector<int>{raw >> 8, raw & 255};
    };
    std::string data;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{-90000, -90000}, {90000, -90000}, {0, 90000}}) {
        data += '\0';
        for (int b : at(x))
            data += static_cast<char>(b);
        for (int b : at(y))
            data += static_cast<char>(b);
        data += std::string("\0\0\xff", 3);
    }
    ShadingDoc doc(Stream(entries, data));
    auto shading = doc.Build();
    ASSERT_TRUE(shading);
    RasterPage page(40, 40);
    page.Draw(*shading);
    // Blue, within a level of the vertices' colour.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {0, 39}, {39, 0}}) {
        const uint32_t pixel = page.At(x, y);
        EXPECT_LE(pixel >> 16, 1u) << x << "," << y;
        EXPECT_LE((pixel >> 8) & 255, 1u) << x << "," << y;
        EXPECT_GE(pixel & 255, 254u) << x << "," << y;
    }
}

TEST(PdfShading, FunctionShadingOverAHugeAreaDrawsOnlyTheTarget)
{
    ShadingDoc doc("<< /ShadingType 1 /ColorSpace /DeviceGray /Matrix [1000000 0 0 1000000 -500000 -500000] "
                   "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >> >>");
    auto shading = doc.Build();
    ASSERT_TRUE(shading);
    RasterPage page(30, 20);
    page.Draw(*shading);
    EXPECT_EQ(page.At(0, 0), 0u);
    EXPECT_EQ(page.At(29, 19), 0u);
}

// The fills a shading makes on the recording device.
std::vector<std::string> Fills(CSLShading& shading, const double clip[4])
{
    CRecordingDevice device;
    std::copy(clip, clip + 4, device.clipBounds);
    CSLState state;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    shading.Draw(&device, &device, identity, nullptr, nullptr, &state, false, false);
    std::vector<std::string> fills;
    for (const std::string& call : device.calls)
        if (call.rfind("fill", 0) == 0)
            fills.push_back(call);
    return fills;
}

TEST(PdfShading, AxialStripsMergeEqualColoursAndStopAtTheEndsWithoutExtend)
{
    const double clip[4] = {-50, -10, 150, 10};
    auto constant = ShadingDoc("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Extend [true true] "
                               "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> >>")
                        .Build();
    ASSERT_TRUE(constant);
    EXPECT_EQ(Fills(*constant, clip).size(), 1u) << "a constant colour is one strip";

    auto ramp = ShadingDoc(Axial("")).Build();
    ASSERT_TRUE(ramp);
    const auto fills = Fills(*ramp, clip);
    ASSERT_GT(fills.size(), 100u);
    EXPECT_LE(fills.size(), 256u);
    // Without Extend nothing is painted before 0 or past 100.
    for (const std::string& fill : fills) {
        std::istringstream words(fill);
        std::string word;
        while (words >> word)
            if (word == "line") {
                double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                words >> x1 >> y1 >> x2 >> y2;
                for (double x : {x1, x2}) {
                    EXPECT_GE(x, -1.0) << fill;
                    EXPECT_LE(x, 100.5) << fill;
                }
            }
    }
}

TEST(PdfShading, RadialRingsStopAtTheLimitOfTheirExtension)
{
    // r1 > r0 and extendEnd: at most 20 times the circle, however large the clip.
    auto shading = ShadingDoc("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 10] /Extend [false true] "
                              "/Function " + kRedToBlue + " >>")
                       .Build();
    ASSERT_TRUE(shading);
    const double clip[4] = {-100000, -100000, 100000, 100000};
    const auto fills = Fills(*shading, clip);
    ASSERT_FALSE(fills.empty());
    EXPECT_LE(fills.size(), 256u);
}

}  // namespace
