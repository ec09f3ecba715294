// The scopes a native screen finds around it in a workspace tab, and the back button that
// reads them.
#include "desktop/native_tab_scopes.h"
#include "desktop/native_workspace_back_button.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Qt's build generates these functions, one for each QML module. They are declared at global scope
// because that is where they are defined.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();

namespace vantorel {

namespace {

// Every call makes a new shared pointer, and scopes compare callbacks by that pointer. Two calls
// with the same lambda body therefore count as different callbacks, while copying the result keeps
// them equal; the notification tests rely on both. Signature has to be given explicitly, and F is
// deduced.
template <typename Signature, typename F>
NativeScopeCallback<Signature> callback(F f)
{
    return std::make_shared<const std::function<Signature>>(std::move(f));
}

NativeMapTabRequest mapOf(const char* assetId)
{
    NativeMapTabRequest request;
    request.assetId = QString::fromLatin1(assetId);
    return request;
}

} // namespace

class DesktopScopesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The inline QML further down imports Vantorel.Desktop and needs
    // the types registered by then.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
    }

    void outsideATabThereAreNoScopes()
    {
        QQuickItem page;
        // Declared after its parent, so it is destroyed first and the page never tries to delete
        // an object on the stack.
        QQuickItem button(&page);
        QCOMPARE(NativeWorkspaceTabScope::maybeOf(&button), nullptr);
        QCOMPARE(NativeHistoryTabsScope::maybeOf(&button), nullptr);
        QCOMPARE(NativePrestartTabsScope::maybeOf(&button), nullptr);
        // A scope item without scopes is no tab either.
        NativeTabScopeItem empty;
        button.setParentItem(&empty);
        QCOMPARE(NativeWorkspaceTabScope::maybeOf(&button), nullptr);
    }

    // Nests two hosts to show that every kind of scope is searched for separately: a nearer host
    // hides an outer one only for the kinds it carries itself.
    void eachKindIsFoundAtItsNearestHost()
    {
        NativeTabScopeItem outer;
        NativeTabScopeItem inner(&outer);
        QQuickItem screen(&inner);
        auto workspace = std::make_shared<NativeWorkspaceTabScope>();
        workspace->backLabel = QStringLiteral("Home");
        auto outerHistory = std::make_shared<NativeHistoryTabsScope>();
        auto innerHistory = std::make_shared<NativeHistoryTabsScope>();
        outer.setWorkspaceScope(workspace);
        outer.setHistoryScope(outerHistory);
        inner.setHistoryScope(innerHistory);
        // The inner host has no workspace scope, so the search goes on to the outer one. For
        // history both hosts have a scope, and the inner one wins.
        QCOMPARE(NativeWorkspaceTabScope::maybeOf(&screen), workspace);
        QCOMPARE(NativeHistoryTabsScope::maybeOf(&screen), innerHistory);
        QCOMPARE(NativePrestartTabsScope::maybeOf(&screen), nullptr);
        // This returns the host item and not its scope, and it skips the inner host for the same
        // reason.
        QCOMPARE(NativeTabScopeItem::nearestWorkspace(&screen), &outer);
        QVERIFY(outer.inWorkspaceTab());
        QCOMPARE(outer.backLabel(), QStringLiteral("Home"));
    }

    // Logs each forwarded call as text, then checks that an operation whose callback is unset
    // returns quietly, so a screen can call it in any kind of tab.
    void operationsForwardToTheHostAndUnsetOnesDoNothing()
    {
        QStringList calls;
        NativeWorkspaceTabScope map;
        map.onBack = callback<void()>([&] { calls << "back"; });
        map.onClose = callback<void()>([&] { calls << "close"; });
        map.onMapRequest =
            callback<void(const NativeMapTabRequest&)>([&](const NativeMapTabRequest& r) { calls << *r.assetId; });
        // An empty optional means the screen takes its back action away, and it still has to reach
        // the host; the log shows it as "cleared".
        map.onBackAction = callback<void(const std::optional<NativeWorkspaceBackAction>&)>(
            [&](const std::optional<NativeWorkspaceBackAction>& a) { calls << (a ? a->label : "cleared"); });
        map.back();
        map.close();
        map.updateMapRequest(mapOf("12"));
        map.registerBackAction(NativeWorkspaceBackAction{QStringLiteral("Close map options"), nullptr, true});
        map.registerBackAction(std::nullopt);
        // The shell leaves guards and the assistant unset on map tabs.
        map.registerCloseGuard(nullptr);
        map.toggleAiPanel();
        // Five entries for seven calls: the close guard and the assistant toggle had no callback
        // and left no trace.
        QCOMPARE(calls, (QStringList{"back", "close", "12", "Close map options", "cleared"}));

        // A maintenance tab gets no map callback: its map updates go nowhere.
        NativeWorkspaceTabScope maintenance;
        NativeCloseGuard registered;
        NativeReadinessCheck readiness;
        maintenance.onCloseGuard =
            callback<void(const NativeCloseGuard&)>([&](const NativeCloseGuard& g) { registered = g; });
        maintenance.onCloseGuardReadiness = callback<void(const NativeCloseGuard&, const NativeReadinessCheck&)>(
            [&](const NativeCloseGuard&, const NativeReadinessCheck& r) { readiness = r; });
        maintenance.updateMapRequest(mapOf("12"));
        const NativeCloseGuard guard = callback<QCoro::Task<bool>()>([]() -> QCoro::Task<bool> { co_return true; });
        const NativeReadinessCheck ready = callback<bool()>([] { return true; });
        maintenance.registerCloseGuard(guard);
        maintenance.registerCloseGuardReadiness(guard, ready);
        // Compares shared pointers, so the host has to receive the very guard the screen
        // registered and not a new wrapper around it.
        QCOMPARE(registered, guard);
        QCOMPARE(readiness, ready);
        // Still the five entries from the map tab, so the maintenance tab's map request added
        // nothing.
        QCOMPARE(calls.size(), 5);
    }

    // An opener reports whether a tab was opened. False stands both for a host that set no
    // callback and for one that declines, so the caller handles the two alike.
    void openersAnswerWhatTheHostAnswers()
    {
        const NativePrestartTabRequest prestart(QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Truck"));
        NativePrestartTabsScope unset;
        QVERIFY(!unset.open(prestart));
        QStringList opened;
        NativePrestartTabsScope primary;
        primary.onOpen = callback<bool(const NativePrestartTabRequest&)>([&](const NativePrestartTabRequest& r) {
            opened << r.title();
            return true;
        });
        QVERIFY(primary.open(prestart));
        // Tabs of an isolated user's session get an opener that opens nothing.
        NativePrestartTabsScope isolated;
        isolated.onOpen =
            callback<bool(const NativePrestartTabRequest&)>([](const NativePrestartTabRequest&) { return false; });
        QVERIFY(!isolated.open(prestart));
        // Only the primary scope recorded a title, and it combines "5" and "Truck"; the "6" does
        // not appear in it.
        QCOMPARE(opened, QStringList{QStringLiteral("Pre-start #5 · Truck")});

        const NativeHistoryTabRequest history(QStringLiteral("88"), QString(), std::nullopt, QDate(2024, 3, 5));
        NativeHistoryTabsScope tabs;
        QVERIFY(!tabs.open(history));
        // No title callback is set yet, so this text is dropped.
        tabs.updateTitle(QStringLiteral("ignored"));
        tabs.onOpen =
            callback<bool(const NativeHistoryTabRequest&)>([](const NativeHistoryTabRequest&) { return true; });
        tabs.onTitle = callback<void(const QString&)>([&](const QString& t) { opened << t; });
        QVERIFY(tabs.open(history));
        tabs.updateTitle(QStringLiteral("88 · 6/3/2024"));
        QCOMPARE(opened.last(), QStringLiteral("88 · 6/3/2024"));
    }

    // The texts in the first column select a branch in changeNotification(); "nothing" matches
    // none and leaves the copy unchanged.
    void changeNotification_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("a new scope with the same fields") << "nothing" << false;
        QTest::newRow("the same behaviour in a new function") << "new back callback" << true;
        QTest::newRow("another back label") << "label" << true;
        QTest::newRow("back enabled") << "enabled" << true;
        QTest::newRow("the assistant shown") << "assistant" << true;
        QTest::newRow("a map callback set") << "map callback" << true;
    }
    void changeNotification()
    {
        QFETCH(QString, change);
        QFETCH(bool, notifies);
        const auto back = callback<void()>([] {});
        NativeWorkspaceTabScope first;
        first.onBack = back;
        first.backLabel = QStringLiteral("Back to Fleet");
        // The copy shares the pointer in onBack, so it compares equal until a branch changes a
        // field.
        NativeWorkspaceTabScope second = first;
        if (change == "new back callback")
            second.onBack = callback<void()>([] {});
        else if (change == "label")
            second.backLabel = QStringLiteral("Home");
        else if (change == "enabled")
            second.backEnabled = true;
        else if (change == "assistant")
            second.aiPanelVisible = true;
        else if (change == "map callback")
            second.onMapRequest = callback<void(const NativeMapTabRequest&)>([](const NativeMapTabRequest&) {});
        QCOMPARE(second.updateShouldNotify(first), notifies);

        NativeTabScopeItem host;
        host.setWorkspaceScope(std::make_shared<NativeWorkspaceTabScope>(first));
        // Created after the first scope is set, so it counts only the changes that follow.
        QSignalSpy spy(&host, &NativeTabScopeItem::workspaceScopeChanged);
        // The host always gets a new scope object here, yet the unchanged row must give no signal:
        // fields decide, not the identity of the scope.
        host.setWorkspaceScope(std::make_shared<NativeWorkspaceTabScope>(second));
        QCOMPARE(spy.count(), notifies ? 1 : 0);
        // The tab's scope going away always tells the screens.
        host.setWorkspaceScope(nullptr);
        // A row that notifies has 1 signal from the change and 1 from the removal, 2 in all; the
        // unchanged row has only the one from the removal.
        QCOMPARE(spy.count(), notifies ? 2 : 1);
    }

    // Shows the same rule for the other two kinds: sharing a callback, or having none on either
    // side, is no change, and setting one is.
    void historyAndPrestartScopesCompareTheirCallbacks()
    {
        const auto open =
            callback<bool(const NativeHistoryTabRequest&)>([](const NativeHistoryTabRequest&) { return true; });
        NativeHistoryTabsScope a;
        a.onOpen = open;
        NativeHistoryTabsScope b = a;
        QVERIFY(!b.updateShouldNotify(a));
        b.onTitle = callback<void(const QString&)>([](const QString&) {});
        QVERIFY(b.updateShouldNotify(a));
        NativePrestartTabsScope p;
        NativePrestartTabsScope q = p;
        QVERIFY(!q.updateShouldNotify(p));
        q.onOpen =
            callback<bool(const NativePrestartTabRequest&)>([](const NativePrestartTabRequest&) { return false; });
        QVERIFY(q.updateShouldNotify(p));
    }

    // At the root of a tab the host decides label, icon and enabled state. On a pushed page the
    // button reads "Back" and is enabled even where the host has no back step, because it then
    // leaves the page and not the tab. Outside a tab the screen's own tooltip is used.
    void backButtonLook_data()
    {
        QTest::addColumn<bool>("inTab");
        QTest::addColumn<bool>("atRoot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("showsHome");
        QTest::addColumn<bool>("hostEnabled");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("outside a tab") << false << true << QString() << false << false << "Close report"
                                       << "arrow_back" << true;
        QTest::newRow("at the root of a tab whose host has no back step")
            << true << true << "Home" << true << false << "Home"
            << "home" << false;
        QTest::newRow("a page pushed inside that tab") << true << false << "Home" << true << false << "Back"
                                                       << "arrow_back" << true;
        QTest::newRow("at the root, back to another tab")
            << true << true << "Back to Fleet" << false << true << "Back to Fleet"
            << "arrow_back" << true;
        QTest::newRow("at the root, going home") << true << true << "Home" << true << true << "Home"
                                                 << "home" << true;
    }
    void backButtonLook()
    {
        QFETCH(bool, inTab);
        QFETCH(bool, atRoot);
        QFETCH(QString, label);
        QFETCH(bool, showsHome);
        QFETCH(bool, hostEnabled);
        QFETCH(QString, tooltip);
        QFETCH(QString, icon);
        QFETCH(bool, enabled);
        NativeWorkspaceTabScope scope;
        scope.backLabel = label;
        scope.backShowsHome = showsHome;
        scope.backEnabled = hostEnabled;
        // Without a tab the scope is passed as null, so the label and flags of that row play no
        // part. The parentheses around the expected value keep the macro from splitting it at its
        // commas.
        QCOMPARE(nativeBackButtonLook(inTab ? &scope : nullptr, atRoot, QStringLiteral("Close report")),
                 (NativeBackButtonLook{tooltip, icon, enabled}));
    }

    // Follows a live button through changes of its tab's scope, with a second button outside the
    // tab as a control that must not react.
    void backButtonFollowsItsTab()
    {
        testing::QmlHarness harness(QSize(320, 120));
        QVERIFY(harness.loadInline(R"(
import QtQuick
import Vantorel.Desktop
Item {
    property int ownPresses: 0
    NativeTabScopeItem {
        objectName: "tab"
        anchors.fill: parent
        Item {
            NativeWorkspaceBackButton {
                objectName: "back"
                tooltip: "Close report"
                onBackPressed: ownPresses += 1
            }
        }
    }
    NativeWorkspaceBackButton { objectName: "outside"; x: 200; tooltip: "Close report" }
}
)"));
        auto* tab = qobject_cast<NativeTabScopeItem*>(harness.find(QStringLiteral("tab")));
        QObject* back = harness.find(QStringLiteral("back"));
        QObject* outside = harness.find(QStringLiteral("outside"));
        QVERIFY(tab && back && outside);
        // Reads the property anew on each call, so no check works with a look fetched before the
        // scope changed.
        const auto look = [](QObject* button) { return qvariant_cast<QObject*>(button->property("look")); };
        // The tab item has no scope yet, so the button behaves as if it were outside a tab.
        QCOMPARE(look(back)->property("shownTooltip").toString(), QStringLiteral("Close report"));

        int hostBacks = 0;
        auto scope = std::make_shared<NativeWorkspaceTabScope>();
        scope->backLabel = QStringLiteral("Home");
        scope->backShowsHome = true;
        scope->onBack = callback<void()>([&] { ++hostBacks; });
        tab->setWorkspaceScope(scope);
        QCOMPARE(look(back)->property("shownTooltip").toString(), QStringLiteral("Home"));
        QCOMPARE(look(back)->property("iconName").toString(), QStringLiteral("home"));
        // The scope leaves backEnabled at its default of false.
        QCOMPARE(back->property("enabled").toBool(), false);
        QCOMPARE(look(outside)->property("shownTooltip").toString(), QStringLiteral("Close report"));
        QCOMPARE(outside->property("enabled").toBool(), true);

        // Makes a changed copy and does not edit the scope in place. The host compares the new
        // scope with the one it holds, and an edit to that same object would leave no difference
        // to notice.
        auto enabled = std::make_shared<NativeWorkspaceTabScope>(*scope);
        enabled->backEnabled = true;
        tab->setWorkspaceScope(enabled);
        QCOMPARE(back->property("enabled").toBool(), true);
        // Pressing runs the screen's own handler, never the host's back by itself.
        QMetaObject::invokeMethod(back, "clicked");
        QCOMPARE(harness.root()->property("ownPresses").toInt(), 1);
        QCOMPARE(hostBacks, 0);
        // Stands for a page pushed on top of the tab's root screen: the label changes from the
        // host's to "Back".
        back->setProperty("atRoot", false);
        QCOMPARE(look(back)->property("shownTooltip").toString(), QStringLiteral("Back"));
        // Waits for a frame to be drawn so that the screenshot shows the state just set.
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("desktop-native-back-button"));
    }

    // The child never sets a size of its own. It takes the host's size when it is added to a host
    // already sized, and again on each of the host's later resizes.
    void scopeItemSizesItsContent()
    {
        NativeTabScopeItem host;
        host.setSize(QSizeF(300, 200));
        QQuickItem content(&host);
        QCOMPARE(content.size(), QSizeF(300, 200));
        host.setSize(QSizeF(640, 480));
        QCOMPARE(content.size(), QSizeF(640, 480));
    }
};

} // namespace vantorel

// Needs a QGuiApplication because the tests create Qt Quick items and render a scene; the exit
// code is the result of qExec(), zero when everything passed.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::DesktopScopesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_scopes.moc"
