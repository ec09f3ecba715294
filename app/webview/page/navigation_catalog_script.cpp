/*
 * Loads the catalog script from the resources and writes the origin into it as a JSON text.
 */
#include "webview/page/navigation_catalog_script.h"

#include "webview/page/page_scripts.h"

namespace vantorel {

QString navigationCatalogScriptForOrigin(const QString& origin)
{
    QString script = page_scripts::resourceScript(QStringLiteral("navigation_catalog.js"));
    const QLatin1String placeholder("__PLATFORM_ORIGIN__");
    // Only the first placeholder is filled; without one the script is returned unchanged.
    const qsizetype at = script.indexOf(placeholder);
    if (at >= 0)
        script.replace(at, placeholder.size(), page_scripts::jsonLiteral(origin));
    return script;
}

} // namespace vantorel
