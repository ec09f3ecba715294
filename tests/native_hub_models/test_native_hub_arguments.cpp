/*
 * Feeds good and bad arguments to the hub client and compares the message that each call fails
 * with. Every row packs one call into a HubCall, so calls with different result types fit one
 * table column. The test then builds a new platform client for the row, closes it, runs the stored
 * call against it and turns what is thrown into text. Rows come in pairs around a limit where
 * possible, with the last accepted value next to the first refused one.
 */
#include "hub_model_tests.h"

#include "auth/test_support.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_api.h"

#include <QTest>

#include <functional>
#include <stdexcept>

namespace vantorel {

using namespace hub_tests;

namespace {

/// The platform client of these tests is closed: a call whose arguments pass sends a request,
/// which fails with the closed client's state error, so a format error proves nothing was sent.
const QString sent = QStringLiteral("another error: Live map API is closed.");

using HubCall = std::function<QCoro::Task<>(NativeHubApi&)>;

// Drops the result of a call so that it fits HubCall. Callers have to spell out T, because it
// cannot be deduced from a lambda through std::function.
template <typename T>
HubCall ignoring(std::function<QCoro::Task<T>(NativeHubApi&)> call)
{
    // The coroutine reaches the captured call through this lambda object, so the HubCall that
    // holds it must outlive the returned task. The test keeps it in a local variable until the
    // task has finished.
    return [call](NativeHubApi& hub) -> QCoro::Task<> {
        auto task = call(hub);
        // Awaiting rethrows what the inner call threw, which carries the refusal on to the outer
        // task.
        co_await task;
    };
}

// Both identifiers are lower-case and contain letters, so upper-casing one changes its spelling
// and nothing else.
const QString installation = QStringLiteral("0f8e2a34-1c5b-4d6e-9f70-8a9b0c1d2e3f");
const QString request = QStringLiteral("3b2f1e0d-9c8b-4a7f-8e6d-5c4b3a291807");

} // namespace

} // namespace vantorel

// The macro has to stand in the global namespace and before HubCall is used as a column type,
// which is why the namespace is closed and opened again around it.
Q_DECLARE_METATYPE(vantorel::HubCall)

