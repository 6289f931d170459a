// Filter names and the decode chain of a stream dictionary.
#include <cstring>

#include "filters/FilterLibrary.h"
#include "hul/PdfStream.h"
#include "hul/XRefTable.h"

namespace {

// Turns the filter entries of a stream dictionary into a stack of decoder streams.
// PdfBuildDecodeChain gets the entries from PdfStreamFilters and wraps the raw stream once per
// filter, so the last filter listed is the outermost stream and pulls its input from those below.
// PdfCreateDecodeStream maps a name to its kind and picks a Crypt, filter or empty stream;
// MakeFilterStream packs the parameters into the byte record the decoder reads. An unknown filter
// name becomes an empty stream, so the chain yields no data instead of undecoded bytes.
struct FilterName {
    const char* name;
    int32_t kind;
};

// Long and short names share a kind. A name absent from this table gives PDFFILTER_UNKNOWN in
// PdfGetFilterKind.
constexpr FilterName kFilterNames[] = {
    {"ASCIIHexDecode", PDFFILTER_ASCIIHEX}, {"AHx", PDFFILTER_ASCIIHEX},
    {"ASCII85Decode", PDFFILTER_ASCII85},   {"A85", PDFFILTER_ASCII85},
    {"LZWDecode", PDFFILTER_LZW},           {"LZW", PDFFILTER_LZW},
    {"FlateDecode", PDFFILTER_FLATE},       {"Fl", PDFFILTER_FLATE},
    {"RunLengthDecode", PDFFILTER_RUNLENGTH}, {"RL", PDFFILTER_RUNLENGTH},
    {"CCITTFaxDecode", PDFFILTER_CCITTFAX}, {"CCF", PDFFILTER_CCITTFAX},
    {"JBIG2Decode", PDFFILTER_JBIG2},       {"DCTDecode", PDFFILTER_DCT},
    {"DCT", PDFFILTER_DCT},                 {"JPXDecode", PDFFILTER_JPX},
    {"JPX", PDFFILTER_JPX},                 {"Crypt", PDFFILTER_CRYPT},
    {"DjVuDecode", PDFFILTER_DJVU},         {"WaveletDecode", PDFFILTER_WAVELET},
    {"Wavelet", PDFFILTER_WAVELET},
};

// codec is the number later given to CreateDecoder; stream is passed on as the kind of the new
// CPDFFilterStream.
struct DecoderKind {
    int32_t codec;
    int32_t stream;
};

// Filter kind -> decoder number and stream kind.
DecoderKind DecoderFor(int32_t kind)
{
    switch (kind) {
    case PDFFILTER_ASCIIHEX: return {FILTER_ASCIIHEX, PDFSTREAM_ASCII};
    case PDFFILTER_ASCII85: return {FILTER_ASCII85, PDFSTREAM_ASCII};
    case PDFFILTER_LZW: return {FILTER_LZW, PDFSTREAM_LZW};
    case PDFFILTER_FLATE: return {FILTER_FLATE, PDFSTREAM_FLATE};
    case PDFFILTER_RUNLENGTH: return {FILTER_RUNLENGTH, PDFSTREAM_RUNLENGTH};
    case PDFFILTER_CCITTFAX: return {FILTER_CCITTFAX, PDFSTREAM_CCITTFAX};
    case PDFFILTER_JBIG2: return {FILTER_JBIG2, PDFSTREAM_JBIG2};
    case PDFFILTER_DCT: return {FILTER_DCT, PDFSTREAM_DCT};
    case PDFFILTER_JPX: return {FILTER_JPX, PDFSTREAM_JPX};
    case PDFFILTER_DJVU: return {FILTER_DJVU, PDFSTREAM_DJVU};
    case PDFFILTER_WAVELET: return {FILTER_WAVELET, PDFSTREAM_WAVELET};
    default: return {0, PDFSTREAM_EMPTY};
    }
}

// An integer parameter of a DecodeParms dictionary, or its default.
int32_t IntParam(const CHULObjectHandle& params, PdfNameAtom key, int32_t fallback)
{
    if (params.GetType() != PDFOBJ_DICTIONARY)
        return fallback;
    // A value of the wrong type is treated like a missing key. The number's range is not checked
    // here; CPdfPredictor::Create does that for the row geometry.
    CHULObjectHandle value = params.DictGet(key);
    return value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : fallback;
}

bool BoolParam(const CHULObjectHandle& params, PdfNameAtom key, bool fallback)
{
    if (params.GetType() != PDFOBJ_DICTIONARY)
        return fallback;
    CHULObjectHandle value = params.DictGet(key);
    return value.GetType() == PDFOBJ_BOOLEAN ? value.GetBool() : fallback;
}

// Copies the record's memory as it stands, padding and byte order included, so the decoder has to
// read it with the same layout. Record must be trivially copyable. An array works too: the eight
// int32_t of the CCITT record give 32 bytes.
template <class Record>
std::vector<uint8_t> RecordBytes(const Record& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(record));
}

