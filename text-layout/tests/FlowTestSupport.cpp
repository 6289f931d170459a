#include "FlowTestSupport.h"

#include <algorithm>

#include "LayoutTestSupport.h"

namespace ostral::test {

namespace {

BlockContentItem Base(int kind, double size) {
    BlockContentItem item;
    InitBlockContentItem(&item);
    item.kind = kind;
    item.fontSource = 1;
    item.fontName = u"fake";
    item.fontSize = size;
    return item;
}

int RunCharacters(const LayoutRun* runs, int count) {
    int n = 0;
    for (int k = 0; k < count; ++k)
        n += runs[k].kind == kContentText ? static_cast<int>(std::char_traits<char16_t>::length(runs[k].text)) : 1;
    return n;
}

} // namespace

int FlowContent::Characters(const BlockContentItem& item) {
    switch (item.kind) {
    case kContentText: return static_cast<int>(std::char_traits<char16_t>::length(item.text));
    case kContentRubyGroup: {
        const auto* l = static_cast<const RubyRunLists*>(item.runGroup);
        return RunCharacters(l->firstRuns, l->firstCount) + RunCharacters(l->secondRuns, l->secondCount);
    }
    case kContentHorizontalInVertical:
    case kContentCombinedLines: {
        const auto* l = static_cast<const InlineRunList*>(item.runGroup);
        return RunCharacters(l->runs, l->count) - l->firstGlyph;
    }
    default: return 1;
    }
}

BlockContentItem& FlowContent::Text(const std::string& utf8, double size) {
    texts.push_back(Wide(utf8));
    BlockContentItem item = Base(kContentText, size);
    item.text = texts.back().c_str();
    item.itemNumber = total;
    total += Characters(item);
    items.push_back(item);
    return items.back();
}

BlockContentItem& FlowContent::LineBreak(double size) {
    BlockContentItem item = Base(kContentLineBreak, size);
    item.itemNumber = total++;
    items.push_back(item);
    return items.back();
}

BlockContentItem& FlowContent::Picture(double width, double height, int placement, int alignment) {
    BlockContentItem item = Base(kContentBox, 0);
    item.fontName = nullptr;
    item.boxRect[2] = width;
    item.boxRect[3] = height;
    item.boxPlacement = placement;
    item.boxAlignment = alignment;
    item.itemNumber = total++;
    items.push_back(item);
    return items.back();
}

BlockContentItem& FlowContent::Ruby(const std::string& first, double firstSize, const std::string& second,
                                    double secondSize, int alignment) {
    auto runOf = [this](const std::string& text, double size) {
        texts.push_back(Wide(text));
        runs.emplace_back(1);
        LayoutRun& run = runs.back()[0];
        run.text = texts.back().c_str();
        run.fontSource = 1;
        run.fontName = u"fake";
        run.fontSize = size;
        return runs.back().data();
    };
    RubyRunLists lists;
    lists.firstRuns = runOf(first, firstSize);
    lists.firstCount = 1;
    lists.secondRuns = runOf(second, secondSize);
    lists.secondCount = 1;
    lists.firstSetting = alignment;
    rubyLists.push_back(lists);
    BlockContentItem item = Base(kContentRubyGroup, secondSize);
    item.runGroup = &rubyLists.back();
    item.itemNumber = total;
    total += Characters(item);
    items.push_back(item);
    return items.back();
}

BlockContentItem& FlowContent::Combined(const std::string& text, int lineCount, double size) {
    texts.push_back(Wide(text));
    runs.emplace_back(1);
    LayoutRun& run = runs.back()[0];
    run.text = texts.back().c_str();
    run.fontSource = 1;
    run.fontName = u"fake";
    run.fontSize = size;
    InlineRunList list;
    list.runs = runs.back().data();
    list.count = 1;
    list.lineCount = lineCount;
    inlineLists.push_back(list);
    BlockContentItem item = Base(kContentCombinedLines, size);
    item.runGroup = &inlineLists.back();
    item.itemNumber = total;
    total += Characters(item);
    items.push_back(item);
    return items.back();
}

void FlowContent::StartAt(int number) {
    next = 0;
    from = number;
    while (next < items.size() && items[next].itemNumber + Characters(items[next]) <= number)
        ++next;
}

bool FlowContent::Next(void* user, BlockContentItem* out) {
    auto* c = static_cast<FlowContent*>(user);
    if (c->next >= c->items.size())
        return false;
    BlockContentItem item = c->items[c->next++];
    const int skip = c->from - item.itemNumber;
    if (skip > 0) {
        if (item.kind == kContentText) {
            item.text += skip;
            item.itemNumber += skip;
        } else if (item.kind == kContentCombinedLines) {
            c->inlineLists.push_back(*static_cast<const InlineRunList*>(item.runGroup));
            c->inlineLists.back().firstGlyph += skip;
            item.runGroup = &c->inlineLists.back();
            item.itemNumber += skip;
        }
    }
    ++c->served;
    *out = item;
    return true;
}

FakeFlow::FakeFlow(bool isHtml, double width, double height, IOPFontEngine* engine) {
    const double rect[4] = {0, 0, width, height};
    IOPFontEngine* e = engine ? engine : &fake;
    if (isHtml)
        html = CreateHTMLBlockProcessor(rect, kUnitPixels, 72, &content, &FlowContent::Next, e);
    else
        stream = CreateStreamBlockProcessor(rect, kUnitPixels, 72, &content, &FlowContent::Next, e);
}

FakeFlow::~FakeFlow() {
    if (html)
        DestroyHTMLBlockProcessor(html);
    if (stream)
        DestroyStreamBlockProcessor(stream);
}

int FakeFlow::Layout(bool indentFirst, bool measureOnly) {
    const uint8_t indent = indentFirst ? 1 : 0;
    return html ? html->LayoutPulledEx(&indent, measureOnly ? 1 : 0)
                : stream->LayoutPulledEx(&indent, measureOnly ? 1 : 0);
}

std::vector<FlowGlyph> FakeFlow::Glyphs() {
    return html ? ReadFlowGlyphs(html->GetLayoutEnumerator()) : ReadFlowGlyphs(stream->GetLayoutEnumerator());
}

std::vector<FlowLine> FakeFlow::Lines() {
    return html ? ReadFlowLines(html->GetLayoutEnumerator()) : ReadFlowLines(stream->GetLayoutEnumerator());
}

BlockTransform FakeFlow::Summary() {
    BlockTransform t;
    ILayoutEnumerator* e = html ? static_cast<ILayoutEnumerator*>(html->GetLayoutEnumerator())
                                : static_cast<ILayoutEnumerator*>(stream->GetLayoutEnumerator());
    if (e)
        e->GetBlockSummary(&t);
    return t;
}

int FakeFlow::Count() {
    ILayoutEnumerator* e = html ? static_cast<ILayoutEnumerator*>(html->GetLayoutEnumerator())
                                : static_cast<ILayoutEnumerator*>(stream->GetLayoutEnumerator());
    return e ? e->Count() : -1;
}

std::vector<std::pair<int, char16_t>> NumberedCharacters(const std::vector<FlowGlyph>& glyphs) {
    std::vector<std::pair<int, char16_t>> out;
    int last = -1;
    for (const FlowGlyph& g : glyphs) {
        if (g.kind != 0 && g.kind != 1)
            continue;
        if (g.number == last)
            continue;  // an added hyphen repeats the number before it
        last = g.number;
        out.emplace_back(g.number, static_cast<char16_t>(g.character));
    }
    return out;
}

std::vector<std::pair<int, char16_t>> FakeFlow::BlockAfterBlock(int* blocks, int limit) {
    std::vector<std::pair<int, char16_t>> out;
    int start = 0;
    *blocks = 0;
    bool indent = true;
    while (*blocks < limit) {
        content.StartAt(start);
        const int result = Layout(indent);
        ++*blocks;
        const auto glyphs = Glyphs();
        auto chars = NumberedCharacters(glyphs);
        out.insert(out.end(), chars.begin(), chars.end());
        int last = start - 1;
        for (const FlowGlyph& g : glyphs)
            last = std::max(last, g.number);
        if (result != kLayoutBlockFull)
            break;
        if (last < start)
            break;  // no progress: the caller would stop here too
        start = last + 1;
        indent = !chars.empty() && chars.back().second == u'\n';
    }
    return out;
}

} // namespace ostral::test
