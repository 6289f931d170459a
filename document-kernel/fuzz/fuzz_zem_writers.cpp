// The action, timeline, annotation, script, form control, control style,
// shading and media writers over models read from
// hostile parts. The first byte chooses the schema as in fuzz_zem_parts; the
// rest is a part as XML text. What it holds is written back, for every
// subset and version, into memory.
#include <cstdint>
#include <memory>

#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "FuzzPartSchema.h"
#include "schema/PartReader.h"
#include "serializers/ActionWriters.h"
#include "serializers/AnimationWriters.h"
#include "serializers/AnnotWriter.h"
#include "serializers/ControlStyleWriters.h"
#include "serializers/ControlWriters.h"
#include "serializers/DocumentRootWriter.h"
#include "serializers/MediaWriters.h"
#include "serializers/ShadingWriters.h"
#include "model/QuirControls.h"
#include "model/QuirStructure.h"
#include "storage/SaxHandler.h"

namespace {

// One part is read once and then passed to WriteHeld nine times, each pass with its own memory
// stream and writer. WriteHeld looks at the root slot to decide which members to hand to the
// serializers; a root of another kind adds nothing. The model is shared by all passes and taken as
// const, and the text produced is dropped.
void WriteHeld(const CQuirPartObject& part, IXmlWriter* writer, int32_t subset, int32_t version)
{
    // The slot is tested before each As call, so the cast matches the root object held.
    if (part.Slot() == QUIR_ROOT_PAGE) {
        auto* page = part.As<CQuirPagePart>();
        WriteActionsElement(page->Actions.get(), writer, subset, version);
        WriteTimeLineElement(page->TimeLine.get(), writer, subset, version);
    } else if (part.Slot() == QUIR_ROOT_DOCUMENT) {
        auto* document = part.As<CQuirDocumentPart>();
        WriteActionsElement(document->Actions.get(), writer, subset, version);
        // The extension is passed by reference, so it needs this test, while the actions go as a
        // pointer that may be null.
        if (document->Extension)
            WriteExtensionElement(writer, *document->Extension);
    } else if (part.Slot() == QUIR_ROOT_FORMS) {
        for (const auto& style : part.As<CQuirFormsRoot>()->ControlStyle) {
            writer->StartElement(u"ControlStyle");
            WriteControlStyle(writer, *style);
            writer->EndElement(u"ControlStyle");
        }
    } else if (part.Slot() == QUIR_ROOT_RESOURCE) {
        for (const auto& group : part.As<CQuirResPart>()->Groups) {
            // A group entry can be null and is skipped.
            if (!group)
                continue;
            for (const auto& item : group->Items)
                if (auto* unit = dynamic_cast<CQuirGraphic*>(item.get())) {
                    // Actions and annotation are held by the graphic base, so they are written for
                    // each unit before its kind is looked at. A unit that is none of the four
                    // kinds below gets only these two.
                    WriteActionsElement(unit->Actions.get(), writer, subset, version);
                    WriteAnnotElement(unit->Annot.get(), writer, subset);
                    if (auto* control = dynamic_cast<CQuirControl*>(unit)) {
                        const char16_t* name = ControlElementName(control->GetControlType());
                        // A control type without an element name falls back to "Control". The end
                        // call repeats the same choice so that both tags match.
                        writer->StartElement(name ? name : u"Control");
                        WriteControlElement(writer, *control, nullptr, subset, version);
                        writer->EndElement(name ? name : u"Control");
                    } else if (auto* shading = dynamic_cast<CQuirShading*>(unit)) {
                        WriteShadingElement(writer, *shading, nullptr, subset, version);
                    } else if (auto* audio = dynamic_cast<CQuirAudio*>(unit)) {
                        WriteAudioElement(writer, *audio, nullptr, subset, version);
                    } else if (auto* video = dynamic_cast<CQuirVideo*>(unit)) {
                        WriteVideoElement(writer, *video, nullptr, subset, version);
                    }
                } else if (auto* script = dynamic_cast<CQuirScript*>(item.get())) {
                    // A script is not reached through CQuirGraphic, so it has its own cast from
                    // the item.
                    WriteScriptContent(*script, writer, subset, version);
                }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    // A failed read or a part without an object ends the run before any writer is made.
    if (ReadFuzzPart(data, size, diagnostics, part) != 0 || !part.Object())
        return 0;
    for (int32_t version : {kQuirVersion10, kQuirVersion11, kQuirVersion12})
        for (int32_t subset : {QUIR_SUBSET_A, QUIR_SUBSET_M, QUIR_SUBSET_FULL}) {
            // The stream is declared before the writer that points to it, so the writer is
            // destroyed first.
            CEosDynamicMemoryStream stream;
            std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(&stream));
            XmlWriterOptions options;
            writer->StartDocument(&options);
            // WriteHeld can emit several sibling elements, and this element gives them a single
            // root.
            writer->StartElement(u"Part");
            WriteHeld(part, writer.get(), subset, version);
            writer->EndDocument();
        }
    return 0;
}
