#pragma once

#include "host/linux/map_file_save.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <optional>

class QQmlEngine;

namespace vantorel::host {

/// The desktop's save dialog (Qt Quick's FileDialog) as the file channel's chooser: titled
/// "Save Vantorel file", opening in the documents folder with the name suggested, the name's
/// extension added to a name typed without one, and asking before it replaces a file.
SaveChooser qmlSaveChooser(QQmlEngine& engine, std::function<QWindow*()> window);

/// One open dialog's answer, reported once.
class QmlSaveDialogReply : public QObject
{
    Q_OBJECT

public:
    QmlSaveDialogReply(QObject* dialog, QString defaultSuffix, std::function<void(std::optional<QString>)> chosen);

    /// The local path the dialog's `selectedFile` names, with `defaultSuffix` added to a name
    /// that has no extension; none when it names no file.
    static std::optional<QString> chosenPath(const QUrl& selected, const QString& defaultSuffix);

public slots:
    void accepted();
    void rejected();
    void replaceAccepted();

private:
    void finish(std::optional<QString> path);

    QPointer<QObject> m_dialog;
    QString m_defaultSuffix;
    std::optional<QString> m_replacing;
    std::function<void(std::optional<QString>)> m_chosen;
};

} // namespace vantorel::host
