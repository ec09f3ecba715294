/*
 * Exercises the state objects behind the saved tabs dialogs and page, with no widgets involved.
 * The dialog tests set fields, call save and read the result or the error. The page tests build a
 * `Page` over a real store in a temporary folder, call an action on the state, give the answer its
 * dialog waits for, and wait for the effect. They then compare the document held by the state with
 * the one loaded from the store, so a change that reached the screen but not the disk fails. Tests
 * share nothing but the constants and builders at the top.
 */
#include "saved_tabs_tests.h"

#include "auth/test_support.h"
#include "core/isolated_text.h"
#include "core/one_shot.h"
#include "saved_tabs/saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_screen_state.h"
#include "saved_tabs/saved_tabs_store.h"
#include "support/settle_posted_work.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Has no trailing slash, because the page builder appends paths such as "/fleet/" directly to it.
// The editor tests also use it as the platform that an address must belong to.
const QUrl originTabsScreen(QStringLiteral("https://p.example"));
const SavedTabsAccount accountTabsScreen{originTabsScreen, 7, QStringLiteral("Sam"), std::nullopt, false};

SavedTabEntry pageTabsScreen(const QString& id, const QString& path)
{
    return SavedTabEntry{
        id, QStringLiteral("Page ") + id, QUrl(originTabsScreen.toString() + path), std::nullopt, std::nullopt, std::nullopt};
}

/// Dialogs a test answers: each request waits until the test gives the answer.
class AnsweredDialogs : public SavedTabsDialogs
{
public:
    // One line per request, in the order asked, with the fields parted by bars. Tests compare
    // these lines to see both that a dialog was requested and what it was given.
    QStringList asked;
    // A copy shares its answer with the original: a request waits on its own copy and is woken
    // when the test sets this member. For a second request the test first puts in a fresh,
    // unanswered object.
    OneShot<std::optional<QString>> nameAnswer;
    OneShot<std::optional<SavedTabEntry>> tabAnswer;
    OneShot<bool> deleteAnswer;
    std::optional<SavedTabEntry> editedTab;

    // Returns no set at once and logs nothing, as the page tests here do not go through this
    // request.
    QCoro::Task<std::optional<SavedTabSet>> saveTabs(std::optional<QString>, bool, QList<SavedTabEntry>) override
    {
        co_return std::nullopt;
    }
    // The arguments are taken by value because the coroutine outlives the call: a reference to the
    // caller's string could dangle once the task is suspended.
    QCoro::Task<std::optional<QString>> name(QString title, QString initialName) override
    {
        // Logged before the first suspension. A QCoro task starts running when it is called, so a
        // test can read the request straight after the action, before it has given an answer.
        asked.append(title + QStringLiteral("|") + initialName);
        // Waiting on a local copy ties this request to the answer object of this moment, even if
        // the test replaces the member while the request is pending.
        const OneShot<std::optional<QString>> answer = nameAnswer;
        co_return co_await answer;
    }
    QCoro::Task<std::optional<SavedTabEntry>> editTab(std::optional<SavedTabEntry> tab, QUrl where) override
    {
        asked.append(QStringLiteral("tab|") + (tab ? tab->id : QStringLiteral("new")) + u'|' + where.toString());
        // The log holds just the id, so the whole entry is kept for tests that check every field
        // handed to the editor.
        editedTab = tab;
        const OneShot<std::optional<SavedTabEntry>> answer = tabAnswer;
        co_return co_await answer;
    }
    QCoro::Task<bool> confirmDeleteSet(QString setName) override
    {
        asked.append(QStringLiteral("delete|") + setName);
        const OneShot<bool> answer = deleteAnswer;
        co_return co_await answer;
    }
};

