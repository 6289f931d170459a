// The document kernel's part reading: a 20 MB resource part through Expat
// and the schema handler into objects, next to `xmllint --stream --noout` on
// the same file. The aim is to be at least as fast as xmllint; Debian's Expat
// alone (BM_ExpatAlone) already takes longer than xmllint on this part.
#include <platform/TempNames.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/EosMemoryStream.h"
#include "base/GeoRect.h"
#include "base/ValueArray.h"
#include "schema/Converters.h"
#include "schema/Diagnostics.h"
#include "schema/SchemaItems.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/XmlSaxReader.h"

namespace {

// Filled from one DrawParam element. Nothing here sets the fields by name: BuildResources passes
// their offsets to Member accessors and pairs each with a converter, so a field whose type changes
// needs another converter kind there, as the int32_t id has the integer one and the double width
// the real one.
struct DrawParam {
    int32_t id = 0;
    double width = 0;
    CQuirValueArray stroke;
    CQuirValueArray fill;
};

struct PathUnit {
    int32_t id = 0;
    CGeoRect boundary;
    CWideString data;
};

struct Resources {
    std::vector<DrawParam> drawParams;
    std::vector<PathUnit> paths;
};

// Gives the address of a field as the parent's address plus a byte offset. The parent is untyped,
// so the offset has to come from the very type the enclosing element's accessor returns; a wrong
// pairing still compiles and points into other memory.
class Member final : public IQuirSchemaAccessor {
public:
    explicit Member(size_t offset) : m_offset(offset) {}
    void* Get(void* parent) override { return static_cast<char*>(parent) + m_offset; }

private:
    size_t m_offset;
};

// Appends a new element to a vector member of the parent and gives it.
template <typename T, std::vector<T> Resources::*List>
class Append final : public IQuirSchemaAccessor {
public:
    // The parent must be a Resources, as the cast is unchecked. The pointer lasts only until the
    // next emplace_back on the same list, which may move the elements, so an element has to be
    // filled before its next sibling is appended.
    void* Get(void* parent) override
    {
        auto& list = static_cast<Resources*>(parent)->*List;
        list.emplace_back();
        return &list.back();
    }
    // The element lives inside the vector and has no allocation of its own to give back.
    void Discard(void*) override {}
};

// A pass-through accessor: the group element fills its parent object.
class Same final : public IQuirSchemaAccessor {
public:
    void* Get(void* parent) override { return parent; }
};

// The tree has to match what ResourcePart writes, names and nesting alike: BM_SchemaHandler treats
// a single diagnostic as a failure, so the two change together.
CQuirSchemaElement* BuildResources(CQuirSchema& s)
{
    const int32_t all = kQuirMaskAll, v = kQuirVersion10, never = kQuirNeverDeprecated;
    auto attribute = [&](const char16_t* name, size_t offset, QuirConverterKind kind, int32_t occurs) {
        auto* a = MakeAttribute({name, occurs, all, v, never}, s);
        a->SetAccessor(new Member(offset));
        a->SetConverter(MakeConverter(kind));
        return a;
    };
    auto* root = MakeElement({u"Res", QUIR_OCCURS_ONE, all, v, never}, s);
    auto* params = MakeElement({u"DrawParams", QUIR_OCCURS_OPTIONAL, all, v, never}, s);
    // The group has no object of its own. Same hands the Resources on, which the Append accessor
    // of the DrawParam children casts its parent to.
    params->SetAccessor(new Same());
    auto* param = MakeElement({u"DrawParam", QUIR_OCCURS_ANY, all, v, never}, s);
    param->SetAccessor(new Append<DrawParam, &Resources::drawParams>());
    param->AddAttribute(attribute(u"ID", offsetof(DrawParam, id), QUIR_CONVERT_INTEGER, QUIR_OCCURS_ONE))
        ->AddAttribute(attribute(u"LineWidth", offsetof(DrawParam, width), QUIR_CONVERT_REAL, QUIR_OCCURS_OPTIONAL));
    auto* stroke = MakeElement({u"StrokeColor", QUIR_OCCURS_OPTIONAL, all, v, never}, s);
    stroke->SetAccessor(new Member(offsetof(DrawParam, stroke)));
    // Offset 0, because the parent here is already the CQuirValueArray that the StrokeColor
    // accessor returned, not the DrawParam around it.
    stroke->AddAttribute(attribute(u"Value", 0, QUIR_CONVERT_COLOR, QUIR_OCCURS_ONE));
    auto* fill = MakeElement({u"FillColor", QUIR_OCCURS_OPTIONAL, all, v, never}, s);
    fill->SetAccessor(new Member(offsetof(DrawParam, fill)));
    fill->AddAttribute(attribute(u"Value", 0, QUIR_CONVERT_COLOR, QUIR_OCCURS_ONE));
    param->AddChildElement(stroke)->AddChildElement(fill);
    params->AddChildElement(param);
    auto* paths = MakeElement({u"Paths", QUIR_OCCURS_OPTIONAL, all, v, never}, s);
    paths->SetAccessor(new Same());
    auto* path = MakeElement({u"Path", QUIR_OCCURS_ANY, all, v, never}, s);
    path->SetAccessor(new Append<PathUnit, &Resources::paths>());
    path->AddAttribute(attribute(u"ID", offsetof(PathUnit, id), QUIR_CONVERT_INTEGER, QUIR_OCCURS_ONE))
        ->AddAttribute(attribute(u"Boundary", offsetof(PathUnit, boundary), QUIR_CONVERT_BOX, QUIR_OCCURS_ONE));
    auto* data = MakeElement({u"AbbreviatedData", QUIR_OCCURS_ONE, all, v, never}, s);
    data->SetAccessor(new Member(offsetof(PathUnit, data)));
    // The converter sits on the element itself, as the value is its text content and not an
    // attribute.
    data->SetConverter(MakeConverter(QUIR_CONVERT_TEXT));
    path->AddChildElement(data);
    paths->AddChildElement(path);
    root->AddChildElement(params)->AddChildElement(paths);
    return root;
}

// Fills the first half of the target with DrawParam elements and the rest with Path elements. The
// size is checked before each element, so the result runs past the target by at most one Path and
// the closing tags. IDs start at 2 and run on through both groups, so none repeats. The remainders
// keep the varying numbers in range: ID 300 gives the colour component 44 and the box number 300.
std::string ResourcePart(size_t targetBytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Res><DrawParams>";
    int id = 1;
    while (xml.size() < targetBytes / 2) {
        ++id;
        xml += "<DrawParam ID=\"" + std::to_string(id) + "\" LineWidth=\"0.353\"><StrokeColor Value=\"[R 12 34 " +
               std::to_string(id % 256) + "]\"/><FillColor Value=\"[AR 128 0 0 255]\"/></DrawParam>";
    }
    xml += "</DrawParams><Paths>";
    while (xml.size() < targetBytes) {
        ++id;
        xml += "<Path ID=\"" + std::to_string(id) + "\" Boundary=\"10.5 20.25 " + std::to_string(id % 500) +
               " 40\"><AbbreviatedData>M 0 0 L 10 0 L 10 10 B 1 2 3 4 5 6 C</AbbreviatedData></Path>";
    }
    return xml + "</Paths></Res>";
}

struct Fixture {
    std::string xml = ResourcePart(20 << 20);
    std::string path;
    CQuirSchema schema{kQuirVersion12, QUIR_SUBSET_FULL};
    CQuirSchemaElement* root = nullptr;