// The JBIG2 record: the length of the decoded JBIG2Globals and its bytes.
// Globals whose own chain asks for globals again are not followed.
std::vector<uint8_t> Jbig2Record(const CHULObjectHandle& params)
{
    thread_local int32_t nesting = 0;
    std::vector<uint8_t> globals;
    CHULObjectHandle stream =
        params.GetType() == PDFOBJ_DICTIONARY ? params.DictGet(PdfNames::JBIG2Globals) : CHULObjectHandle::Null();
    // The count is raised only while GetStream runs. If that call builds a chain with another
    // JBIG2 filter, the inner Jbig2Record sees 2 and passes nullptr, which stops globals that
    // refer to themselves from recursing without end. Being thread_local, the count does not
    // disturb other threads.
    ++nesting;
    CPdfStreamRef data(stream.GetType() == PDFOBJ_STREAM && nesting == 1 ? stream.GetStream() : nullptr, false);
    --nesting;
    if (data) {
        data->Rewind();
        uint8_t block[4096];
        int64_t got = 0;
        while (data->Read(block, sizeof(block), &got) && got > 0)
            globals.insert(globals.end(), block, block + got);
    }
    // Ten bytes of globals give an 18-byte record: 8 for the length, then the data. Without
    // globals the record is 8 zero bytes, so the decoder still gets a length to read.
    const auto length = static_cast<int64_t>(globals.size());
    std::vector<uint8_t> record(sizeof(length) + globals.size());
    std::memcpy(record.data(), &length, sizeof(length));
    if (!globals.empty())
        std::memcpy(record.data() + sizeof(length), globals.data(), globals.size());
    return record;
}

