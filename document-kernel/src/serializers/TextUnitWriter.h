#pragma once
// The XML body of a text unit (Text), written from its runs inside the start
// tag the caller opened after the unit's common attributes: Font, Size and
// the switches, the unit's own children, then per run its glyph transforms
// (rebuilt from the run's glyph clusters) and its TextCode with the kerning
// marks between the text pieces. Results: 0, 1030 for a unit without a font
// ID (0 or below), 1032 for a size not above 0, 5 for a null writer, or the
// first failure of the writer.
#include <cstdint>

class CQuirTextUnit;
class IXmlWriter;

// subset 1 is QUIR_A; versions 0x100, 0x101, 0x102.
int32_t WriteTextUnitElement(CQuirTextUnit& unit, IXmlWriter* writer, int32_t subset, int32_t version);
// What the target's gates would leave out of the unit's drawing (a
// horizontal scale in 1.0, kerning before 1.2, underlines and strike-throughs
// in QUIR_A from 1.1), named for a message; null when it draws the same.
const char16_t* TextUnitDrawingLeftOut(CQuirTextUnit& unit, int32_t subset, int32_t version);
