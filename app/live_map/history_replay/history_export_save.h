#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

namespace engine {
class BinaryMessenger;
}

namespace history_export_save {
/// A path in `folder` for `name` that no file holds yet: the name itself, else " (2)", " (3)"…
/// before the extension.
QString freePath(const QString& folder, const QString& name);
} // namespace history_export_save

/// The largest file the host saves (50 MiB).
inline constexpr qsizetype maxHistoryExportBytes = 52'428'800;

/// Saves an export's bytes: through the host's save dialog ("save" on "vantorel/map_files"),
/// or, where the host has no such method, into `documentsFolder` under a free name (an earlier
/// export of the same name is kept). Answers "Saved " and where, or none when the person
/// cancelled. A host failure propagates; a file that cannot be written, or one larger than the
/// host saves (which it would refuse as an invalid file), throws LiveMapException saying what to do.
/// `messenger` none: the process-wide one.
QCoro::Task<std::optional<QString>> saveHistoryExport(engine::BinaryMessenger* messenger, QString name,
                                                      QByteArray bytes, QString documentsFolder);

} // namespace vantorel