CPDFStream* MakeFilterStream(int32_t kind, CPDFStream* source, const CHULObjectHandle& params, int32_t dctOption,
                             bool picture)
{
    const DecoderKind decoder = DecoderFor(kind);
    int32_t codec = decoder.codec;
    // The definite-input decoder is created once as a trial and destroyed again, because
    // CPDFFilterStream creates its own codec in Start. If the trial gives nothing, the ordinary
    // DCT decoder stays.
    if (kind == PDFFILTER_DCT && dctOption) {
        IFilterCodec* probe = CreateDecoder(FILTER_DCT_DEFINITE_INPUT);
        if (probe)
            codec = FILTER_DCT_DEFINITE_INPUT;
        DestroyDecoder(&probe);
    }
    auto* stream = new CPDFFilterStream(source, codec, decoder.stream);
    if (kind == PDFFILTER_FLATE || kind == PDFFILTER_LZW) {
        const int32_t predictor = IntParam(params, PdfNames::Predictor, 1);
        const int32_t columns = IntParam(params, PdfNames::Columns, 1);
        const int32_t colors = IntParam(params, PdfNames::Colors, 1);
        const int32_t bits = IntParam(params, PdfNames::BitsPerComponent, 8);
        if (kind == PDFFILTER_FLATE)
            stream->SetParams(RecordBytes(FilterFlateParams{1, picture ? 1 : 0, columns, colors, bits}));
        else
            stream->SetParams(RecordBytes(FilterLzwParams{IntParam(params, PdfNames::EarlyChange, 1)}));
        // Predictor 1 means no prediction, so the stream hands out the codec's output directly.
        // Other values need the row size, which Create computes from columns, colors and bits.
        if (predictor != 1) {
            auto rows = CPdfPredictor::Create(predictor, columns, colors, bits);
            if (!rows) {
                // Rows that overflow or pixels wider than 32 bytes: refused.
                CPdfStreamRef hold(stream);
                // hold owns the unused filter stream and drops it on return, after the empty
                // stream has taken its own reference to source.
                return new CPDFEmptyStream(source);
            }
            stream->SetPredictor(std::move(rows));
        }
    } else if (kind == PDFFILTER_CCITTFAX) {
        // The decoder reads these eight integers by position, so their order is fixed. Booleans
        // are stored as 0 or 1, and a dictionary without Columns gives 1728.
        const int32_t record[8] = {0,
                                   IntParam(params, PdfNames::K, 0),
                                   BoolParam(params, PdfNames::EndOfLine, false),
                                   BoolParam(params, PdfNames::EncodedByteAlign, false),
                                   IntParam(params, PdfNames::Columns, 1728),
                                   IntParam(params, PdfNames::Rows, 0),
                                   BoolParam(params, PdfNames::EndOfBlock, true),
                                   BoolParam(params, PdfNames::BlackIs1, false)};
        stream->SetParams(RecordBytes(record));
    } else if (kind == PDFFILTER_DCT) {
        CHULObjectHandle transform =
            params.GetType() == PDFOBJ_DICTIONARY ? params.DictGetByName("ColorTransform") : CHULObjectHandle::Null();
        // -1 marks a transform that is missing or not an integer, which keeps it apart from an
        // explicit 0.
        const int32_t value = transform.GetType() == PDFOBJ_INTEGER ? transform.GetInteger() : -1;
        stream->SetParams(RecordBytes(FilterDctParams{value}));
    } else if (kind == PDFFILTER_JBIG2) {
        stream->SetParams(Jbig2Record(params));
    } else if (kind == PDFFILTER_DJVU) {
        stream->SetParams(RecordBytes(FilterDjvuParams{IntParam(params, PdfNames::Components, 8),
                                                       IntParam(params, PdfNames::BitsPerComponent, 1),
                                                       IntParam(params, PdfNames::Length, 0)}));
    }
    return stream;
}

}  // namespace

// Compares characters, not pointers, so a name matches wherever its text is stored. With a
// document, kinds from PDFFILTER_ASCIIHEX to PDFFILTER_JPX go through its GetFilterKind, whose
// answer replaces the table's; without one the table's kind stands.
int32_t PdfGetFilterKind(CILXRefTable* document, PdfNameAtom name)
{
    if (name == nullptr)
        return PDFFILTER_UNKNOWN;
    for (const auto& entry : kFilterNames) {
        if (std::strcmp(entry.name, name) == 0) {
            if (document && entry.kind >= PDFFILTER_ASCIIHEX && entry.kind <= PDFFILTER_JPX)
                return document->GetFilterKind(entry.kind);
            return entry.kind;
        }
    }
    return PDFFILTER_UNKNOWN;
}

