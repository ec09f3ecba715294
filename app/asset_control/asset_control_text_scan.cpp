/*
 * Cuts a JSON object into its top-level members, and one named list into its items, without
 * parsing the values. cutRootObject walks the text from left to right and asks jsonValueEnd where
 * each value stops; that hands containers to containerEnd and quoted texts to textEnd, and
 * measures scalars itself. These helpers give back the position after what they read, or null,
 * which ends the cut with no result. The pieces are views into the caller's text, which must
 * outlive them.
 */
#include "asset_control/asset_control_text_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel::asset_control_text {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipSpace(const char* at, const char* end)
{
    while (at < end && isSpace(*at))
        ++at;
    return at;
}

/// Where the text, the brackets and the escapes of a JSON text stand between blocks.
struct ScanState
{
    // Braces and square brackets share one count; their kinds are not matched against each other.
    int depth = 0;
    bool inText = false;
    bool escaped = false;
};

/// One byte; true once the container that opened at depth 1 has closed.
bool scanByte(ScanState& state, char c)
{
    if (state.inText) {
        if (state.escaped)
            state.escaped = false;
        else if (c == '\\')
            state.escaped = true;
        else if (c == '"')
            state.inText = false;
        return false;
    }
    if (c == '"') {
        state.inText = true;
    } else if (c == '{' || c == '[') {
        ++state.depth;
    } else if (c == '}' || c == ']') {
        if (--state.depth == 0)
            return true;
    }
    return false;
}

#if defined(__SSE2__)
/// Where the quotes, the escapes, the opening and the closing brackets of 64 bytes are.
struct BlockMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t opens = 0;
    std::uint64_t closes = 0;
};

BlockMasks masksOf(const char* bytes)
{
    BlockMasks masks;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * quarter));
        // '[' and '{' differ only in the bit 0x20, as do ']' and '}'.
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        // Each compare gives 16 bits, shifted to their quarter: a hit at byte 3 of quarter 2
        // becomes bit 35, so bit i stands for bytes[i].
        const auto bits = [quarter](__m128i hits) {
            return std::uint64_t(unsigned(_mm_movemask_epi8(hits))) << (16 * quarter);
        };
        masks.quotes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')));
        masks.backslashes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
        masks.opens |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
        masks.closes |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
    }
    return masks;
}

/// Bit i set when an odd number of the bits 0 to i of `bits` are set.
std::uint64_t prefixXor(std::uint64_t bits)
{
    // Each round doubles the reach of the XOR, from 1 up to 32. Quotes at bits 2 and 5 end as bits
    // 2, 3 and 4 set.
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}
#endif

/// The end of the container opening at `at`.
const char* containerEnd(const char* at, const char* end)
{
    ScanState state;
#if defined(__SSE2__)
    // Sixty-four bytes at a time: the quotes give where the texts are (a block with an escape
    // is read byte by byte), and only the brackets outside texts count.
    while (end - at >= 64) {
        const BlockMasks masks = masksOf(at);
        // The quote mask cannot tell an escaped quote from a closing one. The escaped flag counts
        // too: when the last block ended on a backslash, it covers this block's first byte.
        if (masks.backslashes != 0 || state.escaped) {
            for (int i = 0; i < 64; ++i)
                if (scanByte(state, at[i]))
                    return at + i + 1;
            at += 64;
            continue;
        }
        // Inside a text from its opening quote up to (not including) its closing one.
        std::uint64_t inText = prefixXor(masks.quotes);
        // The prefix assumes a start outside texts, so a block that begins within one needs each
        // bit the other way round. With a single quote at bit 3, bits 0 to 2 are then the text.
        if (state.inText)
            inText = ~inText;
        const std::uint64_t outside = ~(inText | masks.quotes);
        const std::uint64_t opens = masks.opens & outside;
        std::uint64_t brackets = (masks.opens | masks.closes) & outside;
        // Lowest bit first, so the brackets are met in text order and the depth reaches 0 at the
        // right one; brackets & (brackets - 1) clears the bit just taken.
        while (brackets != 0) {
            const int i = __builtin_ctzll(brackets);
            brackets &= brackets - 1;
            if ((opens >> i) & 1) {
                ++state.depth;
            } else if (--state.depth == 0) {
                return at + i + 1;
            }
        }
        // Bit 63 tells the next block, or the byte loop, whether it starts within a text.
        state.inText = (inText >> 63) & 1;
        at += 64;
    }
#endif
    // Reads the fewer than 64 bytes left over, going on from the same state; without SSE2 it reads
    // the whole container.
    for (; at < end; ++at)
        if (scanByte(state, *at))
            return at + 1;
    return nullptr;
}

