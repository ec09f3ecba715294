#pragma once

#include "live_map/sim_harness.h"

#include "native_hub/native_hub_api.h"
#include "native_hub/native_inbox_screen.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantorel::testing {

/// The host's "inbox changed" events, as a test sends them.
class InboxChangeEvents : public QObject
{
    Q_OBJECT

signals:
    void changed();
};

inline const QString inboxPath = QStringLiteral("/native-hub/inbox/");
inline const QString summaryPath = QStringLiteral("/native-hub/summary/");
inline const QString clientsPath = QStringLiteral("/native-hub/notification-clients/");

/// An inbox screen of a signed-in demo account over the simulator, with what it reports to
/// the router kept for the test: the unread totals, the selections, the message bars.
struct InboxHarness
{
    SimClient client;
    NativeHubApi api;
    InboxChangeEvents changes;
    NativeNotificationTargetValue target;
    QList<int> counts;
    QList<NativeHubSelection> selections;
    QStringList messages;
    int deviceAlertOpenings = 0;
    std::optional<QString> initialItemId;
    std::function<QCoro::Task<QString>()> testPush;
    std::function<QCoro::Task<std::optional<NativeHubSelection>>(NativeInboxStatisticsRequest, NativeHubActiveFlag*)>
        openStatistics;
    std::unique_ptr<NativeInboxScreen> screen;

    explicit InboxHarness(SimulatorFixture& sim, const QString& username = QStringLiteral("planner"));
    ~InboxHarness();

    NativeInboxInputs inputs();
    /// Builds and shows the screen (it sets up the client filter and loads the first page).
    NativeInboxScreen& show();
    /// Waits until nothing of the screen runs and no request of the client is open.
    bool settle(int timeoutMs = 15000);
    /// Requests this client has sent on a path.
    int sent(const QString& path) const { return client.network.started(path); }
    /// The loaded ids, in feed order.
    QStringList ids() const;
    /// A notification of this account opened on the device.
    NativeNotificationTarget pushOf(const QString& kind, const QString& eventId) const;
};

} // namespace vantorel::testing