CPDFStream* PdfCreateDecodeStream(PdfNameAtom name, CILXRefTable* document, CPDFStream* source,
                                  const CHULObjectHandle& params, int32_t number, int32_t generation,
                                  int32_t dctOption, bool picture)
{
    const int32_t kind = PdfGetFilterKind(document, name);
    if (kind == PDFFILTER_CRYPT) {
        // A missing Name counts as Identity, and so does any name once the document has a key.
        // Otherwise a named filter other than Identity makes a stage without data.
        CHULObjectHandle filterName =
            params.GetType() == PDFOBJ_DICTIONARY ? params.DictGet(PdfNames::Name) : CHULObjectHandle::Null();
        // In an encrypted document the data were decrypted under this stage.
        const bool identity = filterName.GetType() != PDFOBJ_NAME || filterName.IsNameEqual(PdfNames::Identity) ||
                              (document && document->GetDocumentKey());
        return new CPDFCryptStream(source, identity);
    }
    if (kind >= PDFFILTER_ASCIIHEX && kind <= PDFFILTER_WAVELET)
        return MakeFilterStream(kind, source, params, dctOption, picture);
    return new CPDFEmptyStream(source);
}

// A short key is consulted only when its long one is null, and each pair is handled on its own, so
// Filter may be combined with DP.
void PdfStreamFilters(const CHULObjectHandle& dict, CHULObjectHandle& filters, CHULObjectHandle& params)
{
    filters = dict.DictGet(PdfNames::Filter);
    if (filters.IsNull())
        filters = dict.DictGet(PdfNames::F);
    params = dict.DictGet(PdfNames::DecodeParms);
    if (params.IsNull())
        params = dict.DictGet(PdfNames::DP);
}

// Returns a stream the caller must Release, or nullptr when the filter entry is neither null, a
// name nor an array. Without filters the result is raw itself with one more reference.
CPDFStream* PdfBuildDecodeChain(CPDFStream* raw, CILXRefTable* document, const CHULObjectHandle& dict,
                                int32_t number, int32_t generation, int32_t dctOption)
{
    CHULObjectHandle filters, params;
    PdfStreamFilters(dict, filters, params);
    // An image's dictionary (a stream's, or an inline image's with its short keys).
    const bool picture = dict.GetType() == PDFOBJ_DICTIONARY &&
                         (!dict.DictGetRaw(PdfNames::Width).IsNull() || !dict.DictGetRaw(PdfNames::W).IsNull());

    // chain keeps the top stage alive. Each new stage references the one below in its constructor,
    // before Reset drops chain's own reference, so nothing is freed in between. For
    // [/ASCII85Decode /FlateDecode] the result is Flate over ASCII85 over raw.
    CPdfStreamRef chain(raw);
    switch (filters.GetType()) {
    case PDFOBJ_NULL:
        break;
    case PDFOBJ_NAME:
        chain.Reset(PdfCreateDecodeStream(filters.GetName(), document, chain.Get(), params, number, generation,
                                          dctOption, picture));
        break;
    case PDFOBJ_ARRAY:
        for (int32_t j = 0; j < filters.ArrayGetCount(); ++j) {
            CHULObjectHandle filter = filters.ArrayGetAt(j);
            // Parameters pair with filters by index. A single dictionary beside a filter array is
            // not used, and the filters take their defaults.
            CHULObjectHandle parameters =
                params.GetType() == PDFOBJ_ARRAY ? params.ArrayGetAt(j) : CHULObjectHandle::Null();
            // An entry that is not a name still adds a stage, an empty one, so the filters after
            // it find no data.
            if (filter.GetType() == PDFOBJ_NAME)
                chain.Reset(PdfCreateDecodeStream(filter.GetName(), document, chain.Get(), parameters, number,
                                                  generation, dctOption, picture));
            else
                chain.Reset(new CPDFEmptyStream(chain.Get()));
        }
        break;
    default:
        return nullptr;
    }
    CPDFStream* result = chain.Get();
    result->AddRef();  // the caller's reference
    return result;
}

CPDFStream* COLStream::BuildDecodeChain(const CHULObjectHandle& dict, int32_t number, int32_t generation,
                                        int32_t dctOption)
{
    return PdfBuildDecodeChain(this, m_document, dict, number, generation, dctOption);
}
