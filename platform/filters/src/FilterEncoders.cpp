// Encoder factory of the filter layer, over the fax, LZW and ASCII85 encoders.
#include "filters/FilterEncoders.h"

#include <limits>
#include <new>
#include <string>

#include "pixelcodec/Ascii85Encoder.h"
#include "pixelcodec/FaxFilter.h"
#include "pixelcodec/LzwFilter.h"

namespace {

// Chaining, state and delivery shared by both encoders.
class CEncoderBase : public IFilterEncoder {
public:
    // Must come before Begin, which refuses to start while output_ is null.
    int Chain(void* target, FilterWriteCallback output) override
    {
        if (output == nullptr)
            return 0;
        target_ = target;
        output_ = output;
        return 1;
    }
    int Close() override
    {
        // Ends a stream left open, so its last bytes still reach the callback; without one, Close
        // answers 0. Clearing begun_ then makes Write fail until another Begin succeeds.
        const int rc = (begun_ && !finished_) ? Finish() : 0;
        begun_ = false;
        return rc;
    }

protected:
    // Hands bytes to the callback; false when it took fewer.
    bool Deliver(const uint8_t* data, size_t length)
    {
        while (length > 0) {
            // The callback counts in int32_t, so larger data is split: 3 GiB goes out as three
            // pieces of 0x40000000 bytes.
            const int32_t piece =
                static_cast<int32_t>(length < size_t(std::numeric_limits<int32_t>::max()) ? length : 0x40000000);
            int32_t written = 0;
            // A short write counts as failure, even if the callback itself answered 0.
            if (output_(target_, data, piece, &written) != 0 || written != piece)
                return false;
            data += piece;
            length -= size_t(piece);
        }
        return true;
    }
    bool Writable(const uint8_t* data, int32_t length) const
    {
        // Null data is accepted only with length 0.
        return begun_ && !finished_ && length >= 0 && (data != nullptr || length == 0);
    }

    void* target_ = nullptr;
    FilterWriteCallback output_ = nullptr;
    bool begun_ = false;
    bool finished_ = false;
};

// An encoder of the encode filters (which keep their whole output block): what
// the block gains goes to the callback after every write.
template <class Filter>
class CBlockEncoderObject : public CEncoderBase {
public:
    int Write(const uint8_t* data, int32_t length) override
    {
        // Writable comes first, so a negative length never reaches the size_t cast.
        if (!Writable(data, length) || filter_.Write(data, size_t(length)) < 0)
            return -1;
        return SendNew() ? length : -1;
    }
    int Finish() override
    {
        // Finishing twice is harmless and answers 0; finishing before Begin, or after Close,
        // answers -1.
        if (!begun_ || finished_)
            return begun_ ? 0 : -1;
        // Set before End, so a failed End is not repeated by Close.
        finished_ = true;
        if (filter_.End() < 0)
            return -1;
        // End may add output, so what the block gained is delivered once more.
        return SendNew() ? 0 : -1;
    }

protected:
    // One stream per encoder object: the filter keeps what it wrote.
    int Started(int rc)
    {
        if (rc < 0)
            return -1;
        // Set only on success, so a refused Begin does not use up the object.
        used_ = true;
        // SendNew starts from this offset; any bytes of Output() before it are not delivered.
        sent_ = filter_.Total();
        begun_ = true;
        finished_ = false;
        return 0;
    }
    // Once a stream has begun, this stays false even after Close; another stream needs a new
    // object.
    bool Startable() const { return output_ != nullptr && !used_; }

    Filter filter_;

private:
    bool SendNew()
    {
        const auto& out = filter_.Output();
        if (out.size() <= sent_)
            return true;
        const size_t from = sent_;
        // Moved on before delivery, so bytes the callback refuses are not offered again. If
        // Output() grows from 100 to 160 bytes, 60 are sent from offset 100.
        sent_ = out.size();
        return Deliver(out.data() + from, out.size() - from);
    }

    size_t sent_ = 0;
    bool used_ = false;
};

class CLzwEncoderObject final : public CBlockEncoderObject<pixelcodec::CLZWFilter> {
public:
    int Begin(int32_t argument) override
    {
        return Startable() ? Started(filter_.Begin(argument, nullptr)) : -1;
    }
};

class CFaxEncoderObject final : public CBlockEncoderObject<pixelcodec::CFAXFilter> {
public:
    int Begin(int32_t columns) override
    {
        // Columns are checked here because the width goes into the parameter record, while the
        // filter's own Begin gets 0 as its first argument.
        if (!Startable() || columns < 1 || columns > pixelcodec::CFAXFilter::kMaxColumns)
            return -1;
        pixelcodec::FaxParams params;
        // A negative K selects pure two-dimensional Group 4 coding.
        params.K = -1;
        params.Columns = columns;
        params.BlackIs1 = 1;
        return Started(filter_.Begin(0, &params));
    }
};

class CAscii85EncoderObject final : public CEncoderBase {
public:
    int Begin(int32_t) override
    {
        if (output_ == nullptr)
            return -1;
        // A fresh encoder drops any state of an earlier stream, so unlike the block encoders this
        // object can begin again.
        encoder_ = pixelcodec::ASCII85Encoder();
        begun_ = true;
        finished_ = false;
        return 0;
    }
    int Write(const uint8_t* data, int32_t length) override
    {
        if (!Writable(data, length))
            return -1;
        // The text holds one call's output only; without clearing, earlier characters would be
        // delivered twice.
        text_.clear();
        encoder_.EncodeChunk(data, size_t(length), text_);
        return Deliver(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()) ? length : -1;
    }
    int Finish() override
    {
        if (!begun_ || finished_)
            return begun_ ? 0 : -1;
        finished_ = true;
        text_.clear();
        // ASCII85 codes four bytes at a time, so an incomplete last group can only be written once
        // the input ends.
        encoder_.Finish(text_);
        return Deliver(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()) ? 0 : -1;
    }

private:
    pixelcodec::ASCII85Encoder encoder_;
    std::string text_;
};

}  // namespace

IFilterEncoder* CreateEncoder(int32_t kind)
{
    switch (kind) {
    case FILTER_ENCODE_CCITTFAX:
        // The nothrow form makes a failed allocation answer null, as an unknown kind does.
        return new (std::nothrow) CFaxEncoderObject();
    case FILTER_ENCODE_LZW:
        return new (std::nothrow) CLzwEncoderObject();
    case FILTER_ENCODE_ASCII85:
        return new (std::nothrow) CAscii85EncoderObject();
    default:
        return nullptr;
    }
}

void DestroyEncoder(IFilterEncoder** encoder)
{
    if (encoder == nullptr)
        return;
    // Deleting null does nothing, and the pointer is cleared afterwards, so a second call is
    // harmless.
    delete *encoder;
    *encoder = nullptr;
}
