#pragma once
// Liang's pattern hyphenation for English, German and traditional German, with
// the English exception words. Pattern files are read from the resource folder
// once per hyphenator and kept; one hyphenator belongs to one processor.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ostral {

enum HyphenLanguage : int {
    kHyphenAuto = 1,
    kHyphenEnglish = 2,
    kHyphenGerman = 3,
    kHyphenGermanTraditional = 4,
};

struct HyphenPattern {
    std::u16string letters;
    std::vector<uint8_t> weights; // letters.size() + 1; weight k stands before letter k
};

// Parses one pattern line ("a1b" gives letters "ab" with weight 1 between them).
HyphenPattern ParseHyphenPattern(std::u16string_view line);

class CHyphenator {
public:
    // True when patterns for the id are current and not empty.
    bool LoadHyphenPatterns(int id);
    // "en" and "de", without regard to case; false for other codes.
    bool SelectHyphenationByLanguage(std::string_view language);
    // word.size() + 1 entries; entry i is 1 when the word may break before character i.
    std::vector<uint8_t> Hyphenate(std::u16string_view word) const;
    void FreeHyphenPatterns();

    // Loads a list directly (tests and tools); sorted here.
    void SetPatterns(int id, std::vector<HyphenPattern> patterns);
    void SetExceptions(std::vector<std::u16string> words) { exceptions_ = std::move(words); }
    int CurrentId() const { return currentId_; }
    int FileReads() const { return fileReads_; }

private:
    bool LoadExceptions();
    int LookupException(const std::u16string& lowered) const;

    const std::vector<HyphenPattern>* current_ = nullptr;
    std::map<int, std::vector<HyphenPattern>> cache_;
    std::vector<std::u16string> exceptions_;
    int currentId_ = 0;
    int fileReads_ = 0;
};

} // namespace ostral
