// The online pre-start block: an asset the platform must release, from the pre-start home through
// the online entry and its checklist to the live status, which the demo's simulator moves on by
// itself (the ignition, then ready to use); the current pre-start banner over the home and its
// sign-out from its View up to the confirmed immobilisation; the merged pre-start history; and,
// from the demo's history asset's trips in the workspace, one of its pre-starts opened as a tab.
#include "e2e_walks/walk_app.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

namespace vantorel::walks {
namespace {

// The first client's asset that only pre-starts online (no offline copy) and its one checklist.
const QString liveWalkReference = QStringLiteral("HC-0006");
const QString liveWalkTile = QStringLiteral("prestart-asset-1021");
const QString liveWalkChecklist = QStringLiteral("Daily machine check");
const QString liveWalkDocument = QStringLiteral("Safe operating procedure");
// The demo's history asset, whose platform history records each crew's pre-start sign-in.
const QString liveWalkHistoryReference = QStringLiteral("HC-0001");

QString liveWalkText(QQuickItem* item)
{
    return item ? WalkDriver::readingOf(item) : QString();
}

// Every text shown inside `root`.
QStringList liveWalkTexts(QQuickItem* root)
{
    const QList<QQuickItem*> parts = app::itemsNamed(root, QRegularExpression(QStringLiteral(".*")));
    QStringList texts;
    for (QQuickItem* part : parts)
        if (WalkDriver::isShown(part))
            texts << WalkDriver::readingOf(part);
    return texts;
}

QString liveWalkStatusTitle(WalkDriver& d)
{
    return liveWalkText(d.shown(QStringLiteral("online-status-title")));
}

// The asset moves on at the platform's pace (the simulator's seconds), not the app's: the wait
// is the platform's, as a reply's is.
void liveWalkWaitStatus(WalkDriver& d, const QString& title, int timeoutMs)
{
    d.waitForTransfer([&] { return liveWalkStatusTitle(d) == title; },
                      QStringLiteral("the live status does not read \"%1\" but \"%2\"").arg(title, liveWalkStatusTitle(d)),
                      timeoutMs);
}

QString liveWalkBannerStatus(WalkDriver& d)
{
    return liveWalkText(d.shown(QStringLiteral("current-prestart-status")));
}

bool liveWalkHomeInFront(WalkDriver& d)
{
    QObject* boot = d.bootState();
    return boot && boot->property("signedIn").toBool() && boot->property("homeShowing").toBool()
        && d.shown(QStringLiteral("launcher-option-prestarts"));
}

// The trips list's newest pre-start sign-in that opens its answers, read from the rows the list
// is made of (a row out of sight has no item yet); empty when there is none.
QString liveWalkNewestPrestartSignIn(QObject* trips)
{
    QString key;
    for (const QVariant& row : trips->property("items").toList()) {
        const QVariantMap entry = row.toMap();
        if (entry.value(QStringLiteral("kind")).toString() == QLatin1String("signIn")
            && entry.value(QStringLiteral("index")).toInt() >= 0)
            key = entry.value(QStringLiteral("key")).toString();
    }
    return key;
}

bool liveWalkTripsLoading(QObject* trips)
{
    for (const QVariant& row : trips->property("items").toList())
        if (row.toMap().value(QStringLiteral("kind")).toString() == QLatin1String("progress"))
            return true;
    return false;
}

// The row of the trips list's model whose key is `key`, or -1.
int liveWalkRowOf(QObject* trips, const QString& key)
{
    const QVariantList rows = trips->property("items").toList();
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row).toMap().value(QStringLiteral("key")).toString() == key)
            return row;
    return -1;
}

