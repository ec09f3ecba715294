/*
 * Drives NativeDeviceAlerts from outside, through a test host, hub, secure store and clock that an
 * AlertsHarness holds together. A typical test installs the host's answers, binds the account,
 * starts a task with started() and lets the event loop turn until it is done, then reads what
 * reached the host, the hub and the store. Order carries meaning: a spy has to exist before the
 * act it watches, and an answer or failure set after the bind leaves the bind itself undisturbed.
 * The checks on payloads, registrations, channels and installation ids need no harness and run as
 * data tables against static functions.
 */
#include "device_alert_tests.h"

#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// Keeps a missing key apart from a key with an empty value: QMap::value gives an empty QString for
// both, so contains() has to decide first.
std::optional<QString> stored(const MemorySecureStore& store, const QString& key)
{
    const QMap<QString, QString> values = store.values();
    return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

} // namespace

// Qt Test runs each private slot as a test and feeds a slot named x with the rows of x_data.
// Harnesses are local to the slots, so no state passes from one test to the next. Q_OBJECT in a
// .cpp file needs the .moc include at the end, without which the class does not link.
class DeviceAlertChannelTest : public QObject
{
    Q_OBJECT

private slots:
    // This Linux host: nobody serves the channel.
    void aHostWithoutTheChannelLeavesDeviceAlertsOff()
    {
        // No serveAs... call follows, so the channel stays without a handler for the whole test.
        AlertsHarness h;
        QVERIFY(h.bind());
        // The next checks are about things that did not happen, so work already posted has to run
        // first; otherwise a late enrolment or hub call would go unnoticed.
        settlePostedWork();
        QVERIFY(!h.alerts->enrollment());
        QVERIFY(h.hub.calls.isEmpty());

        const Finished<void> refresh = started(h.alerts->refreshEnrollment());
        QTRY_VERIFY(refresh.done());
        QVERIFY(!h.alerts->enrollment());

        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        // Being unavailable is an ordinary result: enable() finishes with a sentence for the user,
        // openSettings() with false, and clearAccount() without an error.
        QCOMPARE(enable.value(), QStringLiteral("Device alerts are unavailable in this build. Your inbox remains available."));
        const Finished<bool> settings = started(h.alerts->openSettings());
        QTRY_VERIFY(settings.done());
        QCOMPARE(settings.value(), false);
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Open Device alerts to finish setup before testing."));
        const Finished<void> clear = started(h.alerts->clearAccount());
        QTRY_VERIFY(clear.done());
        QVERIFY(!clear.error());
        // Not even an installation id was written, although enable, testPush and clearAccount all
        // ran.
        QVERIFY(h.store.values().isEmpty());
        QVERIFY(h.hub.calls.isEmpty());
    }

    void theWindowsHostDescribesTheDeviceButOffersNothing()
    {
        AlertsHarness h;
        serveAsWindows(h.host);
        // Created before the bind, because the enrolment is published while the bind runs.
        QSignalSpy published(h.alerts.get(), &NativeDeviceAlerts::enrollmentChanged);
        QVERIFY(h.bind());
        // The host must learn the account before it is asked for anything that belongs to one, so
        // setAccount comes first.
        QCOMPARE(h.host.methods(), (QStringList{"setAccount", "getInitialNotification", "status"}));
        // A reference into the recorded call list. It is used up at once, since a further host
        // call could grow the list and leave it dangling.
        const EncodableValue& arguments = h.host.calls.first().arguments;
        QCOMPARE(arguments.find("websiteUserId")->asInt64(), 42);
        QCOMPARE(arguments.find("origin")->asString(), platformOrigin);

        // The device is described to the hub but not registered: one syncDevice and no
        // registerDevice.
        QCOMPARE(h.hub.calls, QStringList{"syncDevice"});
        const NativeDeviceMetadata expected{{"platform", "windows"},          {"provider", "wns"},
                                            {"environment", "production"},    {"permission_status", "unsupported"},
                                            {"device_name", "yard-pc"},       {"device_model", "Windows PC"},
                                            {"os_version", "Windows"},        {"app_version", "4.2.0"},
                                            {"payload_version", "3"}};
        QCOMPARE(h.hub.synced.first(), expected);
        QVERIFY(h.alerts->enrollment());
        // A copy, so the checks below all look at one enrolment even if a later step publishes
        // another.
        const DeviceAlertEnrollment enrollment = *h.alerts->enrollment();
        QCOMPARE(enrollment.accountNamespace, h.account.accountNamespace());
        QVERIFY(!enrollment.available);
        QVERIFY(!enrollment.offerSetup);
        QVERIFY(enrollment.device);
        QVERIFY(!enrollment.message);
        QVERIFY(published.count() >= 1);
        // The installation id was made once and kept.
        const std::optional<QString> installation = stored(h.store, QStringLiteral("native_alerts_installation_v1"));
        QVERIFY(installation && NativeDeviceAlerts::isInstallationId(*installation));

        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        // The host's own reason is passed on to the user here; aLongReasonIsNotShown covers the
        // reason that is too long for that.
        QCOMPARE(enable.value(), windowsReason);
        // A refused enable leaves no flag behind. A stored flag would make a later tokenChanged
        // register the device, as aNewTokenIsRegisteredOnlyWhenEnabled shows.
        QVERIFY(!stored(h.store, h.enabledKey()));
        QVERIFY(h.hub.registrations.isEmpty());

        const Finished<bool> settings = started(h.alerts->openSettings());
        QTRY_VERIFY(settings.done());
        QCOMPARE(settings.value(), true);

        // Taken just before testPush, so that equal counts afterwards prove the refusal was
        // decided locally, without asking the hub.
        const int hubCalls = int(h.hub.calls.size());
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Push testing is unavailable in this app build."));
        QCOMPARE(h.hub.calls.size(), hubCalls);
    }

