#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

/// Text kept packed against a dictionary: a fleet's records share most of their keys and
/// values, so one record's text as the dictionary packs the others to a tenth of their size.
/// Each thread keeps its own contexts and the dictionaries it used last; any thread may pack
/// or unpack.
namespace packed_text {

/// `text` packed against `dictionary`, with a checksum of the text.
QByteArray pack(std::string_view text, std::string_view dictionary);

/// The text that pack() gave `packed` from, when it is `size` bytes long, in a buffer of the
/// calling thread that the next call on that thread overwrites; none when `packed` is not that.
std::optional<std::string_view> unpack(const QByteArray& packed, std::size_t size, std::string_view dictionary);

} // namespace packed_text

} // namespace vantorel
