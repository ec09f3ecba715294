#pragma once

#include "host/linux/map_file_save.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class QQmlEngine;

namespace vantorel::host {

/// The desktop's save dialog (Qt Quick's FileDialog) as the file channel's chooser: titled
/// "Save Vantorel file", opening in the documents folder with the name suggested, the name's
/// extension as the default one, and asking before it overwrites a file.
SaveChooser qmlSaveChooser(QQmlEngine& engine, std::function<QWindow*()> window);

/// One open dialog's answer, reported once.
class QmlSaveDialogReply : public QObject
{
    Q_OBJECT

public:
    QmlSaveDialogReply(QObject* dialog, std::function<void(std::optional<QString>)> chosen);

public slots:
    void accepted();
    void rejected();

private:
    void finish(std::optional<QString> path);

    QPointer<QObject> m_dialog;
    std::function<void(std::optional<QString>)> m_chosen;
};

} // namespace vantorel::host
