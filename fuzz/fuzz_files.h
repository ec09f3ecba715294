#pragma once

// For harnesses of file readers: the input becomes the file the reader opens.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vantorel::fuzz {

/// Replaces the file at `path` (making its folder) with the input's bytes; aborts when it cannot.
inline void writeInputFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
}

} // namespace vantorel::fuzz
