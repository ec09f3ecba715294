// Saves views and favourites through the real engine against an in-process simulator, one
// after another until it is killed, and reports on stdout each save that completed ("saved"
// and the item's identity) and each item the platform acknowledged ("acked", the identity and
// its revision), after a first line with the account's user id. Its only argument is the support folder.
#include "core/uuid.h"
#include "live_map/sim_harness.h"
#include "live_map/sync/native_preferences_sync.h"
#include "sync_fixtures.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace vantorel {
namespace {

void report(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<> saveForever(NativePreferencesSync& engine)
{
    QSet<QString> acked;
    for (int n = 0;; ++n) {
        NativePreferenceEntry item = n % 2 == 0
            ? testing::viewItem(uuidV4(), QStringLiteral("View %1").arg(n))
            : testing::favouriteItem(QString::number(QRandomGenerator::global()->bounded(1, 2147483647)));
        auto save = engine.applyChanges({item});
        co_await save;
        report(QStringLiteral("saved ") + item.identity());
        if (n % 3 != 2)
            continue;
        auto run = engine.refresh();
        co_await run;
        for (const QString kind : {QStringLiteral("view"), QStringLiteral("favourite")}) {
            auto read = engine.entries(kind);
            for (const NativePreferenceEntry& entry : co_await read) {
                if (entry.revision != u"0" && !acked.contains(entry.identity())) {
                    acked.insert(entry.identity());
                    report(QStringLiteral("acked ") + entry.identity() + u' ' + entry.revision);
                }
            }
        }
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    using namespace vantorel;
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    testing::SimulatorFixture fixture;
    fixture.useAsAppPlatform();
    testing::SimClient client(fixture, QStringLiteral("admin"));
    LiveMapApi& api = *client.api;
    NativePreferencesSync engine(
        QUrl(QStringLiteral("https://fleet.example.test")),
        [&api](QString cursor, std::optional<Json> operations) {
            return api.nativePreferences({}, std::move(cursor), std::move(operations));
        },
        fixture.account(QStringLiteral("admin")).websiteUserId, [folder] { return folder; });
    report(QStringLiteral("account ") + QString::number(engine.websiteUserId()));
    QCoro::Task<> saving = saveForever(engine);
    return app.exec();
}
