// SXC encode and decode throughput next to what plain storage costs: parsing
// the same XML with Expat and compressing it with zlib.
#include <base/BinarySchema.h>
#include <base/FileStream.h>
#include <base/Sxc.h>
#include <base/XmlPlainWriter.h>
#include <base/XmlReader.h>
#include <base/XmlSxcWriter.h>
#include <platform/CodePage.h>
#include <platform/TempNames.h>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A page part of a few thousand placed objects in nested blocks, as the
// builder writes it (about 1 MB).
std::string PagePart() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Page><Area><PhysicalBox>0 0 210 297</PhysicalBox>"
                    "<ApplicationBox>0 0 210 297</ApplicationBox></Area><PageRes>PageRes.xml</PageRes><Content>"
                    "<Layer Type=\"Body\">";
  // 200 blocks of 40 objects give 8,000 objects with ids 0 to 7999; block ids start at 100000 and
  // so never collide with them. Block 3, object 5 has id 125, BaseRef 29 (125 % 97 + 1) and a CTM
  // ending in 25.25 3.5.
  for (int block = 0; block < 200; ++block) {
    xml += "<PageBlock ID=\"" + std::to_string(100000 + block) + "\">";
    for (int i = 0; i < 40; ++i) {
      int id = block * 40 + i;
      xml += "<PageObject ID=\"" + std::to_string(id) + "\" BaseRef=\"" + std::to_string(id % 97 + 1) +
             "\" CTM=\"[1 0 0 1 " + std::to_string(i * 5) + ".25 " + std::to_string(block) + ".5]\" Boundary=\"" +
             std::to_string(i) + " " + std::to_string(block) + " 12.5 8\" DrawParam=\"" + std::to_string(i % 7) + "\"/>";
    }
    xml += "</PageBlock>";
  }
  return xml + "</Layer></Content></Page>";
}

// The input shared by the benchmarks: the XML in memory and on disk, the loaded schema, and a
// first encoded file, so that decoding has its source even when the encode benchmark is filtered
// out. `ok` covers the schema and that encoding; the Expat benchmarks need only `xml` and don't
// look at it.
struct Fixture {
  std::string folder;
  std::string xmlPath, sxcPath, outPath;
  std::string xml;
  SchemaRef schema;
  bool ok = false;

  Fixture() {
    std::error_code ec;
    folder = platform::CreateTempFolder("", "bench_sxc", ec);
    // The schema is looked up relative to the executable through /proc, so the working directory
    // doesn't matter.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto schemaPath = exe.parent_path() / "Resource" / "BinarySchema" / "QUIR_Full_v1.2.bsg";
    xml = PagePart();
    xmlPath = folder + "/page.xml";
    sxcPath = folder + "/page.sxc";
    outPath = folder + "/page.out.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before SxcEncodeFile reads it below.
    std::ofstream(xmlPath, std::ios::binary) << xml;
    // The schema has to load first; if it fails, && skips the encoding and `ok` stays false.
    ok = LoadBinarySchema(Wide(schemaPath.string()).c_str(), schema) &&
         SxcEncodeFile(Wide(xmlPath).c_str(), schema, Wide(sxcPath).c_str());
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
  // Text that can't be converted becomes an empty path.
  static std::u16string Wide(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }
};

// Built by whichever benchmark asks first, before its timed loop, and destroyed at program exit,
// which removes the folder.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_SxcEncode(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("schema or encoding failed");
    return;
  }
  auto source = Fixture::Wide(f.xmlPath), destination = Fixture::Wide(f.sxcPath);
  // Each iteration reads page.xml and rewrites page.sxc, so file access is part of the time.
  for (auto _ : state)
    benchmark::DoNotOptimize(SxcEncodeFile(source.c_str(), f.schema, destination.c_str()));
  // Throughput counts XML bytes for encoding, decoding and parsing alike, never SXC bytes;
  // otherwise the better compression would look like lower speed.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
  state.counters["xml_bytes"] = double(f.xml.size());
  state.counters["sxc_bytes"] = double(std::filesystem::file_size(f.sxcPath));
}

void BM_SxcDecode(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("schema or encoding failed");
    return;
  }
  auto source = Fixture::Wide(f.sxcPath), destination = Fixture::Wide(f.outPath);
  for (auto _ : state) {
    // Both are made anew per iteration, so opening and closing the output is timed. The writer
    // keeps a pointer to the stream and is declared after it, so it is destroyed first.
    CFileStream output(false, destination.c_str());
    CXmlPlainWriter writer(&output);
    benchmark::DoNotOptimize(SxcDecodeFile(&writer, source.c_str(), f.schema));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}

void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(data); }
// Empty, but registered so that Expat has to deliver these events as it would to a real reader.
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

