#include "live_map/client/packed_text.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace vantorel::packed_text {

namespace {

// Raw deflate (no header or checksum, which would cost more than a short text saves) over a
// 4 KiB window with a small hash: a record is a kilobyte or so, and each pack starts by clearing
// the hash, which at zlib's default size takes longer than deflating the record.
constexpr int windowBits = -12;
constexpr int memoryLevel = 4;

struct Deflater
{
    z_stream stream{};
    bool ready = false;

    Deflater()
    {
        // The fastest level: with a dictionary the higher ones save a few bytes a record.
        ready = deflateInit2(&stream, 1, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

struct Inflater
{
    z_stream stream{};
    bool ready = false;
    std::string out;

    Inflater() { ready = inflateInit2(&stream, windowBits) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

bool fitsZlib(std::size_t size)
{
    return size <= std::numeric_limits<uInt>::max();
}

Bytef* bytes(std::string_view text)
{
    // zlib's input pointers are not const; it never writes through them.
    return reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
}

} // namespace

QByteArray pack(std::string_view text, std::string_view dictionary)
{
    thread_local Deflater deflater;
    z_stream& s = deflater.stream;
    if (!deflater.ready || !fitsZlib(text.size()) || !fitsZlib(dictionary.size()) || deflateReset(&s) != Z_OK)
        throw std::runtime_error("the text could not be packed");
    if (!dictionary.empty()
        && deflateSetDictionary(&s, bytes(dictionary), uInt(dictionary.size())) != Z_OK)
        throw std::runtime_error("the text could not be packed");
    QByteArray packed(qsizetype(deflateBound(&s, uLong(text.size()))), Qt::Uninitialized);
    s.next_in = bytes(text);
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(packed.data());
    s.avail_out = uInt(packed.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("the text could not be packed");
    packed.truncate(qsizetype(s.total_out));
    packed.squeeze();
    return packed;
}

std::optional<std::string_view> unpack(const QByteArray& packed, std::size_t size, std::string_view dictionary)
{
    thread_local Inflater inflater;
    z_stream& s = inflater.stream;
    if (!inflater.ready || !fitsZlib(std::size_t(packed.size())) || !fitsZlib(size) || !fitsZlib(dictionary.size())
        || inflateReset(&s) != Z_OK)
        return std::nullopt;
    // A raw stream takes its dictionary before any input.
    if (!dictionary.empty() && inflateSetDictionary(&s, bytes(dictionary), uInt(dictionary.size())) != Z_OK)
        return std::nullopt;
    // One byte more than the text, so that a longer one shows as not ending in time.
    inflater.out.resize(size + 1);
    s.next_in = bytes(std::string_view(packed.constData(), std::size_t(packed.size())));
    s.avail_in = uInt(packed.size());
    s.next_out = reinterpret_cast<Bytef*>(inflater.out.data());
    s.avail_out = uInt(inflater.out.size());
    if (inflate(&s, Z_FINISH) != Z_STREAM_END || s.total_out != size || s.avail_in != 0)
        return std::nullopt;
    return std::string_view(inflater.out.data(), size);
}

} // namespace vantorel::packed_text
