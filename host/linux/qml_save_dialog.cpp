#include "host/linux/qml_save_dialog.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace vantorel::host {

QmlSaveDialogReply::QmlSaveDialogReply(QObject* dialog, std::function<void(std::optional<QString>)> chosen)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_chosen(std::move(chosen))
{ }

void QmlSaveDialogReply::accepted()
{
    const QUrl file = m_dialog ? m_dialog->property("selectedFile").toUrl() : QUrl();
    finish(file.isLocalFile() ? std::optional<QString>(file.toLocalFile()) : std::nullopt);
}

void QmlSaveDialogReply::rejected()
{
    finish(std::nullopt);
}

void QmlSaveDialogReply::finish(std::optional<QString> path)
{
    if (!m_chosen)
        return;
    const auto chosen = std::exchange(m_chosen, {});
    chosen(std::move(path));
    if (m_dialog)
        m_dialog->deleteLater();
}

SaveChooser qmlSaveChooser(QQmlEngine& engine, std::function<QWindow*()> window)
{
    return [&engine, window = std::move(window)](const QString& suggested,
                                                 std::function<void(std::optional<QString>)> chosen) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Dialogs\n"
                          "FileDialog { title: \"Save Vantorel file\"; fileMode: FileDialog.SaveFile }",
                          QUrl());
        QObject* dialog = component.isReady() ? component.create() : nullptr;
        if (!dialog) {
            qWarning("[VN-HOST] The save dialog could not be made: %s", qPrintable(component.errorString()));
            chosen(std::nullopt);
            return;
        }
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(suggested)));
        const qsizetype dot = suggested.lastIndexOf(u'.');
        if (dot >= 0)
            dialog->setProperty("defaultSuffix", suggested.mid(dot + 1));
        if (QWindow* parent = window ? window() : nullptr)
            dialog->setProperty("parentWindow", QVariant::fromValue(parent));
        auto* reply = new QmlSaveDialogReply(dialog, std::move(chosen));
        QObject::connect(dialog, SIGNAL(accepted()), reply, SLOT(accepted()));
        QObject::connect(dialog, SIGNAL(rejected()), reply, SLOT(rejected()));
        QMetaObject::invokeMethod(dialog, "open");
    };
}

} // namespace vantorel::host
