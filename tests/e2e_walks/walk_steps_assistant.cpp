// The assistant walk: its panel opened from the header, a question answered, another refused.
#include "e2e_walks/walk_app.h"

#include <QJSEngine>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace vantorel::walks {
namespace {

// The assistant panel's web view: the engine's view in the panel's slot.
QQuickItem* assistantPage(WalkDriver& d)
{
    QQuickItem* slot = d.item(QStringLiteral("ai-sidebar-web"));
    if (!slot)
        return nullptr;
    for (QQuickItem* child : slot->childItems())
        if (child->metaObject()->indexOfMethod("runJavaScript(QString,QJSValue)") >= 0)
            return child;
    return nullptr;
}

// Reads the assistant's page: `script` runs in it and what it yields comes back as text (empty
// for none) through the engine's callback, as the app's own calls do. A read a person waits for
// is polled inside one wait, so the wait counts once.
class PageRead
{
public:
    PageRead(WalkDriver& d, QString script)
        : m_driver(d)
        , m_script(std::move(script))
    { }

    /// Starts a read when none runs; gives the answer once one has come.
    std::optional<QString> poll()
    {
        if (m_holder.objectName().startsWith(QLatin1Char('='))) {
            const QString answer = m_holder.objectName().mid(1);
            m_holder.setObjectName({});
            m_running = false;
            return answer;
        }
        if (!m_running)
            start();
        return std::nullopt;
    }

private:
    void start()
    {
        QQuickItem* page = assistantPage(m_driver);
        if (!page)
            m_driver.fail(QStringLiteral("the assistant panel has no page"));
        QQmlEngine* engine = qmlEngine(page);
        QJSEngine::setObjectOwnership(&m_holder, QJSEngine::CppOwnership);
        const QJSValue callback =
            engine
                ->evaluate(QStringLiteral("(function (holder) { return function (result) {"
                                          " holder.objectName = '=' + (result === undefined || result === null ? ''"
                                          " : String(result)); }; })"))
                .call({engine->newQObject(&m_holder)});
        m_running = true;
        QMetaObject::invokeMethod(page, "runJavaScript", Q_ARG(QString, m_script), Q_ARG(QJSValue, callback));
    }

    WalkDriver& m_driver;
    QString m_script;
    QObject m_holder;
    bool m_running = false;
};

// Waits until `done` holds for what `script` yields in the assistant's page; gives that.
QString readPageUntil(WalkDriver& d, const QString& script, const std::function<bool(const QString&)>& done,
                      const QString& what, int timeoutMs = 5000)
{
    PageRead read(d, script);
    QString answer;
    d.waitFor(
        [&] {
            const std::optional<QString> got = read.poll();
            if (!got)
                return false;
            answer = *got;
            return done(answer);
        },
        what, timeoutMs);
    return answer;
}

QString readPage(WalkDriver& d, const QString& script)
{
    return readPageUntil(
        d, script, [](const QString&) { return true; }, QStringLiteral("the assistant's page did not run a script"));
}

QString jsString(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Types the question into the chat panel's field and sends it as Enter does; gives what the
// conversation shows while the assistant thinks.
QString ask(WalkDriver& d, const QString& question)
{
    return readPage(d,
                    QStringLiteral("(function () {"
                                   "  var input = document.getElementById('ai-chat-input');"
                                   "  var form = document.getElementById('ai-chat-form');"
                                   "  if (!input || !form || input.disabled) return '';"
                                   "  input.focus();"
                                   "  input.value = %1;"
                                   "  form.requestSubmit();"
                                   "  var thinking = document.querySelector('#ai-chat-messages .ai-chat-thinking');"
                                   "  return thinking ? thinking.textContent : '';"
                                   "})()")
                        .arg(jsString(question)));
}

// Waits until the conversation's last line is the assistant's, of `kind` ("reply", "refusal"),
// and gives its text; an error line fails the step with its sentence.
QString lastLine(WalkDriver& d, const QString& kind)
{
    const QString read = QStringLiteral("(function () {"
                                        "  var lines = document.querySelectorAll('#ai-chat-messages p');"
                                        "  var last = lines[lines.length - 1];"
                                        "  return last ? last.className + '|' + last.textContent : '';"
                                        "})()");
    const QString line = readPageUntil(
        d, read,
        [](const QString& last) {
            return !last.startsWith(QLatin1String("ai-chat-question|"))
                && !last.startsWith(QLatin1String("ai-chat-thinking|"));
        },
        QStringLiteral("the assistant did not answer"), 10000);
    const QString className = line.section(QLatin1Char('|'), 0, 0);
    const QString text = line.section(QLatin1Char('|'), 1);
    if (className != QLatin1String("ai-chat-") + kind)
        d.fail(QStringLiteral("the assistant's last line is %1 \"%2\", not its %3").arg(className, text, kind));
    return text;
}

const QString thinking = QStringLiteral("Vantorel AI is thinking\u2026");

// Asks as a person does, sees the page say that the assistant thinks, and gives the assistant's
// line of `kind` once it shows.
QString askAndRead(WalkDriver& d, const QString& question, const QString& kind)
{
    const QString shown = ask(d, question);
    if (shown != thinking)
        d.fail(QStringLiteral("while the assistant thinks the page shows \"%1\"").arg(shown));
    const QString line = lastLine(d, kind);
    WalkDriver::say(QStringLiteral("  the assistant's %1: %2").arg(kind, line));
    // The web view paints a moment after its page changed: the step's screenshot waits for it.
    d.pause(250);
    return line;
}

const WalkStepRegistration steps{
    {"assistant/open",
     [](WalkDriver& d) {
         d.click(QStringLiteral("workspace-native-ai"));
         // The panel shows its progress until the page's chat panel is ready, then the page.
         d.waitShown(QStringLiteral("workspace-ai-sidebar-panel"));
         d.waitShownText(QStringLiteral("Loading Vantorel AI\u2026"));
         d.waitFor(
             [&] {
                 QQuickItem* status = d.item(QStringLiteral("ai-sidebar-status"));
                 return status && !status->isVisible() && assistantPage(d);
             },
             QStringLiteral("the assistant panel did not show its page"), 10000);
         readPageUntil(
             d,
             QStringLiteral("(function () { var p = document.getElementById('ai-chat-panel');"
                            " var i = document.getElementById('ai-chat-input');"
                            " return !!(p && p.classList.contains('open') && i"
                            " && i.getBoundingClientRect().width > 0); })()"),
             [](const QString& open) { return open == QLatin1String("true"); },
             QStringLiteral("the assistant's chat panel is not open"));
     }},
    {"assistant/ask",
     [](WalkDriver& d) {
         const QString reply = askAndRead(d, QStringLiteral("How is my fleet doing?"), QStringLiteral("reply"));
         static const QRegularExpression counted(QRegularExpression::anchoredPattern(
             QStringLiteral("Harbourline Civil has \\d+ assets: \\d+ moving, \\d+ standing with the engine on and \\d+ "
                            "parked\\.")));
         if (!counted.match(reply).hasMatch())
             d.fail(QStringLiteral("the assistant replied \"%1\"").arg(reply));
     }},
    {"assistant/refused",
     [](WalkDriver& d) {
         const QString refusal =
             askAndRead(d, QStringLiteral("How many trucks does Redgum Earthmoving have?"), QStringLiteral("refusal"));
         if (refusal != QLatin1String("Vantorel AI can only answer about the clients you can see."))
             d.fail(QStringLiteral("the assistant refused with \"%1\"").arg(refusal));
     }},
};

} // namespace
} // namespace vantorel::walks
