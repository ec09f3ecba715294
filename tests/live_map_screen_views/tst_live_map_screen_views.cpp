#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_workspace.h"
#include "live_map/task_runner.h"
#include "navigation/frame_source.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/settle_posted_work.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapScreen();
void qml_register_types_Vantorel_LiveMapFleetPanel();

namespace vantorel::testing {

namespace {

/// A host whose client points at an address nothing answers; the screen stays inactive until shown.
struct WorkspaceFixture
{
    FakeClock clock;
    PostFrameCallbacks afterFrame;
    int made = 0;
    QPointer<LiveMapApi> api;

    LiveMapWorkspaceConfig config(std::optional<NativeMapTabRequest> request = std::nullopt)
    {
        LiveMapWorkspaceConfig c;
        c.createApi = [this](std::optional<QString> expected) {
            ++made;
            if (expected)
                return std::unique_ptr<LiveMapApi>();
            auto made = std::make_unique<LiveMapApi>(
                QUrl(QStringLiteral("https://platform.invalid")),
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); });
            api = made.get();
            return made;
        };
        c.request = std::move(request);
        c.services.clock = &clock;
        c.services.frames = &afterFrame;
        return c;
    }
};

} // namespace

class LiveMapWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapScreen();
        qml_register_types_Vantorel_LiveMapFleetPanel();
    }

    void aTabMakesItsOwnClientOnceAndClosesItWithTheTab()
    {
        WorkspaceFixture f;
        auto workspace = std::make_unique<LiveMapWorkspace>(f.config());
        QCOMPARE(f.made, 1);
        QVERIFY(f.api);
        QVERIFY(!f.api->isClosed());
        QCOMPARE(workspace->platformOrigin(), f.api->origin());
        QVERIFY(!workspace->screen()->data().focusedAsset());
        LiveMapApi* api = f.api;
        bool closedBeforeGone = false;
        QObject::connect(api, &LiveMapApi::closing, api, [&] { closedBeforeGone = true; });
        workspace.reset();
        QVERIFY(closedBeforeGone);
    }

    void theRequestOpensTheMapItNames()
    {
        WorkspaceFixture f;
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4"), QStringLiteral("8")};
        request.assetLabel = QStringLiteral("Cranes <b>north</b>");
        request.siteId = QStringLiteral("12");
        LiveMapWorkspace workspace(f.config(request));
        QCOMPARE(workspace.screen()->data().assetIds(), request.assetIds);
        QCOMPARE(workspace.screen()->mapScopeLabel(), QStringLiteral("Cranes <b>north</b> · 2 assets"));
        QCOMPARE(workspace.screen()->filters().siteFilterId, QStringLiteral("12"));
    }

    void theViewShowsTheScopeLabelAsPlainText()
    {
        WorkspaceFixture f;
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4")};
        request.assetLabel = QStringLiteral("<img src=\"https://platform.invalid/x.png\">Cranes");
        LiveMapWorkspace workspace(f.config(request));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.loadInline(QByteArrayLiteral("import QtQuick\nimport Vantorel.LiveMapScreen\n"
                                                     "LiveMapScreen { }"),
                                   {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&workspace)}}));
        QObject* label = harness.find(QStringLiteral("liveMapScopeLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), workspace.screen()->mapScopeLabel());
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(workspace.screen()->scope().tickerEnabled);
        harness.saveScreenshot(QStringLiteral("live-map-screen-host"));
        harness.root()->setProperty("visible", false);
        QVERIFY(!workspace.screen()->scope().tickerEnabled);
        QVERIFY(!workspace.screen()->active());
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::LiveMapWorkspaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_screen_views.moc"
