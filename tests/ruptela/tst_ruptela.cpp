#include "ruptela/ruptela_session.h"

#include "live_map/task_runner.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

/// A bridge that answers from a script and records every call.
struct FakeBridge
{
    QStringList calls;
    std::optional<EncodableValue> state;
    bool disconnectFails = false;
};

class FakeTransport : public RuptelaTransport
{
public:
    explicit FakeTransport(std::shared_ptr<FakeBridge> bridge)
        : m_bridge(std::move(bridge))
    { }

    QCoro::Task<> disconnect(QString sessionId) override
    {
        m_bridge->calls.append("disconnect " + sessionId);
        if (m_bridge->disconnectFails)
            throw std::runtime_error("not implemented");
        co_return;
    }

    QCoro::Task<EncodableValue> getState() override
    {
        m_bridge->calls.append("getState");
        if (!m_bridge->state)
            throw std::runtime_error("not implemented");
        co_return *m_bridge->state;
    }

private:
    std::shared_ptr<FakeBridge> m_bridge;
};

RuptelaTarget target()
{
    return {QStringLiteral("owner-1"), QStringLiteral("42"), QStringLiteral("Ute 12"), QStringLiteral("356307042441013"),
            true, false};
}

EncodableValue nativeState(const char* state, const char* session, std::optional<QString> imei = QStringLiteral("356307042441013"))
{
    EncodableMap map{{EncodableValue("state"), EncodableValue(state)}, {EncodableValue("sessionId"), EncodableValue(session)}};
    if (imei)
        map[EncodableValue("imei")] = EncodableValue(*imei);
    return EncodableValue(map);
}

struct Link
{
    std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
    RuptelaSession session{std::make_unique<FakeTransport>(bridge)};

    void open(const QString& id = QStringLiteral("s1"), RuptelaSession::AccessValidator validator = {})
    {
        session.setOwner(QStringLiteral("owner-1"));
        session.follow(target(), id, std::move(validator));
    }

    void sync()
    {
        testing::Pending<void> running(session.synchronize());
        running.get();
    }
};

} // namespace

class RuptelaLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void targets_data()
    {
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<QString>("imei");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "42" << "356307042441013" << "Ute" << true << true;
        QTest::newRow("leading zero") << "042" << "356307042441013" << "Ute" << true << false;
        QTest::newRow("14-digit IMEI") << "42" << "35630704244101" << "Ute" << true << false;
        QTest::newRow("IMEI with a line feed") << "42" << "356307042441013\n" << "Ute" << true << false;
        QTest::newRow("blank name") << "42" << "356307042441013" << "  " << true << false;
        QTest::newRow("no access") << "42" << "356307042441013" << "Ute" << false << false;
    }

    void targets()
    {
        QFETCH(QString, assetId);
        QFETCH(QString, imei);
        QFETCH(QString, name);
        QFETCH(bool, access);
        QFETCH(bool, valid);
        QCOMPARE((RuptelaTarget{"o", assetId, name, imei, access, false}.valid()), valid);
    }

    void snapshots()
    {
        EncodableMap outputs{{EncodableValue("1"), EncodableValue(1)},
                             {EncodableValue("2"), EncodableValue(2)},
                             {EncodableValue("5"), EncodableValue(1)},
                             {EncodableValue("3"), EncodableValue(true)}};
        EncodableMap map{{EncodableValue("state"), EncodableValue("connected")},
                         {EncodableValue("outputs"), EncodableValue(outputs)},
                         {EncodableValue("observedAt"), EncodableValue(qint64(0))},
                         {EncodableValue("model"), EncodableValue("")},
                         {EncodableValue("firmware"), EncodableValue(" 1.2 ")},
                         {EncodableValue("characteristics"), EncodableValue(EncodableList{EncodableValue("a"), EncodableValue(3)})}};
        const RuptelaSnapshot snapshot = RuptelaSnapshot::fromNative(map);
        QCOMPARE(snapshot.state, RuptelaConnectionState::connected);
        QCOMPARE(snapshot.outputs, (QMap<int, int>{{1, 1}}));
        QVERIFY(!snapshot.observedAt);
        QVERIFY(!snapshot.model);
        QCOMPARE(snapshot.firmware, std::optional<QString>(" 1.2 "));
        QCOMPARE(snapshot.characteristics, QStringList{"a"});

        map[EncodableValue("observedAt")] = EncodableValue(qint64(8'640'000'000'000'001));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RuptelaSnapshot::fromNative(map));
        map[EncodableValue("observedAt")] = EncodableValue(qint64(1'709'632'800'000));
        QCOMPARE(RuptelaSnapshot::fromNative(map).observedAt->toMSecsSinceEpoch(), 1'709'632'800'000);
        map[EncodableValue("state")] = EncodableValue("Connected");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, RuptelaSnapshot::fromNative(map));
    }

    void owners()
    {
        Link link;
        QSignalSpy changed(&link.session, &RuptelaSession::changed);
        link.session.setOwner(QStringLiteral("owner-1"));
        QCOMPARE(changed.size(), 1);
        link.session.setOwner(QStringLiteral("owner-1"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(link.bridge->calls.isEmpty());
        link.session.follow(target(), QStringLiteral("s1"), {});
        QVERIFY(link.session.bannerVisible());
        link.session.setOwner(QStringLiteral("owner-2"));
        QCOMPARE(link.bridge->calls, QStringList{"disconnect s1"});
        QVERIFY(!link.session.bannerVisible());
        link.session.dispose();
        const int before = int(changed.size());
        link.session.setOwner(QStringLiteral("owner-3"));
        QCOMPARE(changed.size(), before);
    }

    void synchronizeWithoutSessionCallsNothing()
    {
        Link link;
        link.session.setOwner(QStringLiteral("owner-1"));
        link.sync();
        QVERIFY(link.bridge->calls.isEmpty());
        QVERIFY(!link.session.bannerVisible());
    }

    void synchronizeAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("connected") << 0 << int(RuptelaConnectionState::connected) << "" << true;
        QTest::newRow("another session") << 1 << int(RuptelaConnectionState::disconnected)
                                         << "Bluetooth disconnected. Reconnect to the selected asset." << false;
        QTest::newRow("not a map") << 2 << int(RuptelaConnectionState::disconnected)
                                   << "Bluetooth disconnected. Reconnect to the selected asset." << false;
        QTest::newRow("no bridge") << 3 << int(RuptelaConnectionState::disconnected)
                                   << "Bluetooth status is unavailable. Reconnect to refresh it." << false;
        QTest::newRow("connected without IMEI") << 4 << int(RuptelaConnectionState::error)
                                                << "The connected tracker does not match the selected asset." << false;
        QTest::newRow("another tracker") << 5 << int(RuptelaConnectionState::error)
                                         << "The connected tracker does not match the selected asset." << false;
        QTest::newRow("unreadable") << 6 << int(RuptelaConnectionState::disconnected)
                                    << "Could not read Bluetooth status. Reconnect to refresh it." << false;
    }

    void synchronizeAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(bool, stillOpen);
        Link link;
        link.open();
        switch (answer) {
        case 0: link.bridge->state = nativeState("connected", "s1"); break;
        case 1: link.bridge->state = nativeState("connected", "s9"); break;
        case 2: link.bridge->state = EncodableValue("connected"); break;
        case 3: break;
        case 4: link.bridge->state = nativeState("connected", "s1", std::nullopt); break;
        case 5: link.bridge->state = nativeState("scanning", "s1", QStringLiteral("111111111111111")); break;
        case 6: link.bridge->state = nativeState("bonded", "s1"); break;
        }
        link.sync();
        QCOMPARE(int(link.session.snapshot().state), state);
        QCOMPARE(link.session.snapshot().message.value_or(QString()), message);
        QCOMPARE(link.session.sessionId().has_value(), stillOpen);
        QCOMPARE(link.bridge->calls.contains("disconnect s1"), !stillOpen);
        QVERIFY(link.session.bannerVisible());
    }

    void accessChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("renamed") << 0 << "";
        QTest::newRow("another IMEI") << 1 << "This asset or its tracker changed. Select the asset again.";
        QTest::newRow("refused") << 2 << "No access to this tracker.";
        QTest::newRow("failed") << 3 << "Could not verify asset access. Select the asset again.";
    }

    void accessChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Link link;
        link.bridge->state = nativeState("connected", "s1");
        link.open(QStringLiteral("s1"), [kind](RuptelaTarget noted) -> QCoro::Task<RuptelaTarget> {
            if (kind == 2)
                throw RuptelaAccessException(QStringLiteral("No access to this tracker."));
            if (kind == 3)
                throw std::runtime_error("socket closed");
            noted.assetName = QStringLiteral("Ute 12 (blue)");
            if (kind == 1)
                noted.imei = QStringLiteral("111111111111111");
            co_return noted;
        });
        link.sync();
        if (kind == 0) {
            QCOMPARE(link.session.assetName(), QStringLiteral("Ute 12 (blue)"));
            QVERIFY(link.session.isConnected());
            QCOMPARE(link.session.stateText(), QStringLiteral("Bluetooth connected"));
            return;
        }
        QVERIFY(!link.bridge->calls.contains("getState"));
        QCOMPARE(link.session.snapshot().message, std::optional(message));
        QCOMPARE(link.session.stateText(), QStringLiteral("Bluetooth disconnected · Tap to reconnect"));
        QCOMPARE(link.session.assetName(), QStringLiteral("Ute 12"));
    }

    // Stops run one after another, a failing one included.
    void stopsInOrder()
    {
        Link link;
        link.bridge->disconnectFails = true;
        link.open(QStringLiteral("s1"));
        link.session.invalidateAccess(QStringLiteral("gone"));
        link.session.follow(target(), QStringLiteral("s2"), {});
        link.session.invalidateAccess(QStringLiteral("gone again"));
        QCOMPARE(link.bridge->calls, (QStringList{"disconnect s1", "disconnect s2"}));
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vantorel::RuptelaLinkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ruptela.moc"
