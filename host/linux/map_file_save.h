#pragma once

#include "engine/method_channel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel::host {

/// Shows the save dialog for a suggested file name and later calls `chosen` once with the
/// chosen path, or none when the person cancelled. False when no dialog could be shown; then
/// `chosen` is never called.
using SaveChooser =
    std::function<bool(const QString& suggestedName, std::function<void(std::optional<QString> path)> chosen)>;

namespace map_file_save {

inline constexpr qint64 maxBytes = 52428800;

/// A name the platform's file systems all take: not empty, at most 255 UTF-8 bytes, no
/// folder, control or reserved character, not ending in a dot or a blank, not a device
/// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool isValidName(const QString& name);
/// Writes `bytes` to a hidden ".vantorel-<uuid>.tmp" beside `path`, flushed, then moves it
/// over `path`. The failure's sentence, or none.
std::optional<QString> writeOver(const QString& path, const QByteArray& bytes);

} // namespace map_file_save

/// The "save" method of the host's file channel: one dialog at a time ("file_busy"), the
/// name and size checked first ("invalid_report"), an atomic write ("platform_failed"); not
/// implemented when no dialog can be shown, so the app saves the file its own way.
class MapFileSave
{
public:
    explicit MapFileSave(SaveChooser chooser);
    ~MapFileSave();

    void save(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result);

private:
    SaveChooser m_chooser;
    // Shared with a dialog still open when the service goes away.
    std::shared_ptr<bool> m_choosing = std::make_shared<bool>(false);
};

} // namespace vantorel::host
