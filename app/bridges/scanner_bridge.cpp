/*
 * Answers a web page's request for a code by opening a native screen and waiting for its result.
 * The registered handler reads the wanted kind from the page's arguments, pushes a route that
 * carries it and suspends until that route yields a result. The screen's state object checks the
 * entered text and emits one final code; the kind selects its wording.
 */
#include "bridges/scanner_bridge.h"

#include "core/validation.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

namespace vantorel {

QString scanKindFrom(const Json& arguments)
{
    // The empty check must come before front(), which is undefined on an empty array.
    // [{"type":"all"}] gives "all"; [] or a bare object falls through to "qr".
    if (arguments.is_array() && !arguments.empty())
        if (const Json* type = jsonMember(arguments.front(), "type"))
            if (const std::optional<QString> kind = jsonString(*type))
                return *kind;
    return QStringLiteral("qr");
}

void registerScannerBridge(PageHandlerRegistry& registry, ScannerBridgeContext context)
{
    registry.addHandler(QStringLiteral("scan"), [context](Json arguments) -> QCoro::Task<Json> {
        const QString kind = scanKindFrom(arguments);
        if (!context.host || !context.navigator)
            co_return Json{{"value", nullptr}, {"error", "context_unmounted"}};
        auto* route = new Route(Route::Kind::Page, QStringLiteral("scanner"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")),
                                {{QStringLiteral("kind"), kind}});
        context.navigator->push(route);
        // Nothing after this wait may use context: captures live in the lambda object, not in the
        // coroutine's frame.
        const QVariant result = co_await route->result();
        if (result.typeId() == QMetaType::QString)
            co_return Json{{"value", result.toString().toStdString()}};
        co_return Json{{"value", nullptr}};
    });
}

ScannerScreenState::ScannerScreenState(QObject* parent)
    : QObject(parent)
{ }

void ScannerScreenState::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
}

QString ScannerScreenState::hint() const
{
    return anyCode() ? QStringLiteral("Type or paste a code or identifier, or use a USB barcode scanner.")
                     : QStringLiteral("Type or paste the sticker code, or use a USB barcode scanner.");
}

QString ScannerScreenState::fieldLabel() const
{
    return anyCode() ? QStringLiteral("Code or identifier") : QStringLiteral("Sticker code or link");
}

void ScannerScreenState::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void ScannerScreenState::accept(const QString& text)
{
    const QString code = text.trimmed();
    if (m_accepted || code.isEmpty())
        return;
    if (code.size() <= maxCodeLength && validation::isFreeText(code)) {
        // Set before the signals, so a slot that calls accept() again returns early and no second
        // code is emitted.
        m_accepted = true;
        emit acceptedChanged();
        emit codeAccepted(code);
        return;
    }
    setErrorText(anyCode() ? QStringLiteral("Enter a valid code or identifier.")
                           : QStringLiteral("Enter a valid sticker code or link."));
}

void ScannerScreenState::setManual(bool manual)
{
    // There is no camera to stop in this build.
    if (manual != m_manual) {
        m_manual = manual;
        emit manualChanged();
    }
    // Runs even when the mode is unchanged, so repeating the call still clears an old error.
    setErrorText(QString());
}

} // namespace vantorel
