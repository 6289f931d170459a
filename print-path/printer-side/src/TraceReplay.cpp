// The trace replayer: records given by field name in JSON, read whole and
// checked before anything is built, then handed to print capture in order.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <cstring>
#include <memory>
#include <vector>

#include "PrinterSide.h"
#include "platform/CodePage.h"
#include "printcapture/PrintCapture.h"

namespace printerside {

namespace {

// ReadTrace and ReadSegments check these limits before they copy the elements, so an oversized
// trace is refused early and no book is begun. The record limit also bounds the paths of one
// record.
constexpr size_t kMaxTracePages = 256;
constexpr size_t kMaxTraceRecords = 10000;
constexpr size_t kMaxTraceSegments = 10000;

using Json = nlohmann::json;

// A missing key and a text that does not convert from UTF-8 both give an empty string. A value
// that is not a string throws, which makes the whole trace unreadable.
std::u16string Wide(const Json& node, const char* key)
{
    const auto found = node.find(key);
    if (found == node.end())
        return {};
    return platform::Utf8ToUtf16(found->get<std::string>()).value_or(u"");
}

// A 32-bit integer of a JSON number; a value out of range is refused, not cast.
int32_t Int32Of(const Json& value)
{
    if (value.is_number_integer()) {
        // Unsigned values are capped at INT64_MAX before the conversion. Without the cap
        // 18446744073709551615 would turn into -1 and pass the range check below.
        const int64_t v = value.is_number_unsigned() ? int64_t(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                                                     : value.get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX)
            return int32_t(v);
    } else if (value.is_number_float()) {
        // The range is tested on the double, because converting an out-of-range double to an
        // integer is undefined. A fraction is cut toward zero, so 2.7 gives 2.
        const double v = value.get<double>();
        if (std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX)
            return int32_t(v);
    }
    throw std::invalid_argument("a value is not a 32-bit integer");
}

// The fallback stands in only for a missing key; a present value of the wrong kind throws.
// Integers go through Int32Of because the library's own get would cast a large number without
// complaint.
template <class T>
T Field(const Json& node, const char* key, T fallback)
{
    const auto found = node.find(key);
    if (found == node.end())
        return fallback;
    if constexpr (std::is_same_v<T, int32_t>)
        return Int32Of(*found);
    else
        return found->get<T>();
}

// An empty list in the trace stays empty and does not become the fallback, so ReadPath refuses it
// by its size.
std::vector<int32_t> Int32List(const Json& node, const char* key, std::vector<int32_t> fallback)
{
    const auto found = node.find(key);
    if (found == node.end())
        return fallback;
    std::vector<int32_t> out;
    for (const Json& value : found->get<std::vector<Json>>())
        out.push_back(Int32Of(value));
    return out;
}

// units counts the terminator and must be at least 1, or units - 1 wraps around. Longer text is
// cut: a face name field of 128 units keeps 127.
void PutText(char16_t* field, size_t units, const std::u16string& text)
{
    const size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.data(), n, field);
    field[n] = u'\0';
}

FontRecord ReadFont(const Json& node)
{
    FontRecord font {};
    PutText(font.faceName, 128, Wide(node, "face"));
    font.bold = Field<int32_t>(node, "bold", 0);
    font.italic = Field<int32_t>(node, "italic", 0);
    font.charset = uint8_t(Field<int32_t>(node, "charset", 0));
    font.vertical = Field<int32_t>(node, "vertical", 0);
    font.embedAlways = Field<int32_t>(node, "embedAlways", 0);
    return font;
}

// Starts from a zeroed record, so matrix and matrixFlag stay zero unless the trace gives a matrix.
TextRecord ReadText(const Json& node)
{
    TextRecord run {};
    PutText(run.text, kPrintTextUnits, Wide(node, "text"));
    run.fontId = Field<int32_t>(node, "font", 0);
    run.styleA = Field<int32_t>(node, "styleA", 0);
    run.styleB = Field<int32_t>(node, "styleB", 0);
    run.size = Field<double>(node, "size", 10);
    run.readDirection = Field<int32_t>(node, "readDirection", 0);
    run.charDirection = Field<int32_t>(node, "charDirection", 0);
    run.color = Field<int32_t>(node, "color", 0);
    if (const auto m = node.find("matrix"); m != node.end()) {
        const auto values = m->get<std::vector<double>>();
        // The count is checked before the copy into the fixed array; any other number of values
        // refuses the trace.
        if (values.size() != 6)
            throw std::invalid_argument("a matrix holds six values");
        std::copy(values.begin(), values.end(), run.matrix);
        run.matrixFlag = 1;
    }
    // One coordinate is enough to set the flag, and the other then counts as 0: a record with only
    // "x": 50 gets the origin (50, 0).
    run.originFlag = node.contains("x") || node.contains("y") ? 1 : 0;
    run.originX = Field<double>(node, "x", 0);
    run.originY = Field<double>(node, "y", 0);
    run.joinKey1 = Field<int32_t>(node, "join1", 0);
    run.joinKey2 = Field<int32_t>(node, "join2", 0);
    run.charDistance = Field<double>(node, "charDistance", 0);
    run.codeKind = Field<int32_t>(node, "codeKind", 1);
    return run;
}

// The record and the segments its pointers will refer to are kept together, so they live equally
// long. The pointers stay unset until Replay fills them.
struct TracePath {
    PathRecord record {};
    std::vector<PathSegment> shape, clip;
};

std::vector<PathSegment> ReadSegments(const Json& node, const char* key)
{
    std::vector<PathSegment> out;
    const auto found = node.find(key);
    if (found == node.end())
        return out;
    if (found->size() > kMaxTraceSegments)
        throw std::invalid_argument("too many segments");
    for (const Json& s : *found) {
        PathSegment segment {};
        segment.type = Field<int32_t>(s, "type", 0);
        // Missing points leave p at zero, which suits segment types without coordinates; fewer
        // than six values fill the front of p.
        const auto points = Field<std::vector<double>>(s, "p", {});
        if (points.size() > 6)
            throw std::invalid_argument("a segment holds at most six values");
        std::copy(points.begin(), points.end(), segment.p);
        out.push_back(segment);
    }
    return out;
}

// The path lives on the heap, so its address holds when the owning vector grows or the record is
// moved. Replay relies on that when it chains one path's record to the next.
std::unique_ptr<TracePath> ReadPath(const Json& node)
{
    auto path = std::make_unique<TracePath>();
    PathRecord& r = path->record;
    r.lineWidth = Field<double>(node, "lineWidth", 1);
    r.winding = Field<int32_t>(node, "winding", 1);
    const auto brush = Int32List(node, "brush", {0, 0, 0});
    const auto pen = Int32List(node, "pen", {0, 0, 0});
    const auto dash = Field<std::vector<double>>(node, "dash", {-1, -1, -1});
    // Checked before the loop below, which indexes brush and pen without looking at their sizes.
    if (brush.size() != 3 || pen.size() != 3 || dash.size() != 3)
        throw std::invalid_argument("brush, pen and dash hold three values");
    for (int k = 0; k < 3; ++k) {
        // Colour parts are clamped before the narrowing to a byte: 300 becomes 255 and -5 becomes
        // 0, where a plain cast would wrap them.
        r.brush[k] = uint8_t(std::clamp(brush[k], 0, 255));
        r.pen[k] = uint8_t(std::clamp(pen[k], 0, 255));
    }
    r.dash1 = dash[0];
    r.dash2 = dash[1];
    r.dashOffset = dash[2];
    r.brushOpacity = Field<double>(node, "brushOpacity", 1);
    r.penOpacity = Field<double>(node, "penOpacity", 1);
    r.lineStyle40 = Field<int32_t>(node, "lineStyle40", 0);
    r.lineStyle44 = Field<int32_t>(node, "lineStyle44", 0);
    r.paintMode = Field<int32_t>(node, "paintMode", 2);
    path->shape = ReadSegments(node, "segments");
    path->clip = ReadSegments(node, "clip");
    return path;
}

// Chains the segments in vector order and ends the chain with null. The links point into the
// vector's own storage, so nothing may be added to the vector afterwards.
void Link(std::vector<PathSegment>& segments)
{
    for (size_t k = 0; k < segments.size(); ++k)
        segments[k].next = k + 1 < segments.size() ? &segments[k + 1] : nullptr;
}

// One call of the trace. The value of call decides which of the other fields ReadTrace has filled
// and Replay reads; the rest keep their defaults.
struct TraceRecord {
    std::string call;
    FontRecord font {};
    bool withFont = false;
    TextRecord text {};
    std::vector<std::unique_ptr<TracePath>> paths;
    std::string log;
};

// start and end tell ReplayTrace whether to call StartPage and EndPage itself around the records.
// A trace can switch either off to replay a page that lacks the call or has its own EndPage
// record.
struct TracePage {
    int32_t a = 0, b = 0, width = 0, height = 0;
    bool start = true, end = true;
    std::vector<TraceRecord> records;
};

struct Trace {
    printjob::PrintConfig config;
    std::vector<TracePage> pages;
    bool finalSave = true;
};

// Fills trace or throws. The objects "settings" and "pages" must be present, since at() throws
// without them, while a missing text setting is merely empty. On a throw the trace may be half
// filled, so the caller must drop it.
void ReadTrace(const std::string& text, Trace& trace)
{
    const Json root = Json::parse(text);
    const Json& s = root.at("settings");
    printjob::PrintConfig& c = trace.config;
    c.srcFile = Wide(s, "SrcFile");
    c.destFile = Wide(s, "DestFile");
    c.tplName = Wide(s, "TplName");
    c.coverFile = Wide(s, "CoverFile");
    c.watermarkFile = Wide(s, "WatermarkFile");
    c.securityFile = Wide(s, "SecurityFile");
    c.wordInfoFile = Wide(s, "WordInfoFile");
    // Tested with contains so that a missing key leaves the default that PrintConfig itself gives,
    // which a fallback here would have to repeat.
    if (s.contains("JobID"))
        c.jobId = Int32Of(s.at("JobID"));
    if (s.contains("PPT_Width"))
        c.pptWidth = s.at("PPT_Width").get<double>();
    if (s.contains("PPT_Height"))
        c.pptHeight = s.at("PPT_Height").get<double>();
    trace.finalSave = Field<bool>(root, "finalSave", true);
    const Json& pages = root.at("pages");
    if (pages.size() > kMaxTracePages)
        throw std::invalid_argument("too many pages");
    for (const Json& p : pages) {
        TracePage page;
        page.a = Field<int32_t>(p, "a", 0);
        page.b = Field<int32_t>(p, "b", 0);
        // Without a size the page is A4 in tenths of a millimetre, 210 by 297 mm.
        page.width = Field<int32_t>(p, "width", 2100);
        page.height = Field<int32_t>(p, "height", 2970);
        page.start = Field<bool>(p, "startPage", true);
        page.end = Field<bool>(p, "endPage", true);
        const Json records = Field<Json>(p, "records", Json::array());
        if (records.size() > kMaxTraceRecords)
            throw std::invalid_argument("too many records");
        for (const Json& r : records) {
            TraceRecord record;
            record.call = r.at("call").get<std::string>();
            if (record.call == "UseFont") {
                record.font = ReadFont(r);
            } else if (record.call == "AddText" || record.call == "QueueText") {
                record.text = ReadText(r);
                if (r.contains("fontRecord")) {
                    record.font = ReadFont(r.at("fontRecord"));
                    record.withFont = true;
                }
            } else if (record.call == "Draw" || record.call == "QueuePaths") {
                const Json& list = r.at("paths");
                if (list.size() > kMaxTraceRecords)
                    throw std::invalid_argument("too many paths");
                for (const Json& path : list)
                    record.paths.push_back(ReadPath(path));
            } else if (record.call == "WriteLog") {
                record.log = r.at("text").get<std::string>();
            } else if (record.call != "EndPage") {
                // An unknown call is refused while reading, so Replay needs no branch for it. A
                // new call has to be added in both functions. EndPage carries no data and passes
                // through.
                throw std::invalid_argument("unknown call " + record.call);
            }
            page.records.push_back(std::move(record));
        }
        trace.pages.push_back(std::move(page));
    }
}

// Makes the one page call the record names. WriteLog belongs to the document, so ReplayTrace
// handles it and does not pass it here.
void Replay(CPrnPage* page, TraceRecord& record)
{
    if (record.call == "UseFont") {
        page->UseFont(&record.font);
    } else if (record.call == "AddText") {
        page->AddText(&record.text, record.withFont ? &record.font : nullptr);
    } else if (record.call == "QueueText") {
        page->QueueText(&record.text);
    } else if (record.call == "EndPage") {
        page->EndPage();
    } else if (record.call == "Draw" || record.call == "QueuePaths") {
        for (size_t k = 0; k < record.paths.size(); ++k) {
            TracePath& path = *record.paths[k];
            // Linking waits until now because the segments have their final place only after
            // reading has finished. An empty list becomes a null pointer, not a pointer to
            // nothing.
            Link(path.shape);
            Link(path.clip);
            path.record.shape = path.shape.empty() ? nullptr : path.shape.data();
            path.record.clip = path.clip.empty() ? nullptr : path.clip.data();
            path.record.next = k + 1 < record.paths.size() ? &record.paths[k + 1]->record : nullptr;
        }
        if (record.paths.empty())
            return;
        // QueuePaths gets only the head and reaches the others through next, so the whole chain
        // must be linked before the call. Draw is called once for each path, in order.
        if (record.call == "QueuePaths")
            page->QueuePaths(&record.paths[0]->record);
        else
            for (const auto& path : record.paths)
                page->Draw(&path->record);
    }
}

}  // namespace

