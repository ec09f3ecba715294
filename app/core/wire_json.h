#pragma once

#include "core/function_ref.h"
#include "core/json.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

/// decodeJson() for the large wire payloads (the fleet, stream frames, histories): the same
/// strict rules, results and errors, read by a SIMD parser that is many times faster.
Json decodeWireJson(QByteArrayView bytes);

/// Decodes `bytes` as decodeWireJson() does and, when the root is an object, hands each of its
/// members to `take` in the order the text has them, without building the root object; returns
/// false (having checked the whole text) when the root is something else. A member handed over
/// before a later fault is found stays handed over: the caller drops what it built on a throw.
bool decodeWireMembers(QByteArrayView bytes, const std::function<void(std::string_view name, Json value)>& take);

/// One value of strictly checked wire JSON, read where it lies, without a tree: numbers and
/// texts come out typed, and only what a caller turns into Json becomes one. Valid only while
/// the call that handed it over runs (or while the Json it was made of lives).
class WireValue
{
public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer, // negative: non-negative integers are unsigned, as the strict decoder has them
        unsignedInteger,
        decimal,
        text,
        array,
        object,
    };

    /// A view of a value already decoded.
    static WireValue of(const Json& value);

    Kind kind() const { return m_kind; }
    // A value of the kind asked for is read where the value was made: a frame reads hundreds of
    // thousands of them.
    bool boolean() const { return m_kind == Kind::boolean ? m_scalar.truth : otherBoolean(); }
    std::int64_t integer() const { return m_kind == Kind::integer ? m_scalar.integer : otherInteger(); }
    std::uint64_t unsignedInteger() const
    {
        return m_kind == Kind::unsignedInteger ? m_scalar.unsignedInteger : otherUnsignedInteger();
    }
    double decimal() const { return m_kind == Kind::decimal ? m_scalar.decimal : otherDecimal(); }
    /// The unescaped UTF-8 of a text.
    std::string_view text() const
    {
        return m_kind == Kind::text && m_scalar.text ? std::string_view(m_scalar.text, m_size) : otherText();
    }
    /// Each member of an object, in the text's order (a decoded object's: name order).
    /// Each value is handed over by reference: a copy of one just made waits on memory.
    void forEachMember(FunctionRef<void(std::string_view name, const WireValue& value)> visit) const;
    /// The member `name` of an object, or none.
    std::optional<WireValue> member(std::string_view name) const;
    /// Each item of an array, in order.
    void forEachItem(FunctionRef<void(const WireValue& item)> visit) const;
    Json toJson() const;

private:
    friend struct WireValueAccess;
    bool otherBoolean() const;
    std::int64_t otherInteger() const;
    std::uint64_t otherUnsignedInteger() const;
    double otherDecimal() const;
    std::string_view otherText() const;

    Kind m_kind = Kind::null;
    std::uint32_t m_size = 0; // of a text
    const Json* m_json = nullptr; // a decoded value; else the parser's element below
    alignas(8) unsigned char m_element[16] = {};
    union Scalar
    {
        bool truth;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double decimal;
        const char* text = nullptr; // none: read the text from the value itself
    } m_scalar;
};

/// `value` as an ordered document's JSON (members in the text's order).
OrderedJson orderedJsonOf(const WireValue& value);

/// Reads `bytes` as decodeWireMembers() does, handing each member of a root object over as a
/// WireValue in the text's order, each read and checked on its own; returns false (having
/// checked the whole text) when the root is something else. A member handed over before a
/// later fault is found stays handed over: the caller drops what it built on a throw.
bool readWireMembers(QByteArrayView bytes, FunctionRef<void(std::string_view name, const WireValue& value)> take);

/// readWireMembers() for an object text that holds one long list (a history's records): the
/// objects named along `path` (member names from the root) are read member by member and the
/// list at its end item by item, each value by the SIMD parser on its own span, so a text of
/// hundreds of megabytes needs no tree and no parser's buffers its size. Every other member
/// goes to `member` with the place of its object on the path (0: the root), as does a member on
/// the path that is not an object (at the end: not a list); `count` hears how many items the
/// list has before `item` gets each of them with its place in the list. A long list's items
/// are read on a few threads at once, so `item` is called from several threads, each place
/// once and in no set order. Members come in the text's order (from a text only the strict
/// decoder reads, in name order). Returns false when the root is not an object; faults are the
/// strict decoder's, and what was handed over before one stays handed over, as with
/// readWireMembers(). Of an item that does not read and what `item` throws, what comes first
/// in the list is told.
bool readWireList(QByteArrayView bytes, std::span<const std::string_view> path,
                  FunctionRef<void(int level, std::string_view name, const WireValue& value)> member,
                  FunctionRef<void(qsizetype count)> count,
                  FunctionRef<void(qsizetype index, const WireValue& item)> item);
