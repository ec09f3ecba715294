/*
 * Tests the assistant panel's state object against a fake web view and a fake clock. The fixture
 * builds the panel, which starts loading its page at once. A test then emits engine events, sends
 * messages as the page would, or calls the panel, and checks the recorded callbacks, loads,
 * scripts and status. Messages from the page must carry the token of the current document, so a
 * message has to be built after the load it belongs to. Time moves only when a test advances the
 * clock, which makes the time-out limits exact.
 */
#include "webview_page_tests.h"

#include "fake_web_view.h"
#include "support/core/fake_clock.h"

#include "webview/page/ai_sidebar_web_view.h"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The address the panel is expected to load with default inputs. Tests compare it whole, so the
// query counts too.
const QUrl panelUrl(QStringLiteral("https://app.fleet.test/aichat/panel/?agent=fleet"));
const QUrl appsUrl(QStringLiteral("https://app.fleet.test/apps/"));

/// A panel on a scripted web view, with every callback recorded.
struct PanelFixture
{
    // The clock, the views and the lists are declared before the panel, so they are destroyed
    // after it. The panel is built from the first two, and its callbacks write to the lists.
    FakeClock clock;
    FakeWebViews views;
    QList<bool> docked;
    QList<double> widths;
    QList<bool> availability;
    QList<bool> review;
    QList<QUrl> links;
    int closes = 0;
    int authExpired = 0;
    int accountDeleted = 0;
    std::unique_ptr<AiSidebarWebViewState> panel;

    explicit PanelFixture(AiSidebarInputs inputs = {})
    {
        AiSidebarCallbacks callbacks;
        // The callbacks capture the fixture's address, so a fixture must stay where it was
        // constructed.
        callbacks.onClose = [this] { ++closes; };
        callbacks.onDockedChanged = [this](bool value) { docked.append(value); };
        callbacks.onSavedWidthReported = [this](double value) { widths.append(value); };
        callbacks.onReviewExpandedChanged = [this](bool value) { review.append(value); };
        callbacks.onAvailabilityChanged = [this](bool value) { availability.append(value); };
        callbacks.onOpenLink = [this](const QUrl& url) { links.append(url); };
        callbacks.onAuthExpired = [this] { ++authExpired; };
        callbacks.onAccountDeleted = [this] { ++accountDeleted; };
        panel = std::make_unique<AiSidebarWebViewState>(views, clock, QStringLiteral("1.0.5"), std::move(inputs),
                                                        std::move(callbacks));
    }

    // Usable only while the panel's view exists: last() is null once that view is gone, and this
    // dereferences it unchecked.
    FakeWebView& view() { return *views.last(); }

    /// A report of an open, available chat panel on the current document.
    Json report(const Json& patch = Json::object()) const
    {
        // Eleven entries, a number the row with 33 entries builds on. The token is read when the
        // report is made, so a report kept across a new load becomes outdated.
        Json message{{"version", 1},
                     {"documentId", "ai-sidebar-lq2-4f"},
                     {"documentToken", panel->documentToken().toStdString()},
                     {"url", panelUrl.toString().toStdString()},
                     {"ready", true},
                     {"available", true},
                     {"open", true},
                     {"docked", false},
                     {"savedWidth", nullptr},
                     {"reviewExpanded", false},
                     {"agent", "fleet"}};
        // Merge patch rules apply: {"docked": true} replaces that entry and leaves the rest, while
        // a null in the patch would remove the entry instead of setting it to null.
        message.merge_patch(patch);
        return message;
    }

    // Sends the message as the single argument of a handler call and reads the answer straight
    // after, so the panel has to reply during the call. The result is true only for a successful
    // answer holding the boolean true. A refusal, another value and no answer all give false.
    bool send(const Json& message, const char* handler = "aiSidebarChanged")
    {
        const int call = view().call(QString::fromLatin1(handler), Json::array({message}));
        const std::optional<Json> answer = view().answerTo(call);
        return answer && answer->is_boolean() && answer->get<bool>();
    }

