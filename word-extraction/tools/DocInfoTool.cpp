// docinfo-tool: runs the exports of libDocInfoProbe.so from the command line.
//
//   docinfo-tool outline-quir XML     the outline as QUIR outline records
//   docinfo-tool outline-zid XML      the outline as ZID catalogue records
//   docinfo-tool goto XML             go-to-page links
//   docinfo-tool address XML          address links
//   docinfo-tool struct XML           counts and records of the structure part
//   docinfo-tool bypage XML PAGE      one page's text area and paragraphs
//   docinfo-tool write XML RECORDS       a Word-structure XML from a record list
//   docinfo-tool to-zid XML ZID       outline and links written into a ZID file
//   docinfo-tool extract MODEL|DOCUMENT XML
//                                     the file run (ExtractWordInfo); a .json
//                                     argument is a fake host's model, which
//                                     serves as the automation host
//   docinfo-tool extract-logged MODEL|DOCUMENT XML STRUCTURE
//                                     the logged file run (ExtractWordInfoForZul)
//                                     with the structure pass when STRUCTURE is 1;
//                                     its log is DOCUMENT.log
//   (every reader command takes --idle P1,P2,... before its arguments)
//
// RECORDS lines (UTF-8, fields separated by tabs):
//   outline NUMBER PARENT PAGE X Y TITLE
//   goto OWNER LEFT TOP RIGHT BOTTOM DEST X Y
//   address OWNER LEFT TOP RIGHT BOTTOM ADDRESS
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docinfo/DocInfoProbe.h"
#include "platform/CodePage.h"
#include "platform/automation/Dispatch.h"

