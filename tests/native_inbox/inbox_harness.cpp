/*
 * Puts an inbox screen on a simulated client and writes what it reports into plain lists a test
 * can read. Set the optional fields before show(), because inputs() reads them there. settle() and
 * ids() use the screen and so need show() first.
 */
#include "inbox_harness.h"

#include "support/wait_until.h"

namespace vantorel::testing {

InboxHarness::InboxHarness(SimulatorFixture& sim, const QString& username)
    : client(sim, username)
    , api(*client.api, QString::number(sim.account(username).websiteUserId))
{ }

InboxHarness::~InboxHarness()
{
    // The screen goes first, while the API, change events and target it was given still exist.
    screen.reset();
}

NativeInboxInputs InboxHarness::inputs()
{
    NativeInboxInputs in;
    in.api = &api;
    in.initialItemId = initialItemId;
    // The callbacks hold this harness by address, so it must not move or go while the screen
    // lives.
    in.onUnreadCount = [this](int count) { counts.append(count); };
    in.onOpenDeviceAlerts = [this] { ++deviceAlertOpenings; };
    in.inboxChanges = NativeHubSignal::of(&changes, &InboxChangeEvents::changed);
    in.notificationTarget = &target;
    in.onTestPush = testPush;
    in.testPushBlocker = [] { return std::optional<QString>(); };
    in.openStatistics = openStatistics;
    return in;
}

NativeInboxScreen& InboxHarness::show()
{
    screen = std::make_unique<NativeInboxScreen>(client.clock, inputs());
    // Connected before show(), so reports made while the screen is being shown are kept too.
    QObject::connect(screen.get(), &NativeInboxScreen::selected,
                     [this](const NativeHubSelection& selection) { selections.append(selection); });
    QObject::connect(screen.get(), &NativeInboxScreen::message,
                     [this](const QString& text, int) { messages.append(text); });
    screen->show();
    return *screen;
}

bool InboxHarness::settle(int timeoutMs)
{
    return waitUntil(
        [this] {
            const NativeInboxScreen& s = *screen;
            const bool quiet = s.clientFilterReady() && !s.loading() && !s.loadingMore() && !s.summaryLoading()
                && !s.mutating() && !s.bulkRunning() && !s.anyPending() && !s.testing();
            // The flags alone could be quiet with a request still open, so started and finished
            // requests must also match on all three paths.
            return quiet && client.network.finished(inboxPath) == client.network.started(inboxPath)
                && client.network.finished(summaryPath) == client.network.started(summaryPath)
                && client.network.finished(clientsPath) == client.network.started(clientsPath);
        },
        timeoutMs);
}

QStringList InboxHarness::ids() const
{
    QStringList all;
    for (const NativeInboxItem& item : screen->loadedItems().items())
        all.append(item.id);
    return all;
}

NativeNotificationTarget InboxHarness::pushOf(const QString& kind, const QString& eventId) const
{
    NativeNotificationTarget target;
    target.eventId = eventId;
    target.kind = kind;
    target.websiteUserId = api.websiteUserId().toLongLong();
    target.platformOrigin = client.api->origin();
    return target;
}

} // namespace vantorel::testing