/// Reads the items of readWireList()'s list while its text still comes in. Fed the text so far,
/// which stays in one place while it grows, it follows `path` as readWireList() does, finds the
/// items that came whole and reads them a chunk at a time on threads of its own, each as
/// readWireList() reads an item. readWireList() given it then takes the items it read well and
/// reads only the rest, so that most of a long list is read while the text arrives. What it
/// cannot follow (a name with escapes, a long value before the list, an item that is no object
/// or list) ends its reading there, and readWireList() reads the rest itself.
class WireListAhead
{
public:
    /// Reads one item of a chunk, on one of the reader's threads; false when the item is at
    /// fault, which ends the chunk (readWireList() then reads it again and tells the fault).
    using Item = std::function<bool(qsizetype index, const WireValue& item)>;
    /// Called on the feeding thread before the chunk of `count` items from `first` is read:
    /// the reader of its items.
    using Chunk = std::function<Item(qsizetype first, qsizetype count)>;

    WireListAhead(std::vector<std::string> path, Chunk chunk);
    /// Stops.
    ~WireListAhead();
    WireListAhead(const WireListAhead&) = delete;
    WireListAhead& operator=(const WireListAhead&) = delete;

    /// The text so far: where the last call had it, no shorter.
    void grow(QByteArrayView text);
    /// The whole text, in the place grow() had it: kept here, so the reading goes on after its
    /// owner lets it go. Another text stops the reading.
    void complete(const QByteArray& text);
    /// The text is about to move or go: waits for the chunks being read and reads no more.
    void stop();

    /// What readWireList() takes once every chunk is read: the items found from the list's
    /// opening bracket, the byte past the last of them, and how many of them, from the first,
    /// were read well.
    struct Found
    {
        std::span<const std::string_view> items;
        const char* past = nullptr;
        qsizetype readWell = 0;
    };
    /// For the list opening at `open` in `text` (the text complete() kept): what was found and
    /// read, after waiting for the chunks being read; none for another text or list.
    std::optional<Found> foundAt(QByteArrayView text, const char* open);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// readWireList(), taking the items `ahead` found and read well at the list's opening bracket:
/// `count` still hears the whole list's size first, then `takeAhead` how many items from the
/// first were read ahead (none when it read none), and `item` gets only the rest.
bool readWireList(QByteArrayView bytes, std::span<const std::string_view> path,
                  FunctionRef<void(int level, std::string_view name, const WireValue& value)> member,
                  FunctionRef<void(qsizetype count)> count,
                  FunctionRef<void(qsizetype index, const WireValue& item)> item, WireListAhead& ahead,
                  FunctionRef<void(qsizetype readAhead)> takeAhead);

/// readWireList() over a decoded tree (members in name order, items in order on the calling
/// thread); nothing for a root that is no object.
void readJsonList(const Json& root, std::span<const std::string_view> path,
                  FunctionRef<void(int level, std::string_view name, const WireValue& value)> member,
                  FunctionRef<void(qsizetype count)> count,
                  FunctionRef<void(qsizetype index, const WireValue& item)> item);

/// A member of a root object read by decodeWireRecords().
struct WireRecord
{
    std::string_view name;
    /// The value's own text, inside the buffer decodeWireRecords() filled.
    std::string_view text;
    /// The value, read where it lies: valid only while the call that handed it over runs.
    WireValue value;
};

/// Reads `bytes` as decodeWireMembers() does for a root object whose members are kept as text
/// (a fleet's records), in one pass and without a tree of the whole text: each member's text
/// is a span of `buffer`, which shares `bytes` (or, when the strict decoder had to read them,
/// holds the members written back) and is shared by whoever keeps the spans. Returns false
/// when the root is not an object. A member handed over before a later fault is found stays
/// handed over: the caller drops what it built on a throw.
bool decodeWireRecords(const QByteArray& bytes, QByteArray& buffer, FunctionRef<void(const WireRecord&)> take);

} // namespace vantorel