// The list makes every row anew whenever its rows change (a stop's address arrives once the stop
// is in sight), so a row found a moment ago may be gone by the press: look until the same item
// has stood at the same place, in a list at rest, for a moment. False when no such item stays
// in sight, to be scrolled to again.
bool liveWalkWaitStill(WalkDriver& d, QQuickItem* list, const QString& name)
{
    QPointer<QQuickItem> seen;
    QRectF place;
    QElapsedTimer still;
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qint64(10000 * d.timeScale());
    for (;;) {
        QQuickItem* now = d.shown(name);
        const QRectF at = now ? now->mapRectToScene(QRectF(0, 0, now->width(), now->height())) : QRectF();
        if (now != seen || at != place || list->property("moving").toBool()) {
            seen = now;
            place = at;
            still.start();
        } else if (still.elapsed() >= (now ? 600 : 500)) {
            return now != nullptr;
        }
        if (waited.elapsed() > limit)
            d.fail(QStringLiteral("the trips list never stood still around %1").arg(name));
        d.pause(20);
    }
}

QString liveWalkSelectedTabTitle(WalkDriver& d)
{
    const QString prefix = QStringLiteral("webview-tab-label-");
    for (QQuickItem* label : d.shownWithPrefix(prefix)) {
        QQuickItem* tab = d.item(QStringLiteral("webview-tab-") + label->objectName().mid(prefix.size()));
        if (tab && tab->property("selected").toBool())
            return liveWalkText(label);
    }
    return {};
}

