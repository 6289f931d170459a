/*
 * Turns the start and end tags of one XML item into a list of paths by keeping a stack of states.
 * Each start tag pushes a state chosen from its name and its parent's state, so a path is taken
 * just where container, rootfiles and rootfile nest directly; anything else, with all below it, is
 * ignored. ParseContainerItem is the open, parse and close sequence around a parser, and
 * ReadRootFiles sets the output before it and reads the result after it.
 */
#include "xml/RootParser.h"

#include "kernel/KernelCodes.h"
#include "package/OCFContainer.h"

#include <new>

namespace {

enum RootState { kRootOutside = 0, kRootIgnored = 1, kContainer = 2, kRootFiles = 3, kRootFile = 4 };

}  // namespace

int32_t ParseContainerItem(CEKXMLParser* parser, COCFContainer* container, const char16_t* path)
{
    IEosStream* stream = nullptr;
    if (container->OpenItem(path, &stream) != EOS_OK || !stream)
        return EK_E_ITEM_OPEN;
    const int32_t code = parser->ParseStream(stream);
    stream->Close();
    // Runs after a failed parse too, so the result is held in code until the stream and the item
    // are closed.
    container->CloseItem(path);
    return code == EK_OK ? EK_OK : EK_E_XML_READER;
}

int CEKRootParser::StartElement(const char16_t* name, const char16_t** attributes)
{
    int next = kRootIgnored;
    switch (m_states.Top()) {
    case kRootOutside:
        if (NameIs(name, u"container"))
            next = kContainer;
        break;
    case kContainer:
        if (NameIs(name, u"rootfiles"))
            next = kRootFiles;
        break;
    case kRootFiles:
        if (NameIs(name, u"rootfile")) {
            next = kRootFile;
            const char16_t* fullPath = FindAttribute(attributes, u"full-path");
            if (fullPath && *fullPath) {
                try {
                    m_output->emplace_back(fullPath);
                    m_found = true;
                } catch (const std::bad_alloc&) {
                    RequestStop();
                }
            }
        }
        break;
    default:
        break;
    }
    if (!m_states.Push(next))
        RequestStop();
    return 0;
}

int CEKRootParser::EndElement(const char16_t* name)
{
    const int state = m_states.Top();
    if (state == kContainer || (state == kRootFiles && NameIs(name, u"rootfiles")))
        RequestStop();
    m_states.Pop();
    return 0;
}

void CEKRootParser::Reset()
{
    m_states.Reset();
    m_output = nullptr;
}

int32_t CEKRootParser::ReadRootFiles(std::vector<CWideString>* output, const char16_t* path,
                                     COCFContainer* container)
{
    if (!container || !path || !*path || !output)
        return EK_E_READER_ARGUMENT;
    Reset();
    m_output = output;
    m_found = false;
    const int32_t code = ParseContainerItem(this, container, path);
    // Drops the pointer to the caller's vector; m_found is untouched by Reset and still gives the
    // result below.
    Reset();
    if (code != EK_OK)
        return code;
    return m_found ? EK_OK : EK_E_BROKEN;
}