namespace vantorel {

class TestNativeHubArguments : public QObject
{
    Q_OBJECT

private slots:
    void checksArgumentsBeforeAnyRequest_data()
    {
        QTest::addColumn<HubCall>("call");
        QTest::addColumn<QString>("refusal");
        using Page = NativeInboxPage;
        // The ids are captured by value because the call runs only after the data function has
        // returned.
        const auto update = [](QStringList ids) {
            return ignoring<Page>([ids](NativeHubApi& hub) { return hub.updateInbox(ids, NativeInboxMutation::read); });
        };
        const QString ids = QStringLiteral("Choose between 1 and 100 distinct notifications.");
        QStringList hundred;
        // Gives the ids 1 to 100, all distinct, so appending 101 below breaks only the count.
        for (int i = 1; i <= 100; ++i)
            hundred.append(QString::number(i));
        QTest::newRow("an update of no id") << update({}) << ids;
        QTest::newRow("an update of 101 ids") << update(hundred + QStringList{QStringLiteral("101")}) << ids;
        QTest::newRow("an update of 100 ids") << update(hundred) << sent;
        QTest::newRow("an update of one id twice") << update({QStringLiteral("4"), QStringLiteral("4")}) << ids;
        QTest::newRow("an update of the id 0") << update({QStringLiteral("0")}) << ids;
        // One beyond 2147483647. A malformed id gets the same message as a wrong count or a
        // repeated id.
        QTest::newRow("an update of an id beyond 31 bits") << update({QStringLiteral("2147483648")}) << ids;
        // The notification id is valid, so the refusal can only concern the client, whose leading
        // zero is not accepted.
        QTest::newRow("an update of a client that is no id")
            << ignoring<Page>([](NativeHubApi& hub) {
                   return hub.updateInbox({QStringLiteral("4")}, NativeInboxMutation::snooze, QStringLiteral("02"));
               })
            << QStringLiteral("Invalid notification client.");
        QTest::newRow("an inbox of client 0")
            << ignoring<Page>([](NativeHubApi& hub) { return hub.inbox({.clientId = QStringLiteral("0")}); })
            << QStringLiteral("Invalid notification client.");
        // The word all is accepted in place of a numeric client id, while 0 in the row above is
        // not.
        QTest::newRow("an inbox of all clients")
            << ignoring<Page>([](NativeHubApi& hub) { return hub.inbox({.clientId = QStringLiteral("all")}); }) << sent;
        // A pattern that ends in a dollar sign also matches before a final line feed, so this row
        // requires the whole string to be checked.
        QTest::newRow("a summary of a client with a line feed")
            << ignoring<NativeNotificationSummary>(
                   [](NativeHubApi& hub) { return hub.notificationSummary(QStringLiteral("5\n")); })
            << QStringLiteral("Invalid notification client.");

        const auto clients = [](int offset, QString query) {
            return ignoring<NativeNotificationClientsPage>(
                [offset, query](NativeHubApi& hub) { return hub.notificationClients(offset, query); });
        };
        const QString search = QStringLiteral("Invalid notification client search.");
        QTest::newRow("a client search of 121 characters") << clients(0, QString(121, u'r')) << search;
        // One space, 118 letters and one space make 120 characters, so the search is within the
        // limit with or without its outer spaces.
        QTest::newRow("a client search of 120 characters with spaces around")
            << clients(0, QStringLiteral(" ") + QString(118, u'r') + QStringLiteral(" ")) << sent;
        QTest::newRow("a client search with a tab") << clients(0, QStringLiteral("red\tgum")) << search;
        // The offset may run from 0 to 1,000,000 inclusive; this row and the two after it test
        // just past the top, the top itself and just below zero.
        QTest::newRow("a client search from 1,000,001") << clients(1000001, QString()) << search;
        QTest::newRow("a client search from 1,000,000") << clients(1000000, QString()) << sent;
        QTest::newRow("a client search from -1") << clients(-1, QString()) << search;

        const auto pushTest = [](QString installationId, QString requestId) {
            return ignoring<NativePushTest>([installationId, requestId](NativeHubApi& hub) {
                return hub.requestPushTest(installationId, requestId);
            });
        };
        const QString pushId = QStringLiteral("Invalid push test identifier.");
        QTest::newRow("a push test of an upper-case installation") << pushTest(installation.toUpper(), request) << pushId;
        QTest::newRow("a push test of the all-zero request")
            << pushTest(installation, QStringLiteral("00000000-0000-0000-0000-000000000000")) << pushId;
        // The lambda captures nothing because both identifiers are namespace-scope constants. The
        // status call has to check its arguments just as the request does.
        QTest::newRow("a push test status of a request with a line feed")
            << ignoring<NativePushTest>([](NativeHubApi& hub) {
                   return hub.pushTestStatus(installation, request + QStringLiteral("\n"));
               })
            << pushId;
        QTest::newRow("a push test that cannot be sent") << pushTest(installation, request) << sent;

        // The query asks for client 6, which is not among the alert's values 11, 3, 5 and 5. Both
        // arguments are well formed alone; it is the combination that is refused.
        QTest::newRow("statistics of another client")
            << ignoring<NativeNotificationStatistics>([](NativeHubApi& hub) {
                   NativeStatisticsQuery query;
                   query.clientId = QStringLiteral("6");
                   return hub.notificationStatistics({QStringLiteral("11"), QStringLiteral("3"), QStringLiteral("5"),
                                                      QStringLiteral("5")},
                                                     query);
               })
            << QStringLiteral("The alert belongs to another client.");
    }

    void checksArgumentsBeforeAnyRequest()
    {
        QFETCH(HubCall, call);
        QFETCH(QString, refusal);
        LiveMapApi platform(QUrl(QStringLiteral("https://127.0.0.1:1")),
                            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); });
        // Closing has to come before the call, or accepted arguments would not end in the
        // closed-client message that their rows expect.
        platform.close();
        NativeHubApi hub(platform, QStringLiteral("42"));
        // Stays empty if the call throws nothing. No row expects an empty message, so a call that
        // completes fails its row.
        QString seen;
        try {
            testing::finish(call(hub));
        } catch (const NativePushTestException& error) {
            // The prefix keeps this exception type apart: the push test rows expect the bare
            // message, so they pass only on a format error.
            seen = QStringLiteral("push test: ") + error.message();
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // refusalOf sorts exceptions thrown by its argument, so the caught one is thrown again
            // inside a lambda to give it the same wording as in the other tests.
            seen = refusalOf([&] { std::rethrow_exception(failure); });
        }
        QCOMPARE(seen, refusal);
    }
};

std::unique_ptr<QObject> makeNativeHubArgumentsTest()
{
    return std::make_unique<TestNativeHubArguments>();
}

} // namespace vantorel

#include "test_native_hub_arguments.moc"
