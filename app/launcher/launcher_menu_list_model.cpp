/*
 * Flattens the nested menu of apps and pages into keyed rows, each heading directly followed by
 * its pages.
 */
#include "launcher/launcher_menu_list_model.h"

#include <QSet>
#include <QVariantMap>

namespace vantorel {

QList<LauncherMenuRow> launcherMenuRows(const QVariantList& apps)
{
    QList<LauncherMenuRow> rows;
    for (qsizetype position = 0; position < apps.size(); ++position) {
        const QVariantMap app = apps.at(position).toMap();
        // Keys come from the position: the second app gets "1", and its page "/a" gets "1", a line
        // break and "/a".
        const QString appKey = QString::number(position);
        rows.append({appKey, true, app.value(QStringLiteral("name")).toString(), QString()});
        // Fresh for each app, so a page may still appear under two apps.
        QSet<QString> seen;
        for (const QVariant& value : app.value(QStringLiteral("pages")).toList()) {
            const QVariantMap page = value.toMap();
            const QString url = page.value(QStringLiteral("url")).toString();
            if (seen.contains(url))
                continue;
            seen.insert(url);
            rows.append({appKey + QLatin1Char('\n') + url, false, page.value(QStringLiteral("title")).toString(), url});
        }
    }
    return rows;
}

} // namespace vantorel
