/*
 * Supplies test text from files and commands of the host system, or generates it. The samples that
 * are read travel as UTF-8 bytes through a cleaning loop where they need one, then through Limit,
 * which converts and cuts them. MixedParagraphs builds on two of these samples, splitting them
 * into lines and interleaving them. A missing source raises no error but ends as empty text, so
 * callers have to expect an empty result. The generated sample needs no file and depends on its
 * arguments alone.
 */
#include "RealTextSamples.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/CodePage.h"

namespace ostral::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The limit counts UTF-16 units after conversion, not bytes. Text that fails to convert becomes
// empty.
std::u16string Limit(const std::string& utf8, size_t limit) {
    std::u16string text = platform::Utf8ToUtf16(utf8).value_or(u"");
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Drops empty lines and keeps a last line without a line feed: "a\n\nb" gives "a" and "b".
std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find(u'\n', start);
        size_t end = lf == std::u16string::npos ? text.size() : lf;
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

std::vector<std::u16string> MixedParagraphs(size_t limit) {
    const auto chinese = SplitLines(ChineseSample(1u << 22));
    std::vector<std::u16string> latin;
    for (const auto& p : SplitLines(LatinSample(1u << 20)))
        if (p.size() > 20)
            latin.push_back(p);
    std::vector<std::u16string> out;
    size_t bytes = 0, c = 0, l = 0;
    // The size is tested once per round of five paragraphs, so the result can run past the limit.
    // The modulo starts a source again when it is used up; an empty source would make it divide by
    // zero, hence the tests for empty.
    while (bytes < limit && !chinese.empty() && !latin.empty()) {
        for (int k = 0; k < 4; ++k) {
            out.push_back(chinese[c++ % chinese.size()]);
            bytes += platform::Utf16ToUtf8(out.back()).value_or("").size() + 1;
        }
        out.push_back(latin[l++ % latin.size()]);
        // One byte per character, as in ASCII, and one more for the line feed a caller would put
        // between paragraphs.
        bytes += out.back().size() + 1;
    }
    return out;
}

// If the pipe cannot be opened, *status is left as it was, so callers should set it beforehand.
std::string ReadCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose waits for the command and returns a wait status that has to be decoded; a command
    // ended by a signal reports -1.
    const int raw = pclose(pipe);
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::u16string ChineseSample(size_t limit) {
    std::istringstream in(ReadFile("/usr/share/games/fortunes/tang300"));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line == "%")
            continue;
        std::string clean;
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '\x1b') {
                // Stops on the closing 'm', which the outer ++k then passes: ESC "[32mAB" leaves
                // "AB". Without an 'm' the rest of the line is dropped.
                while (k < line.size() && line[k] != 'm')
                    ++k;
                continue;
            }
            clean += line[k];
        }
        out += clean + "\n";
    }
    return Limit(out, limit);
}

std::u16string LatinSample(size_t limit) { return Limit(ReadFile("/usr/share/common-licenses/GPL-3"), limit); }

std::u16string GermanSample(size_t limit) {
    std::istringstream in(ReadCommand("zcat /usr/share/man/de/man1/dpkg.1.gz 2>/dev/null"));
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '.' || line[0] == '\'')
            continue;
        std::string clean;
        for (size_t k = 0; k < line.size(); ++k) {
            if (line[k] == '\\' && k + 1 < line.size()) {
                char next = line[k + 1];
                // Leaves k on the last character of the escape for the loop to pass: two
                // characters for "\-", three for "\fB", four for "\(en". So "\fBdpkg\fR" becomes
                // "dpkg".
                k += next == 'f' || next == '(' ? 2 : 1;
                if (next == '(')
                    ++k;
                continue;
            }
            clean += line[k];
        }
        // Lines are joined by spaces, which makes the whole page one long paragraph.
        out += clean + (clean.empty() ? "" : " ");
    }
    return Limit(out, limit);
}

std::u16string MixedSample(size_t limit, unsigned seed) {
    static const std::u16string kIdeographs = u"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴切坐输";
    static const char16_t* const kMarks[] = {u"，", u"。", u"、", u"；", u"：", u"？", u"！", u"（", u"）", u"“", u"”", u"《", u"》"};
    static const char16_t* const kLatin[] = {u"Linux", u"2026", u"QUIR", u"layout", u"3.5", u"A4", u"Unicode", u"OK"};
    std::u16string text;
    // Seed 0 starts from state 1. A state of 0 would stay 0 through the shifts below.
    unsigned state = seed * 2654435761u + 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (text.size() < limit) {
        const unsigned paragraph = 40 + next() % 200;
        for (unsigned k = 0; k < paragraph; ++k) {
            // One draw picks both the class and the entry: r = 22 is divisible by 11, and 22 / 11
            // % 13 = 2 gives the third mark; r = 34 gives kLatin[2], without a space because r is
            // even. The divisors 13 and 8 must match the array lengths.
            const unsigned r = next();
            if (r % 11 == 0)
                text += kMarks[r / 11 % 13];
            else if (r % 17 == 0)
                text += std::u16string(kLatin[r / 17 % 8]) + (r % 2 ? u" " : u"");
            else
                text += kIdeographs[r / 3 % kIdeographs.size()];
        }
        text += u"。\n";
    }
    // The last paragraph usually overshoots and is cut here to exactly limit units.
    text.resize(limit);
    return text;
}

} // namespace ostral::test
