/*
 * Loads the bundled panel script and writes the origin, as a JSON literal, over the first
 * placeholder found; without a placeholder the source returns unchanged.
 */
#include "webview/page/ai_sidebar_script.h"

#include "webview/page/page_scripts.h"

namespace vantorel {

QString aiSidebarScriptForOrigin(const QString& origin)
{
    static const QString placeholder = QStringLiteral("__PLATFORM_ORIGIN__");
    QString source = page_scripts::resourceScript(QStringLiteral("ai_sidebar.js"));
    if (const qsizetype at = source.indexOf(placeholder); at >= 0)
        source.replace(at, placeholder.size(), page_scripts::jsonLiteral(origin));
    return source;
}

} // namespace vantorel
