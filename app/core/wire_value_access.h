#pragma once

// What reads a WireValue straight from the SIMD parser's tree: for the few hot readers of
// large payloads, which walk members and items inline rather than through a call each.

#include "core/wire_json.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// For a hot reader's entry: everything it calls inlined. Under AddressSanitizer the flattened
// body takes many minutes to compile, and those builds are not the ones measured.
#if defined(__SANITIZE_ADDRESS__)
#define VN_WIRE_HOT_READER
#else
#define VN_WIRE_HOT_READER [[gnu::flatten]]
#endif

namespace vantorel {

struct WireValueAccess
{
    static_assert(sizeof(simdjson::dom::element) <= sizeof(WireValue::m_element));
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);

    // Inlined where a tree is walked: made in a call, the value's copy through memory stalls.
    [[gnu::always_inline]] static WireValue make(simdjson::dom::element element)
    {
        static_assert(sizeof(simdjson::dom::element) == 16);
        WireValue value;
        // Half by half: the element's halves are written one by one before, and one copy of
        // all sixteen bytes waits until both have reached memory.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&element);
        std::uint64_t half[2];
        std::memcpy(&half[0], bytes, 8);
        std::memcpy(&half[1], bytes + 8, 8);
        std::memcpy(value.m_element, &half[0], 8);
        std::memcpy(value.m_element + 8, &half[1], 8);
        switch (element.type()) {
        case simdjson::dom::element_type::OBJECT:
            value.m_kind = WireValue::Kind::object;
            break;
        case simdjson::dom::element_type::ARRAY:
            value.m_kind = WireValue::Kind::array;
            break;
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = element.get_int64().value_unsafe();
            value.m_kind = number >= 0 ? WireValue::Kind::unsignedInteger : WireValue::Kind::integer;
            value.m_scalar.integer = number;
            break;
        }
        case simdjson::dom::element_type::UINT64:
            value.m_kind = WireValue::Kind::unsignedInteger;
            value.m_scalar.unsignedInteger = element.get_uint64().value_unsafe();
            break;
        case simdjson::dom::element_type::DOUBLE:
            value.m_kind = WireValue::Kind::decimal;
            value.m_scalar.decimal = element.get_double().value_unsafe();
            break;
        case simdjson::dom::element_type::STRING: {
            // The parser's texts are under 4 GB.
            const std::string_view text = element.get_string().value_unsafe();
            value.m_kind = WireValue::Kind::text;
            value.m_scalar.text = text.data();
            value.m_size = std::uint32_t(text.size());
            break;
        }
        case simdjson::dom::element_type::BOOL:
            value.m_kind = WireValue::Kind::boolean;
            value.m_scalar.truth = element.get_bool().value_unsafe();
            break;
        case simdjson::dom::element_type::NULL_VALUE:
            value.m_kind = WireValue::Kind::null;
            break;
        }
        return value;
    }

    /// Hands `element` to `take` as a value, the parser's readers inlined (see forEachMember()).
    [[gnu::flatten, gnu::noinline]] static void handOver(FunctionRef<void(std::string_view, const WireValue&)> take,
                                                         std::string_view name, simdjson::dom::element element)
    {
        take(name, make(element));
    }

    /// The parser's tree as its words and texts, read without going through its document at
    /// each step: stores into what the values are copied to may alias anything, and would
    /// otherwise have the document's pointers read again after each of them.
    struct Tape
    {
        const simdjson::dom::document* document;
        const std::uint64_t* words;
        const std::uint8_t* texts;

        /// The value whose word is at `at`, and the place of the word after it.
        [[gnu::always_inline]] WireValue valueAt(std::size_t at, std::size_t& next) const
        {
            WireValue value;
            const simdjson::internal::tape_ref place(document, at);
            static_assert(sizeof place == sizeof value.m_element);
            std::memcpy(value.m_element, &place, sizeof place);
            const std::uint64_t word = words[at];
            const std::uint64_t payload = word & simdjson::internal::JSON_VALUE_MASK;
            next = at + 1;
            switch (char(word >> 56)) {
            case '{':
                value.m_kind = WireValue::Kind::object;
                next = std::uint32_t(word);
                break;
            case '[':
                value.m_kind = WireValue::Kind::array;
                next = std::uint32_t(word);
                break;
            case 'l': {
                std::int64_t number;
                std::memcpy(&number, &words[at + 1], sizeof number);
                value.m_kind = number >= 0 ? WireValue::Kind::unsignedInteger : WireValue::Kind::integer;
                value.m_scalar.integer = number;
                next = at + 2;
                break;
            }
            case 'u':
                value.m_kind = WireValue::Kind::unsignedInteger;
                value.m_scalar.unsignedInteger = words[at + 1];
                next = at + 2;
                break;
            case 'd':
                value.m_kind = WireValue::Kind::decimal;
                std::memcpy(&value.m_scalar.decimal, &words[at + 1], sizeof(double));
                next = at + 2;
                break;
            case '"':
                value.m_kind = WireValue::Kind::text;
                value.m_scalar.text = textAt(payload, value.m_size);
                break;
            case 't':
            case 'f':
                value.m_kind = WireValue::Kind::boolean;
                value.m_scalar.truth = char(word >> 56) == 't';
                break;
            default:
                value.m_kind = WireValue::Kind::null;
                break;
            }
            return value;
        }

        /// The text at `offset` of the parser's texts: its bytes follow its size.
        [[gnu::always_inline]] const char* textAt(std::uint64_t offset, std::uint32_t& size) const
        {
            std::memcpy(&size, texts + offset, sizeof size);
            return reinterpret_cast<const char*>(texts + offset + sizeof size);
        }
    };

    /// The tree `value` (an object or array read by the parser) is in, and its place there.
    static Tape tapeOf(const WireValue& value, std::size_t& at)
    {
        simdjson::internal::tape_ref place;
        std::memcpy(&place, value.m_element, sizeof place);
        at = place.json_index;
        return {place.doc, place.doc->tape.get(), place.doc->string_buf.get()};
    }

    /// True for a view of a value already decoded, which has no element of the parser's.
    static bool isDecoded(const WireValue& value) { return value.m_json != nullptr; }

    static simdjson::dom::element element(const WireValue& value)
    {
        simdjson::dom::element element;
        std::memcpy(&element, value.m_element, sizeof element);
        return element;
    }
};