// Parses the document as one final chunk, in the encoding it declares. The element count goes back
// to the caller so that the work has a visible result: for PagePart it is 8,207, from 7 outer
// elements, 200 blocks and 8,000 objects.
long ParseWithExpat(const std::string& xml) {
  long elements = 0;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &elements);
  XML_SetElementHandler(parser, CountStart, NoEnd);
  XML_SetCharacterDataHandler(parser, NoText);
  XML_Parse(parser, xml.data(), int(xml.size()), 1);
  XML_ParserFree(parser);
  return elements;
}

std::string Deflate(const std::string& xml) {
  // compress2 takes the capacity in `size` and replaces it with the compressed length, which the
  // later resize uses to trim the string.
  uLongf size = compressBound(uLong(xml.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(xml.data()), uLong(xml.size()),
            Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

void BM_ExpatParse(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state)
    benchmark::DoNotOptimize(ParseWithExpat(f.xml));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}

void BM_ExpatParsePlusDeflate(benchmark::State& state) {
  Fixture& f = Shared();
  size_t packed = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseWithExpat(f.xml));
    // Timed together with the parse; the size kept for the counter is the last iteration's.
    packed = Deflate(f.xml).size();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
  state.counters["deflate_bytes"] = double(packed);
}

// A text-heavy resource part as the page writers write it: per glyph a
// transform naming it, then its code with the pen's position (an integer
// and a real attribute, two short texts); 4,000 glyphs in 200 texts.
bool WriteTextPage(IXmlSxcWriter& w, std::vector<uint8_t>& coded) {
  // Puts the begin and end calls around whatever `write` emits, so an attribute can't be left
  // open.
  auto attribute = [&](const char16_t* name, auto write) {
    w.BeginAttribute(name);
    write();
    w.EndAttribute();
  };
  w.StartDocument(nullptr);
  w.StartElement(u"Res");
  attribute(u"BaseLoc", [&] { w.WriteText(u"Res", -1, 0); });
  w.StartElement(u"Texts");
  for (int text = 0; text < 200; ++text) {
    w.StartElement(u"Text");
    attribute(u"ID", [&] { w.WriteLong(600 + text); });
    attribute(u"Font", [&] { w.WriteLong(text % 9 + 1); });
    attribute(u"Size", [&] { w.WriteDouble(10.909); });
    for (int glyph = 0; glyph < 20; ++glyph) {
      char16_t glyphs[8] = u"[";
      // The first digit runs from 1 to 9 and the second from 0 to 9, so the text is always four
      // characters, matching the length passed below. Text 12, glyph 10 gives "[22]".
      glyphs[1] = static_cast<char16_t>(u'1' + glyph % 9);
      glyphs[2] = static_cast<char16_t>(u'0' + text % 10);
      glyphs[3] = u']';
      w.StartElement(u"CGTransform");
      attribute(u"CodePosition", [&] { w.WriteLong(0); });
      w.StartElement(u"Glyphs");
      w.WriteText(glyphs, 4, 0);
      w.EndElement(u"Glyphs");
      w.EndElement(u"CGTransform");
      w.StartElement(u"TextCode");
      attribute(u"x", [&] { w.WriteDouble(317.5 + glyph * 19.051); });
      // Only the first glyph of a text carries y; the other 19 give x alone. Text 1 starts at x
      // 317.5, y 222.093.
      if (glyph == 0)
        attribute(u"y", [&] { w.WriteDouble(204.893 + text * 17.2); });
      const char16_t code = static_cast<char16_t>(u'a' + glyph);
      // `code` is a single character with no terminator, so its length has to be passed.
      w.WriteText(&code, 1, 1);
      w.EndElement(u"TextCode");
    }
    w.EndElement(u"Text");
  }
  w.EndElement(u"Texts");
  w.EndElement(u"Res");
  w.EndDocument();
  return w.Finish(coded, size_t(1) << 26) == SxcMemoryResult::Done;
}

void BM_SxcWriterTextPage(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.ok) {
    state.SkipWithError("schema or encoding failed");
    return;
  }
  std::vector<uint8_t> coded;
  for (auto _ : state) {
    std::unique_ptr<IXmlSxcWriter> writer(CreateXmlSxcWriter(f.schema));
    // clear keeps the vector's capacity, so later iterations can reuse the storage, while the
    // writer is new each time.
    coded.clear();
    // The null test comes first, since WriteTextPage dereferences the writer.
    if (!writer || !WriteTextPage(*writer, coded)) {
      state.SkipWithError("the part was refused");
      return;
    }
  }
  state.counters["coded_bytes"] = double(coded.size());
}

}  // namespace

// Registered outside the unnamed namespace, whose functions are still visible in this file.
BENCHMARK(BM_SxcWriterTextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SxcEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SxcDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParsePlusDeflate)->Unit(benchmark::kMillisecond);