/// A page over a real store in a temporary folder, with what it showed and opened.
struct Page
{
    // The order matters: the document must be on disk before the state reloads, and the load must
    // be over before a test reads cards or starts an action.
    explicit Page(const SavedTabsDocument& stored = {})
        : store([this] { return folder.path(); })
    {
        // With no sets nothing is written, so the state starts from a folder that holds no file
        // yet.
        if (!stored.sets.isEmpty())
            finish(store.save(accountTabsScreen, stored));
        SavedTabsScreenState::Inputs inputs;
        inputs.account = accountTabsScreen;
        inputs.store = &store;
        inputs.dialogs = &dialogs;
        // This lambda is a coroutine, and its captures live in the lambda object, not in the
        // coroutine. It runs to its end without suspending, so `this` is read while that object
        // still exists.
        inputs.onOpenSet = [this](SavedTabSet set) -> QCoro::Task<> {
            // Recorded before the possible failure, so a set whose opening fails still appears in
            // the list.
            opened.append(set.id);
            // The exception travels in the task and comes out where the state awaits it. Its text
            // is expected as the second sentence of the message shown to the user.
            if (openFailure)
                throw std::runtime_error(openFailure->toStdString());
            co_return;
        };
        inputs.onOpenTab = [this](SavedTabEntry tab) -> QCoro::Task<> {
            opened.append(tab.id);
            co_return;
        };
        inputs.showMessage = [this](const QString& text) { messages.append(text); };
        state = std::make_unique<SavedTabsScreenState>(std::move(inputs));
        state->reload();
        QVERIFY(waitUntil([&] { return !state->loading(); }, 5000));
    }

    // Returns false when the state is still busy after five seconds. It holds as soon as nothing
    // is under way, so after answering a dialog the tests first wait for a visible effect and then
    // settle.
    bool settle()
    {
        return waitUntil([&] { return !state->busy(); }, 5000);
    }
    // Goes through the store and not through the state, so comparing the two tells whether a
    // change was really saved.
    SavedTabsDocument stored() { return finish(store.load(accountTabsScreen)); }
    // A snapshot of one card's values, which does not follow later changes. The index must be
    // within the list.
    QVariantMap set(int index) const { return state->sets().at(index).toMap(); }

    // Members are destroyed in reverse order, so this order is needed: the state goes first, while
    // the store, the dialogs and the lists its callbacks use still exist, and the folder goes
    // last. The callbacks hold `this`, so a page must stay where it was built.
    QTemporaryDir folder;
    SavedTabsStore store;
    AnsweredDialogs dialogs;
    QStringList opened;
    QStringList messages;
    std::optional<QString> openFailure;
    std::unique_ptr<SavedTabsScreenState> state;
};

// Takes the answer by value so that the waiting coroutine keeps its own copy when the test assigns
// a new object to its variable.
QCoro::Task<std::optional<SavedTabEntry>> waitFor(OneShot<std::optional<SavedTabEntry>> answer)
{
    co_return co_await answer;
}

