#include "host/linux/qml_save_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace vantorel::host {

namespace {

// Qt 6.4's own dialog keeps its "Open" button in save mode unless told, and replaces a file
// without asking; the question is ours, for every dialog alike. "No" goes back to the dialog.
const QByteArray dialogQml(R"(import QtQuick
import QtQuick.Dialogs
FileDialog {
    id: dialog
    signal replaceAccepted()
    property MessageDialog replaceQuestion: MessageDialog {
        title: "Replace file"
        buttons: MessageDialog.Yes | MessageDialog.No
        parentWindow: dialog.parentWindow
        onAccepted: dialog.replaceAccepted()
        onRejected: dialog.open()
    }
    title: "Save Vantorel file"
    fileMode: FileDialog.SaveFile
    acceptLabel: "Save"
    options: FileDialog.DontConfirmOverwrite
})");

} // namespace

QmlSaveDialogReply::QmlSaveDialogReply(QObject* dialog, QString defaultSuffix,
                                       std::function<void(std::optional<QString>)> chosen)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_defaultSuffix(std::move(defaultSuffix))
    , m_chosen(std::move(chosen))
{ }

std::optional<QString> QmlSaveDialogReply::chosenPath(const QUrl& selected, const QString& defaultSuffix)
{
    QString path;
    if (selected.isLocalFile()) {
        path = selected.toLocalFile();
    } else if (selected.scheme().isEmpty() && selected.host().isEmpty()) {
        // Qt 6.4's own dialog hands a name typed into its field back as a bare path, without
        // the file scheme, so a '#' or '?' in the name starts a fragment or a query.
        path = selected.path(QUrl::FullyDecoded);
        if (selected.hasQuery())
            path += u'?' + selected.query(QUrl::FullyDecoded);
        if (selected.hasFragment())
            path += u'#' + selected.fragment(QUrl::FullyDecoded);
    }
    if (!QDir::isAbsolutePath(path) || QFileInfo(path).fileName().isEmpty())
        return std::nullopt;
    // Added here rather than by the dialog, which would add it to the path before the '#'.
    if (!defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + defaultSuffix;
    return QDir::cleanPath(path);
}

void QmlSaveDialogReply::accepted()
{
    const std::optional<QString> path =
        chosenPath(m_dialog ? m_dialog->property("selectedFile").toUrl() : QUrl(), m_defaultSuffix);
    QObject* question = m_dialog ? m_dialog->property("replaceQuestion").value<QObject*>() : nullptr;
    if (!path || !question || !QFileInfo::exists(*path)) {
        finish(path);
        return;
    }
    m_replacing = path;
    // Qt's question guesses whether its text is markup; made markup with the name escaped, a
    // name shows as it is spelled.
    question->setProperty("text", QStringLiteral("<p>\u201C%1\u201D already exists. Replace it?</p>")
                                      .arg(QFileInfo(*path).fileName().toHtmlEscaped()));
    QMetaObject::invokeMethod(question, "open");
}

void QmlSaveDialogReply::replaceAccepted()
{
    finish(std::exchange(m_replacing, std::nullopt));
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
                                                 std::function<void(std::optional<QString>)> chosen) -> bool {
        QQmlComponent component(&engine);
        component.setData(dialogQml, QUrl());
        QObject* dialog = component.isReady() ? component.create() : nullptr;
        if (!dialog) {
            qWarning("[VN-HOST] The save dialog could not be made: %s", qPrintable(component.errorString()));
            return false;
        }
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(suggested)));
        if (QWindow* parent = window ? window() : nullptr)
            dialog->setProperty("parentWindow", QVariant::fromValue(parent));
        auto* reply = new QmlSaveDialogReply(dialog, QFileInfo(suggested).suffix(), std::move(chosen));
        QObject::connect(dialog, SIGNAL(accepted()), reply, SLOT(accepted()));
        QObject::connect(dialog, SIGNAL(rejected()), reply, SLOT(rejected()));
        QObject::connect(dialog, SIGNAL(replaceAccepted()), reply, SLOT(replaceAccepted()));
        QMetaObject::invokeMethod(dialog, "open");
        // Qt makes the dialog's view only now (its QML needs modules of its own) and leaves it
        // hidden when it cannot.
        if (!dialog->property("visible").toBool()) {
            qWarning("[VN-HOST] The save dialog could not be shown.");
            delete dialog;
            return false;
        }
        return true;
    };
}

} // namespace vantorel::host
