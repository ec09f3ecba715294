#pragma once

#include "bridges/page_handler_registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class RouteStack;

/// What the scanner needs of the page host that registers it: the host itself (a request that
/// comes after it is gone is answered at once) and the stack its screen opens on.
struct ScannerBridgeContext
{
    QPointer<QObject> host;
    QPointer<RouteStack> navigator;
};

/// Registers the handler "scan" for a page of the primary web session: it opens the scanner
/// screen for the page's kind ("qr" unless the first argument's "type" is a text) and answers
/// {"value": the code} or {"value": null} when the screen closed without one, and
/// {"value": null, "error": "context_unmounted"} when the page host is gone.
void registerScannerBridge(PageHandlerRegistry& registry, ScannerBridgeContext context);

/// The kind a scan request names: the first argument's "type" when it is a text, else "qr".
QString scanKindFrom(const Json& arguments);

/// The state of the scanner screen: entry of a code by typing, pasting or a USB scanner that
/// types into the field (this build never starts a camera). The first valid code is final.
class ScannerScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString hint READ hint NOTIFY kindChanged)
    Q_PROPERTY(QString fieldLabel READ fieldLabel NOTIFY kindChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool manual READ manual NOTIFY manualChanged)
    Q_PROPERTY(bool accepted READ accepted NOTIFY acceptedChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    static constexpr int maxCodeLength = 8192;

    explicit ScannerScreenState(QObject* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString title() const { return QStringLiteral("Enter or scan code"); }
    QString hint() const;
    QString fieldLabel() const;
    QString errorText() const { return m_errorText; }
    bool manual() const { return m_manual; }
    bool accepted() const { return m_accepted; }
    int maxLength() const { return maxCodeLength; }

    /// Takes the entered text: trimmed, at most 8192 characters and without control
    /// characters it becomes the code (codeAccepted, once); empty input does nothing; anything
    /// else shows the kind's error sentence.
    Q_INVOKABLE void accept(const QString& text);
    /// Manual entry on or off; this build stays in manual entry.
    Q_INVOKABLE void setManual(bool manual);

signals:
    void kindChanged();
    void errorTextChanged();
    void manualChanged();
    void acceptedChanged();
    /// The screen is to close with `code` as its result.
    void codeAccepted(const QString& code);

private:
    bool anyCode() const { return m_kind == QLatin1String("all"); }
    void setErrorText(const QString& text);

    QString m_kind = QStringLiteral("qr");
    QString m_errorText;
    bool m_manual = true;
    bool m_accepted = false;
};

} // namespace vantorel
