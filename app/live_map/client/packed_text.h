#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

/// Text kept deflated against a dictionary: a fleet's records share most of their keys and
/// values, so one record's text as the dictionary packs the others to a tenth of their size.
/// Each thread keeps its own streams; any thread may pack or unpack.
namespace packed_text {

/// `text` deflated against `dictionary` (of which only the last 4 KiB count).
QByteArray pack(std::string_view text, std::string_view dictionary);

/// The text that pack() gave `packed` from, when it is `size` bytes long, in a buffer of the
/// calling thread that the next call on that thread overwrites; none when `packed` is not that.
std::optional<std::string_view> unpack(const QByteArray& packed, std::size_t size, std::string_view dictionary);

} // namespace packed_text

} // namespace vantorel
