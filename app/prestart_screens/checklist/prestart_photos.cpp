/*
 * Picks an image, copies it into the photo folder on a pool thread and turns failures into
 * sentences for the screen. A capture runs from pick() to store(), which names the copy after a
 * fresh id; discard() later deletes it. The image comes from the injected picker or, without one,
 * from a QML dialog that needs setDialogHost() first. Coroutines here can outlive the store, so
 * they check a QPointer after waiting before they use members again.
 */
#include "prestart_screens/checklist/prestart_photos.h"

#include "core/pool_task.h"
#include "core/uuid.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace vantorel {

namespace {

// The dialog's type exists only in this text, so the C++ code reaches it through property, signal
// and method names; renaming one here breaks it at run time, not at build time.
const QByteArray prestartImageChooserQml(R"qml(import QtQuick
import QtQuick.Dialogs
FileDialog {
    title: "Choose a photo"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.heif *.webp *.gif *.bmp)", "All files (*)"]
})qml");

enum class PrestartCopyStatus { copied, tooLarge, failed };

struct PrestartCopyResult
{
    // Starts as failed, so every plain `return {}` in the copy below reports a failure.
    PrestartCopyStatus status = PrestartCopyStatus::failed;
};

// Runs on the pool: the size is checked before the folder or any file is made, and the copy is
// written under a temporary name so a half copy never looks like a photo.
PrestartCopyResult prestartCopyPhoto(const QString& source, const QString& folder, const QString& target)
{
    const QFileInfo info(source);
    if (!info.isFile())
        return {};
    // The limit itself is allowed: 67108864 bytes pass, one byte more is too large.
    if (info.size() > PrestartPhotos::maxPhotoBytes)
        return {PrestartCopyStatus::tooLarge};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    if (!QDir().mkpath(folder))
        return {};
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // Once the partial file is open, a copy that stops early leaves through here, so no .part file
    // stays behind.
    const auto abandon = [&out](PrestartCopyStatus status) {
        out.close();
        out.remove();
        return PrestartCopyResult{status};
    };
    qint64 copied = 0;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(PrestartPhotos::copyChunkBytes);
        // An empty read means either the end of the file or a read error; only error() tells them
        // apart, and without the check a truncated photo would count as copied.
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return abandon(PrestartCopyStatus::failed);
            break;
        }
        copied += chunk.size();
        // The file may have grown since it was measured.
        if (copied > PrestartPhotos::maxPhotoBytes)
            return abandon(PrestartCopyStatus::tooLarge);
        if (out.write(chunk) != chunk.size())
            return abandon(PrestartCopyStatus::failed);
    }
    // write() may only have filled QFile's buffer, so a full disk can show up first here; it has
    // to be caught before the copy gets its final name.
    if (!out.flush())
        return abandon(PrestartCopyStatus::failed);
    out.close();
    // QFile::rename does not overwrite, so an existing target has to go first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return {};
    }
    return {PrestartCopyStatus::copied};
}

} // namespace

PrestartPhotoError::PrestartPhotoError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
{ }

QString PrestartPhotos::notCapturedSentence()
{
    return QStringLiteral("The photo could not be captured. Try again or choose an image.");
}

QString PrestartPhotos::notSavedSentence()
{
    return QStringLiteral("The photo could not be saved. Check available storage and try again.");
}

QString PrestartPhotos::tooLargeSentence()
{
    return QStringLiteral("That photo is larger than 64 MB. Choose a smaller image.");
}