/// readWireMembers() for a reader that checks each member's value as it reads it: the root
/// object and its names are checked here, each value is handed over as the SIMD parser read it,
/// and the reader refuses what the strict decoder would (a repeated name, nesting past
/// maxJsonDepth) by throwing JsonDecodeError, which is then told in the strict decoder's words.
/// A value the reader passes over is still to be checked, by checkWireValue(). `readablePast`
/// is how many bytes past the end of `bytes` may be read (a byte array's spare room): with
/// enough of them the parser reads the text where it lies rather than a copy of it.
bool readWireMembersCheckedByReader(QByteArrayView bytes,
                                    FunctionRef<void(std::string_view name, const WireValue& value)> take,
                                    std::size_t readablePast = 0);

/// The JSON of `value`, a value at nesting depth `depth` (the root's members are at 1), checked
/// as the strict decoder checks it; a value already decoded is taken as it is.
Json checkedWireJson(const WireValue& value, int depth);
/// Refuses an object for naming a member twice, as the strict decoder does.
[[noreturn]] void refuseRepeatedWireName();
/// Checks `value`, at nesting depth `depth`, as checkedWireJson() does, building nothing.
void checkWireValue(const WireValue& value, int depth);

/// Each member of `object` (an object), as WireValue::forEachMember(), with `visit` inlined.
template <typename Visit>
[[gnu::always_inline]] inline void forEachWireMember(const WireValue& object, Visit&& visit)
{
    if (WireValueAccess::isDecoded(object)) {
        object.forEachMember(visit);
        return;
    }
    std::size_t at = 0;
    const WireValueAccess::Tape tape = WireValueAccess::tapeOf(object, at);
    // The object's word holds the place past its closing word.
    const std::size_t end = std::uint32_t(tape.words[at]) - 1;
    for (++at; at < end;) {
        std::uint32_t size = 0;
        const char* name = tape.textAt(tape.words[at] & simdjson::internal::JSON_VALUE_MASK, size);
        const WireValue value = tape.valueAt(at + 1, at);
        visit(std::string_view(name, size), value);
    }
}

/// Each item of `list` (an array), as WireValue::forEachItem(), with `visit` inlined.
template <typename Visit>
[[gnu::always_inline]] inline void forEachWireItem(const WireValue& list, Visit&& visit)
{
    if (WireValueAccess::isDecoded(list)) {
        list.forEachItem(visit);
        return;
    }
    std::size_t at = 0;
    const WireValueAccess::Tape tape = WireValueAccess::tapeOf(list, at);
    const std::size_t end = std::uint32_t(tape.words[at]) - 1;
    for (++at; at < end;) {
        const WireValue item = tape.valueAt(at, at);
        visit(item);
    }
}

} // namespace vantorel
