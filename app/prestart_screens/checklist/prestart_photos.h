#pragma once

#include "core/one_shot.h"
#include "prestart_screens/checklist/checklist_question.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QWindow;

namespace vantorel {

/// A photo that could not be captured or kept, with the sentence the message bar shows.
class PrestartPhotoError : public std::exception
{
public:
    enum class Kind {
        /// The image chooser failed; `message` is its own sentence, or empty.
        picker,
        /// The copy could not be written.
        storage,
        /// The picked file is larger than a draft keeps.
        tooLarge,
    };

    PrestartPhotoError(Kind kind, QString message = {});

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "prestart photo"; }

private:
    Kind m_kind;
    QString m_message;
};

/// What one capture gives the checklist screen: the photo, or the message bar's sentence and how
/// long it shows (0: the bar's own time).
struct PrestartCaptureResult
{
    std::optional<CapturedPhoto> photo;
    QString message;
    int messageMilliseconds = 0;
};

/// The photo store of one checklist screen: picks an image, keeps a copy of it under
/// "prestart_photos" in the documents directory named by the photo's id, and deletes copies.
class PrestartPhotos : public QObject
{
    Q_OBJECT

public:
    /// A draft refuses a photo larger than this, so a capture does too.
    static constexpr qint64 maxPhotoBytes = 64 * 1024 * 1024;
    static constexpr qint64 copyChunkBytes = 1024 * 1024;

    static QString folderName() { return QStringLiteral("prestart_photos"); }
    static QString notCapturedSentence();
    static QString notSavedSentence();
    static QString tooLargeSentence();

    /// `newId` makes a photo's id; a version-4 UUID without braces when empty.
    explicit PrestartPhotos(PrestartScreenServices services, std::function<QString()> newId = {},
                            QObject* parent = nullptr);

    /// The item whose engine and window the host's image chooser opens on, when the services
    /// bring no `pickImage`. The checklist page hands in its root.
    Q_INVOKABLE void setDialogHost(QQuickItem* item);
    void setDialogHost(QQmlEngine* engine, QWindow* window);

    /// Picks an image and stores it; none when the person cancelled. Throws PrestartPhotoError.
    QCoro::Task<std::optional<CapturedPhoto>> capture();
    /// capture() with its failures turned into the message bar's sentence; other failures propagate.
    QCoro::Task<PrestartCaptureResult> captureForScreen();
    /// Copies `file` off the UI thread. Throws PrestartPhotoError (tooLarge before anything is
    /// copied, storage when the copy fails).
    QCoro::Task<CapturedPhoto> store(QString file);
    /// Deletes the photo's copy; never fails. Only copies inside the photo folder are deleted.
    QCoro::Task<> discard(CapturedPhoto photo);

    /// The extension a copy of `picked` gets: the picked file's own in lower case with its dot,
    /// ".jpg" when it has none.
    static QString copyExtension(const QString& picked);

private:
    QCoro::Task<std::optional<QString>> pick();
    QCoro::Task<std::optional<QString>> pickWithHostChooser();
    QCoro::Task<QString> photoFolder();

    PrestartScreenServices m_services;
    std::function<QString()> m_newId;
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_window;
};

/// One open image chooser's answer, reported once.
class PrestartImageChooserReply : public QObject
{
    Q_OBJECT

public:
    PrestartImageChooserReply(QObject* dialog, OneShot<std::optional<QString>> result);
    /// A dialog gone without an answer counts as cancelled.
    ~PrestartImageChooserReply() override;

public slots:
    void accepted();
    void rejected();

private:
    QPointer<QObject> m_dialog;
    OneShot<std::optional<QString>> m_result;
};

} // namespace vantorel
