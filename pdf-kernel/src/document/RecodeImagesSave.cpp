// Saving with the page images re-encoded by libPixelCodec.so: every image
// XObject of every page decoded to a bitmap, encoded with a DjVu filter type
// and stored under its own object number (so an image that several pages
// share is encoded once and stays shared).
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "content/ContentContext.h"
#include "content/Image.h"
#include "document/RecodeImages.h"
#include "hul/Document.h"
#include "hul/PdfDib.h"
#include "hul/PdfStream.h"
#include "object/PdfValueHelpers.h"
#include "qob/QOBEstimate.h"

namespace {

// Larger images are left as they are (the encoders take at most 2^28 pixels).
constexpr int64_t kMaxRecodePixels = int64_t{1} << 28;

// Takes a handle that is itself a name; ImageKind looks inside arrays before calling this.
bool IsGrayName(const CHULObjectHandle& value)
{
    if (value.GetType() != PDFOBJ_NAME)
        return false;
    const std::string name = value.GetName();
    return name == "DeviceGray" || name == "CalGray" || name == "G";
}

// Gives the number of components to encode, 1 for gray and 3 for everything else. An ImageMask key
// counts by its presence alone. For an array the first entry decides: one starting with CalGray
// gives 1, one starting with ICCBased or Indexed gives 3, so no colour is lost when the space is
// not plainly gray.
int32_t ImageKind(const CHULObjectHandle& dict)
{
    if (dict.DictHasName("ImageMask"))
        return 1;
    const CHULObjectHandle space = dict.DictGetResolvedByName("ColorSpace");
    if (IsGrayName(space))
        return 1;
    if (space.GetType() == PDFOBJ_ARRAY && space.ArrayGetCount() > 0 && IsGrayName(space.ArrayGetAt(0)))
        return 1;
    return 3;
}

// Picks the encoder type from the request, where 0 tells the caller to leave the image alone.
// Bilevel images accept only 15 to 17, the others only 12 to 14: a ColorType of 13 with kind 3
// gives 13, but a MonoType of 13 for a 1-bit image gives 0.
int32_t FilterType(const EncodeRequest& request, int32_t kind, int32_t bitCount)
{
    auto photo = [](int32_t type) { return type >= 12 && type <= 14; };
    if (bitCount == 1)
        return request.MonoType >= 15 && request.MonoType <= 17 ? request.MonoType : 0;
    if (kind == 3)
        return photo(request.ColorType) ? request.ColorType : 0;
    return photo(request.GrayType) ? request.GrayType : 0;
}

// Compares the sum of three channels with 384, that is their average with 128, so the channel
// order does not matter. A pure red entry sums to 255 and counts as dark; white sums to 765 and
// does not.
bool IsDark(const uint8_t* entry)
{
    return static_cast<int>(entry[0]) + entry[1] + entry[2] < 3 * 128;
}

CHULObjectHandle Name(CDLDoc* document, const char* text)
{
    return PdfMakeName(document, text);
}

CHULObjectHandle NumberArray(CDLDoc* document, std::initializer_list<int32_t> values)
{
    CHULObjectHandle array = PdfNewArray(document, 0);
    for (int32_t v : values)
        array.ArrayAdd(PdfMakeInteger(v));
    return array;
}

// What the images of one page work with. The pointers are borrowed, and context points to a local
// of RecodePageImages, so a state must not outlive that call.
struct RecodeState {
    CDLDoc* document;
    EncodeRequest* request;
    PixelCodecMethodFn method;
    std::map<int64_t, bool> done;  // object numbers re-encoded (or left) already
    CPdfContentContext* context = nullptr;  // the page's resources, for the images' colour spaces
};

// The new stream's dictionary.
CHULObjectHandle NewImageDict(CDLDoc* document, const std::string& name, const CHULObjectHandle& old,
                              const PdfDibHeader* header, int32_t kind, uint32_t size, bool ascii85)
{
    const bool bilevel = header->bitCount == 1;
    // Here the value of ImageMask must be true, not just present, because the new dictionary will
    // declare a mask. A mask gets no ColorSpace, and only 1-bit data can be one.
    const bool mask = bilevel && old.DictGetResolvedByName("ImageMask").GetType() == PDFOBJ_BOOLEAN &&
                      old.DictGetResolvedByName("ImageMask").GetBool();
    const int32_t components = bilevel ? 1 : kind;
    CHULObjectHandle dict = PdfNewDictionary(document, false, 0);
    PdfDictSetValue(dict, "Type", Name(document, "XObject"));
    PdfDictSetValue(dict, "Subtype", Name(document, "Image"));
    PdfDictSetValue(dict, "Name", Name(document, name.c_str()));
    PdfDictSetValue(dict, "Width", PdfMakeInteger(header->width));
    // A negative height marks a bitmap stored top row first; the dictionary needs the plain row
    // count.
    PdfDictSetValue(dict, "Height", PdfMakeInteger(header->height < 0 ? -header->height : header->height));
    PdfDictSetValue(dict, "BitsPerComponent", PdfMakeInteger(bilevel ? 1 : 8));
    if (mask) {
        PdfDictSetValue(dict, "ImageMask", PdfMakeBool(true));
    } else {
        PdfDictSetValue(dict, "ColorSpace", Name(document, components == 3 ? "DeviceRGB" : "DeviceGray"));
    }
    if (bilevel) {
        // The bitmap's palette says which bit is dark: entry 0 dark reads 0
        // as black (and, for a mask, as the painted sample).
        const bool zeroDark = IsDark(DibPalette(header));
        // The sample bits are passed on without inversion, so Decode has to carry their meaning.
        // With a white entry 0 the array is 1 0, and a stored 0 still reads as white.
        PdfDictSetValue(dict, "Decode", zeroDark ? NumberArray(document, {0, 1}) : NumberArray(document, {1, 0}));
    } else {
        PdfDictSetValue(dict, "Decode", components == 3 ? NumberArray(document, {0, 1, 0, 1, 0, 1})
                                                        : NumberArray(document, {0, 1}));
    }
    CHULObjectHandle parms = PdfNewDictionary(document, false, 0);
    PdfDictSetValue(parms, "BitsPerComponent", PdfMakeInteger(bilevel ? 1 : 8));
    PdfDictSetValue(parms, "Components", PdfMakeInteger(components));
    // Both Length entries count the bytes as stored, which is the ASCII85 text when that is used.
    // RecodeImage refuses sizes above 0x7FFFFFFF, so the cast cannot turn negative.
    PdfDictSetValue(parms, "Length", PdfMakeInteger(static_cast<int32_t>(size)));
    if (ascii85) {
        // The encoder's ASCII85 text of the DjVu data: two filters in a row.
        CHULObjectHandle filters = PdfNewArray(document, 0);
        filters.ArrayAdd(Name(document, "ASCII85Decode"));
        filters.ArrayAdd(Name(document, "DjVuDecode"));
        CHULObjectHandle parmsList = PdfNewArray(document, 0);
        // DecodeParms runs parallel to Filter, so null holds the place of ASCII85Decode and the
        // parameters line up with DjVuDecode.
        parmsList.ArrayAdd(CHULObjectHandle::Null());
        parmsList.ArrayAdd(parms);
        PdfDictSetValue(dict, "DecodeParms", parmsList);
        PdfDictSetValue(dict, "Filter", filters);
    } else {
        PdfDictSetValue(dict, "DecodeParms", parms);
        PdfDictSetValue(dict, "Filter", Name(document, "DjVuDecode"));
    }
    PdfDictSetValue(dict, "Length", PdfMakeInteger(static_cast<int32_t>(size)));
    // What the pixels do not hold goes along as it was.
    for (const char* key : {"SMask", "Mask", "Intent", "Interpolate"}) {
        const CHULObjectHandle value = old.DictGetByName(key);
        if (!value.IsNone() && !value.IsNull())
            PdfDictSetValue(dict, key, value);
    }
    return dict;
}

// One image: false only when the page cannot go on (no dictionary).
bool RecodeImage(RecodeState& state, CDLPage* page, const CHULObjectHandle& xobjects, const std::string& name,
                 const CHULObjectHandle& raw)
{
    // Both handles are needed: raw tells whether the image has an object number that other pages
    // may use, stream gives access to its dictionary and data.
    const CHULObjectHandle stream = raw.GetType() == PDFOBJ_REFERENCE ? raw.Resolved(state.document->GetXRef()) : raw;
    if (stream.GetType() != PDFOBJ_STREAM)
        return true;
    const CHULObjectHandle dict = stream.GetStreamDict();
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle subtype = dict.DictGetResolvedByName("Subtype");
    if (subtype.GetType() != PDFOBJ_NAME || std::string(subtype.GetName()) != "Image")
        return true;
    const bool shared = raw.GetType() == PDFOBJ_REFERENCE;
    // Object and generation share one key, for example object 12 generation 0 gives 12 * 65536 =
    // 786432. A direct stream has no number, so its 0 is never entered in the map.
    const int64_t key = shared ? (int64_t{raw.GetRefObjNum()} << 16) + raw.GetRefGenNum() : 0;
    // The key is entered before any work, so an image that is skipped further down is not decoded
    // again for the next page that shows it.
    if (shared && !state.done.emplace(key, true).second)
        return true;

    auto* image = new CSLImage;
    image->AddRef();
    image->SetStream(stream, shared ? raw : CHULObjectHandle());
    image->SetOwner(state.context);
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    const bool decoded = page->DecodeImage(image, false, &header, &bits) && header != nullptr && bits != nullptr;
    // The image can go already: header and bits point into the buffer the page keeps for its last
    // decode. They stay usable until the next DecodeImage on this page, so all use of them has to
    // end before the next image.
    image->Release();
    if (!decoded || header->width <= 0 || header->height == 0)
        return true;
    const int64_t width = header->width;
    const int64_t height = header->height < 0 ? -int64_t{header->height} : header->height;
    const int32_t bitCount = header->bitCount;
    // The product is taken in 64 bits, where two 32-bit sizes cannot overflow it.
    if ((bitCount != 1 && bitCount != 24) || width * height > kMaxRecodePixels)
        return true;
    // A 1-bit image has one component whatever its colour space says; its palette is turned into
    // Decode later.
    const int32_t kind = bitCount == 1 ? 1 : ImageKind(dict);
    const int32_t type = FilterType(*state.request, kind, bitCount);
    if (type == 0)
        return true;
    const int64_t stride = DibStride(width, bitCount);
    if (stride <= 0)
        return true;

    // Top row first: packed rows for 1 bit, RGB or gray bytes otherwise.
    std::vector<uint8_t> input;
    const bool bottomUp = header->height > 0;
    try {
        if (bitCount == 1) {
            const int64_t packed = (width + 7) / 8;
            input.assign(static_cast<size_t>(stride * height), 0);
            for (int64_t y = 0; y < height; ++y) {
                // Bitmap rows are padded to four bytes, so the source steps by stride and the copy
                // by packed: 10 pixels take 2 bytes out of a 4-byte row. With a bottom-up bitmap
                // of height 3, y = 0 reads row 2.
                const uint8_t* row = bits + (bottomUp ? height - 1 - y : y) * stride;
                std::memcpy(input.data() + y * packed, row, static_cast<size_t>(packed));
            }
        } else {
            // kMaxRecodePixels bounds this to 3 * 2^28 bytes, which still fits the 32-bit Size of
            // the request.
            input.resize(static_cast<size_t>(width * height * kind));
            uint8_t* out = input.data();
            for (int64_t y = 0; y < height; ++y) {
                const uint8_t* row = bits + (bottomUp ? height - 1 - y : y) * stride;
                for (int64_t x = 0; x < width; ++x) {
                    // Bitmap pixels lie in the order blue, green, red and are turned round for
                    // colour. For gray one byte is enough, and the first is taken.
                    const uint8_t* p = row + x * 3;
                    if (kind == 3) {
                        *out++ = p[2];
                        *out++ = p[1];
                        *out++ = p[0];
                    } else {
                        *out++ = p[0];
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Too little memory for one image leaves that image as it was; the page and the save go
        // on.
        return true;
    }
    if (input.size() > UINT32_MAX)
        return true;

    EncodeImageInfo* info = state.request->Image;
    if (info == nullptr)
        return true;
    info->Width = static_cast<uint32_t>(width);
    info->Height = static_cast<uint32_t>(height);
    info->Components = static_cast<uint32_t>(kind);
    state.request->Data = input.data();
    state.request->Size = static_cast<uint32_t>(input.size());
    // Cleared before the call because the result of method is not looked at: only OutData and
    // OutSize tell whether there is output, and values from the previous image must not pass for
    // it.
    state.request->OutData = nullptr;
    state.request->OutSize = 0;
    state.method(state.request, type);
    uint8_t* output = state.request->OutData;
    const uint32_t outSize = state.request->OutSize;
    state.request->OutData = nullptr;
    // The input vector dies with this call, so the request, which lives on for the next image,
    // must not keep pointing at it. The output now belongs to this function, which releases it
    // with free on every path.
    state.request->Data = nullptr;
    if (output == nullptr || outSize == 0 || outSize > 0x7FFFFFFF) {
        std::free(output);  // an image is never replaced by an empty stream
        return true;
    }
    const CHULObjectHandle newDict = NewImageDict(state.document, name, dict, header, kind, outSize, state.request->Mode != 0);
    CDLDoc* document = state.document;
    // Replacing the object under its own number and generation leaves all references to it valid,
    // so the page's XObject dictionary needs no change.
    if (shared && raw.GetRefObjNum() > 0) {
        // The same object number: every page that shows the image keeps it.
        auto* memory = new CPDFMemoryStream;
        memory->Init(document->GetXRef(), output, outSize, newDict);
        CHULObjectHandle replaced;
        replaced.InitStream(document->GetXRef(), true, raw.GetRefObjNum(), raw.GetRefGenNum(), memory);
        auto* change = new CPdfAnnotEntry();
        change->dict = replaced;
        change->change = 1;
        document->AddChange(change);
    } else {
        // A stream without a usable object number becomes a new object, and the entry of this page
        // is pointed at it.
        const CHULObjectHandle created = PdfCreateStreamObject(document, output, static_cast<int32_t>(outSize), 0, newDict);
        CHULObjectHandle ref;
        ref.InitRef(created.GetObjNum(), created.GetGenNum());
        xobjects.DictSetByName(name.c_str(), ref);
    }
    std::free(output);
    return true;
}

}  // namespace

// Finds the kernel's file from the address of this very function, makes the path absolute and
// loads the codec from the same folder. On return the module and method are either both set or
// both null.
void* LoadPixelCodec(PixelCodecMethodFn* method)
{
    if (method == nullptr)
        return nullptr;
    *method = nullptr;
    // Beside the kernel's own file, by absolute path (never a search path).
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(&LoadPixelCodec), &where) == 0 || where.dli_fname == nullptr)
        return nullptr;
    // The main program's file may be named as it was started (relative).
    char resolved[PATH_MAX];
    if (::realpath(where.dli_fname, resolved) == nullptr)
        return nullptr;
    std::string folder = resolved;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return nullptr;
    // The slash stays, so the library name can be appended: /opt/app/kernel.so leaves /opt/app/.
    folder.resize(slash + 1);
    if (folder.empty() || folder[0] != '/')
        return nullptr;
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of an encode, and
    // RTLD_LOCAL keeps the codec's symbols from serving libraries loaded later.
    void* module = dlopen((folder + kPixelCodecLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return nullptr;
    *method = reinterpret_cast<PixelCodecMethodFn>(dlsym(module, kPixelCodecEntry));
    if (*method == nullptr) {
        dlclose(module);
        return nullptr;
    }
    return module;
}

bool RecodePageImages(CDLDoc* document, int32_t index, EncodeRequest* request, PixelCodecMethodFn method,
                      std::map<int64_t, bool>* done)
{
    CDLPage* page = PdfDocGetPage(document, index);
    if (page == nullptr || request == nullptr || method == nullptr)
        return false;
    const CHULObjectHandle pageDict = page->GetResources();
    if (pageDict.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle resources = pageDict.DictGetResolvedByName("Resources");
    if (resources.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle xobjects = resources.DictGetResolvedByName("XObject");
    // No XObject dictionary means no images to do, which is success; missing Resources above is a
    // failure.
    if (xobjects.GetType() != PDFOBJ_DICTIONARY)
        return true;
    // The names whole and the values as they stand, before any is replaced.
    std::vector<std::pair<std::string, CHULObjectHandle>> images;
    for (int32_t i = 0; i < xobjects.DictGetCount(); ++i)
        images.emplace_back(std::string(xobjects.DictGetKeyAt(i)), xobjects.DictGetRawValueAt(i));
    CPdfContentContext context(document, resources, nullptr, document->GetObjectCache(), 0);
    RecodeState state{document, request, method, {}, &context};
    // Swapped rather than copied, so the caller's map is empty during the loop. A failing image
    // leaves through break, not return, so that the map is handed back below.
    state.done.swap(*done);
    bool ok = true;
    for (const auto& [name, value] : images)
        if (!RecodeImage(state, page, xobjects, name, value)) {
            ok = false;
            break;
        }
    state.done.swap(*done);
    return ok;
}

bool PdfRecodeImagesAndSave(CDLDoc* document, const char16_t* path, EncodeRequest* request,
                            IDKEstimateEngine* progress, PixelCodecMethodFn method)
{
    if (document == nullptr || path == nullptr || request == nullptr || method == nullptr || !document->IsOpen())
        return false;
    // The step opened here is closed by EndStep even after a failed page, since the loop ends
    // through ok and not by a return.
    if (progress != nullptr) {
        progress->AddSubPhases(1, nullptr);
        progress->BeginStep();
    }
    const int32_t count = document->GetPageCount();
    std::map<int64_t, bool> done;
    bool ok = true;
    for (int32_t index = 0; index < count && ok; ++index) {
        ok = RecodePageImages(document, index, request, method, &done);
        if (progress != nullptr)
            progress->SetFraction(static_cast<float>(index + 1) / static_cast<float>(count));
    }
    // Saving waits until every page has succeeded. Images that were merely left as they are do not
    // prevent it; a page that returns false does, and changes recorded before it stay in the open
    // document.
    ok = ok && document->SaveToPath(path);
    if (progress != nullptr)
        progress->EndStep();
    return ok;
}

bool CDLDoc::SaveWithRecodedImages(const char16_t* path, EncodeRequest* request, IDKEstimateEngine* progress)
{
    PixelCodecMethodFn method = nullptr;
    void* module = LoadPixelCodec(&method);
    if (module == nullptr)
        return false;
    const bool ok = PdfRecodeImagesAndSave(this, path, request, progress, method);
    // method points into the module, so the unload has to come after the last encode. When the
    // codec cannot be loaded, the function returns before the document is touched.
    dlclose(module);
    return ok;
}
