/*
 * Builds the JavaScript texts that the app runs in its pages, from bundled resource files or
 * inline templates. Argument values enter a template as JSON texts, while argument names and
 * script bodies go in raw, so names are checked first and a body has to be code the caller means
 * to run. The functions only return text; running it is up to the caller.
 */
#include "webview/page/page_scripts.h"

#include "core/json.h"
#include "core/validation.h"
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace vantorel::page_scripts {

namespace {

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("A page script is missing from the resources: " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Accepted names are written unquoted as function parameters, so only ASCII identifiers of 1 to 64
// characters pass, and the listed words are refused because many of them would keep the whole
// script from parsing.
bool isIdentifier(const QString& name)
{
    static const QRegularExpression identifier =
        validation::wholeStringPattern(QStringLiteral("[A-Za-z_$][A-Za-z0-9_$]{0,63}"));
    static const QStringList reserved = {
        QStringLiteral("arguments"), QStringLiteral("await"),      QStringLiteral("break"),
        QStringLiteral("case"),      QStringLiteral("catch"),      QStringLiteral("class"),
        QStringLiteral("const"),     QStringLiteral("continue"),   QStringLiteral("debugger"),
        QStringLiteral("default"),   QStringLiteral("delete"),     QStringLiteral("do"),
        QStringLiteral("else"),      QStringLiteral("enum"),       QStringLiteral("eval"),
        QStringLiteral("export"),    QStringLiteral("extends"),    QStringLiteral("false"),
        QStringLiteral("finally"),   QStringLiteral("for"),        QStringLiteral("function"),
        QStringLiteral("if"),        QStringLiteral("implements"), QStringLiteral("import"),
        QStringLiteral("in"),        QStringLiteral("instanceof"), QStringLiteral("interface"),
        QStringLiteral("let"),       QStringLiteral("new"),        QStringLiteral("null"),
        QStringLiteral("package"),   QStringLiteral("private"),    QStringLiteral("protected"),
        QStringLiteral("public"),    QStringLiteral("return"),     QStringLiteral("static"),
        QStringLiteral("super"),     QStringLiteral("switch"),     QStringLiteral("this"),
        QStringLiteral("throw"),     QStringLiteral("true"),       QStringLiteral("try"),
        QStringLiteral("typeof"),    QStringLiteral("var"),        QStringLiteral("void"),
        QStringLiteral("while"),     QStringLiteral("with"),       QStringLiteral("yield"),
    };
    return identifier.match(name).hasMatch() && !reserved.contains(name);
}

} // namespace

QString jsonLiteral(const QString& text)
{
    return QString::fromUtf8(encodeJson(jsonText(text)));
}

QString resourceScript(const QString& name, const QString& origin)
{
    QString source = readResource(QStringLiteral(":/Vantorel/WebviewPage/scripts/") + name);
    // The shared colour code goes in before the origin, so an origin placeholder inside it is
    // filled as well.
    if (source.contains(QLatin1String("/*__PAGE_COLOURS__*/")))
        source.replace(QLatin1String("/*__PAGE_COLOURS__*/"),
                       readResource(QStringLiteral(":/Vantorel/WebviewPage/scripts/page_colours.js")));
    // A null origin leaves the placeholder alone; an empty but non-null one is written as an empty
    // JSON text.
    if (!origin.isNull())
        source.replace(QStringLiteral("__ORIGIN__"), jsonLiteral(origin));
    return source;
}

QList<DocumentStartScript> bridgeScripts()
{
    return {
        {QStringLiteral("vantorel-web-channel"), readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))},
        {QStringLiteral("vantorel-page-bridge"), resourceScript(QStringLiteral("page_bridge.js"))},
    };
}

QString isolatedSwitchCaptureScript()
{
    return resourceScript(QStringLiteral("isolated_switch_capture.js"));
}

