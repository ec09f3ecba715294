#include "webview/page/profile_preferences_script.h"

#include "webview/page/page_scripts.h"

namespace vantorel {

namespace {

QString withTail(const QString& origin, const QString& tail)
{
    QString script = page_scripts::resourceScript(QStringLiteral("profile_preferences.js"), origin);
    script.replace(QStringLiteral("__TAIL__"), tail);
    return script;
}

} // namespace

QString readProfilePreferencesScriptForOrigin(const QString& origin)
{
    return withTail(origin, QStringLiteral("return api ? api.read() : null;"));
}

QString applyProfilePreferenceScriptForOrigin(const QString& origin, const QString& kind, const QString& stamp,
                                              const QString& value)
{
    using page_scripts::jsonLiteral;
    return withTail(origin,
                    QStringLiteral("return api ? api.apply(%1, %2, %3) : false;")
                        .arg(jsonLiteral(stamp), jsonLiteral(kind), jsonLiteral(value)));
}

QString waitProfilePreferenceScriptForOrigin(const QString& origin, const QString& documentId)
{
    using page_scripts::jsonLiteral;
    return QStringLiteral("if (window.top !== window || location.origin !== %1) return false;\n"
                          "var api = window.__vantorelProfilePreferences;\n"
                          "if (!api || api.documentId !== %2) return false;\n"
                          "return await api.settled();")
        .arg(jsonLiteral(origin), jsonLiteral(documentId));
}

} // namespace vantorel