namespace {

// Invalid UTF-8 turns into an empty string instead of stopping the command, so a bad path reaches
// the exports as an empty path and a bad title as an empty title.
std::u16string Wide(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

// Text that cannot be converted prints as nothing; the rest of the output line still appears.
std::string Utf8(std::u16string_view text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

// Reads a fixed-size ANSI field. strnlen stops at the first zero byte or at `size`, so a field
// filled to its last byte needs no terminator. The bytes then go through UTF-16 to reach the UTF-8
// that is printed.
std::string FromAnsi(const char* field, size_t size)
{
    const std::u16string wide = platform::AnsiToUtf16(std::string_view(field, strnlen(field, size))).value_or(u"");
    return Utf8(wide);
}

// The returned 2 becomes the exit code for a command line or input line that was not accepted.
// Commands return 1 when an export fails and 0 on success, and main prints its failure message
// only for 1.
int Usage()
{
    std::fputs("usage: docinfo-tool outline-quir|outline-zid|goto|address|struct XML\n"
               "       docinfo-tool bypage XML PAGE | write XML RECORDS | to-zid XML ZID\n"
               "       docinfo-tool extract MODEL.json|DOCUMENT XML\n"
               "       docinfo-tool extract-logged MODEL.json|DOCUMENT XML 0|1\n",
               stderr);
    return 2;
}

// Runs an export in two calls: with a null buffer it reports the number of records, then it is
// called again to fill a vector of that size. Record has to be named by the caller, since it
// cannot be deduced before the vector type matches; false means that a call failed or the count
// was out of range.
template <typename Record, typename Function>
bool ReadRecords(Function function, const std::u16string& xml, std::vector<Record>& out)
{
    int32_t count = 0;
    if (!function(xml.c_str(), &count, nullptr))
        return false;
    // The count sizes an allocation, so it is checked first: a negative value would become a huge
    // size_t, and more than 1,048,576 records are refused.
    if (count < 0 || count > (1 << 20))
        return false;
    // Value-initialised records make a field the export leaves alone print as zero.
    out.assign(size_t(count), Record{});
    // With no records the second call is skipped: data() of an empty vector may be null, which is
    // the form of the counting call.
    return count == 0 || function(xml.c_str(), &count, out.data());
}

int OutlineQuir(const std::u16string& xml)
{
    std::vector<QuirOutlineRecord> records;
    if (!ReadRecords(GetWordOutlineForQUIR, xml, records))
        return 1;
    std::printf("count %zu\n", records.size());
    for (const QuirOutlineRecord& r : records) {
        std::u16string title(r.title, std::u16string_view(r.title, 256).find(u'\0'));
        std::printf("outline %u parent %u children %u page %d kind %u x %g y %g title %s\n", r.id, r.parentId,
                    r.hasChildren, r.page, r.destKind, r.param1, r.param2, Utf8(title).c_str());
    }
    return 0;
}

// Prints the same columns as OutlineQuir, but the title in these records is narrow ANSI text in
// 256 bytes, so it passes through FromAnsi. It comes last on the line, so blanks in a title cannot
// be confused with the separators of the fields before it.
int OutlineZid(const std::u16string& xml)
{
    std::vector<__tagCATALOGNODE> records;
    if (!ReadRecords(GetWordOutlineForZID, xml, records))
        return 1;
    std::printf("count %zu\n", records.size());
    for (const __tagCATALOGNODE& r : records)
        std::printf("catalog %u parent %u children %u page %d kind %u x %g y %g title %s\n", r.number, r.parent,
                    r.hasChildren, r.page, r.destKind, r.dest[0], r.dest[1], FromAnsi(r.title, 256).c_str());
    return 0;
}

int Goto(const std::u16string& xml)
{
    std::vector<__tagGOTOPAGELINK> records;
    if (!ReadRecords(GetWordGotoPageLinkForZID, xml, records))
        return 1;
    std::printf("count %zu\n", records.size());
    for (const __tagGOTOPAGELINK& r : records)
        std::printf("goto owner %d box %d %d %d %d dest %d x %g y %g\n", r.head.ownerPage, r.head.left, r.head.top,
                    r.head.right, r.head.bottom, r.destPage, r.dest[0], r.dest[1]);
    return 0;
}

// The export delivers the address as narrow text, read here over the whole field. Write fills the
// same field of the same record type with UTF-16, so the two directions do not share one format.
int Address(const std::u16string& xml)
{
    std::vector<__tagADDRESSLINK> records;
    if (!ReadRecords(GetWordAddressLinkForZID, xml, records))
        return 1;
    std::printf("count %zu\n", records.size());
    for (const __tagADDRESSLINK& r : records)
        std::printf("address owner %d box %d %d %d %d %s\n", r.head.ownerPage, r.head.left, r.head.top, r.head.right,
                    r.head.bottom, FromAnsi(r.address, sizeof r.address).c_str());
    return 0;
}

int Struct(const std::u16string& xml)
{
    // The first call passes null buffers and only fetches both counts, which size the vectors for
    // the second.
    int32_t paragraphs = 0, pages = 0;
    if (!GetWordStructInfo(xml.c_str(), &paragraphs, &pages, nullptr, nullptr))
        return 1;
    // Printed before the range check, so counts that are refused can still be seen in the output.
    std::printf("paragraphs %d pages %d\n", paragraphs, pages);
    if (paragraphs < 0 || pages < 0 || paragraphs > (1 << 20) || pages > (1 << 20))
        return 1;
    // One spare record keeps data() non-null when a count is zero: 0 paragraphs still give a
    // buffer of 1. The loop below runs to `pages`, so the spare one is not printed.
    std::vector<ParagraphInfoRecord> paragraphRecords(size_t(paragraphs) + 1, ParagraphInfoRecord{});
    std::vector<PageInfoRecord> pageRecords(size_t(pages) + 1, PageInfoRecord{});
    GetWordStructInfo(xml.c_str(), &paragraphs, &pages, paragraphRecords.data(), pageRecords.data());
    for (int32_t i = 0; i < pages; ++i)
        std::printf("page %d box %g %g %g %g\n", pageRecords[i].page, pageRecords[i].left, pageRecords[i].top,
                    pageRecords[i].right, pageRecords[i].bottom);
    return 0;
}

// The counting call already fills the page's area, so the area line is printed whether or not
// paragraphs follow. A second call with a buffer fetches the paragraphs.
int ByPage(const std::u16string& xml, int32_t page)
{
    int32_t count = 0;
    PageInfoRecord area{};
    if (!GetWordStructInfoByPageNum(xml.c_str(), page, &count, nullptr, &area))
        return 1;
    std::printf("count %d area %g %g %g %g\n", count, area.left, area.top, area.right, area.bottom);
    // A page without paragraphs is a success that ends after the area line.
    if (count <= 0 || count > (1 << 20))
        return 0;
    std::vector<ParagraphInfoRecord> records(size_t(count), ParagraphInfoRecord{});
    GetWordStructInfoByPageNum(xml.c_str(), page, &count, records.data(), &area);
    for (const ParagraphInfoRecord& r : records)
        std::printf("paragraph page %d box %g %g %g %g title %d prev %d next %d list %d type %d align %d indent %g\n",
                    r.page, r.left, r.top, r.right, r.bottom, r.isTitle, r.isPrevious, r.isNext, r.isListNum, r.type,
                    r.align, r.indent);
    return 0;
}

// Splits at tabs only, so blanks stay inside a field. An empty field between two tabs is kept, but
// a trailing tab adds none: "a<TAB><TAB>b" gives three fields, "a<TAB>" gives one. The last field
// of a record therefore has to hold text for the line to reach its field count.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Sorts the lines into three lists, each in file order, and hands them over in one call at the
// end. A line that is not accepted returns 2, and a malformed number throws to main, so in both
// cases the export is not called and no XML is written.
int Write(const std::u16string& xml, const char* specPath)
{
    std::ifstream in(specPath);
    if (!in)
        return 1;
    std::vector<__tagCATALOGNODE> nodes;
    std::vector<__tagGOTOPAGELINK> gotoLinks;
    std::vector<__tagADDRESSLINK> addressLinks;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 7 && f[0] == "outline") {
            __tagCATALOGNODE node{};
            // Number and parent are stored in 16 bits, so the record file has to keep them within
            // 0 to 65535.
            node.number = uint16_t(std::stoi(f[1]));
            node.parent = uint16_t(std::stoi(f[2]));
            node.page = std::stoi(f[3]);
            node.destKind = 1;
            node.dest[0] = std::stod(f[4]);
            node.dest[1] = std::stod(f[5]);
            const std::string ansi = platform::Utf16ToAnsi(Wide(f[6])).value_or(std::string());
            // The node starts zeroed and at most size minus one bytes are copied, so the title
            // keeps a terminating zero even when it is cut.
            std::memcpy(node.title, ansi.data(), std::min(ansi.size(), sizeof node.title - 1));
            nodes.push_back(node);
        } else if (f.size() == 9 && f[0] == "goto") {
            __tagGOTOPAGELINK link{};
            // The head's kind tells the link types apart: 1 here, 2 for address links.
            link.head.kind = 1;
            link.head.ownerPage = std::stoi(f[1]);
            link.head.left = std::stoi(f[2]);
            link.head.top = std::stoi(f[3]);
            link.head.right = std::stoi(f[4]);
            link.head.bottom = std::stoi(f[5]);
            link.destPage = std::stoi(f[6]);
            link.flag = 1;
            link.dest[0] = std::stod(f[7]);
            link.dest[1] = std::stod(f[8]);
            gotoLinks.push_back(link);
        } else if (f.size() == 7 && f[0] == "address") {
            __tagADDRESSLINK link{};
            link.head.kind = 2;
            link.head.ownerPage = std::stoi(f[1]);
            link.head.left = std::stoi(f[2]);
            link.head.top = std::stoi(f[3]);
            link.head.right = std::stoi(f[4]);
            link.head.bottom = std::stoi(f[5]);
            // The writer takes this field as UTF-16.
            const std::u16string address = Wide(f[6]).substr(0, 511);
            // The cut above limits the copy to 511 units, 1022 bytes; the rest of the zeroed field
            // ends the text.
            std::memcpy(link.address, address.data(), address.size() * sizeof(char16_t));
            addressLinks.push_back(link);
        } else if (!line.empty()) {
            // Reached by an unknown keyword and also by a known one with the wrong number of
            // fields; empty lines are skipped.
            std::fprintf(stderr, "docinfo-tool: bad line: %s\n", line.c_str());
            return 2;
        }
    }
    // An empty list is passed as a count of zero with a null pointer.
    return WriteInfoXml(xml.c_str(), int32_t(nodes.size()), nodes.empty() ? nullptr : nodes.data(),
                        int32_t(gotoLinks.size()), gotoLinks.empty() ? nullptr : gotoLinks.data(),
                        int32_t(addressLinks.size()), addressLinks.empty() ? nullptr : addressLinks.data())
               ? 0
               : 1;
}

// Hands over the page list in a call of its own, so it has to run before the command that reads.
// An item that is not a number throws to main.
bool SetIdle(const std::string& list)
{
    std::vector<int32_t> pages;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        pages.push_back(std::stoi(item));
    return GetIdlePageArray(pages.data(), int32_t(pages.size())) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The option stands between the command and its arguments: "goto --idle 2,5 a.xml" is
        // reduced to "goto a.xml" before dispatch. For write and to-zid it is not recognised.
        if (args.size() >= 2 && args[0] != "write" && args[0] != "to-zid" && args[1] == "--idle" && args.size() >= 3) {
            if (!SetIdle(args[2]))
                return 2;
            args.erase(args.begin() + 1, args.begin() + 3);
        }
        if (args.size() < 2)
            return Usage();
        const std::string& command = args[0];
        const std::u16string xml = Wide(args[1]);
        int result = 2;
        // The number of arguments is part of each match, so a known command with too few or too
        // many falls through to the usage text.
        if (command == "outline-quir" && args.size() == 2)
            result = OutlineQuir(xml);
        else if (command == "outline-zid" && args.size() == 2)
            result = OutlineZid(xml);
        else if (command == "goto" && args.size() == 2)
            result = Goto(xml);
        else if (command == "address" && args.size() == 2)
            result = Address(xml);
        else if (command == "struct" && args.size() == 2)
            result = Struct(xml);
        else if (command == "bypage" && args.size() == 3)
            result = ByPage(xml, std::stoi(args[2]));
        else if (command == "write" && args.size() == 3)
            result = Write(xml, args[2].c_str());
        else if ((command == "extract" && args.size() == 3) ||
                 (command == "extract-logged" && args.size() == 4 && (args[3] == "0" || args[3] == "1"))) {
            // Here the first argument names the document, the second the
            // XML. A document goes to the host by its full path (an office
            // host opens it from a folder of its own).
            std::u16string document = xml;
            // The name must be longer than the suffix, so ".json" alone counts as a document. The
            // override has to be in place before the export below runs.
            if (args[1].size() > 5 && args[1].compare(args[1].size() - 5, 5, ".json") == 0) {
                platform::automation::SetAutomationHostOverride("fake:" + args[1]);
            } else {
                // The error code form does not throw; if no full path can be formed, the path is
                // used as given.
                std::error_code ec;
                const std::filesystem::path full = std::filesystem::absolute(args[1], ec);
                if (!ec)
                    document = Wide(full.string());
            }
            result = (command == "extract"
                          ? ExtractWordInfo(nullptr, document.c_str(), Wide(args[2]).c_str(), 0)
                          : ExtractWordInfoForZul(nullptr, document.c_str(), Wide(args[2]).c_str(), 0, args[3] == "1"))
                         ? 0
                         : 1;
        } else if (command == "to-zid" && args.size() == 3)
            result = SetWordInfoToZID(xml.c_str(), Wide(args[2]).c_str()) ? 0 : 1;
        else
            return Usage();
        // Write has already reported the bad line behind its own 2, so only 1 is reported here.
        if (result == 1)
            std::fprintf(stderr, "docinfo-tool: %s failed for %s\n", command.c_str(), args[1].c_str());
        return result;
    } catch (const std::exception& error) {
        // std::stoi and std::stod throw for text that is no number or is out of range, in --idle,
        // PAGE or a record.
        std::fprintf(stderr, "docinfo-tool: bad number: %s\n", error.what());
        return 2;
    }
}
