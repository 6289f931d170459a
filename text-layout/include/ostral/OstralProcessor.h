#pragma once
// Exports of libOstralProcessor.so, the block text layout.
//
// OP_Initialize/OP_Destroy are reference counted and called from one thread:
// the first OP_Initialize keeps the resource folder (the folder that holds
// Resource/; the running program's folder when null or empty) and loads the
// language-guess data from it; the last OP_Destroy frees them. A processor made
// by a Create function is released only by the matching Destroy function. With
// engine null the processor makes its own FreeType engine in (unit, dpi); a
// caller's engine defines the unit itself and stays the caller's. The stream
// and HTML processors pull their content through next, handing it user.
#include "ostral/BlockProcessor.h"
#include "ostral/ComplexBlockProcessor.h"
#include "ostral/FlowBlockProcessor.h"
#include "platform/Export.h"

DRAVO_EXPORT bool OP_Initialize(const char16_t* resourceDir);
DRAVO_EXPORT bool OP_Destroy();
DRAVO_EXPORT ostral::ISimpleBlockProcessor* CreateSimpleBlockProcessor(
    const double rect[4], int unit, int dpi, ostral::IOPFontEngine* engine);
DRAVO_EXPORT bool DestroySimpleBlockProcessor(ostral::ISimpleBlockProcessor* processor);
DRAVO_EXPORT ostral::IComplexBlockProcessor* CreateComplexBlockProcessor(
    const double rect[4], int unit, int dpi, ostral::IOPFontEngine* engine);
DRAVO_EXPORT bool DestroyComplexBlockProcessor(ostral::IComplexBlockProcessor* processor);
DRAVO_EXPORT ostral::IStreamBlockProcessor* CreateStreamBlockProcessor(
    const double rect[4], int unit, int dpi, void* user, ostral::ContentItemCallback next,
    ostral::IOPFontEngine* engine);
DRAVO_EXPORT bool DestroyStreamBlockProcessor(ostral::IStreamBlockProcessor* processor);
DRAVO_EXPORT ostral::IHTMLBlockProcessor* CreateHTMLBlockProcessor(
    const double rect[4], int unit, int dpi, void* user, ostral::ContentItemCallback next,
    ostral::IOPFontEngine* engine);
DRAVO_EXPORT bool DestroyHTMLBlockProcessor(ostral::IHTMLBlockProcessor* processor);
