#pragma once
// The simple block processor: cuts a UTF-16 string into paragraphs at line
// feeds, lays each out through its paragraph processor and stops when the
// block is full. Owns its enumerator, paragraph processor and font decorator
// (and through it its own font engine, unless the caller lent one).
#include <memory>
#include <string>

#include "font/FontEngineDecorator.h"
#include "ostral/BlockProcessor.h"
#include "simple/FontSetting.h"
#include "simple/SimpleLayoutEnumerator.h"
#include "simple/SimpleParaProcessor.h"

namespace ostral {

class CSimpleBlockProcessor final : public ISimpleBlockProcessor {
public:
    explicit CSimpleBlockProcessor(const double rect[4]);
    ~CSimpleBlockProcessor() override;

    // Takes the decorator (and with it the engine when not borrowed).
    void SetDecorator(COPFontEngineDecorator* decorator) { decorator_.reset(decorator); }
    COPFontEngineDecorator* Decorator() const { return decorator_.get(); }
    CSimpleBlockParaProcessor& Paragraphs() { return para_; }

    bool SetBlockRect(const double rect[4]) override;
    ISimpleBlockLayoutEnumerator* GetLayoutEnumerator() override { return enumerator_.get(); }
    bool SetLineFeedMode(int mode) override;
    bool SetHyphenation(int mode) override;
    bool SetPunctuationStyle(int style) override;
    bool SetWritingMode(int mode) override;
    bool SetFlags(int bits) override;
    bool SetBlankMode(int) override { return true; }
    bool SetFont(int which, const char16_t* faceName, double size) override;
    bool SetFontFile(int which, const char16_t* path, double size) override;
    bool SetFontSize(double size) override;
    bool SetTabWidth(double ems) override;
    bool SetFirstLineIndent(double ems) override;
    bool SetAlignment(int alignment) override;
    bool SetLineSpacing(double factor) override;
    bool SetParagraphSpacing(double lines) override;
    bool SetHyphenationThreshold(double ratio) override;
    int LayoutString(const char16_t* text, int measureOnly) override;
    int LayoutStringEx(const char16_t* text, const bool* indentFirst, int measureOnly) override;

private:
    bool SelectFont(int which, int source, const char16_t* name, double size);
    int Layout(const char16_t* text, bool indentFirst, bool measureOnly);
    void ApplyParagraphGap(size_t start);
    void AbsorbBlankLine(size_t start, size_t length, bool measureOnly);
    const char* LanguageAt(size_t start);

    double blockWidth_ = 0, blockHeight_ = 0;
    double boxLeft_ = 0, boxTop_ = 0, boxRight_ = 0, boxBottom_ = 0;
    FontSetting fonts_[2];
    double lastSize_ = -1;
    int writingMode_ = 0;
    double lineSpacing_ = -1;
    double paragraphSpacing_ = -1;
    int lineFeedMode_ = 0;

    std::u16string text_;
    double nextTop_ = 0;
    int blankLines_ = 0;
    const char* language_ = "zh";
    size_t languageEnd_ = 0;

    std::unique_ptr<COPFontEngineDecorator> decorator_;
    CSimpleBlockParaProcessor para_;
    std::unique_ptr<CSimpleBlockLayoutEnumerator> enumerator_;
};

} // namespace ostral
