/*
 * Checks a save request, lets the chooser pick a path and writes the bytes there by way of a
 * temporary file. save() validates on the calling thread; the chooser's callback hands writeOver()
 * to the global thread pool, and a continuation brings its outcome back to the application
 * object's thread, where the result is answered. The shared flag behind m_choosing is set before
 * the chooser runs and cleared when it calls back, so it covers the open dialog and not the write
 * that follows.
 */
#include "host/linux/map_file_save.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUuid>

namespace vantorel::host {

namespace map_file_save {

bool isValidName(const QString& name)
{
    // The limit counts encoded bytes, not characters: 128 letters "é" take 256 bytes and are
    // refused.
    if (name.isEmpty() || name.toUtf8().size() > 255 || name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    // Anchored to the whole name and blind to case: "con.txt" and "Lpt1" are refused,
    // "CONTROL.txt" and "COM10" pass.
    static const QRegularExpression device(
        QRegularExpression::anchoredPattern(QStringLiteral("(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return !device.match(name).hasMatch();
}

std::optional<QString> writeOver(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    // Kept in the target's own folder so that the closing rename stays within one folder; the
    // fresh UUID keeps two saves from sharing a temporary file.
    const QString temporary = target.dir().filePath(QStringLiteral(".vantorel-")
                                                    + QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                    + QStringLiteral(".tmp"));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    // A short write counts as a failure, and flush() brings out an error still hidden in the
    // buffer while the chosen file is untouched.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(temporary);
        return QStringLiteral("The complete file could not be saved.");
    }
    // Asked before overwriting in the dialog: the chosen file is replaced whole.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(temporary);
        return QStringLiteral("The chosen file could not be replaced.");
    }
    // QFile::rename does not overwrite, so the path has to be free by this point.
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return QStringLiteral("The file could not be moved into place.");
    }
    return std::nullopt;
}

} // namespace map_file_save

MapFileSave::MapFileSave(SaveChooser chooser)
    : m_chooser(std::move(chooser))
{ }

MapFileSave::~MapFileSave() = default;

void MapFileSave::save(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result)
{
    if (!m_chooser) {
        result->notImplemented();
        return;
    }
    if (*m_choosing) {
        result->error(QStringLiteral("file_busy"), QStringLiteral("Finish choosing the current file first."));
        return;
    }
    // Both stay null when the arguments are no map or lack the key, so such calls end in the same
    // "invalid_report" answer below.
    const engine::EncodableValue* name = nullptr;
    const engine::EncodableValue* bytes = nullptr;
    if (call.arguments.isMap()) {
        const engine::EncodableMap& arguments = call.arguments.asMap();
        const auto nameAt = arguments.find(engine::EncodableValue("name"));
        const auto bytesAt = arguments.find(engine::EncodableValue("bytes"));
        name = nameAt == arguments.end() ? nullptr : &nameAt->second;
        bytes = bytesAt == arguments.end() ? nullptr : &bytesAt->second;
    }
    // The order matters: null is ruled out before the type, and the type before the content is
    // read. Exactly 52428800 bytes (50 × 1024 × 1024) still pass; an empty file does not.
    if (!name || !name->isString() || !map_file_save::isValidName(name->asString()) || !bytes || !bytes->isBytes()
        || bytes->asBytes().isEmpty() || bytes->asBytes().size() > map_file_save::maxBytes) {
        result->error(QStringLiteral("invalid_report"), QStringLiteral("Invalid report file."));
        return;
    }
    *m_choosing = true;
    // The callback holds the flag, the result and the content itself and never `this`, so it can
    // run after this object is gone.
    const bool shown = m_chooser(name->asString(),
              [choosing = m_choosing, result, content = bytes->asBytes()](std::optional<QString> path) {
                  *choosing = false;
                  // Cancelling is a success without a value; a finished save answers with the
                  // file's name.
                  if (!path || path->isEmpty()) {
                      result->success();
                      return;
                  }
                  // Tens of megabytes take longer than a frame to write: written on the pool,
                  // answered on this thread.
                  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
                  QFuture<std::optional<QString>> written = promise->future();
                  promise->start();
                  QThreadPool::globalInstance()->start([promise, target = *path, content] {
                      promise->addResult(map_file_save::writeOver(target, content));
                      promise->finish();
                  });
                  // The name comes from the chosen path, as the person may have changed the
                  // suggested one.
                  written.then(QCoreApplication::instance(),
                               [result, name = QFileInfo(*path).fileName()](std::optional<QString> failure) {
                                   if (failure)
                                       result->error(QStringLiteral("platform_failed"), *failure);
                                   else
                                       result->success(engine::EncodableValue(name));
                               });
              });
    // No callback comes in this case, so the flag is cleared here; left set, it would answer later
    // saves with "file_busy".
    if (!shown) {
        *m_choosing = false;
        result->notImplemented();
    }
}

} // namespace vantorel::host