    // Searches all scripts recorded so far. A test that cares about a later moment must clear the
    // list first.
    bool pageToldDocked(bool value) const
    {
        const QString call = value ? QStringLiteral("setDocked(true)") : QStringLiteral("setDocked(false)");
        return std::any_of(views.last()->scripts.begin(), views.last()->scripts.end(),
                           [&](const QString& script) { return script.contains(call); });
    }
};

class AiSidebarWebViewTest : public QObject
{
    Q_OBJECT

private slots:
    void theAssistantPageLoadsOnThePrimarySessionWithThePageScript()
    {
        PanelFixture f;
        QCOMPARE(f.view().loads, QList<QUrl>{panelUrl});
        QVERIFY(f.view().setup.settings.profile().isPrimary());
        QVERIFY(!f.view().setup.settings.sharedCookiesEnabled());
        QVERIFY(f.view().setup.settings.javaScriptCanOpenWindowsAutomatically());
        // Looks for a marker in the script sources given at the view's creation, since the fake
        // does not run them.
        QVERIFY(std::any_of(f.view().setup.scripts.begin(), f.view().setup.scripts.end(),
                            [](const auto& script) { return script.source.contains("__vantorelAiSidebar"); }));
        QVERIFY(f.panel->statusShown());
        QCOMPARE(f.panel->statusBody(), QStringLiteral("loading"));
    }

    // Each patch is merged over a valid report, so a row differs from an accepted one in just the
    // entry it names. In the refused rows the width and agent columns are placeholders, because
    // the test returns before it compares them.
    void reports_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("savedWidth");
        QTest::addColumn<QString>("agent");

