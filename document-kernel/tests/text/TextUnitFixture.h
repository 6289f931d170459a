#pragma once
// A text unit in memory on a file context of its own, whose size is in
// points (the context's unit is one point). Runs are added from text codes.
// When the font cache cannot be made yet, the context gets a bare one: its
// metrics answer nothing, so runs measure with their fixed distances only.
#include <memory>
#include <string>

#include "fonts/FontCache.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "storage/BracketList.h"
#include "text/TextLayout.h"
#include "text/TextRuns.h"

struct TextUnitFixture {
    CQuirFileContext context{u"/nonexistent/"};
    CQuirTextUnit unit;

    explicit TextUnitFixture(double size = 10.0)
    {
        context.SetDefaultUnit(0.35277777777777775);
        if (CZemFontCache::EnsureCreated(&context) != 0 && !context.GetFontCache())
            context.SetFontCache(new CZemFontCache());
        unit.SetFileContext(&context);
        unit.Size = size;
    }
    ~TextUnitFixture() { unit.SetFileContext(nullptr); }

    CQuirTextCode& AddCode(const std::u16string& text, double x = 0.0, double y = 0.0)
    {
        auto code = std::make_unique<CQuirTextCode>();
        code->x = x;
        code->y = y;
        code->Items.push_back(CQuirTextCodeItem{0, CWideString(text.c_str())});
        unit.TextCode.push_back(std::move(code));
        return *unit.TextCode.back();
    }
    CQuirGlyphTransform& AddTransform(int32_t position, int32_t codes, int32_t glyphs, const char16_t* list,
                                      std::initializer_list<const char16_t*> advanced = {})
    {
        auto mapping = std::make_unique<CQuirGlyphTransform>();
        mapping->Run = unit.TextCode.size();
        mapping->CodePosition = position;
        mapping->CodeCount = codes;
        mapping->GlyphCount = glyphs;
        if (list) {
            mapping->Glyphs = std::make_unique<CBracketList>();
            ParseBracketList(*mapping->Glyphs, list);
        }
        for (const char16_t* text : advanced) {
            auto values = std::make_unique<CBracketList>();
            ParseBracketList(*values, text);
            mapping->AdvancedPosition.push_back(std::move(values));
        }
        unit.CGTransform.push_back(std::move(mapping));
        return *unit.CGTransform.back();
    }
    TextRun& Run(int32_t index)
    {
        EnsureTextRuns(unit, nullptr);
        return *TextRunAt(unit, index);
    }
    TextRun& Measured(int32_t index)
    {
        EnsureMeasured(unit);
        return *TextRunAt(unit, index);
    }
};
