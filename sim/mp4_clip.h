#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

namespace vantorel::sim {

/// An MP4 file (ISO base media) of one video track whose samples are the given JPEG pictures,
/// `framesPerSecond` a second, each a key frame (Motion JPEG, object type 0x6C). The index comes
/// before the pictures, so a player can start without reading to the end. Empty when the
/// pictures would not fit in the 32-bit offsets it writes, or when there are none.
QByteArray motionJpegMp4(const QList<QByteArray>& pictures, QSize size, int framesPerSecond);

} // namespace vantorel::sim
