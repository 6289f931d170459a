#pragma once
// CQOBText: the text resource (kind 12). Its codes are packed blocks
// (TextCode.h); its properties are the font, size and drawing flags. The
// codes and properties can move into the document's swap store and back:
//   state 0 in memory, 1 swapped out, 2 reloaded (the store still holds the
//   same data), 3 a swap failed (final: setters do nothing, writing fails).
// A setter or a new code on a reloaded text returns it to state 0.
#include <vector>

#include "objects/GraphicResource.h"
#include "objects/TextCode.h"
#include "qob/objects/Text.h"

// The properties of a text; stored in the swap store as 40 bytes in this
// layout: font ID, Unicode flag and 3 filler bytes, size, stroke, fill and 6
// filler bytes, horizontal scale, read direction, char direction.
struct TextProperties {
    int32_t fontId = 0;
    uint8_t fontUnicode = 0;
    double size = 12.0;
    bool stroke = false;
    bool fill = true;
    double hScale = 1.0;
    int32_t readDirection = 0;
    int32_t charDirection = 0;
};
static_assert(sizeof(TextProperties) == 40);

class CQOBText final : public TGraphicResource<IQOBText>
{
public:
    enum SwapState : int32_t { InMemory = 0, SwappedOut = 1, Reloaded = 2, Failed = 3 };

    CQOBText();

    void SetFont(IQOBFont* font) override;
    void SetFill(bool fill) override;
    void SetStroke(bool stroke) override;
    void SetFontSize(double size) override;
    void SetHScale(double scale) override;
    void SetReadDirection(int32_t direction) override;
    void SetCharDirection(int32_t direction) override;
    int32_t AddTextCode(const TextCodeRecord& code) override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    bool HasContent() override { return !m_empty; }
    int64_t GetSwappableSize() override;
    bool SwapOut() override;
    bool SwapIn() override;
    // A swapped-out text is read back from the swap store while written.
    bool WritesAlone() override { return m_state != SwappedOut && PartWritesAlone(); }

    int32_t GetSwapState() const { return m_state; }
    bool IsEmptyText() const { return m_empty; }
    // Null while swapped out or after a failed swap.
    const TextProperties* GetProperties() const { return m_hasProperties ? &m_properties : nullptr; }
    const std::vector<TextCodeBlock>& GetCodes() const { return m_codes.Blocks(); }

    int32_t SwapOutText();
    int32_t SwapInText();

private:
    // True when the text may change now; a reloaded text becomes state 0.
    bool IsModifiable();
    void FreeData();
    int32_t Fail(int32_t code);

    CTextCodeBlocks m_codes;
    TextProperties m_properties;
    bool m_hasProperties = true;
    bool m_empty = true;
    int32_t m_state = InMemory;
    int32_t m_swapItem = 0;
};

int32_t WriteTextElement(IXmlWriter* writer, CQOBText* text, int32_t subset, int32_t version);