/// The end of the text whose opening quote is at `at`.
const char* textEnd(const char* at, const char* end)
{
    for (++at; at < end; ++at) {
        if (*at == '\\')
            ++at;
        else if (*at == '"')
            return at + 1;
    }
    return nullptr;
}

} // namespace

const char* jsonValueEnd(const char* at, const char* end)
{
    if (at >= end)
        return nullptr;
    if (*at == '{' || *at == '[')
        return containerEnd(at, end);
    if (*at == '"')
        return textEnd(at, end);
    const char* scalar = at;
    while (scalar < end && !isSpace(*scalar) && *scalar != ',' && *scalar != '}' && *scalar != ']')
        ++scalar;
    // An empty run is no value, which is how [1,,2] and [1,] are refused in the named list.
    return scalar == at ? nullptr : scalar;
}

std::optional<RootCut> cutRootObject(std::string_view text, std::string_view list,
                                        const std::function<void(std::size_t, std::string_view)>& onItem)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    RootCut cut;
    at = skipSpace(at, end);
    if (at == end || *at != '{')
        return std::nullopt;
    at = skipSpace(at + 1, end);
    if (at < end && *at == '}')
        return skipSpace(at + 1, end) == end ? std::optional(std::move(cut)) : std::nullopt;
    while (true) {
        if (at == end || *at != '"')
            return std::nullopt;
        const char* nameEnd = textEnd(at, end);
        if (!nameEnd)
            return std::nullopt;
        // Drops both quotes: "id" spans 4 bytes and leaves a name of 2.
        const std::string_view name(at + 1, std::size_t(nameEnd - at - 2));
        if (name.find('\\') != std::string_view::npos
            || std::any_of(cut.members.begin(), cut.members.end(),
                           [&](const RootMember& member) { return member.name == name; }))
            return std::nullopt;
        at = skipSpace(nameEnd, end);
        if (at == end || *at != ':')
            return std::nullopt;
        at = skipSpace(at + 1, end);
        const char* valueStart = at;
        if (name == list && at < end && *at == '[') {
            std::vector<std::string_view> items;
            at = skipSpace(at + 1, end);
            if (at < end && *at == ']') {
                ++at;
            } else {
                while (true) {
                    const char* itemEnd = jsonValueEnd(at, end);
                    if (!itemEnd)
                        return std::nullopt;
                    items.emplace_back(at, std::size_t(itemEnd - at));
                    // The item is reported before the rest is known to be well formed, so a caller
                    // may hear items and still get no result.
                    if (onItem)
                        onItem(items.size() - 1, items.back());
                    at = skipSpace(itemEnd, end);
                    if (at < end && *at == ',') {
                        at = skipSpace(at + 1, end);
                        continue;
                    }
                    if (at < end && *at == ']') {
                        ++at;
                        break;
                    }
                    return std::nullopt;
                }
            }
            // Set even for [], so an empty list differs from a member that is missing or not a
            // list.
            cut.items = std::move(items);
        } else {
            at = jsonValueEnd(at, end);
            if (!at)
                return std::nullopt;
        }
        cut.members.push_back({name, std::string_view(valueStart, std::size_t(at - valueStart))});
        at = skipSpace(at, end);
        if (at < end && *at == ',') {
            // The loop head demands a quote next, so a comma right before the closing brace is
            // refused.
            at = skipSpace(at + 1, end);
            continue;
        }
        if (at < end && *at == '}')
            return skipSpace(at + 1, end) == end ? std::optional(std::move(cut)) : std::nullopt;
        return std::nullopt;
    }
}

} // namespace vantorel::asset_control_text