JobOutcome ReplayTrace(const std::string& json, printjob::PrintConfig* config, const std::u16string* output)
{
    JobOutcome outcome;
    Trace trace;
    try {
        // The whole trace is read before the builder is asked for, so a mistake on the last page
        // leaves no half-built book. Parse errors, wrong types and exceeded limits arrive in the
        // same handler.
        ReadTrace(json, trace);
    } catch (const std::exception& error) {
        outcome.code = -2;
        outcome.message = std::string("the trace cannot be read: ") + error.what();
        return outcome;
    }
    // The replacement comes before the copy to config and before FillJobSettings, so the caller
    // and the job both see the path in use.
    if (output)
        trace.config.destFile = *output;
    if (config)
        *config = trace.config;
    CPrnBuilder* builder = PrintToQUIR();
    if (!builder) {
        outcome.code = kPrintNoKernel;
        return outcome;
    }
    JobRecord record {};
    CPrnDoc* document = builder->NewDocument(&record);
    JobSettings settings;
    // settings points at texts inside trace.config, so the trace must stay alive and its strings
    // unchanged while the job uses them.
    FillJobSettings(trace.config, settings);
    int32_t code = document ? document->Create() : kPrintNoBuilderFile;
    if (code == 0)
        document->BeginJob(&settings);
    // A failed Create leaves code nonzero. The loop and the save are then skipped, but the
    // clean-up below still runs.
    for (size_t n = 0; code == 0 && n < trace.pages.size(); ++n) {
        TracePage& p = trace.pages[n];
        CPrnPage* page = document->NewPage(p.a, p.b, p.width, p.height);
        if (p.start)
            page->StartPage();
        for (TraceRecord& r : p.records) {
            if (r.call == "WriteLog")
                document->WriteLog(r.log.c_str());
            else
                Replay(page, r);
        }
        if (p.end)
            page->EndPage();
        ++outcome.pages;
        // Pages are reported from 1: the first of three pages reports 1 and 3.
        ReportPage(trace.config, int(n + 1), int(trace.pages.size()));
    }
    // With finalSave off the document is deleted without a save and code stays 0, so the outcome
    // counts as a success.
    if (code == 0 && trace.finalSave)
        code = document->FinalSave();
    // The document goes before the builder that made it.
    builder->DeleteDocument(document);
    builder->Release();
    outcome.code = code;
    if (code != 0)
        outcome.message = "the book could not be saved (code " + std::to_string(code) + ")";
    return outcome;
}

}  // namespace printerside
