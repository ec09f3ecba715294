#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel::hand_over {

/// Links one later start may hand over; the rest are dropped.
inline constexpr int maxLinks = 16;

/// The link a launch argument or a handed-over line names: an absolute address with a scheme
/// of two letters or more and something after it. Empty when the text names none.
QUrl linkFrom(const QString& text);

/// What a later start writes: one encoded link a line, then an empty line.
QByteArray message(const QList<QUrl>& links);

/// The links of a hand-over read so far, at most maxLinks; none while the closing empty line
/// has not arrived. Lines that name no link are skipped.
std::optional<QList<QUrl>> read(const QByteArray& received);

} // namespace vantorel::hand_over