const WalkStepRegistration steps{
    {"live-prestart/sign-in",
     [](WalkDriver& d) {
         const WalkStepRun* signIn = WalkSteps::all().find(QStringLiteral("prestarts"), QStringLiteral("sign-in"));
         if (!signIn)
             d.fail(QStringLiteral("the pre-starts block's sign-in step is gone"));
         (*signIn)(d);
     }},
    {"live-prestart/asset",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-prestarts"));
         d.waitShown(QStringLiteral("prestart-home-search"), 15000);
         // The home takes the online client as it opens: only once a sync has said that the
         // platform serves live pre-starts does it offer the native road.
         d.waitFor(
             [&] {
                 return liveWalkText(d.shown(QStringLiteral("prestart-home-sync-text"))) == QLatin1String("Synced just now");
             },
             QStringLiteral("the pre-start home's header does not read \"Synced just now\""), 15000);
         d.click(QStringLiteral("prestart-home-back"));
         d.waitFor([&] { return liveWalkHomeInFront(d); },
                   QStringLiteral("the pre-start home's back arrow did not bring the home back"));
         d.click(QStringLiteral("launcher-option-prestarts"));
         d.waitShown(QStringLiteral("prestart-home-search"), 15000);
         d.click(QStringLiteral("prestart-home-search"));
         d.typeText(liveWalkReference);
         d.waitFor(
             [&] {
                 const QList<QQuickItem*> tiles = app::visibleNumbered(d, QStringLiteral("prestart-asset-"));
                 return tiles.size() == 1 && tiles.first()->objectName() == liveWalkTile;
             },
             QStringLiteral("the search for %1 does not list the needs-release asset alone").arg(liveWalkReference),
             15000);
         d.click(liveWalkTile);
     }},
    {"live-prestart/entry",
     [](WalkDriver& d) {
         d.waitShown(QStringLiteral("online-entry-page"), 15000);
         d.waitShown(QStringLiteral("online-entry-heading"), 15000);
         d.waitFor(
             [&] {
                 for (QQuickItem* choice : app::visibleNumbered(d, QStringLiteral("online-entry-choice-")))
                     if (liveWalkTexts(choice).contains(liveWalkChecklist))
                         return true;
                 return false;
             },
             QStringLiteral("the entry does not offer \"%1\"").arg(liveWalkChecklist), 10000);
     }},
    {"live-prestart/checklist",
     [](WalkDriver& d) {
         for (QQuickItem* choice : app::visibleNumbered(d, QStringLiteral("online-entry-choice-")))
             if (liveWalkTexts(choice).contains(liveWalkChecklist)) {
                 d.click(choice, liveWalkChecklist);
                 break;
             }
         d.waitShown(QStringLiteral("prestart-checklist-page"), 15000);
         for (int index = 0;; ++index) {
             QQuickItem* card = d.item(QStringLiteral("prestart-question-%1").arg(index));
             if (!card)
                 break;
             card = d.reveal(card->objectName());
             QQuickItem* yes = app::childNamed(d, card, QStringLiteral("prestart-answer-yes"));
             d.click(yes, QStringLiteral("Yes on question %1").arg(index + 1));
             d.waitFor([&] { return yes->property("checked").toBool() || yes->property("selected").toBool(); },
                       QStringLiteral("question %1 did not take its Yes").arg(index + 1));
             d.memo()[QStringLiteral("questions")] = index + 1;
         }
         if (d.memo().value(QStringLiteral("questions")).toInt() < 4)
             d.fail(QStringLiteral("the checklist shows %1 questions").arg(d.memo().value(QStringLiteral("questions")).toInt()));
         QQuickItem* documents = d.reveal(QStringLiteral("prestart-documents-card"));
         const QList<QQuickItem*> rows =
             app::itemsNamed(documents, QRegularExpression(QStringLiteral("\\Aprestart-document-[0-9]+\\z")));
         QQuickItem* row = nullptr;
         for (QQuickItem* each : rows)
             if (liveWalkText(app::childNamed(d, each, QStringLiteral("prestart-document-title"))) == liveWalkDocument)
                 row = each;
         if (!row)
             d.fail(QStringLiteral("the documents card lists no \"%1\"").arg(liveWalkDocument));
         const QString rowName = row->objectName();
         d.click(app::childNamed(d, row, QStringLiteral("prestart-document-open")), liveWalkDocument);
         d.waitShown(QStringLiteral("document-pdf-view"), 15000);
         d.click(QStringLiteral("document-confirm"));
         d.waitShown(QStringLiteral("prestart-checklist-page"));
         d.waitFor(
             [&] {
                 return app::childNamed(d, d.reveal(rowName), QStringLiteral("prestart-document-read"))
                     ->property("checked")
                     .toBool();
             },
             QStringLiteral("the document is not ticked as read after the viewer"));
         QQuickItem* pad = d.reveal(QStringLiteral("signature-pad-surface"));
         const qreal w = pad->width();
         const qreal h = pad->height();
         d.drag(pad, QPointF(w * 0.15, h * 0.7), QPointF(w * 0.45, h * 0.3), 16);
         d.drag(pad, QPointF(w * 0.45, h * 0.6), QPointF(w * 0.85, h * 0.4), 16);
         QQuickItem* submit = d.reveal(QStringLiteral("prestart-submit"));
         d.waitFor([&] { return submit->isEnabled(); },
                   QStringLiteral("the checklist still cannot be completed: ")
                       + liveWalkText(d.shown(QStringLiteral("prestart-blocked-reason"))),
                   10000);
     }},
    {"live-prestart/ignition",
     [](WalkDriver& d) {
         d.click(QStringLiteral("prestart-submit"));
         liveWalkWaitStatus(d, QStringLiteral("Turn the ignition on"), 15000);
         // The history lists the asset by its name.
         d.memo()[QStringLiteral("assetName")] = liveWalkText(d.shown(QStringLiteral("online-status-asset-name")));
     }},
    {"live-prestart/ready",
     [](WalkDriver& d) {
         // The simulator turns the ignition on 2 s after the release and confirms 4 s later.
         liveWalkWaitStatus(d, QStringLiteral("Waiting for mobilisation"), 10000);
         liveWalkWaitStatus(d, QStringLiteral("Ready to use"), 10000);
     }},
    {"live-prestart/banner",
     [](WalkDriver& d) {
         d.click(d.reveal(QStringLiteral("online-status-close")), QStringLiteral("Close"));
         d.waitShown(QStringLiteral("prestart-home-back"), 10000);
         d.click(QStringLiteral("prestart-home-back"));
         d.waitFor([&] { return liveWalkHomeInFront(d); },
                   QStringLiteral("the pre-start home's back arrow did not bring the home back"));
         d.waitShown(QStringLiteral("current-prestart-banner"), 15000);
         d.waitFor(
             [&] {
                 return liveWalkText(d.shown(QStringLiteral("current-prestart-title"))).endsWith(liveWalkReference)
                     && liveWalkBannerStatus(d).contains(QLatin1String("Ready to use"));
             },
             QStringLiteral("the banner reads \"%1\" and \"%2\"")
                 .arg(liveWalkText(d.shown(QStringLiteral("current-prestart-title"))), liveWalkBannerStatus(d)),
             15000);
         QQuickItem* signOut = d.waitShown(QStringLiteral("current-prestart-sign-out"));
         d.waitFor([&] { return signOut->isEnabled(); }, QStringLiteral("the banner's Sign out stays disabled"), 10000);
     }},
    {"live-prestart/sign-out",
     [](WalkDriver& d) {
         d.click(QStringLiteral("current-prestart-view"));
         liveWalkWaitStatus(d, QStringLiteral("Ready to use"), 15000);
         QQuickItem* signOut = d.reveal(QStringLiteral("online-status-sign-out"), 10000);
         d.waitFor([&] { return signOut->isEnabled(); }, QStringLiteral("\"Sign out of asset\" stays disabled"), 10000);
         d.click(signOut, QStringLiteral("Sign out of asset"));
         // The simulator confirms the immobilisation 2 s after the sign-out.
         liveWalkWaitStatus(d, QStringLiteral("Asset immobilised"), 15000);
     }},
    {"live-prestart/history",
     [](WalkDriver& d) {
         d.click(d.reveal(QStringLiteral("online-status-close")), QStringLiteral("Close"));
         d.waitFor([&] { return liveWalkHomeInFront(d); }, QStringLiteral("Close did not bring the home back"), 10000);
         d.click(QStringLiteral("launcher-option-prestarts"));
         d.waitShown(QStringLiteral("prestart-home-history"), 15000);
         d.click(QStringLiteral("prestart-home-history"));
         d.waitShown(QStringLiteral("prestart-history-page"), 10000);
         d.waitFor([&] { return !app::visibleNumbered(d, QStringLiteral("prestart-history-row-")).isEmpty(); },
                   QStringLiteral("the completed pre-starts list nothing"), 15000);
         // The platform's pages come in beside this device's one pre-start.
         d.waitFor([&] { return app::visibleNumbered(d, QStringLiteral("prestart-history-row-")).size() >= 5; },
                   QStringLiteral("the completed pre-starts hold none of the platform's"), 15000);
         const QList<QQuickItem*> rows = app::visibleNumbered(d, QStringLiteral("prestart-history-row-"));
         const QString name = d.memo().value(QStringLiteral("assetName")).toString();
         const QStringList newest = liveWalkTexts(rows.first());
         if (name.isEmpty() || !newest.contains(name))
             d.fail(QStringLiteral("the newest completed pre-start is not %1's: %2")
                        .arg(name, newest.join(QStringLiteral(" | "))));
     }},
    {"live-prestart/trip-history",
     [](WalkDriver& d) {
         QQuickItem* history = d.waitShown(QStringLiteral("prestart-history-page"));
         d.click(app::childNamed(d, history, QStringLiteral("macos-app-bar-back")),
                 QStringLiteral("the completed pre-starts' back arrow"));
         d.click(QStringLiteral("prestart-home-back"));
         d.waitFor([&] { return liveWalkHomeInFront(d); },
                   QStringLiteral("the pre-start home's back arrow did not bring the home back"));
         app::openLiveMap(d);
         app::openDemoHistory(d);
         app::chooseHistoryView(d, QStringLiteral("trips"));
         QObject* trips = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-trips"), 10000), "panelState");
         if (!trips)
             d.fail(QStringLiteral("the trips view has no state"));
         // Each crew signs in through its pre-start; just after midnight the day has none yet,
         // and a person looks at yesterday.
         d.waitFor([&] { return !liveWalkNewestPrestartSignIn(trips).isEmpty() || !liveWalkTripsLoading(trips); },
                   QStringLiteral("the trips did not load"), 15000);
         if (liveWalkNewestPrestartSignIn(trips).isEmpty()) {
             d.click(QStringLiteral("history-previous-day"));
             app::historyReady(d, 10000);
         }
         d.waitFor([&] { return !liveWalkNewestPrestartSignIn(trips).isEmpty(); },
                   QStringLiteral("the trips list no pre-start sign-in with its answers"), 15000);
     }},
    {"live-prestart/answers",
     [](WalkDriver& d) {
         QObject* trips = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-trips")), "panelState");
         if (!trips)
             d.fail(QStringLiteral("the trips view has no state"));
         const QString card = liveWalkNewestPrestartSignIn(trips);
         if (card.isEmpty())
             d.fail(QStringLiteral("the trips list no pre-start sign-in with its answers"));
         const QString answers = card + QStringLiteral("-answers");
         // Found by its row of the model (a row out of sight has no item) and scrolled to, then
         // looked for again after every rebuild of the list until it stands still.
         QElapsedTimer looking;
         looking.start();
         for (bool still = false; !still;) {
             QQuickItem* list = d.waitShown(QStringLiteral("history-trips-list"));
             if (looking.elapsed() > qint64(15000 * d.timeScale()))
                 d.fail(QStringLiteral("%1 never stayed in sight in the trips list").arg(card));
             if (!d.shown(answers)) {
                 const int row = liveWalkRowOf(trips, card);
                 if (row < 0)
                     d.fail(QStringLiteral("the trips list no longer lists %1").arg(card));
                 // ListView.Contain: only as far as brings the whole row into the list.
                 QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4));
                 d.waitForFrame();
             }
             try {
                 d.reveal(answers);
                 still = liveWalkWaitStill(d, list, answers);
             } catch (const WalkFailure&) {
                 if (!d.item(answers) && liveWalkRowOf(trips, card) < 0)
                     throw;
             }
         }
         d.screenshot(QStringLiteral("live-prestart-trips-signin"));
         // A press that met a row the list was making anew did nothing; a person presses again.
         const auto opened = [&] {
             return liveWalkSelectedTabTitle(d).startsWith(QLatin1String("Pre-start #"))
                 || d.shown(QStringLiteral("native-prestart-workspace"));
         };
         for (int attempt = 0;; ++attempt) {
             d.click(answers);
             QElapsedTimer since;
             since.start();
             while (!opened() && since.elapsed() < 1500)
                 d.pause(20);
             if (opened() || attempt >= 2)
                 break;
             WalkDriver::say(QStringLiteral("  the press on View pre-start answers opened nothing; pressing it again"));
             d.reveal(answers);
             liveWalkWaitStill(d, d.waitShown(QStringLiteral("history-trips-list")), answers);
         }
         d.waitShown(QStringLiteral("native-prestart-workspace"), 5000);
         d.waitFor([&] { return liveWalkSelectedTabTitle(d).startsWith(QLatin1String("Pre-start #")); },
                   QStringLiteral("the workspace's selected tab is \"%1\", not the pre-start").arg(liveWalkSelectedTabTitle(d)));
         d.waitShown(QStringLiteral("prestart-answers-page"), 10000);
         QQuickItem* reference = d.waitShown(QStringLiteral("prestart-answers-row-reference"));
         if (reference->property("value").toString() != liveWalkHistoryReference)
             d.fail(QStringLiteral("the pre-start's reference reads \"%1\"").arg(reference->property("value").toString()));
         QQuickItem* signature = d.waitShown(QStringLiteral("prestart-answers-signature"));
         const QString picture = QStringLiteral("protected-image-picture");
         d.waitFor([&] { return WalkDriver::isShown(app::childNamed(d, signature, picture)); },
                   QStringLiteral("the operator's signature does not show"), 10000);
         d.screenshot(QStringLiteral("live-prestart-answers-summary"));
         const QList<QQuickItem*> cards = app::itemsNamed(d.waitShown(QStringLiteral("prestart-answers-list")),
                         QRegularExpression(QStringLiteral("\\Aprestart-answers-answer-[0-9]+\\z")));
         if (cards.size() < 3)
             d.fail(QStringLiteral("the pre-start shows %1 answers").arg(cards.size()));
         d.reveal(cards.last()->objectName());
     }},
};

} // namespace
} // namespace vantorel::walks