    Fixture()
    {
        std::error_code ec;
        path = platform::CreateTempFile("", "bench_zem_sax", ec);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before xmllint opens it.
        std::ofstream(path, std::ios::binary) << xml;
        root = BuildResources(schema);
        schema.SetRoot(QUIR_ROOT_RESOURCE, root);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& Shared()
{
    // Built on first use and kept until the process exits, so the three benchmarks read the same
    // bytes and the file stays in place for xmllint.
    static Fixture fixture;
    return fixture;
}

void BM_SchemaHandler(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        // A fresh target and log for each pass: kept ones would pile up the elements and messages
        // of earlier passes. Freeing the objects falls into the measured time too.
        Resources resources;
        CQuirDiagnostics log;
        CEosMemoryStream stream(f.xml.data(), int64_t(f.xml.size()), int64_t(f.xml.size()));
        stream.Open(EOS_MODE_READ);
        CXmlSaxReader reader;
        int32_t result = ReadQuirPart(reader, &stream, u"/Res.xml", f.root, &resources, &log);
        if (result != 0 || log.GetCount() != 0 || resources.paths.empty())
            state.SkipWithError("the part did not read cleanly");
        benchmark::DoNotOptimize(resources);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_SchemaHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parser's share: the same reading without a handler.
void BM_ExpatAlone(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        CXmlSaxReader reader;
        if (reader.ParseMemory(f.xml.data(), int64_t(f.xml.size())) != 0)
            state.SkipWithError("the part did not parse");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmllintStream(benchmark::State& state)
{
    Fixture& f = Shared();
    std::string command = "xmllint --stream --noout '" + f.path + "'";
    for (auto _ : state) {
        // The time includes starting the process and reading the file, which the two in-memory
        // benchmarks do not have. A missing xmllint also ends here, as the shell then returns a
        // nonzero status.
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed or is missing");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
