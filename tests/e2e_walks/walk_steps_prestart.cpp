// The pre-starts on this device block: the home's pre-start card before and after the device is
// set up, and the log-out's confirmation, which counts the pre-starts the device still holds.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>
#include <QRegularExpression>

namespace vantorel::walks {
namespace {

const QString prestartCard = QStringLiteral("launcher-option-prestarts");
const QString prestartSubtitle = QStringLiteral("launcher-option-prestarts-subtitle");

QString prestartCardLine(WalkDriver& d)
{
    QQuickItem* line = d.shown(prestartSubtitle);
    return line ? line->property("text").toString() : QString();
}

// The card's line once the device holds a synced copy: "6 assets  ·  synced just now".
QRegularExpressionMatch syncedLine(const QString& line)
{
    static const QRegularExpression synced(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]+) assets?  \u00B7  synced (just now|[0-9]+ min ago)")));
    return synced.match(line);
}

bool homeInFront(WalkDriver& d)
{
    QObject* boot = d.bootState();
    return boot && boot->property("signedIn").toBool() && boot->property("homeShowing").toBool()
        && d.shown(prestartCard);
}

const WalkStepRegistration steps{
    {"prestarts/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("dispatch"), app::demoPassword(QStringLiteral("dispatch")));
         d.waitFor([&] { return homeInFront(d); }, QStringLiteral("the home's pre-start card is not on screen"));
     }},
    {"prestarts/not-set-up",
     [](WalkDriver& d) {
         // A sign-in alone sets up no device; the card says so.
         const QString notSetUp = QStringLiteral("Not set up yet \u2014 connect once to prepare");
         if (prestartCardLine(d) != notSetUp)
             d.fail(QStringLiteral("before set-up the pre-start card reads \"%1\"").arg(prestartCardLine(d)));
     }},
    {"prestarts/open",
     [](WalkDriver& d) {
         d.click(prestartCard);
         d.waitShown(QStringLiteral("prestart-home-title"), 10000);
         d.screenshot(QStringLiteral("prestarts-offline-home"));
         d.click(QStringLiteral("prestart-home-back"));
         d.waitFor([&] { return !d.shown(QStringLiteral("prestart-home-title")) && homeInFront(d); },
                   QStringLiteral("the pre-start home's back arrow did not bring the home back"));
     }},
    {"prestarts/synced",
     [](WalkDriver& d) {
         // Opening the pre-starts enrolled the device and took the snapshot meanwhile.
         d.waitFor([&] { return syncedLine(prestartCardLine(d)).hasMatch(); },
                   QStringLiteral("the pre-start card shows no synced asset count and age"), 10000);
         const int assets = syncedLine(prestartCardLine(d)).captured(1).toInt();
         if (assets < 1)
             d.fail(QStringLiteral("the pre-start card counts no asset: %1").arg(prestartCardLine(d)));
         d.memo()[QStringLiteral("card")] = prestartCardLine(d);
         d.screenshot(QStringLiteral("prestarts-synced-card"));
     }},
    {"prestarts/log-out",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-logout"));
         QQuickItem* text = d.waitShown(QStringLiteral("logout-text"));
         // Nothing was completed on this device, so none is still waiting to send.
         const QString none = QStringLiteral("You will need to sign in again to use %1 on this device.")
                                  .arg(d.bootState()->property("appName").toString());
         if (text->property("text").toString() != none)
             d.fail(QStringLiteral("the confirmation reads \"%1\"").arg(text->property("text").toString()));
         QQuickItem* confirm = d.waitShown(QStringLiteral("logout-confirm"));
         if (confirm->property("text").toString() != QLatin1String("Log out"))
             d.fail(QStringLiteral("the confirmation's button reads \"%1\"").arg(confirm->property("text").toString()));
     }},
    {"prestarts/cancel",
     [](WalkDriver& d) {
         d.click(QStringLiteral("logout-cancel"));
         d.waitFor([&] { return !d.shown(QStringLiteral("logout-text")) && homeInFront(d); },
                   QStringLiteral("Cancel did not leave the person signed in on the home"));
         // The card keeps what the sync left; only the age may have moved on.
         d.waitFor([&] { return syncedLine(prestartCardLine(d)).hasMatch(); },
                   QStringLiteral("the pre-start card lost its synced count after Cancel"));
         if (syncedLine(prestartCardLine(d)).captured(1)
             != syncedLine(d.memo().value(QStringLiteral("card")).toString()).captured(1))
             d.fail(QStringLiteral("the pre-start card's count changed after Cancel: %1").arg(prestartCardLine(d)));
     }},
};

} // namespace
} // namespace vantorel::walks