    void aRefusedAccountEndsTheBindQuietly()
    {
        AlertsHarness h;
        serveAsWindows(h.host);
        // Set after serveAsWindows, so that this refusal is the answer in force when the bind
        // calls setAccount.
        h.host.answers.insert(QStringLiteral("setAccount"), [](const engine::MethodCall&, engine::MethodResult& result) {
            result.error(QStringLiteral("invalid_account"), QStringLiteral("Invalid notification account."));
        });
        // The bind still succeeds from the caller's side: the host's error is absorbed, and its
        // only traces are the missing enrolment and the calls that were not made after setAccount.
        QVERIFY(h.bind());
        QCOMPARE(h.host.methods(), QStringList{"setAccount"});
        QVERIFY(!h.alerts->enrollment());
    }

    void aClientOfAnotherAccountIsRefused_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<qint64>("userId");
        // The harness account is user 42 at platformOrigin. Each row changes just one part of
        // that, so a comparison that skipped the user, the host or the port would let one row
        // through.
        QTest::newRow("another user") << platformOrigin << qint64(43);
        QTest::newRow("another host") << QStringLiteral("https://other.example") << qint64(42);
        QTest::newRow("another port") << QStringLiteral("https://platform.example:8443") << qint64(42);
    }

    void aClientOfAnotherAccountIsRefused()
    {
        QFETCH(QString, origin);
        QFETCH(qint64, userId);
        AlertsHarness h;
        serveAsWindows(h.host);
        QVERIFY(h.bind());
        // Counted after the good bind, so that the refused one can be shown to add no host call.
        const int hostCalls = int(h.host.calls.size());
        const std::unique_ptr<NativeHubApi> other = AlertsHarness::hubClient(origin, userId);
        // The mismatch is thrown by bindAccount itself and not through the task it returns, so a
        // plain try block catches it and started() is not needed.
        try {
            auto bind = h.alerts->bindAccount(h.account, *other);
            Q_UNUSED(bind)
            QFAIL("the client of another account was bound");
        } catch (const std::logic_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Notification account does not match its verified API."));
        }
        // The refused call must leave the earlier binding whole: after pending work has run there
        // are no new host calls and the enrolment still belongs to the first account.
        settlePostedWork();
        QCOMPARE(h.host.calls.size(), hostCalls);
        QVERIFY(h.alerts->enrollment());
        QCOMPARE(h.alerts->enrollment()->accountNamespace, h.account.accountNamespace());
    }

    void theSameClientTwiceIsOneBindingAndANewClientRebinds()
    {
        AlertsHarness h;
        serveAsWindows(h.host);
        QVERIFY(h.bind());
        const int hostCalls = int(h.host.calls.size());
        // Same account and same client: the second bind succeeds without a host call or a second
        // sync.
        QVERIFY(h.bind());
        settlePostedWork();
        QCOMPARE(h.host.calls.size(), hostCalls);
        QCOMPARE(h.hub.calls.size(), 1);

        // An equal account with a different client object. The identity of the client decides
        // whether a bind is a new one, not the user id and origin it carries.
        const std::unique_ptr<NativeHubApi> fresh = AlertsHarness::hubClient(platformOrigin, 42);
        QSignalSpy published(h.alerts.get(), &NativeDeviceAlerts::enrollmentChanged);
        const Finished<void> bound = started(h.alerts->bindAccount(h.account, *fresh));
        // The old enrolment goes at once: it belonged to the other client.
        QVERIFY(!h.alerts->enrollment());
        // The check above ran before the event loop turned, so the old enrolment is withdrawn
        // inside bindAccount and not by a later step.
        QTRY_VERIFY(bound.done());
        QCOMPARE(h.host.methods().mid(hostCalls), (QStringList{"setAccount", "getInitialNotification", "status"}));
        // One sync from the first bind and one from the rebind; the repeated bind in between added
        // none.
        QCOMPARE(h.hub.calls.size(), 2);
        QVERIFY(h.alerts->enrollment());
        // At least two publications: one when the old enrolment goes, one when the new one
        // arrives.
        QVERIFY(published.count() >= 2);
        // fresh is declared after h and therefore destroyed before it. Clearing the account here
        // releases the binding while the client it refers to still exists.
        auto clear = h.alerts->clearAccount();
        Q_UNUSED(clear)
    }

    void payloads_data()
    {
        QTest::addColumn<EncodableValue>("payload");
        QTest::addColumn<bool>("accepted");
        const EncodableValue origin(platformOrigin);
        // The arguments are kind, event id, user id and origin. The refused rows each spoil one of
        // them, so a failing row points at the check concerned.
        QTest::newRow("an inbox notification") << payload("native_inbox", "17", "42", origin) << true;
        QTest::newRow("the user id as a number") << payload("native_summary", "17", qint64(42), origin) << true;
        // 2147483647 is the largest signed 32-bit integer. The rows with 2147483648 go one past
        // it, as text and as a number, and must be refused instead of wrapping to a negative id.
        QTest::newRow("the largest ids") << payload("native_test", "2147483647", "42", origin) << true;
        QTest::newRow("user 0") << payload("native_inbox", "17", "0", origin) << false;
        // A leading zero is refused although it would convert to 12, so an id has only one
        // accepted spelling as text.
        QTest::newRow("user 012") << payload("native_inbox", "17", "012", origin) << false;
        QTest::newRow("user 2147483648") << payload("native_inbox", "17", "2147483648", origin) << false;
        QTest::newRow("user 2147483648 as a number") << payload("native_inbox", "17", qint64(2147483648), origin) << false;
        // In a regular expression "$" also matches just before a final line feed, so a pattern
        // ending in "$" would accept "42\n". The other line feed rows guard the same edge for the
        // event id and the origin.
        QTest::newRow("user 42 and a line feed") << payload("native_inbox", "17", "42\n", origin) << false;
        QTest::newRow("event id of eleven digits") << payload("native_inbox", "12345678901", "42", origin) << false;
        // Ten digits, like the largest accepted id, so a limit on length alone would not stop it;
        // the value itself has to be compared.
        QTest::newRow("event id 2147483648") << payload("native_inbox", "2147483648", "42", origin) << false;
        QTest::newRow("event id with a trailing line feed") << payload("native_inbox", "17\n", "42", origin) << false;
        // Unlike the user id, which may come as text or as a number, the event id has to be text.
        QTest::newRow("event id as a number") << payload("native_inbox", qint64(17), "42", origin) << false;
        QTest::newRow("origin with a path") << payload("native_inbox", "17", "42", "https://platform.example/inbox") << false;
        // The origin has to match in its exact form. A trailing slash, a path, user information or
        // upper case is refused and not normalised away.
        QTest::newRow("origin with a trailing slash") << payload("native_inbox", "17", "42", "https://platform.example/") << false;
        QTest::newRow("origin with user info") << payload("native_inbox", "17", "42", "https://dana@platform.example") << false;
        QTest::newRow("origin over http") << payload("native_inbox", "17", "42", "http://platform.example") << false;
        QTest::newRow("origin with a trailing line feed") << payload("native_inbox", "17", "42", "https://platform.example\n") << false;
        QTest::newRow("origin in upper case") << payload("native_inbox", "17", "42", "https://PLATFORM.example") << false;
        // 8 characters of scheme, 285 of label and 8 of ".example" make 301.
        QTest::newRow("origin of 301 characters")
            << payload("native_inbox", "17", "42", QStringLiteral("https://") + QString(285, u'a') + QStringLiteral(".example"))
            << false;
        QTest::newRow("another kind") << payload("native_alert", "17", "42", origin) << false;
        QTest::newRow("not a map") << EncodableValue(QStringLiteral("native_inbox:17")) << false;
    }

    void payloads()
    {
        // The local variable hides the payload() helper that built the rows, so the helper cannot
        // be called by its plain name in this function.
        QFETCH(EncodableValue, payload);
        QFETCH(bool, accepted);
        const std::optional<NativeNotificationTarget> target = NativeDeviceAlerts::parseNotificationTarget(payload);
        QCOMPARE(target.has_value(), accepted);
        // The accepted rows all name user 42 at platformOrigin, the number as well as the text, so
        // fixed expected values serve for each of them.
        if (target) {
            QCOMPARE(target->websiteUserId, 42);
            QCOMPARE(target->platformOrigin, QUrl(platformOrigin));
        }
    }

    void openedNotificationsOfTheBoundAccountArePublishedOnceASecond()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        // A notification that was waiting when the app started. It is published during the bind,
        // which is why the spy is made before bind() is called.
        h.host.answer(QStringLiteral("getInitialNotification"), payloadFor("native_inbox", "17"));
        QSignalSpy opened(h.alerts.get(), &NativeDeviceAlerts::opened);
        QVERIFY(h.bind());
        QCOMPARE(opened.count(), 1);
        const auto first = opened.first().first().value<NativeNotificationTarget>();
        // For an inbox notification the item to open is the event id itself.
        QCOMPARE(first.inboxItemId(), std::optional<QString>(QStringLiteral("17")));

        // The host delivers the same notification again within the second: a repeat.
        h.clock.advance(std::chrono::milliseconds(999));
        const Finished<EncodableValue> again = h.host.deliver("notificationOpened", payloadFor("native_inbox", "17"));
        QTRY_VERIFY(again.done());
        QCOMPARE(opened.count(), 1);

        // Another account's, a hostile origin's and a malformed one are dropped.
        for (const EncodableValue& hostile :
             {payloadFor("native_inbox", "18", 43), payloadFor("native_inbox", "18", 42, "https://evil.example"),
              payloadFor("native_inbox", "18\n")}) {
            const Finished<EncodableValue> delivered = h.host.deliver("notificationOpened", hostile);
            QTRY_VERIFY(delivered.done());
        }
        QCOMPARE(opened.count(), 1);

        // 999 ms plus 1 ms is a full second since the first publication, and the notification
        // counts again. It also shows that the repeat dropped at 999 ms did not restart the
        // second.
        h.clock.advance(std::chrono::milliseconds(1));
        const Finished<EncodableValue> later = h.host.deliver("notificationOpened", payloadFor("native_inbox", "17"));
        QTRY_VERIFY(later.done());
        QCOMPARE(opened.count(), 2);
        // A summary with the same event id is another notification.
        const Finished<EncodableValue> summary = h.host.deliver("notificationOpened", payloadFor("native_summary", "17"));
        QTRY_VERIFY(summary.done());
        QCOMPARE(opened.count(), 3);
    }

    void theRepeatFilterKeepsTheLatest64()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        QSignalSpy opened(h.alerts.get(), &NativeDeviceAlerts::opened);
        // The clock stands still for the whole test, so age plays no part and only the limit of 64
        // entries can make the filter forget an id.
        for (int id = 1; id <= 65; ++id) {
            const Finished<EncodableValue> delivered =
                h.host.deliver("notificationOpened", payloadFor("native_inbox", QString::number(id)));
            // Waiting for each delivery keeps the ids in order, and with them which one is the
            // oldest.
            QTRY_VERIFY(delivered.done());
        }
        QCOMPARE(opened.count(), 65);
        // The first was evicted by the 65th; the second is still remembered.
        for (const char* id : {"2", "1"}) {
            const Finished<EncodableValue> delivered = h.host.deliver("notificationOpened", payloadFor("native_inbox", id));
            QTRY_VERIFY(delivered.done());
        }
        // 65 from the loop plus one for the returning 1; the 2 was dropped as a repeat.
        QCOMPARE(opened.count(), 66);
        QCOMPARE(opened.last().first().value<NativeNotificationTarget>().eventId, QStringLiteral("1"));
    }

    void inboxChangesOfTheBoundAccountOnly()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        QSignalSpy changed(h.alerts.get(), &NativeDeviceAlerts::inboxChanged);
        QSignalSpy opened(h.alerts.get(), &NativeDeviceAlerts::opened);
        // Three deliveries, of which user 43's is dropped. The two equal ones both count, because
        // the repeat filter holds for opened notifications and not for inbox changes.
        for (const EncodableValue& delivery :
             {payloadFor("native_inbox", "5", 43), payloadFor("native_inbox", "5"), payloadFor("native_inbox", "5")}) {
            const Finished<EncodableValue> delivered = h.host.deliver("inboxChanged", delivery);
            QTRY_VERIFY(delivered.done());
            // The host gets the same null reply whether the change was published or dropped.
            QVERIFY(delivered.value().isNull());
        }
        QCOMPARE(changed.count(), 2);
        QCOMPARE(opened.count(), 0);

        const Finished<void> cleared = started(h.alerts->clearAccount());
        QTRY_VERIFY(cleared.done());
        // With no account bound, the payload that was accepted above no longer matches anything.
        const Finished<EncodableValue> afterwards = h.host.deliver("inboxChanged", payloadFor("native_inbox", "5"));
        QTRY_VERIFY(afterwards.done());
        QCOMPARE(changed.count(), 2);
    }

    void afterDisposeNothingIsHandled()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        QSignalSpy changed(h.alerts.get(), &NativeDeviceAlerts::inboxChanged);
        // The delivery below is still answered after dispose(), so the host is not left waiting,
        // but no signal comes of it.
        h.alerts->dispose();
        const Finished<EncodableValue> delivered = h.host.deliver("inboxChanged", payloadFor("native_inbox", "5"));
        QTRY_VERIFY(delivered.done());
        QCOMPARE(changed.count(), 0);
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_VERIFY(test.done());
        // After dispose() a test push is answered as if nobody were signed in, with a sentence and
        // not an error.
        QCOMPARE(test.value(), QStringLiteral("Sign in to your own account before testing push notifications."));
    }

    void registrations_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("token");
        // An empty refusal marks a row that must be accepted; otherwise it holds the exact message
        // of the expected error.
        QTest::addColumn<QString>("refusal");
        const QString channel = QStringLiteral("https://db5p.notify.windows.com/?token=AwYAAAB");
        QTest::newRow("ios over apns") << "ios" << "apns" << "development" << "a1b2" << QString();
        // 4096 characters is the longest accepted token; the next row is one longer.
        QTest::newRow("a token of 4096") << "android" << "fcm" << "production" << QString(4096, u'x') << QString();
        QTest::newRow("a token of 4097") << "android" << "fcm" << "production" << QString(4097, u'x')
                                         << "Invalid native notification registration.";
        QTest::newRow("a token with a space") << "android" << "fcm" << "production" << "a1 b2"
                                              << "Invalid native notification registration.";
        QTest::newRow("a token with a line feed") << "android" << "fcm" << "production" << "a1b2\n"
                                                  << "Invalid native notification registration.";
        // The two messages tell two stages apart: an empty or malformed field spoils the
        // registration, while fields that are fine by themselves but do not fit together spoil the
        // provider.
        QTest::newRow("an empty platform") << "" << "fcm" << "production" << "a1b2"
                                           << "Invalid native notification registration.";
        QTest::newRow("android over apns") << "android" << "apns" << "production" << "a1b2"
                                           << "Invalid native notification provider.";
        QTest::newRow("another environment") << "ios" << "apns" << "staging" << "a1b2"
                                             << "Invalid native notification provider.";
        QTest::newRow("windows channel") << "windows" << "wns" << "production" << channel << QString();
        QTest::newRow("windows in development") << "windows" << "wns" << "development" << channel
                                                << "Invalid native notification provider.";
        // "a1b2" is accepted as a token for ios, but with wns the token has to be a channel
        // address.
        QTest::newRow("windows with another token") << "windows" << "wns" << "production" << "a1b2"
                                                    << "Invalid native notification provider.";
    }

    void registrations()
    {
        QFETCH(QString, platform);
        QFETCH(QString, provider);
        QFETCH(QString, environment);
        QFETCH(QString, token);
        QFETCH(QString, refusal);
        const EncodableValue reply = EncodableMap{
            {"platform", platform}, {"provider", provider}, {"environment", environment}, {"token", token}};
        // Both outcomes end in a comparison. A row that should fail but returns is stopped by
        // QVERIFY2, and a row that should pass but throws is caught below, where its message
        // differs from the empty refusal.
        try {
            const DeviceAlertRegistration registration =
                NativeDeviceAlerts::registrationOf(reply, QStringLiteral("notify.windows.com"));
            QVERIFY2(refusal.isEmpty(), "the registration was accepted");
            QCOMPARE(registration.token, token);
        } catch (const LiveMapFormatError& error) {
            QCOMPARE(error.message(), refusal);
        }
    }

    void windowsChannels_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("valid");
        // The accepted rows show what may vary: zero, one or two labels in front of the domain,
        // and any of these paths and queries behind it.
        QTest::newRow("a sub-domain") << "https://db5p.notify.windows.com/?token=AwYAAAB" << true;
        QTest::newRow("the domain itself") << "https://notify.windows.com/?token=AwYAAAB" << true;
        QTest::newRow("two added labels") << "https://a-1.b2.notify.windows.com/w" << true;
        QTest::newRow("port 444") << "https://db5p.notify.windows.com:444/?token=AwYAAAB" << false;
        // 443 is the default port of https, yet writing it out is refused just like 444: the
        // address may not name a port at all.
        QTest::newRow("port 443 written out") << "https://db5p.notify.windows.com:443/?token=AwYAAAB" << false;
        QTest::newRow("http") << "http://db5p.notify.windows.com/?token=AwYAAAB" << false;
        QTest::newRow("a fragment") << "https://db5p.notify.windows.com/?token=AwYAAAB#x" << false;
        QTest::newRow("upper case in the host") << "https://DB5P.notify.windows.com/?token=AwYAAAB" << false;
        QTest::newRow("user information") << "https://me@db5p.notify.windows.com/?token=AwYAAAB" << false;
        // The allowed domain stands at the front of the host and not at its end, so searching for
        // it anywhere in the name would accept this.
        QTest::newRow("another domain") << "https://notify.windows.com.evil.example/?token=AwYAAAB" << false;
        // The host ends in the text "notify.windows.com" but without a dot before it. A plain
        // suffix comparison would accept it; the match has to start at a label boundary.
        QTest::newRow("a look-alike domain") << "https://evilnotify.windows.com/?token=AwYAAAB" << false;
        QTest::newRow("a label ending in a hyphen") << "https://db5p-.notify.windows.com/?token=AwYAAAB" << false;
        QTest::newRow("an empty label") << "https://a..notify.windows.com/?token=AwYAAAB" << false;
        QTest::newRow("a trailing line feed") << "https://db5p.notify.windows.com/?token=AwYAAAB\n" << false;
    }

    void windowsChannels()
    {
        QFETCH(QString, token);
        QFETCH(bool, valid);
        QCOMPARE(NativeDeviceAlerts::isValidWindowsChannel(token, QStringLiteral("notify.windows.com")), valid);
    }

    void aLongReasonIsNotShown()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        // The register call is answered with a status map instead of a registration, which is how
        // the host says that it cannot register and why.
        EncodableValue unavailable = iosStatus(QStringLiteral("granted"), false);
        // With 501 characters the reason is replaced by a fixed sentence, so the host cannot put a
        // text of any length before the user.
        unavailable.asMap()[EncodableValue("reason")] = EncodableValue(QString(501, u'r'));
        h.host.answer(QStringLiteral("register"), unavailable);
        QVERIFY(h.bind());
        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        QCOMPARE(enable.value(), QStringLiteral("Device alerts are unavailable in this build."));
    }

    void anExplicitEnableRegistersAndKeepsTheFlag()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        // A revoke flag without a stored installation id owes the hub nothing; the registration
        // of the refresh clears it.
        auto owed = h.store.write(revokeKeyOf(h), QStringLiteral("true"));
        Q_UNUSED(owed)
        QVERIFY(h.bind());
        // The bind's refresh describes the device, registers it because the host allows it, then
        // syncs once more. There is no unregisterDevice, since without an installation id there
        // was nothing to revoke.
        QCOMPARE(h.hub.calls, (QStringList{"syncDevice", "registerDevice", "syncDevice"}));
        QVERIFY(!stored(h.store, revokeKeyOf(h)));
        // The bind has already registered once; clearing the list makes the count of one below
        // belong to enable() alone.
        h.hub.registrations.clear();
        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        QCOMPARE(enable.value(), QStringLiteral("Device alerts enabled for your account."));
        QCOMPARE(stored(h.store, h.enabledKey()), std::optional<QString>(QStringLiteral("true")));
        QVERIFY(!stored(h.store, revokeKeyOf(h)));
        QCOMPARE(h.hub.registrations.size(), 1);
        const NativeDeviceRegistration& sent = h.hub.registrations.first();
        QCOMPARE(sent.platform, QStringLiteral("ios"));
        QCOMPARE(sent.provider, QStringLiteral("apns"));
        QCOMPARE(sent.token, QStringLiteral("a1b2c3d4e5f6"));
        // Set only because the user asked. A registration made by a refresh or a new token carries
        // false, as the tests of those paths check.
        QVERIFY(sent.enableAlerts);
        // The hub is given the stored id, so that a later unregister can name the same
        // installation.
        QCOMPARE(sent.installationId, stored(h.store, QStringLiteral("native_alerts_installation_v1")).value_or(QString()));
    }

    void enableFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("connection");
        QTest::addColumn<QString>("sentence");
        // Status 0 means that the error carries no status code. Sign-in trouble can show up as the
        // needsSignIn mark or as a 403, and both lead to the same sentence.
        QTest::newRow("sign-in needed") << 0 << true << false << "Sign in again to enable device alerts for your account.";
        QTest::newRow("403") << 403 << false << false << "Sign in again to enable device alerts for your account.";
        QTest::newRow("no connection") << 0 << false << true << "Connect to the internet and try enabling device alerts again.";
        QTest::newRow("400") << 400 << false << false << "Vantorel could not register this device for alerts. Please try again later.";
        QTest::newRow("500") << 500 << false << false << "Vantorel could not enable device alerts right now. Please try again shortly.";
    }

    void enableFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, signIn);
        QFETCH(bool, connection);
        QFETCH(QString, sentence);
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        LiveMapExceptionDetails details;
        // Assigned only when the row has a code, so that statusCode otherwise stays as a default
        // LiveMapExceptionDetails has it.
        if (status)
            details.statusCode = status;
        details.needsSignIn = signIn;
        details.connectionFailure = connection;
        // Set after the bind, whose own refresh also registers the device; only the registration
        // made by enable() is meant to fail.
        h.hub.registerFailure = std::make_exception_ptr(LiveMapException(QStringLiteral("refused"), details));
        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        QCOMPARE(enable.value(), sentence);
    }

    void aBadHostRegistrationReachesTheCaller()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        EncodableValue reply = iosRegistration();
        // The rest of the reply still describes an ios device, so only the pairing with the
        // provider is wrong.
        reply.asMap()[EncodableValue("provider")] = EncodableValue("fcm");
        h.host.answer(QStringLiteral("register"), reply);
        QVERIFY(h.bind());
        h.hub.registrations.clear();
        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        // Hub failures become sentences in enableFailures, but a malformed host reply is passed on
        // as an error.
        QVERIFY(enable.error());
        // Rethrowing is the way to get the typed exception, and with it the message, back out of
        // an exception_ptr.
        try {
            std::rethrow_exception(enable.error());
        } catch (const LiveMapFormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("Invalid native notification provider."));
        }
        QVERIFY(h.hub.registrations.isEmpty());
    }

    void aRefreshThatFailsKeepsTheEnrolmentWithASentence()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        QVERIFY(h.alerts->enrollment());
        // A string where a map is expected, so the refresh fails on the host's answer before the
        // hub matters.
        h.host.answer(QStringLiteral("status"), EncodableValue(QStringLiteral("ready")));
        const Finished<void> refresh = started(h.alerts->refreshEnrollment());
        // Checked before the event loop turns: refreshing() is already true when
        // refreshEnrollment() returns, so the user interface can show it at once.
        QVERIFY(h.alerts->refreshing());
        QTRY_VERIFY(refresh.done());
        QVERIFY(!h.alerts->refreshing());
        QCOMPARE(h.alerts->enrollment()->message, std::optional<QString>(QStringLiteral("Could not update device alerts. Please try again.")));

        // The host answers properly again, so the second failure can come only from the hub. It
        // gets its own sentence, and the enrolment stays but without its device.
        h.host.answer(QStringLiteral("status"), iosStatus());
        h.hub.syncFailure = std::make_exception_ptr(LiveMapException(QStringLiteral("Could not connect.")));
        const Finished<void> again = started(h.alerts->refreshEnrollment());
        QTRY_VERIFY(again.done());
        QVERIFY(!h.alerts->enrollment()->device);
        QCOMPARE(h.alerts->enrollment()->message, std::optional<QString>(QStringLiteral("Device alerts could not connect. Please try again later.")));
    }

    void aRefreshWhileOneRunsJoinsIt()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        const int statusCalls = int(h.host.methods().count(QStringLiteral("status")));
        // Both are started without a turn of the event loop in between, so the first is still
        // running when the second begins.
        const Finished<void> first = started(h.alerts->refreshEnrollment());
        const Finished<void> second = started(h.alerts->refreshEnrollment());
        QTRY_VERIFY(first.done() && second.done());
        // One status call for two refreshes, and both tasks finish: the second waits for the
        // result of the first.
        QCOMPARE(h.host.methods().count(QStringLiteral("status")), statusCalls + 1);
    }

    void anAllowedEnabledDeviceRegistersOnRefresh()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        // No enable() is called in this test. On a host that allows alerts the bind's refresh
        // registers by itself, through refreshRegistration and not through register.
        QVERIFY(h.host.methods().contains(QStringLiteral("refreshRegistration")));
        QCOMPARE(h.hub.registrations.size(), 1);
        QVERIFY(!h.hub.registrations.first().enableAlerts);
        QCOMPARE(h.alerts->enrollment()->message, std::optional<QString>(QStringLiteral("Device alerts enabled for your account.")));
        // Being registered does not end the setup offer; only finishSetup() does that.
        QVERIFY(h.alerts->enrollment()->offerSetup);

        const Finished<void> seen = started(h.alerts->finishSetup());
        QTRY_VERIFY(seen.done());
        QVERIFY(!h.alerts->enrollment()->offerSetup);
        // finishSetup() takes back the sentence too, and keeps a mark in the store so the answer
        // outlives the object.
        QVERIFY(!h.alerts->enrollment()->message);
        QCOMPARE(stored(h.store, h.enabledKey() + QStringLiteral("_setup_seen")), std::optional<QString>(QStringLiteral("true")));
    }

    void aNewTokenIsRegisteredOnlyWhenEnabled()
    {
        AlertsHarness h;
        serveAsPushHost(h.host, QStringLiteral("denied"));
        QVERIFY(h.bind());
        // With permission denied the bind does not register, which gives the empty list that the
        // following checks start from.
        QVERIFY(h.hub.registrations.isEmpty());
        const Finished<EncodableValue> ignored = h.host.deliver("tokenChanged", iosRegistration());
        QTRY_VERIFY(ignored.done());
        settlePostedWork();
        QVERIFY(h.hub.registrations.isEmpty());

        // The flag goes straight into the store, past enable(), while the host still denies
        // permission. The stored flag is therefore what decides whether a new token is registered.
        auto enabled = h.store.write(h.enabledKey(), QStringLiteral("true"));
        Q_UNUSED(enabled)
        EncodableValue renewed = iosRegistration();
        // A token different from the one just ignored, so the registration can be traced to this
        // delivery.
        renewed.asMap()[EncodableValue("token")] = EncodableValue("f00d");
        const Finished<EncodableValue> delivered = h.host.deliver("tokenChanged", renewed);
        QTRY_VERIFY(delivered.done());
        // Polled, because the host's call may be answered before the registration has reached the
        // hub.
        QTRY_COMPARE(h.hub.registrations.size(), 1);
        QCOMPARE(h.hub.registrations.first().token, QStringLiteral("f00d"));
        QVERIFY(!h.hub.registrations.first().enableAlerts);
    }

    void aFailingStoreInsideARefreshBecomesItsSentence()
    {
        AlertsHarness h;
        serveAsPushHost(h.host, QStringLiteral("denied"));
        QVERIFY(h.bind());
        QVERIFY(h.alerts->enrollment());
        // Switched on after the bind, so an enrolment exists to carry the sentence. Three outcomes
        // follow: the refresh turns the failure into a message, finishSetup() ignores it, and
        // enable() reports it.
        h.store.setFailReads(true);
        h.store.setFailWrites(true);
        const Finished<void> refresh = started(h.alerts->refreshEnrollment());
        QTRY_VERIFY(refresh.done());
        QVERIFY(!refresh.error());
        QCOMPARE(h.alerts->enrollment()->message,
                 std::optional<QString>(QStringLiteral("Could not update device alerts. Please try again.")));
        // Recording the seen offer is best effort.
        const Finished<void> seen = started(h.alerts->finishSetup());
        QTRY_VERIFY(seen.done());
        QVERIFY(!seen.error());
        QVERIFY(!h.alerts->enrollment()->offerSetup);
        // An enable that cannot keep its flag says so to its caller.
        const Finished<QString> enable = started(h.alerts->enable());
        QTRY_VERIFY(enable.done());
        QVERIFY(enable.error());
    }

    void aResultAfterTheAccountWentIsDropped()
    {
        AlertsHarness h;
        serveAsPushHost(h.host, QStringLiteral("denied"));
        QVERIFY(h.bind());
        // Held only now, since a bind that needs the store could not finish otherwise. From here
        // on enable() gets stuck at its first store operation.
        h.store.operations().hold();
        QSignalSpy published(h.alerts.get(), &NativeDeviceAlerts::enrollmentChanged);
        const Finished<QString> enable = started(h.alerts->enable());
        // Wait until enable() is really waiting on the store; clearing the account earlier would
        // test an enable that had not got going.
        QTRY_VERIFY(h.store.operations().waitingCount() > 0);
        const Finished<void> cleared = started(h.alerts->clearAccount());
        // The clear finishes although the store is still held, so signing out does not depend on a
        // slow store.
        QTRY_VERIFY(cleared.done());
        // Clearing may publish by itself, so the count is taken after it. Any increase later would
        // come from the outdated enable.
        const int afterClear = int(published.count());
        h.store.operations().release();
        QTRY_VERIFY(enable.done());
        // The resumed enable() notices that its account is gone and ends with a sentence. It
        // neither registers the device nor brings the enrolment back.
        QCOMPARE(enable.value(), QStringLiteral("Your account changed. Open notifications again."));
        settlePostedWork();
        QVERIFY(!h.alerts->enrollment());
        QCOMPARE(published.count(), afterClear);
        QVERIFY(h.hub.registrations.isEmpty());
    }

    void unregisterWithoutAnAccountOnlyClears()
    {
        AlertsHarness h;
        serveAsWindows(h.host);
        const Finished<void> done = started(h.alerts->unregister());
        QTRY_VERIFY(done.done());
        // The host is told to forget its account even though none was bound here, and the hub,
        // which has nothing to revoke, is not called.
        QCOMPARE(h.host.methods(), QStringList{"clearAccount"});
        QVERIFY(h.hub.calls.isEmpty());
    }

    void anUnansweredUnregistrationIsOwedToTheNextBind()
    {
        AlertsHarness h;
        serveAsPushHost(h.host);
        QVERIFY(h.bind());
        // The bind's own registration stored the flag; enable() was not called.
        QCOMPARE(stored(h.store, h.enabledKey()), std::optional<QString>(QStringLiteral("true")));
        const QString installation = stored(h.store, QStringLiteral("native_alerts_installation_v1")).value_or(QString());
        h.hub.holdUnregister = true;

        const Finished<void> signedOut = started(h.alerts->unregister());
        // The request must have reached the hub before the clock is moved, so that the five
        // seconds run against a call that is really waiting.
        QTRY_COMPARE(h.hub.unregistered, QStringList{installation});
        QVERIFY(!signedOut.done());
        // The enrolment is gone while the hub has yet to answer, so the user interface does not
        // wait for the network.
        QVERIFY(!h.alerts->enrollment());
        h.clock.advance(std::chrono::milliseconds(4999));
        QVERIFY(!signedOut.done());
        // 4999 ms plus 1 ms reaches the limit of 5000 ms, and signing out ends without the hub's
        // answer.
        h.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(signedOut.done());
        QVERIFY(!stored(h.store, h.enabledKey()));
        // The enabled flag is dropped but the debt is written down: the revoke flag tells the next
        // bind that the hub may still hold this installation.
        QCOMPARE(stored(h.store, revokeKeyOf(h)), std::optional<QString>(QStringLiteral("true")));
        // The hub answering after the five seconds does not count.
        h.hub.unregisterGate.set();
        settlePostedWork();
        QCOMPARE(stored(h.store, revokeKeyOf(h)), std::optional<QString>(QStringLiteral("true")));

        h.hub.holdUnregister = false;
        h.hub.calls.clear();
        // The flag is put back so that the last check means something: settling the debt must
        // remove it.
        auto enabled = h.store.write(h.enabledKey(), QStringLiteral("true"));
        Q_UNUSED(enabled)
        h.host.answer(QStringLiteral("status"), iosStatus(QStringLiteral("denied")));
        // The same client as before, yet this is a full bind, because unregister() ended the
        // earlier binding.
        QVERIFY(h.bind());
        // The debt is settled before the device is described again. In the other order the revoke
        // would hit the state that was just synced.
        QCOMPARE(h.hub.calls, (QStringList{"unregisterDevice", "syncDevice"}));
        QVERIFY(!stored(h.store, revokeKeyOf(h)));
        QVERIFY(!stored(h.store, h.enabledKey()));
    }

    void aMalformedInstallationIdIsReplaced()
    {
        AlertsHarness h;
        serveAsWindows(h.host);
        // Written before the bind, which is when the stored id is read and checked.
        auto malformed = h.store.write(QStringLiteral("native_alerts_installation_v1"), QStringLiteral("not-a-uuid"));
        Q_UNUSED(malformed)
        QVERIFY(h.bind());
        const std::optional<QString> installation = stored(h.store, QStringLiteral("native_alerts_installation_v1"));
        // Replaced and not merely rejected: a valid id stands under the same key, so the next
        // start finds it.
        QVERIFY(installation && *installation != QLatin1String("not-a-uuid"));
        QVERIFY(NativeDeviceAlerts::isInstallationId(*installation));
    }

    void installationIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("version 4") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        QTest::newRow("upper case") << "0F8FAD5B-D9CB-469F-A165-70867728950E" << true;
        QTest::newRow("all zero") << "00000000-0000-0000-0000-000000000000" << true;
        QTest::newRow("all f") << "ffffffff-ffff-ffff-ffff-ffffffffffff" << true;
        // The version is the first digit of the third group: 469f becomes 969f here. The next row
        // changes the variant instead, the first digit of the fourth group, from a to c.
        QTest::newRow("version 9") << "0f8fad5b-d9cb-969f-a165-70867728950e" << false;
        QTest::newRow("variant c") << "0f8fad5b-d9cb-469f-c165-70867728950e" << false;
        QTest::newRow("a trailing line feed") << "0f8fad5b-d9cb-469f-a165-70867728950e\n" << false;
        // QUuid::toString() adds braces by default, so an id written in that form would not pass.
        QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << false;
    }

    void installationIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(NativeDeviceAlerts::isInstallationId(id), valid);
    }

private:
    // Has to follow the key that NativeDeviceAlerts uses. With a different suffix the checks for
    // an absent flag would pass for no reason; the checks that expect "true" are the ones that
    // would fail.
    static QString revokeKeyOf(const AlertsHarness& h) { return h.enabledKey() + QStringLiteral("_revoke"); }
};

} // namespace vantorel::testing

namespace vantorel {
// Hands the test out as a plain QObject, so a runner needs no declaration of the class. The caller
// owns the object and has to keep it alive while QTest runs it.
std::unique_ptr<QObject> makeDeviceAlertChannelTest()
{
    return std::make_unique<testing::DeviceAlertChannelTest>();
}
} // namespace vantorel

#include "test_device_alert_channel.moc"
