// Saves map views and favourites through the map view store and its sync engine, against the
// platform the test runs, one change after another until it is killed. On stdout it reports:
//   "ready" once its first load (with a sync run) is done,
//   "saved view ID" / "saved favourite ASSET" when a change completed,
//   "removing view ID" / "removing favourite ASSET" before a removal starts,
//   "acked IDENTITY REVISION" for an item the platform holds at that revision.
// Arguments: the support folder, the platform origin, the session id and the account's user id.
// The platform's host and certificate come from the app's own settings in the environment.
#include "live_map/client/live_map_api.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preferences_sync.h"
#include "tests/support/helper_process.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <QCoro/QCoroTask>

#include <cstdio>


namespace vantorel {
namespace {

// Small enough that files stay small over a thousand lives, large enough for real churn.
constexpr int keptViews = 8;
constexpr int favouritePool = 40;

void report(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<std::optional<QString>> readSession(QString session)
{
    co_return std::optional<QString>(session);
}

QCoro::Task<> saveForever(MapViewPreferencesStore& store, NativePreferencesSync& engine, MapViewScope scope)
{
    auto first = store.load(scope);
    const MapViewDocument document = co_await first;
    QStringList views;
    for (const MapSavedView& view : document.views())
        views.append(view.id());
    QSet<QString> favourites;
    for (const QString& asset : document.favouritesUnder(QStringLiteral("account")))
        favourites.insert(asset);
    report(QStringLiteral("ready"));

    QHash<QString, QString> toldRevision;
    for (int n = 0;; ++n) {
        if (n % 3 == 0) {
            if (views.size() >= keptViews) {
                const QString id = views.takeFirst();
                report(QStringLiteral("removing view ") + id);
                auto removal = store.remove(scope, id);
                co_await removal;
            } else {
                auto creation = store.create(scope, QStringLiteral("View %1").arg(n), MapViewPreferences());
                const MapViewDocument after = co_await creation;
                views.append(after.views().last().id());
                report(QStringLiteral("saved view ") + views.last());
            }
        } else if (n % 3 == 1) {
            const QString asset = QString::number(QRandomGenerator::global()->bounded(1, favouritePool + 1));
            const bool adding = !favourites.contains(asset);
            if (!adding)
                report(QStringLiteral("removing favourite ") + asset);
            auto change = store.setFavourite(scope, asset, std::nullopt, adding);
            co_await change;
            if (adding) {
                favourites.insert(asset);
                report(QStringLiteral("saved favourite ") + asset);
            } else {
                favourites.remove(asset);
            }
        } else {
            auto run = engine.refresh();
            co_await run;
            // With nothing queued, every entry is the platform's acknowledged item.
            if (engine.status().pending != 0 || engine.status().state != NativePreferencesSyncState::synced)
                continue;
            QSet<QString> mine;
            for (const QString& id : std::as_const(views))
                mine.insert(QStringLiteral("view|") + id);
            for (const QString& asset : std::as_const(favourites))
                mine.insert(QStringLiteral("favourite|account:") + asset);
            for (const QString& kind : {QStringLiteral("view"), QStringLiteral("favourite")}) {
                auto read = engine.entries(kind);
                for (const NativePreferenceEntry& entry : co_await read) {
                    const QString identity = entry.identity();
                    if (mine.contains(identity) && toldRevision.value(identity) != entry.revision) {
                        toldRevision.insert(identity, entry.revision);
                        report(QStringLiteral("acked ") + identity + u' ' + entry.revision);
                    }
                }
            }
        }
    }
}

// A failure ends the helper, so the test sees it stop by itself instead of idling.
QCoro::Task<> saveOrExit(MapViewPreferencesStore& store, NativePreferencesSync& engine, MapViewScope scope)
{
    try {
        co_await saveForever(store, engine, std::move(scope));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sync_kill_helper: %s\n", error.what());
        QCoreApplication::exit(1);
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    using namespace vantorel;
    // Dies with the test: a test that aborted would otherwise leave this saving forever, and
    // the test runner waiting on its output.
    if (!testing::dieWithParent())
        return 3;
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QUrl origin(QString::fromLocal8Bit(argv[2]));
    const QString session = QString::fromLocal8Bit(argv[3]);
    const qint64 websiteUserId = QByteArray(argv[4]).toLongLong();

    LiveMapApi api(origin, [session] { return readSession(session); });
    NativePreferencesSync engine(
        origin, standardNativePreferenceKinds(),
        [&api](QString cursor, std::optional<Json> operations) {
            return api.nativePreferences({}, std::move(cursor), std::move(operations));
        },
        websiteUserId, [folder] { return folder; });
    MapViewPreferencesStore store([folder] { return folder; }, [&engine](const MapViewScope&) { return &engine; });
    QCoro::Task<> saving = saveOrExit(store, engine, MapViewScope(origin, websiteUserId));
    return app.exec();
}
