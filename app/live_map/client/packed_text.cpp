#include "live_map/client/packed_text.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vantorel::packed_text {

namespace {

// The level that packs a fleet record as small as deflate's best does, in a quarter of the
// time of deflate's fastest: deflate hashes its dictionary again for every text, zstd digests
// it once.
constexpr int level = 3;

struct ContextFree
{
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
    void operator()(ZSTD_CDict* c) const { ZSTD_freeCDict(c); }
    void operator()(ZSTD_DDict* d) const { ZSTD_freeDDict(d); }
};

/// One dictionary digested for packing and for unpacking, made when first asked for.
struct Digested
{
    std::string words;
    std::unique_ptr<ZSTD_CDict, ContextFree> packing;
    std::unique_ptr<ZSTD_DDict, ContextFree> unpacking;
};

/// The dictionaries a thread used last: records of two fleet replies (the one shown and the
/// one read after it) are read side by side. Found by their words, never by where they lie,
/// since a freed dictionary's room may hold the next one.
class Dictionaries
{
public:
    Digested& of(std::string_view words)
    {
        for (std::size_t i = 0; i < m_kept.size(); ++i) {
            Digested& kept = m_kept[i];
            if (kept.words.size() == words.size() && std::memcmp(kept.words.data(), words.data(), words.size()) == 0) {
                if (i != 0)
                    std::swap(m_kept[0], m_kept[i]);
                return m_kept[0];
            }
        }
        std::rotate(m_kept.rbegin(), m_kept.rbegin() + 1, m_kept.rend());
        m_kept[0] = Digested{std::string(words), nullptr, nullptr};
        return m_kept[0];
    }

private:
    std::array<Digested, 4> m_kept;
};

struct Packer
{
    std::unique_ptr<ZSTD_CCtx, ContextFree> context{ZSTD_createCCtx()};
    Dictionaries dictionaries;
};

struct Unpacker
{
    std::unique_ptr<ZSTD_DCtx, ContextFree> context{ZSTD_createDCtx()};
    Dictionaries dictionaries;
    std::string out;
};

} // namespace

QByteArray pack(std::string_view text, std::string_view dictionary)
{
    thread_local Packer packer;
    ZSTD_CCtx* context = packer.context.get();
    if (!context)
        throw std::runtime_error("the text could not be packed");
    // A checksum of the text, so that unpacking against any other dictionary is refused.
    ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters);
    if (ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level))
        || ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1)))
        throw std::runtime_error("the text could not be packed");
    if (!dictionary.empty()) {
        Digested& digested = packer.dictionaries.of(dictionary);
        if (!digested.packing)
            digested.packing.reset(ZSTD_createCDict(digested.words.data(), digested.words.size(), level));
        if (!digested.packing || ZSTD_isError(ZSTD_CCtx_refCDict(context, digested.packing.get())))
            throw std::runtime_error("the text could not be packed");
    }
    QByteArray packed(qsizetype(ZSTD_compressBound(text.size())), Qt::Uninitialized);
    const std::size_t size = ZSTD_compress2(context, packed.data(), std::size_t(packed.size()), text.data(), text.size());
    if (ZSTD_isError(size))
        throw std::runtime_error("the text could not be packed");
    packed.truncate(qsizetype(size));
    packed.squeeze();
    return packed;
}

std::optional<std::string_view> unpack(const QByteArray& packed, std::size_t size, std::string_view dictionary)
{
    thread_local Unpacker unpacker;
    ZSTD_DCtx* context = unpacker.context.get();
    if (!context)
        return std::nullopt;
    const ZSTD_DDict* words = nullptr;
    if (!dictionary.empty()) {
        Digested& digested = unpacker.dictionaries.of(dictionary);
        if (!digested.unpacking)
            digested.unpacking.reset(ZSTD_createDDict(digested.words.data(), digested.words.size()));
        if (!digested.unpacking)
            return std::nullopt;
        words = digested.unpacking.get();
    }
    // One byte more than the text, so that a longer one shows as not ending in time.
    unpacker.out.resize(size + 1);
    const std::size_t made = words
        ? ZSTD_decompress_usingDDict(context, unpacker.out.data(), unpacker.out.size(), packed.constData(),
                                     std::size_t(packed.size()), words)
        : ZSTD_decompressDCtx(context, unpacker.out.data(), unpacker.out.size(), packed.constData(),
                              std::size_t(packed.size()));
    if (ZSTD_isError(made) || made != size)
        return std::nullopt;
    return std::string_view(unpacker.out.data(), size);
}

} // namespace vantorel::packed_text
