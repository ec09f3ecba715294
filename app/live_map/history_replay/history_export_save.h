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

/// Saves an export's bytes: through the host's save dialog ("save" on "vantorel/map_files"),
/// or, where the host has no such method, into `documentsFolder` under a free name (an earlier
/// export of the same name is kept). Answers "Saved " and where, or none when the person
/// cancelled. A host failure propagates; a file that cannot be written throws LiveMapException.
/// `messenger` none: the process-wide one.
QCoro::Task<std::optional<QString>> saveHistoryExport(engine::BinaryMessenger* messenger, QString name,
                                                      QByteArray bytes, QString documentsFolder);

} // namespace vantorel
