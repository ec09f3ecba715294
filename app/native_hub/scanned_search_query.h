#pragma once

#include <QString>

#include <optional>

namespace vantorel {

/// The account-search query of a scanned QR code or barcode: a sticker number ("VQX" and up to
/// nine significant digits) from a sticker text or a pre-start link, else the trimmed text of 2
/// to 120 units; none when the scan holds nothing to search for.
std::optional<QString> scannedSearchQuery(const QString& text);

} // namespace vantorel