// Set "a" holds tabs 1, 2 and 3 with the middle one selected, so a test can tell a selection that
// follows its tab from one that keeps its position. Set "b" has a single tab, so one deletion
// empties it.
SavedTabsDocument twoSets()
{
    SavedTabsDocument document;
    document.sets.append(SavedTabSet{QStringLiteral("a"),
                                     QStringLiteral("Yard"),
                                     {pageTabsScreen("1", "/fleet/"), pageTabsScreen("2", "/assets/"), pageTabsScreen("3", "/jobs/")},
                                     QStringLiteral("2")});
    document.sets.append(
        SavedTabSet{QStringLiteral("b"), QStringLiteral("Office"), {pageTabsScreen("4", "/reports/")}, QStringLiteral("4")});
    document.startupSetId = QStringLiteral("a");
    return document;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending, which then runs once for each row.
class TestSavedTabsScreen : public QObject
{
    Q_OBJECT

private slots:
    // ---- the dialogs ----

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("answer");
        QTest::newRow("spaces only") << "   "
                                     << "Enter a name."
                                     << "";
        QTest::newRow("surrounding spaces") << "  Yard  "
                                            << ""
                                            << "Yard";
        // 120 letters are accepted and cut to the first 100: a name that is too long is shortened
        // without an error.
        QTest::newRow("cut at 100") << QString(120, u'n') << "" << QString(100, u'n');
    }

    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, answer);
        SavedTabsNameDialogState dialog{QString(), QString()};
        QCOMPARE(dialog.title(), QStringLiteral("New tab set"));
        // The spy counts only what is emitted after it is made, so it has to exist before save is
        // called.
        QSignalSpy closed(&dialog, &SavedTabsNameDialogState::closed);
        dialog.setName(typed);
        dialog.save();
        QCOMPARE(dialog.nameError(), error);
        // A refused name must leave the dialog open: "   " gives an error and no signal, while "
        // Yard  " gives no error and exactly one.
        QCOMPARE(closed.size(), error.isEmpty() ? 1 : 0);
        // A missing result is read as an empty text here, which is what the "spaces only" row
        // expects.
        QCOMPARE(dialog.result().value_or(QString()), answer);
    }

    void theSaveDialogProposesANameAndASelection_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("selected");
        // The focused tab "2" is not offered here, as a single save offers tab 1 alone. The
        // selection therefore falls to tab 1, and its title becomes the proposed name.
        QTest::newRow("one tab") << true << "2"
                                 << "Save tab"
                                 << "Page 1"
                                 << "1";
        QTest::newRow("several tabs") << false << "2"
                                      << "Save current tabs"
                                      << "Saved tabs"
                                      << "2";
        // Focus on "9" matches neither offered tab, so the first one is selected. In the row
        // above, "2" is offered and keeps the selection.
        QTest::newRow("a focused tab not offered") << false << "9"
                                                   << "Save current tabs"
                                                   << "Saved tabs"
                                                   << "1";
    }

    void theSaveDialogProposesANameAndASelection()
    {
        QFETCH(bool, single);
        QFETCH(QString, focused);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, selected);
        QList<SavedTabEntry> tabs{pageTabsScreen("1", "/fleet/")};
        if (!single)
            tabs.append(pageTabsScreen("2", "/jobs/"));
        // The last argument is the function that edits a row. It can stay empty because this test
        // edits none.
        SaveTabsDialogState dialog(focused, single, tabs, {});
        QCOMPARE(dialog.title(), title);
        QCOMPARE(dialog.setName(), name);
        dialog.save();
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->name, name);
        QCOMPARE(dialog.result()->selectedTabId, std::optional<QString>(selected));
        QCOMPARE(dialog.result()->tabs, tabs);
        // The new set needs an id of its own and must not borrow that of its first tab. The length
        // of 36 is that of a UUID written with hyphens.
        QVERIFY(dialog.result()->id != dialog.result()->tabs.first().id);
        QCOMPARE(dialog.result()->id.size(), 36);
    }

    void anEditInTheSaveDialogChangesOnlyItsRow()
    {
        OneShot<std::optional<SavedTabEntry>> answer;
        const QList<SavedTabEntry> offered{pageTabsScreen("1", "/fleet/"), pageTabsScreen("2", "/jobs/")};
        // The lambda refers to the variable, so each edit waits on whatever answer object is in it
        // at the time of the call.
        SaveTabsDialogState dialog(std::nullopt, false, offered, [&](SavedTabEntry) { return waitFor(answer); });
        dialog.editTab(1);
        answer.set(std::nullopt);
        // An edit answered with nothing has no effect to wait for. Running the posted work to its
        // end gives a wrong change the chance to show before the comparison.
        testing::settlePostedWork();
        QCOMPARE(dialog.tabs(), offered);

        // The first object already has its answer, so the second edit needs an unanswered one.
        answer = OneShot<std::optional<SavedTabEntry>>();
        dialog.editTab(1);
        SavedTabEntry edited = offered.at(1);
        edited.title = QStringLiteral("Jobs today");
        answer.set(edited);
        QVERIFY(waitUntil([&] { return dialog.tabs().at(1).title == edited.title; }, 5000));
        QCOMPARE(dialog.tabs().at(0), offered.at(0));
        // The tooltip must be built from the new title, which shows that the row was refreshed
        // along with the tab.
        QCOMPARE(dialog.rows().at(1).toMap().value("editTooltip").toString(),
                 QStringLiteral("Edit ") + isolatedText(QStringLiteral("Jobs today")));
    }

    // A row names the tab's user before its address: a user name that turns text around turns
    // only itself, never the address after it.
    void aRowSetsTheUserNameApartFromTheAddress()
    {
        SavedTabEntry tab = pageTabsScreen("1", "/fleet/");
        tab.targetWebsiteUserId = 42;
        // The name holds a right-to-left override, an isolate that is not closed and a
        // right-to-left mark. Each could change the order of text that follows it.
        tab.userName = QString::fromUtf16(u"pic\u202Egnp\u2066\u200F");
        SaveTabsDialogState dialog(std::nullopt, true, {tab}, {});
        // The expected text has the separator and the encoded address outside the isolated part,
        // so what the name does to direction ends before them.
        QCOMPARE(dialog.rows().at(0).toMap().value("detail").toString(),
                 isolatedText(*tab.userName) + QStringLiteral(" · ") + tab.url.toString(QUrl::FullyEncoded));
    }

    void theEditorAcceptsOnlyReusablePages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a page of the platform, with spaces around") << "  https://p.example/fleet/?page=2 " << true;
        QTest::newRow("another host") << "https://q.example/fleet/" << false;
        // The host alone does not decide: the right host over http is refused, and so are the
        // sign-in page and the API paths on the platform itself.
        QTest::newRow("http") << "http://p.example/fleet/" << false;
        QTest::newRow("the sign-in page") << "https://p.example/login/" << false;
        QTest::newRow("the API") << "https://p.example/api/assets/" << false;
        // The port is far above 65535, the highest there is, so this does not parse as a valid
        // address.
        QTest::newRow("not an address") << "https://p.example:99999999/" << false;
        QTest::newRow("nothing") << "   " << false;
    }

    void theEditorAcceptsOnlyReusablePages()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // Without a tab the editor is in its adding mode: the address starts as the platform's
        // root and the tab will open as the user's own account.
        SavedTabEditorState editor(std::nullopt, originTabsScreen);
        QCOMPARE(editor.title(), QStringLiteral("Add saved tab"));
        QCOMPARE(editor.address(), QStringLiteral("https://p.example/"));
        QCOMPARE(editor.opensAs(), QStringLiteral("Opens as ") + isolatedText(QStringLiteral("You")));
        editor.setName(QStringLiteral(" Fleet "));
        editor.setAddress(address);
        editor.save();
        QCOMPARE(editor.addressError(),
                 accepted ? QString() : QStringLiteral("Enter a reusable page address on this platform."));
        QCOMPARE(editor.result().has_value(), accepted);
        // A refused address leaves no result, so the fields may be read only in the accepted rows.
        if (accepted) {
            QCOMPARE(editor.result()->title, QStringLiteral("Fleet"));
            QCOMPARE(editor.result()->url, QUrl(address.trimmed()));
            QCOMPARE(editor.result()->targetWebsiteUserId, std::nullopt);
            QCOMPARE(editor.result()->id.size(), 36);
        }
    }

    void editingAnIsolatedTabKeepsItsSession_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("opensAs");
        QTest::newRow("with a user name") << " Alex " << QStringLiteral("Opens as ") + isolatedText(u"Alex");
        // A name of spaces counts as none, so the label falls back to the user's number, 42 in
        // this test.
        QTest::newRow("with a blank user name") << "  " << QStringLiteral("Opens as ") + isolatedText(u"User 42");
        QTest::newRow("with a user name that turns text around")
            << QString::fromUtf16(u"\u202EAlex") << QStringLiteral("Opens as ") + isolatedText(u"\u202EAlex");
    }

    void editingAnIsolatedTabKeepsItsSession()
    {
        QFETCH(QString, userName);
        QFETCH(QString, opensAs);
        SavedTabEntry tab = pageTabsScreen("t", "/fleet/");
        tab.targetWebsiteUserId = 42;
        tab.userName = userName;
        tab.colour = 0xFF00AA00;
        SavedTabEditorState editor(tab, originTabsScreen);
        QCOMPARE(editor.title(), QStringLiteral("Edit saved tab"));
        QCOMPARE(editor.opensAs(), opensAs);
        editor.setName(QStringLiteral("Renamed"));
        editor.save();
        QVERIFY(editor.result());
        // Everything but the title must survive, including the user name exactly as stored: " Alex
        // " is trimmed for the label but keeps its spaces in the result.
        SavedTabEntry expected = tab;
        expected.title = QStringLiteral("Renamed");
        QCOMPARE(*editor.result(), expected);
    }

    // ---- the page ----

    void cardsShowTheirSets()
    {
        Page p(twoSets());
        QCOMPARE(p.state->accountLine(), QStringLiteral("Saved for ") + isolatedText(u"Sam"));
        QVERIFY(!p.state->empty());
        // Set "a" is the start-up set, so its summary has the extra part and its tooltip offers to
        // turn that off. Set "b" has one tab, which checks the singular.
        QCOMPARE(p.set(0).value("summary").toString(), QStringLiteral("3 tabs · Opens at startup"));
        QCOMPARE(p.set(0).value("startupTooltip").toString(), QStringLiteral("Do not open at startup"));
        QCOMPARE(p.set(1).value("summary").toString(), QStringLiteral("1 tab"));
        QCOMPARE(p.set(1).value("startupLabel").toString(), QStringLiteral("Open at startup"));
        QVERIFY(p.set(0).value("first").toBool() && !p.set(0).value("last").toBool());
        QVERIFY(p.set(1).value("last").toBool());
        const QVariantMap tab = p.set(0).value("tabs").toList().at(0).toMap();
        QCOMPARE(tab.value("userLabel").toString(), QStringLiteral("You"));
        // The tab has no colour of its own, so this is the default, written with the alpha value
        // first.
        QCOMPARE(tab.value("colour").toString(), QStringLiteral("#ff1976d2"));
        QCOMPARE(tab.value("openTooltip").toString(), QStringLiteral("Open ") + isolatedText(u"Page 1"));
    }

    void aNewSetIsAppendedAndSavedAtOnce()
    {
        Page p;
        QVERIFY(p.state->empty());
        p.state->newSet();
        QCOMPARE(p.dialogs.asked, QStringList{"New tab set|"});
        p.dialogs.nameAnswer.set(QStringLiteral("Night shift"));
        QVERIFY(waitUntil([&] { return !p.state->empty(); }, 5000));
        QVERIFY(p.settle());
        QCOMPARE(p.stored(), p.state->document());
        QCOMPARE(p.set(0).value("summary").toString(), QStringLiteral("0 tabs"));
        QVERIFY(!p.set(0).value("hasTabs").toBool());
        // An empty set can neither open nor be the start-up set.
        p.state->toggleStartup(p.state->document().sets.first().id);
        p.state->openSet(p.state->document().sets.first().id);
        // Checked straight after the two calls, with no waiting: neither of them may even begin
        // any work for an empty set.
        QVERIFY(!p.state->busy());
        QCOMPARE(p.stored().startupSetId, std::nullopt);
        QVERIFY(p.opened.isEmpty());
    }

    void changes_data()
    {
        // The change is a short command that the test splits at its spaces. The order lists each
        // set as its id, a colon and its tab ids, and an empty start-up column means that no set
        // opens at startup.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("selectedOfA");
        QTest::newRow("move the second set up") << "set b up" << QStringList{"b:4", "a:1,2,3"} << "a"
                                                << "2";
        QTest::newRow("the first set cannot move up") << "set a up" << QStringList{"a:1,2,3", "b:4"} << "a"
                                                      << "2";
        QTest::newRow("the last set cannot move down") << "set b down" << QStringList{"a:1,2,3", "b:4"} << "a"
                                                       << "2";
        // Tab 1 changes places with tab 2, and the selection stays with tab 2 although that tab is
        // now first.
        QTest::newRow("move a tab down") << "tab 1 down" << QStringList{"a:2,1,3", "b:4"} << "a"
                                         << "2";
        QTest::newRow("the last tab cannot move down") << "tab 3 down" << QStringList{"a:1,2,3", "b:4"} << "a"
                                                       << "2";
        // Tab 2 was selected and stood between 1 and 3. The selection passes to 1, not to the tab
        // that followed.
        QTest::newRow("delete the selected tab") << "delete tab 2" << QStringList{"a:1,3", "b:4"} << "a"
                                                 << "1";
        QTest::newRow("delete another tab") << "delete tab 3" << QStringList{"a:1,2", "b:4"} << "a"
                                            << "2";
        QTest::newRow("the start-up toggle off") << "startup a" << QStringList{"a:1,2,3", "b:4"} << ""
                                                 << "2";
        // There is one start-up set at most, so choosing "b" takes the mark from "a".
        QTest::newRow("the start-up toggle on another set") << "startup b" << QStringList{"a:1,2,3", "b:4"} << "b"
                                                            << "2";
    }

    void changes()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, order);
        QFETCH(QString, startup);
        QFETCH(QString, selectedOfA);
        Page p(twoSets());
        // "set b up" becomes a move of set b by -1 and "tab 1 down" a move of tab 1 by +1, while
        // "delete tab 2" has its id in the third word. Tab commands act on set "a".
        const QStringList words = change.split(u' ');
        if (words[0] == u"set")
            p.state->moveSet(words[1], words[2] == u"up" ? -1 : 1);
        else if (words[0] == u"tab")
            p.state->moveTab(QStringLiteral("a"), words[1], words[2] == u"up" ? -1 : 1);
        else if (words[0] == u"delete")
            p.state->deleteTab(QStringLiteral("a"), words[2]);
        else
            p.state->toggleStartup(words[1]);
        QVERIFY(p.settle());
        // The same checks run on the document shown and on the one saved, which must agree after a
        // refused move too.
        for (const SavedTabsDocument& document : {p.state->document(), p.stored()}) {
            QStringList seen;
            for (const SavedTabSet& set : document.sets) {
                QStringList ids;
                for (const SavedTabEntry& tab : set.tabs)
                    ids.append(tab.id);
                seen.append(set.id + u':' + ids.join(u','));
            }
            QCOMPARE(seen, order);
            QCOMPARE(document.startupSetId.value_or(QString()), startup);
            // No row deletes set "a", so the lookup finds it in both documents.
            QCOMPARE(document.set(QStringLiteral("a"))->selectedTabId.value_or(QString()), selectedOfA);
        }
    }

    void deletingTheLastTabOfTheStartupSetClearsIt()
    {
        Page p(twoSets());
        p.state->toggleStartup(QStringLiteral("b"));
        QVERIFY(p.settle());
        // Tab 4 is the only tab of "b". Without it the set is empty, and an empty set can neither
        // have a selection nor open at startup.
        p.state->deleteTab(QStringLiteral("b"), QStringLiteral("4"));
        QVERIFY(p.settle());
        QCOMPARE(p.stored().startupSetId, std::nullopt);
        QCOMPARE(p.stored().set(QStringLiteral("b"))->selectedTabId, std::nullopt);
        QVERIFY(!p.set(1).value("startup").toBool());
        QVERIFY(!p.set(1).value("hasTabs").toBool());
    }

    void renameAndDeleteGoThroughTheirDialogs()
    {
        Page p(twoSets());
        p.state->renameSet(QStringLiteral("b"));
        QCOMPARE(p.dialogs.asked.last(), QStringLiteral("Rename tab set|Office"));
        p.dialogs.nameAnswer.set(QStringLiteral("Head office"));
        QVERIFY(waitUntil([&] { return p.stored().set(QStringLiteral("b"))->name == u"Head office"; }, 5000));
        QVERIFY(p.settle());

        p.state->deleteSet(QStringLiteral("a"));
        QCOMPARE(p.dialogs.asked.last(), QStringLiteral("delete|Yard"));
        p.dialogs.deleteAnswer.set(true);
        QVERIFY(waitUntil([&] { return p.stored().sets.size() == 1; }, 5000));
        QVERIFY(p.settle());
        // The deleted set was the start-up set.
        QCOMPARE(p.stored().startupSetId, std::nullopt);
    }

    void addingAndEditingTabs()
    {
        Page p(twoSets());
        p.state->addTab(QStringLiteral("b"));
        QCOMPARE(p.dialogs.asked.last(), QStringLiteral("tab|new|https://p.example"));
        p.dialogs.tabAnswer.set(pageTabsScreen("5", "/yard/"));
        QVERIFY(waitUntil([&] { return p.stored().set(QStringLiteral("b"))->tabs.size() == 2; }, 5000));
        QVERIFY(p.settle());

        p.dialogs.tabAnswer = OneShot<std::optional<SavedTabEntry>>();
        p.state->editTab(QStringLiteral("a"), QStringLiteral("2"));
        // The editor must be given the stored tab with all its fields, not just its id.
        QCOMPARE(p.dialogs.editedTab, std::optional<SavedTabEntry>(pageTabsScreen("2", "/assets/")));
        // Keeps the id "2" and changes the address, so the tab stays second in its set and remains
        // the selected one.
        SavedTabEntry edited = pageTabsScreen("2", "/assets/?page=3");
        p.dialogs.tabAnswer.set(edited);
        QVERIFY(waitUntil([&] { return p.stored().set(QStringLiteral("a"))->tabs.at(1) == edited; }, 5000));
        QVERIFY(p.settle());
        QCOMPARE(p.stored().set(QStringLiteral("a"))->selectedTabId, std::optional<QString>(QStringLiteral("2")));
    }

    void aFailedSaveKeepsWhatWasShown()
    {
        Page p(twoSets());
        const SavedTabsDocument before = p.state->document();
        p.state->addTab(QStringLiteral("b"));
        // The test's dialogs check nothing, so a tab of another host gets past them and it is the
        // save that fails. Both the page and the file must then still hold the earlier document.
        SavedTabEntry elsewhere = pageTabsScreen("5", "/yard/");
        elsewhere.url = QUrl(QStringLiteral("https://elsewhere.example/yard/"));
        p.dialogs.tabAnswer.set(elsewhere);
        QVERIFY(waitUntil([&] { return !p.messages.isEmpty(); }, 5000));
        QVERIFY(p.settle());
        QCOMPARE(p.messages, QStringList{"Changes could not be saved. Please try again."});
        QCOMPARE(p.state->document(), before);
        QCOMPARE(p.stored(), before);
    }

    void anUnreadableFileShowsOnlyTheError()
    {
        QTemporaryDir folder;
        SavedTabsStore store([&] { return folder.path(); });
        // Nothing has been saved here yet, and opening a file for writing does not create its
        // folders.
        QDir().mkpath(QFileInfo(store.filePath(accountTabsScreen)).absolutePath());
        QFile file(store.filePath(accountTabsScreen));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid JSON, but an array, which the reader does not accept as a document.
        file.write("[]");
        file.close();
        AnsweredDialogs dialogs;
        SavedTabsScreenState state({accountTabsScreen, &store, &dialogs, {}, {}, {}});
        state.reload();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 5000));
        QCOMPARE(state.loadError(), QStringLiteral("Saved tabs could not be loaded."));
        // After a failed load, creating is off while refreshing stays possible, so the user can
        // try again. Calling newSet directly must not get as far as the dialog.
        QVERIFY(!state.canCreate());
        QVERIFY(state.canRefresh());
        state.newSet();
        QVERIFY(dialogs.asked.isEmpty());
    }

    void aDialogAnsweredAfterAReloadIsIgnored()
    {
        Page p(twoSets());
        p.state->renameSet(QStringLiteral("a"));
        p.state->reload();
        QVERIFY(waitUntil([&] { return !p.state->loading(); }, 5000));
        // The name belongs to a rename begun before the reload, so it must be dropped. No change
        // is expected, so the posted work is run out before the file is compared.
        p.dialogs.nameAnswer.set(QStringLiteral("Too late"));
        testing::settlePostedWork();
        QVERIFY(!p.state->busy());
        QCOMPARE(p.stored(), twoSets());
    }

    void openingASetOrATab()
    {
        Page p(twoSets());
        p.state->openSet(QStringLiteral("a"));
        QVERIFY(p.settle());
        p.state->openTab(QStringLiteral("b"), QStringLiteral("4"));
        QVERIFY(p.settle());
        // The extra parentheses keep the comma inside the braces from being read as one that
        // separates the macro's arguments.
        QCOMPARE(p.opened, (QStringList{"a", "4"}));
        p.openFailure = QStringLiteral("The web workspace could not be opened.");
        p.state->openSet(QStringLiteral("b"));
        QVERIFY(waitUntil([&] { return !p.messages.isEmpty(); }, 5000));
        QCOMPARE(p.messages, QStringList{"The saved tabs could not be opened. The web workspace could not be opened."});
        QVERIFY(p.settle());
    }
};

// The class is defined in this source alone, so a runner gets the test as a plain QObject, which
// it then owns.
std::unique_ptr<QObject> vantorel::makeSavedTabsScreenTest()
{
    return std::make_unique<TestSavedTabsScreen>();
}

#include "test_saved_tabs_screen.moc"