QString desktopWebChromeScript(const QString& origin)
{
    return resourceScript(QStringLiteral("desktop_web_chrome.js"), origin);
}

QString backgroundWatcherScript()
{
    return resourceScript(QStringLiteral("background_watcher.js"));
}

QString configureDesktopChromeScript(const Json& options, bool active)
{
    // Both values go through one arg call, which substitutes in a single pass, so a "%2" inside
    // the options text stays as it is.
    return QStringLiteral("(function (options, active) {"
                          " var chrome = window.__vantorelDesktopChrome;"
                          " if (!chrome) return false;"
                          " if (!active) chrome.close();"
                          " return chrome.configure(options);"
                          " })(%1, %2)")
        .arg(QString::fromUtf8(encodeJson(options)), active ? QStringLiteral("true") : QStringLiteral("false"));
}

QString performDesktopChromeScript(const QString& documentId, const QString& action)
{
    // The id is encoded twice: the script receives its JSON text as a string and compares that
    // with JSON.stringify of the page's id. For abc the expected text is five characters, quotes
    // included, so a numeric id never equals a text one. This relies on encodeJson escaping as
    // JSON.stringify does.
    return QStringLiteral("(function (expected, action) {"
                          " var chrome = window.__vantorelDesktopChrome;"
                          " if (!chrome || JSON.stringify(chrome.documentId) !== expected) return false;"
                          " return chrome.perform(action);"
                          " })(%1, %2)")
        .arg(jsonLiteral(QString::fromUtf8(encodeJson(jsonText(documentId)))), jsonLiteral(action));
}

QString dismissKeyboardScript()
{
    return QStringLiteral("if (document.activeElement instanceof HTMLElement) document.activeElement.blur();");
}

QString asyncEvaluationScript(const QString& nonce, const QString& body, const Json& arguments)
{
    if (!arguments.is_object())
        throw std::invalid_argument("The arguments of an asynchronous script must be an object.");
    QStringList names;
    QStringList values;
    // Names and values are collected in the same pass, so each parameter lines up with its value
    // in the call below.
    for (const auto& [key, value] : arguments.items()) {
        const QString name = jsonQString(key);
        if (!isIdentifier(name))
            throw std::invalid_argument("An argument of an asynchronous script is not a plain identifier.");
        names.append(name);
        values.append(QString::fromUtf8(encodeJson(value)));
    }
    // Arguments {"a": 1, "b": "x"} give async function (a, b), called with null, 1, "x"; an empty
    // object gives just call(null). The body starts in a promise callback, after the script has
    // answered true, and a throw or rejection settles the nonce with the error's text. The line
    // breaks around the body keep a trailing line comment from swallowing the closing brace.
    // Without a bridge nothing is settled.
    return QStringLiteral(
               "(function () {"
               " var bridge = window.__vantorelBridge;"
               " if (!bridge) return false;"
               " var nonce = %1;"
               " Promise.resolve().then(function () {"
               " return (async function (%2) {\n%3\n}).call(null%4);"
               " }).then(function (value) { bridge.settle(nonce, true, value); },"
               " function (error) { bridge.settle(nonce, false, String(error && error.message || error)); });"
               " return true;"
               " })()")
        .arg(jsonLiteral(nonce), names.join(QStringLiteral(", ")), body,
             values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", ")));
}

// The parentheses in the catch block make the braces an object rather than a block. The key is
// written unquoted, so scriptErrorKey must stay a plain identifier. A syntax error in the script
// is not caught here, as the whole text then fails to parse.
QString guardedEvaluationScript(const QString& script)
{
    // The completion value of a try statement is that of its block, so statements and
    // expressions both give their value without eval (which a page's policy may forbid).
    return QStringLiteral("try {\n%1\n} catch (vantorelError) {"
                          " ({ %2: String(vantorelError && vantorelError.message || vantorelError) }) }")
        .arg(script, QLatin1String(scriptErrorKey));
}

} // namespace vantorel::page_scripts
