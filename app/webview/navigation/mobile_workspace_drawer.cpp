#include "webview/navigation/mobile_workspace_drawer.h"

#include <QStringList>
#include <QUrlQuery>

#include <array>

namespace vantorel::workspace_drawer {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

QString normalisedPath(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.chopped(1);
    return path;
}

struct IconRow
{
    std::initializer_list<const char*> words;
    const char* icon;
};

} // namespace

QString resolveGroupKey(const std::optional<QString>& groupKey, const std::optional<QString>& groupName)
{
    const QString key = groupKey.value_or(QString()).trimmed().toLower();
    if (!key.isEmpty()) {
        if (key == QLatin1String("dunmarel"))
            return QStringLiteral("dun_marel");
        if (key == QLatin1String("tolquine"))
            return QStringLiteral("tol_quine");
        return key;
    }
    const QString name = groupName.value_or(QString()).trimmed().toLower();
    if (name.isEmpty())
        return QStringLiteral("default");
    if (name.contains(QLatin1String("fav")))
        return QStringLiteral("favourites");
    if (containsAny(name, {"telematics", "fleet", "tracking"}))
        return QStringLiteral("telematics");
    if ((name.contains(QLatin1String("dun")) && name.contains(QLatin1String("marel")))
        || containsAny(name, {"prestart", "pre-start", "safety"}))
        return QStringLiteral("dun_marel");
    if (containsAny(name, {"workforce", "staff", "people", "driver"}))
        return QStringLiteral("workforce");
    if (containsAny(name, {"customer", "crm", "hub", "business"}))
        return QStringLiteral("tol_quine");
    if (containsAny(name, {"schedul", "dispatch", "transport"}))
        return QStringLiteral("scheduling");
    if (name.contains(QLatin1String("admin")))
        return QStringLiteral("vantorel_admin");
    return QStringLiteral("default");
}

bool urlsMatch(const QUrl& current, const QUrl& candidate)
{
    if (current == candidate)
        return true;
    if (normalisedPath(current.path()) != normalisedPath(candidate.path()))
        return false;
    const QUrlQuery wanted(candidate);
    if (wanted.isEmpty())
        return true;
    const QUrlQuery shown(current);
    for (const auto& [key, value] : wanted.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("ctx") || key == QLatin1String("group_id"))
            continue;
        if (!shown.hasQueryItem(key) || shown.queryItemValue(key, QUrl::FullyDecoded) != value)
            return false;
    }
    return true;
}

QString pageIcon(const QString& iconText)
{
    const QString text = iconText.toLower();
    // Words that hold a shorter word of an earlier row are tested first.
    if (text.contains(QLatin1String("id-card")))
        return QStringLiteral("people_outline");
    if (text.contains(QLatin1String("bookmark")))
        return QStringLiteral("star_outline");
    static const std::array<IconRow, 35> rows{{
        {{"grid", "th-large", "squares"}, "grid_view"},
        {{"sparkle", "wand", "magic", "robot", "brain"}, "auto_awesome"},
        {{"fuel", "gas-pump", "droplet"}, "local_gas_station"},
        {{"route", "directions", "road"}, "route"},
        {{"map-marker", "location-dot", "pin"}, "place"},
        {{"map", "location", "globe", "compass"}, "map"},
        {{"gauge", "tachometer", "speed", "meter"}, "speed"},
        {{"truck", "vehicle", "car", "fleet", "tractor", "forklift", "bus", "van", "trailer"}, "local_shipping"},
        {{"wrench", "screwdriver", "tool", "maint", "service", "hammer"}, "build"},
        {{"cog", "gear", "sliders", "settings"}, "settings"},
        {{"shield", "helmet", "hard-hat", "safety", "hazard"}, "shield"},
        {{"chart", "report", "analytics", "graph", "signal"}, "bar_chart"},
        {{"dashboard", "overview"}, "dashboard"},
        {{"check", "clipboard", "list", "task", "prestart", "inspect", "audit"}, "fact_check"},
        {{"history"}, "history"},
        {{"clock", "time", "stopwatch", "hourglass"}, "schedule"},
        {{"calendar", "schedule", "event"}, "calendar_month"},
        {{"user", "people", "person", "team", "group", "address-book", "contact", "id-card"}, "people_outline"},
        {{"building", "warehouse", "industry", "factory", "store", "site"}, "business"},
        {{"invoice", "receipt", "dollar", "money", "credit", "wallet", "bill", "coin", "cash", "calculator"},
         "receipt_long"},
        {{"bullhorn", "megaphone", "campaign"}, "campaign"},
        {{"envelope", "mail", "message", "comment", "chat", "inbox", "paper-plane"}, "mail"},
        {{"bell", "alert", "notification", "alarm", "siren"}, "notifications"},
        {{"box", "cube", "package", "pallet", "inventory", "archive"}, "inventory_2"},
        {{"bolt", "plug", "battery", "charging", "power"}, "bolt"},
        {{"camera", "video", "monitor", "desktop", "screen", "tv", "kiosk"}, "monitor"},
        {{"tag", "barcode", "qrcode", "scan"}, "qr_code_2"},
        {{"briefcase", "suitcase", "handshake", "work"}, "work_outline"},
        {{"code", "terminal", "webhook", "api"}, "code"},
        {{"database", "server", "cloud"}, "storage"},
        {{"lock", "key", "admin", "fingerprint"}, "admin_panel_settings"},
        {{"phone", "headset", "support", "life-ring", "question", "help"}, "support_agent"},
        {{"pen", "edit", "pencil"}, "edit"},
        {{"home", "house"}, "home"},
        {{"file", "document", "folder", "book", "note", "award", "certificate"}, "description"},
    }};
    for (const IconRow& row : rows)
        if (containsAny(text, row.words))
            return QString::fromLatin1(row.icon);
    if (containsAny(text, {"star", "favourite", "favorite", "bookmark"}))
        return QStringLiteral("star_outline");
    return QStringLiteral("apps");
}

} // namespace vantorel::workspace_drawer