        const QString fleet = QStringLiteral("fleet");
        QTest::newRow("a valid report") << QByteArray("{}") << true << QVariant() << fleet;
        QTest::newRow("version 2") << QByteArray(R"j({"version": 2})j") << false << QVariant() << QString();
        QByteArray many = "{";
        // The 22 extra entries and the report's own 11 make 33. The values are harmless, so the
        // number of entries is what gets the report refused.
        for (int i = 0; i < 22; ++i)
            many += QByteArray(i ? "," : "") + "\"extra" + QByteArray::number(i) + "\": 0";
        QTest::newRow("33 entries") << many + "}" << false << QVariant() << QString();
        QTest::newRow("a document id of 257 characters")
            << QByteArray("{\"documentId\": \"" + QByteArray(257, 'd') + "\"}") << false << QVariant() << QString();
        // Together with the row above this fixes the limit: 256 characters pass and 257 do not.
        QTest::newRow("a document id of 256 characters")
            << QByteArray("{\"documentId\": \"" + QByteArray(256, 'd') + "\"}") << true << QVariant() << fleet;
        QTest::newRow("a blank url") << QByteArray(R"j({"url": "   "})j") << false << QVariant() << QString();
        QTest::newRow("a url of another host")
            << QByteArray("{\"url\": \"https://other.test/aichat/panel/\"}") << false << QVariant() << QString();
        QTest::newRow("the previous document's token")
            << QByteArray(R"j({"documentToken": "9b2f0c4e-0000-4000-8000-000000000000"})j") << false << QVariant()
            << QString();
        // An excessive width does not spoil the report: 2000 is accepted and stored as 1100.
        QTest::newRow("a saved width of 2000")
            << QByteArray(R"j({"savedWidth": 2000})j") << true << QVariant(1100.0) << fleet;
        // A width that is not a number is dropped, and the rest of the report still counts.
        QTest::newRow("a saved width of wide")
            << QByteArray(R"j({"savedWidth": "wide"})j") << true << QVariant() << fleet;
        // A long agent name is cut, not refused: 80 characters go in and the first 64 are kept.
        QTest::newRow("an agent of 80 characters") << QByteArray("{\"agent\": \"" + QByteArray(80, 'a') + "\"}") << true
                                                   << QVariant() << QString(64, QLatin1Char('a'));
    }

    void reports()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, accepted);
        QFETCH(QVariant, savedWidth);
        PanelFixture f;
        QCOMPARE(f.send(f.report(Json::parse(patch.toStdString()))), accepted);
        // The patches leave `ready` true, so the stored report is ready exactly when the message
        // was accepted. A refused one leaves the panel loading.
        QCOMPARE(f.panel->lastReport().ready, accepted);
        QCOMPARE(f.panel->isLoading(), !accepted);
        if (!accepted)
            return;
        QCOMPARE(f.panel->lastReport().savedWidth.has_value(), savedWidth.isValid());
        if (savedWidth.isValid())
            QCOMPARE(*f.panel->lastReport().savedWidth, savedWidth.toDouble());
        // QTEST compares with the current row's column of that name, which is why `agent` is not
        // fetched above.
        QTEST(f.panel->lastReport().agent, "agent");
        QVERIFY(!f.panel->statusShown());
    }

    void aNewDocumentRefusesTheOldOnesReports()
    {
        PanelFixture f;
        // Built before the new load begins, so it holds the first document's token. startLoad()
        // makes the panel issue another token, which the second report picks up.
        const Json old = f.report();
        f.view().startLoad(panelUrl);
        QVERIFY(!f.send(old));
        QVERIFY(f.send(f.report()));
    }

    void theFirstAvailableReportTakesThePagesDockedStateAndWidth()
    {
        PanelFixture f;
        // The docked state and the width both reach their callbacks from this one report, once
        // each.
        QVERIFY(f.send(f.report({{"docked", true}, {"savedWidth", 512}})));
        QCOMPARE(f.availability, QList<bool>{true});
        QCOMPARE(f.docked, QList<bool>{true});
        QCOMPARE(f.widths, QList<double>{512});
        // A repeat changes nothing; a flip is reported.
        QVERIFY(f.send(f.report({{"docked", true}, {"savedWidth", 512}})));
        QCOMPARE(f.docked, QList<bool>{true});
        // The patch leaves the saved width null, and null is not passed on, so the list of widths
        // below still has its one entry.
        QVERIFY(f.send(f.report({{"docked", false}})));
        QCOMPARE(f.docked, (QList<bool>{true, false}));
        QCOMPARE(f.widths, QList<double>{512});
    }

    void aDockRequestMadeBeforeTheFirstReportWins()
    {
        AiSidebarInputs inputs;
        inputs.mode = AiSidebarMode::Overlay;
        PanelFixture f(inputs);
        // Asked for before any report has arrived, so the panel has to remember it and hold it
        // against the page's own `docked: true`.
        f.panel->setDocked(false);
        // Drops what setDocked() may already have sent. The check below then proves that the
        // report itself made the panel correct the page.
        f.view().scripts.clear();
        QVERIFY(f.send(f.report({{"docked", true}, {"savedWidth", 512}})));
        QVERIFY(f.pageToldDocked(false));
        // No callback, because the state asked for did not change. The page's width is still
        // taken, as the request concerned docking alone.
        QVERIFY(f.docked.isEmpty());
        QCOMPARE(f.widths, QList<double>{512});
    }

    void aSignedInPageWithoutTheChatPanelSaysNotEnabled()
    {
        PanelFixture f;
        // The report is still valid and ready, so it is accepted. `available: false` is what
        // selects the "notEnabled" status in place of the loading one.
        QVERIFY(f.send(f.report({{"available", false}, {"open", false}})));
        QCOMPARE(f.availability, QList<bool>{false});
        QVERIFY(f.panel->statusShown());
        QCOMPARE(f.panel->statusBody(), QStringLiteral("notEnabled"));
        QVERIFY(f.docked.isEmpty());
    }

    void aMissingAssistantPageFallsBackToTheAppsPageOnce()
    {
        PanelFixture f;
        f.view().startLoad(panelUrl);
        // The first 404 is not shown as an error: the panel switches to the apps page and loads
        // that in the same view.
        f.view().finishLoad(panelUrl, 404);
        QVERIFY(f.panel->isAppsFallback());
        QCOMPARE(f.view().loads.last(), appsUrl);
        QVERIFY(!f.panel->errorText());
        f.view().startLoad(appsUrl);
        f.view().finishLoad(appsUrl, 404);
        QCOMPARE(f.panel->errorText(),
                 std::optional<QString>(QStringLiteral("Could not load Vantorel AI (404). Please try again.")));
        // The first load and the fallback make two. A second 404 ends in the error sentence, so a
        // site missing both pages cannot cause endless loading.
        QCOMPARE(f.view().loads.size(), 2);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("403") << 403 << QStringLiteral("Vantorel AI is not enabled for this account.");
        QTest::newRow("500") << 500 << QStringLiteral("Could not load Vantorel AI (500). Please try again.");
        // Status 0 is this table's mark for a connection failure, where no HTTP status arrives at
        // all.
        QTest::newRow("no answer") << 0
                                   << QStringLiteral(
                                          "Could not connect to Vantorel AI. Check your connection and try again.");
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, sentence);
        PanelFixture f;
        f.view().startLoad(panelUrl);
        // An HTTP error still finishes its load, while a lost connection reports loadError, so the
        // two reach the panel through different signals.
        if (status)
            f.view().finishLoad(panelUrl, status);
        else
            f.view().failLoad(panelUrl, QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        QCOMPARE(f.panel->errorTextForView(), sentence);
        QCOMPARE(f.panel->statusBody(), QStringLiteral("error"));
        QVERIFY(!f.panel->isLoading());
        // The time-out was cancelled: the sentence stays.
        f.clock.advance(std::chrono::seconds(30));
        QCOMPARE(f.panel->errorTextForView(), sentence);
        // "Try again" loads again with a fresh document.
        const QString token = f.panel->documentToken();
        f.panel->reload();
        QVERIFY(!f.panel->errorText());
        QVERIFY(f.panel->isLoading());
        // A new token means that late reports from the failed document are refused after the
        // retry.
        QVERIFY(f.panel->documentToken() != token);
        QCOMPARE(f.view().loads.last(), panelUrl);
    }

    // Nothing is emitted by the view here, so the wait counts from the panel's construction. 19999
    // ms pass without an error, and one more millisecond reaches the 20 seconds.
    void noReadyReportWithinTwentySecondsTimesOut()
    {
        PanelFixture f;
        f.clock.advance(std::chrono::milliseconds(19999));
        QVERIFY(!f.panel->errorText());
        f.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(f.panel->errorText(),
                 std::optional<QString>(QStringLiteral("Vantorel AI took too long to load. Please try again.")));
    }

    void aReadyReportAtNineteenSecondsCancelsTheTimeOut()
    {
        PanelFixture f;
        f.clock.advance(std::chrono::seconds(19));
        QVERIFY(f.send(f.report()));
        // 19 and 5 seconds make 24, past the limit, so a timer left running would have shown its
        // error by now.
        f.clock.advance(std::chrono::seconds(5));
        QVERIFY(!f.panel->errorText());
        QVERIFY(!f.panel->statusShown());
    }

    // `link` selects the navigation kind and `person` says whether a user started it. `opened`
    // means that the address went to the open-link callback. A row with both `allowed` and
    // `opened` false is an address that is dropped.
    void navigations_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("person");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("authExpired");

        QTest::newRow("a platform link leaves the panel")
            << QUrl("https://app.fleet.test/map/") << true << true << false << true << 0;
        QTest::newRow("a link with ai_chat stays in the panel")
            << QUrl("https://app.fleet.test/aichat/panel/?agent=fleet&ai_chat=41") << true << true << true << false << 0;
        QTest::newRow("the panel page itself, not from a link") << panelUrl << false << false << true << false << 0;
        // Same host as the panel but another page, so it is handed out even though no link or
        // person was involved.
        QTest::newRow("another page, even not from a link, goes out")
            << QUrl("https://app.fleet.test/map/") << false << false << false << true << 0;
        QTest::newRow("mailto is cancelled silently")
            << QUrl("mailto:ops@fleet.test") << true << true << false << false << 0;
        // The path is matched without regard to case, and the navigation ends in the expired
        // sign-in callback instead of a page.
        QTest::newRow("a sign-in path in mixed case")
            << QUrl("https://app.fleet.test/LoGiN/?next=/") << false << false << false << false << 1;
        // Without the closing slash the path counts as an ordinary platform page and is opened
        // outside the panel.
        QTest::newRow("app-login without its slash is no sign-in")
            << QUrl("https://app.fleet.test/app-login") << true << true << false << true << 0;
        QTest::newRow("an outside link a person follows")
            << QUrl("https://help.fleet.example/") << true << true << false << true << 0;
        // Compare with the row above: for an outside host being a link is not enough, a person
        // must have followed it.
        QTest::newRow("an outside link a script clicks")
            << QUrl("https://help.fleet.example/") << true << false << false << false << 0;
        QTest::newRow("an outside address a script sets")
            << QUrl("https://help.fleet.example/") << false << false << false << false << 0;
    }

    void navigations()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, link);
        QFETCH(bool, person);
        QFETCH(int, authExpired);
        PanelFixture f;
        QTEST(f.view().navigate(url, true, link ? WebNavigation::Kind::Link : WebNavigation::Kind::Other, person),
              "allowed");
        // The list must hold exactly this address, so a link reported twice would fail as well.
        QTEST(f.links == QList<QUrl>{url}, "opened");
        QCOMPARE(f.authExpired, authExpired);
        // The panel itself loads nothing in response; an allowed navigation is left to the view.
        QCOMPARE(f.view().loads, QList<QUrl>{panelUrl});
    }

    void windowsThePageAsksFor_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("person");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("loadedInPanel");

        QTest::newRow("an outside page a person asks for") << QUrl("https://help.fleet.example/") << true << true << false;
        QTest::newRow("an outside page a script asks for") << QUrl("https://help.fleet.example/") << false << false << false;
        // A platform page needs no person behind the request, unlike the outside page in the row
        // above.
        QTest::newRow("a platform page a script asks for") << QUrl("https://app.fleet.test/map/") << false << true << false;
        // An address with `ai_chat` belongs to the panel, so it is loaded in the existing view and
        // not reported as a link.
        QTest::newRow("a conversation of the panel")
            << QUrl("https://app.fleet.test/aichat/panel/?ai_chat=7") << false << false << true;
        // Dropped even when a person asked for it.
        QTest::newRow("another scheme") << QUrl("zoommtg://join?meeting=1") << true << false << false;
    }

    void windowsThePageAsksFor()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, person);
        QFETCH(bool, loadedInPanel);
        PanelFixture f;
        emit f.view().windowRequested(WebWindowRequest{url, person});
        QTEST(f.links == QList<QUrl>{url}, "opened");
        // Two loads are the first one and the requested address, so this is true only when the
        // panel took the page in.
        QCOMPARE(f.view().loads.size() == 2 && f.view().loads.last() == url, loadedInPanel);
    }

    void theAccountDeletedPageIsReportedNotShown()
    {
        PanelFixture f;
        // The refusal keeps the page out of the panel, and the callback tells the owner of the
        // panel instead.
        QVERIFY(!f.view().navigate(QUrl("https://app.fleet.test/account-deleted/"), true, WebNavigation::Kind::Other,
                                   false));
        QCOMPARE(f.accountDeleted, 1);
    }

    void linksFromTheConversation()
    {
        PanelFixture f;
        QVERIFY(f.send({{"documentId", "ai-sidebar-lq2-4f"},
                        {"documentToken", f.panel->documentToken().toStdString()},
                        {"url", "https://app.fleet.test/map/"}},
                       "aiSidebarOpenLink"));
        QCOMPARE(f.links, QList<QUrl>{QUrl("https://app.fleet.test/map/")});
        // This message has no `documentId` and is accepted all the same: the token ties it to the
        // document.
        QVERIFY(f.send({{"documentToken", f.panel->documentToken().toStdString()},
                        {"url", "https://app.fleet.test/aichat/panel/?ai_chat=7"}},
                       "aiSidebarOpenLink"));
        QCOMPARE(f.view().loads.last(), QUrl("https://app.fleet.test/aichat/panel/?ai_chat=7"));
        // Still one link, because the conversation was loaded in the panel instead of being handed
        // out.
        QCOMPARE(f.links.size(), 1);
        // The token is current, so the refusal comes from the address. The next message turns it
        // round, with a good address and an outdated token.
        QVERIFY(!f.send({{"documentToken", f.panel->documentToken().toStdString()}, {"url", "javascript:alert(1)"}},
                        "aiSidebarOpenLink"));
        QVERIFY(!f.send({{"documentToken", "old"}, {"url", "https://app.fleet.test/map/"}}, "aiSidebarOpenLink"));
        QCOMPARE(f.links.size(), 1);
    }

    void theUsersCloseHidesThePanel()
    {
        PanelFixture f;
        // Type and token must both fit: here the token is outdated, and in the next message the
        // type is wrong.
        QVERIFY(!f.send({{"type", "close"}, {"documentToken", "old"}}, "aiSidebarEvent"));
        QVERIFY(
            !f.send({{"type", "open"}, {"documentToken", f.panel->documentToken().toStdString()}}, "aiSidebarEvent"));
        QCOMPARE(f.closes, 0);
        QVERIFY(
            f.send({{"type", "close"}, {"documentToken", f.panel->documentToken().toStdString()}}, "aiSidebarEvent"));
        QCOMPARE(f.closes, 1);
    }

    void anAgentChangeReloadsOnlyWhenThePanelIsShownAgain()
    {
        PanelFixture f;
        // Starts from the panel's own inputs, so the agent is the one difference.
        AiSidebarInputs inputs = f.panel->inputs();
        inputs.agent = QStringLiteral("maintenance");
        f.panel->setInputs(inputs);
        // The new agent is kept without a load, because the panel has not been asked to open.
        QCOMPARE(f.view().loads.size(), 1);
        inputs.wantOpen = true;
        f.panel->setInputs(inputs);
        // The change takes effect when `wantOpen` turns true. The address then names the new agent
        // and also carries `fallback=1`, which the first load did not have.
        QCOMPARE(f.view().loads.last(), QUrl("https://app.fleet.test/aichat/panel/?agent=maintenance&fallback=1"));
        // While it stays shown another agent does not reload it.
        inputs.agent = QStringLiteral("fleet");
        f.panel->setInputs(inputs);
        QCOMPARE(f.view().loads.size(), 2);
    }

    void aCommittedWidthReachesThePageClamped()
    {
        PanelFixture f;
        // 2000 is clamped to 1100, and 512.4 reaches the page as the whole number 512.
        f.panel->setWidth(2000);
        f.panel->setWidth(512.4);
        // Handles pending events first, so that calls put off to the event loop are among the
        // recorded scripts.
        settleEvents();
        QStringList widths;
        // Takes the text between "setWidth(" and the next bracket, so "setWidth(512)" gives "512".
        // The order is kept, which shows that both widths were sent.
        for (const QString& script : f.view().scripts)
            if (script.contains(QStringLiteral("setWidth(")))
                widths << script.section(QStringLiteral("setWidth("), 1).section(QLatin1Char(')'), 0, 0);
        QCOMPARE(widths, (QStringList{QStringLiteral("1100"), QStringLiteral("512")}));
    }
    // `shown` is the message the panel displays, and `text` is what the page gets back. Text is
    // passed on for an accepted prompt alone: a confirm and a cancelled prompt return an empty
    // string, although the test hands one over in both cases.
    void thePagesConfirmAndPromptAreAnsweredByThePanel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        using Kind = WebScriptDialog::Kind;
        // The test compares with the plain numbers 0 and 1 and treats the rest as a dismissal, so
        // this order has to stay.
        enum { Ok, Cancel, Dismiss };
        QTest::newRow("confirm OK") << int(Kind::Confirm) << QString("Delete the chat?") << QString("Delete the chat?") << QString("confirm") << int(Ok) << true << QString("");
        QTest::newRow("confirm Cancel") << int(Kind::Confirm) << QString("Delete?") << QString("Delete?") << QString("confirm") << int(Cancel) << false << QString("");
        // An empty message is replaced by "Continue?" for a confirm and by "Edit" for a prompt.
        QTest::newRow("confirm without a message, dismissed") << int(Kind::Confirm) << QString("") << QString("Continue?") << QString("confirm") << int(Dismiss) << false << QString("");
        QTest::newRow("prompt saved") << int(Kind::Prompt) << QString("Rename chat") << QString("Rename chat") << QString("prompt") << int(Ok) << true << QString("Route plan");
        QTest::newRow("prompt without a message, cancelled") << int(Kind::Prompt) << QString("") << QString("Edit") << QString("prompt") << int(Cancel) << false << QString("");
        QTest::newRow("prompt dismissed") << int(Kind::Prompt) << QString("Name") << QString("Name") << QString("prompt") << int(Dismiss) << false << QString("");
    }
    void thePagesConfirmAndPromptAreAnsweredByThePanel()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, answer);
        PanelFixture f;
        QVERIFY(f.view().openDialog(WebScriptDialog::Kind(kind), message, QStringLiteral("Old name")));
        QTEST(f.panel->dialogKind(), "dialog");
        QTEST(f.panel->dialogMessage(), "shown");
        QCOMPARE(f.panel->dialogDefaultText(), QStringLiteral("Old name"));
        // The dialog is claimed but still open: the page waits until the panel answers or
        // dismisses it.
        QVERIFY(f.view().dialogAnswers.isEmpty());
        if (answer == 0)
            f.panel->answerDialog(true, QStringLiteral("Route plan"));
        else if (answer == 1)
            f.panel->answerDialog(false, QStringLiteral("ignored"));
        else
            f.panel->dismissDialog();
        QCOMPARE(f.view().dialogAnswers.size(), 1);
        QTEST(f.view().dialogAnswers.at(0).first, "accepted");
        QTEST(f.view().dialogAnswers.at(0).second, "text");
        // An empty kind means that no dialog is open, so the answer has also cleared the panel's
        // state.
        QCOMPARE(f.panel->dialogKind(), QString());
        // A second answer changes nothing.
        f.panel->answerDialog(true, QStringLiteral("again"));
        QCOMPARE(f.view().dialogAnswers.size(), 1);
    }

    void dialogsOfAnEndedPanelAreCancelled()
    {
        PanelFixture f;
        // An alert is left unclaimed, so the engine would show its own.
        QVERIFY(!f.view().openDialog(WebScriptDialog::Kind::Alert, QStringLiteral("Saved")));
        QVERIFY(f.view().openDialog(WebScriptDialog::Kind::Confirm, QStringLiteral("Leave?")));
        // Disposal answers the confirm that is still open with a refusal and empty text, so the
        // page is not left waiting.
        f.panel->dispose();
        QCOMPARE(f.view().dialogAnswers, (QList<std::pair<bool, QString>>{{false, QString()}}));
        // Even after disposal a dialog is claimed, then refused at once. The panel's dialog kind
        // stays empty, so nothing is offered to the user.
        QVERIFY(f.view().openDialog(WebScriptDialog::Kind::Prompt, QStringLiteral("Name")));
        QCOMPARE(f.view().dialogAnswers.size(), 2);
        QCOMPARE(f.view().dialogAnswers.at(1).first, false);
        QCOMPARE(f.panel->dialogKind(), QString());
    }
};

} // namespace

// The test class is defined in this source file, so its moc output has to be included below, after
// the class.
REGISTER_WEBVIEW_PAGE_TEST(AiSidebarWebViewTest)

#include "test_ai_sidebar_web_view.moc"
