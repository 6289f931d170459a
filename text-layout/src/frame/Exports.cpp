// The processor exports of libOstralProcessor.so.
#include <linebreak.h>

#include "complex/ComplexBlockProcessor.h"
#include "flow/FlowBlockProcessors.h"
#include "font/FontEngineDecorator.h"
#include "ostral/OstralProcessor.h"
#include "simple/SimpleBlockProcessor.h"

using namespace ostral;

namespace {
// Passed on when the caller gives a null rect, so the constructors receive four readable doubles
// in either case.
const double kEmptyRect[4] = {0, 0, 0, 0};
}

// A null engine makes the processor work on a COPFontEngine of its own in the given unit and dpi.
// Otherwise the caller's engine is borrowed and has to outlive the processor's use of it.
ISimpleBlockProcessor* CreateSimpleBlockProcessor(const double rect[4], int unit, int dpi, IOPFontEngine* engine) {
    auto* processor = new CSimpleBlockProcessor(rect ? rect : kEmptyRect);
    processor->SetDecorator(CreateFontDecorator(engine, unit, dpi));
    // Prepares libunibreak's data before the caller can lay out text with the new processor.
    init_linebreak();
    return processor;
}

bool DestroySimpleBlockProcessor(ISimpleBlockProcessor* processor) {
    if (!processor)
        return false;
    // The cast is unchecked, so the pointer must come from CreateSimpleBlockProcessor.
    auto* simple = static_cast<CSimpleBlockProcessor*>(processor);
    // The engine is reached through the processor's decorator, so it has to be stopped before the
    // delete.
    StopOwnFontEngine(simple->Decorator());
    delete simple;
    return true;
}

IComplexBlockProcessor* CreateComplexBlockProcessor(const double rect[4], int unit, int dpi, IOPFontEngine* engine) {
    auto* processor = new CComplexBlockProcessor(rect ? rect : kEmptyRect);
    init_linebreak();
    processor->SetUpFonts(engine, unit, dpi);
    return processor;
}

bool DestroyComplexBlockProcessor(IComplexBlockProcessor* processor) {
    if (!processor)
        return false;
    // Deletes through the concrete class; a pointer from another create function must not be
    // passed here.
    delete static_cast<CComplexBlockProcessor*>(processor);
    return true;
}

IStreamBlockProcessor* CreateStreamBlockProcessor(const double rect[4], int unit, int dpi, void* user,
                                                  ContentItemCallback next, IOPFontEngine* engine) {
    // user and next are handed to the constructor, so the content source is known before the fonts
    // are set up.
    auto* processor = new CStreamBlockProcessor(rect ? rect : kEmptyRect, user, next);
    init_linebreak();
    processor->SetUpFonts(engine, unit, dpi);
    return processor;
}

bool DestroyStreamBlockProcessor(IStreamBlockProcessor* processor) {
    if (!processor)
        return false;
    delete static_cast<CStreamBlockProcessor*>(processor);
    return true;
}

IHTMLBlockProcessor* CreateHTMLBlockProcessor(const double rect[4], int unit, int dpi, void* user,
                                              ContentItemCallback next, IOPFontEngine* engine) {
    auto* processor = new CHTMLBlockProcessor(rect ? rect : kEmptyRect, user, next);
    init_linebreak();
    processor->SetUpFonts(engine, unit, dpi);
    return processor;
}

bool DestroyHTMLBlockProcessor(IHTMLBlockProcessor* processor) {
    if (!processor)
        return false;
    // Like the other destroy functions, this ends the pointer's life; a second call with it is not
    // allowed.
    delete static_cast<CHTMLBlockProcessor*>(processor);
    return true;
}