PrestartPhotos::PrestartPhotos(PrestartScreenServices services, std::function<QString()> newId, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_newId(newId ? std::move(newId) : std::function<QString()>(&uuidV4))
{ }

void PrestartPhotos::setDialogHost(QQuickItem* item)
{
    if (!item)
        return;
    // The item's window is null until the item is in a scene, so call this once the page is shown
    // in its window; otherwise the dialog gets no parent window.
    setDialogHost(qmlEngine(item), item->window());
}

void PrestartPhotos::setDialogHost(QQmlEngine* engine, QWindow* window)
{
    m_engine = engine;
    m_window = window;
}

QString PrestartPhotos::copyExtension(const QString& picked)
{
    // Only the last suffix counts and the content is not looked at: "IMG.HEIC" gives ".heic",
    // "scan" gives ".jpg".
    const QString suffix = QFileInfo(picked).suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral(".jpg");
    return u'.' + suffix;
}

QCoro::Task<QString> PrestartPhotos::photoFolder()
{
    if (!m_services.documentsDirectory)
        throw PrestartPhotoError(PrestartPhotoError::Kind::storage);
    auto directory = m_services.documentsDirectory();
    const QString documents = co_await directory;
    if (documents.isEmpty())
        throw PrestartPhotoError(PrestartPhotoError::Kind::storage);
    co_return QDir(documents).filePath(folderName());
}

QCoro::Task<std::optional<CapturedPhoto>> PrestartPhotos::capture()
{
    // The screen may close while the chooser is open. A store that is gone by then ends like a
    // cancel, and store() is not called on a dead object.
    QPointer<PrestartPhotos> self(this);
    auto picking = pick();
    const std::optional<QString> picked = co_await picking;
    if (!self || !picked)
        co_return std::nullopt;
    auto storing = store(*picked);
    CapturedPhoto photo = co_await storing;
    co_return photo;
}

QCoro::Task<PrestartCaptureResult> PrestartPhotos::captureForScreen()
{
    // A result with neither photo nor message means the person cancelled, so the screen has
    // nothing to show.
    PrestartCaptureResult result;
    try {
        auto capturing = capture();
        result.photo = co_await capturing;
    } catch (const PrestartPhotoError& error) {
        switch (error.kind()) {
        case PrestartPhotoError::Kind::picker:
            result.message = error.message().isEmpty() ? notCapturedSentence() : error.message();
            break;
        case PrestartPhotoError::Kind::storage:
            result.message = notSavedSentence();
            result.messageMilliseconds = 4000;
            break;
        case PrestartPhotoError::Kind::tooLarge:
            result.message = tooLargeSentence();
            result.messageMilliseconds = 4000;
            break;
        }
    }
    co_return result;
}

QCoro::Task<CapturedPhoto> PrestartPhotos::store(QString file)
{
    QPointer<PrestartPhotos> self(this);
    auto folding = photoFolder();
    const QString folder = co_await folding;
    // m_newId below belongs to the store, so it must still exist after the wait; here a vanished
    // store counts as a storage failure.
    if (!self)
        throw PrestartPhotoError(PrestartPhotoError::Kind::storage);
    CapturedPhoto photo;
    photo.id = m_newId();
    photo.file = QDir(folder).filePath(photo.id + copyExtension(file));
    // The lambda holds copies of the paths and never touches the store, so the copy can finish on
    // its thread even if the store is destroyed meanwhile.
    auto copying = onPool<PrestartCopyResult>(
        [file, folder, target = photo.file] { return prestartCopyPhoto(file, folder, target); });
    const PrestartCopyResult copied = co_await copying;
    if (copied.status == PrestartCopyStatus::tooLarge)
        throw PrestartPhotoError(PrestartPhotoError::Kind::tooLarge);
    if (copied.status != PrestartCopyStatus::copied)
        throw PrestartPhotoError(PrestartPhotoError::Kind::storage);
    co_return photo;
}

QCoro::Task<> PrestartPhotos::discard(CapturedPhoto photo)
{
    QString folder;
    try {
        auto folding = photoFolder();
        folder = co_await folding;
    } catch (...) {
        co_return;
    }
    // Only a copy this store made, directly inside its folder, is ever deleted.
    const QFileInfo info(photo.file);
    // The parent folder must match exactly. With the folder /docs/prestart_photos,
    // /docs/prestart_photos/a.jpg is deleted, while /docs/a.jpg and /docs/prestart_photos/x/a.jpg
    // are left alone.
    if (photo.file.isEmpty() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        co_return;
    auto removing = onPool<bool>([path = info.absoluteFilePath()] { return QFile::remove(path); });
    co_await removing;
}

QCoro::Task<std::optional<QString>> PrestartPhotos::pick()
{
    if (m_services.pickImage) {
        auto picking = m_services.pickImage();
        std::optional<QString> picked = co_await picking;
        co_return picked;
    }
    auto choosing = pickWithHostChooser();
    std::optional<QString> chosen = co_await choosing;
    co_return chosen;
}

QCoro::Task<std::optional<QString>> PrestartPhotos::pickWithHostChooser()
{
    if (!m_engine)
        throw PrestartPhotoError(PrestartPhotoError::Kind::picker);
    QQmlComponent component(m_engine.data());
    component.setData(prestartImageChooserQml, QUrl());
    // The created dialog has no parent, so this code owns it: the reply deletes it after an
    // answer, or the visibility check below does.
    QObject* dialog = component.isReady() ? component.create() : nullptr;
    if (!dialog) {
        qWarning("[VN-PRESTART] The image chooser could not be made: %s", qPrintable(component.errorString()));
        throw PrestartPhotoError(PrestartPhotoError::Kind::picker);
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(pictures));
    if (m_window)
        dialog->setProperty("parentWindow", QVariant::fromValue(m_window.data()));
    OneShot<std::optional<QString>> result(this);
    // The reply is a child of the dialog, so it is destroyed with it, and its destructor then ends
    // the wait below even if neither signal came.
    auto* reply = new PrestartImageChooserReply(dialog, result);
    QObject::connect(dialog, SIGNAL(accepted()), reply, SLOT(accepted()));
    QObject::connect(dialog, SIGNAL(rejected()), reply, SLOT(rejected()));
    QMetaObject::invokeMethod(dialog, "open");
    // A dialog that did not open may never send a signal, and the wait would hang. Throwing also
    // makes this a chooser failure with a message, where the reply's destructor alone would look
    // like a cancel.
    if (!dialog->property("visible").toBool()) {
        delete dialog;
        throw PrestartPhotoError(PrestartPhotoError::Kind::picker);
    }
    std::optional<QString> chosen = co_await result;
    co_return chosen;
}

PrestartImageChooserReply::PrestartImageChooserReply(QObject* dialog, OneShot<std::optional<QString>> result)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_result(std::move(result))
{ }

PrestartImageChooserReply::~PrestartImageChooserReply()
{
    // Settles once: a dialog gone without an answer counts as cancelled.
    m_result.set(std::nullopt);
}

void PrestartImageChooserReply::accepted()
{
    // A selection that is not a local file, such as a remote URL, has no path to copy from and
    // counts as cancelled.
    const QUrl selected = m_dialog ? m_dialog->property("selectedFile").toUrl() : QUrl();
    m_result.set(selected.isLocalFile() ? std::optional<QString>(selected.toLocalFile()) : std::nullopt);
    // The dialog is still emitting the signal that led here, so it is deleted later from the event
    // loop; the reply goes with it.
    if (m_dialog)
        m_dialog->deleteLater();
}

void PrestartImageChooserReply::rejected()
{
    m_result.set(std::nullopt);
    if (m_dialog)
        m_dialog->deleteLater();
}

} // namespace vantorel
