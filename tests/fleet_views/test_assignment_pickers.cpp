/*
 * Checks the category and site picker states directly, then the dialogs that show them.
 * ControlledApply stands in for the save: a picker's Apply starts its coroutine, which records the
 * choice and waits until the test settles it, so the saving, failed and finished states can each
 * be observed. A MapAssignmentActive notifier tells a picker whether its view is still current,
 * and switching it off closes the picker. In each test the notifier and the operation are declared
 * before the picker that points to them, so they are destroyed after it.
 */
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include "core/one_shot.h"
#include "live_map/fleet/map_assignment_picker.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <exception>
#include <memory>

namespace vantorel {

using testing::start;
using testing::waitUntil;

namespace {

// An apply operation the test settles: it records every call and waits for `done`.
struct ControlledApply
{
    // Category choices arrive as a QStringList and site choices as a QString, so one QVariant list
    // serves both kinds of picker.
    QList<QVariant> calls;
    // Calling set lets the waiting operation succeed; calling fail makes it throw the given
    // exception. Either one settles it for good, so a test needing a second outcome uses a second
    // ControlledApply.
    OneShot<void> done;
    // Counts operations that are over, whether they succeeded or threw.
    int ended = 0;

    // The choice is taken by value because the coroutine outlives the call, and a reference could
    // dangle once it is suspended.
    QCoro::Task<> run(QVariant choice)
    {
        calls.append(choice);
        // The copy shares its state with the member, so settling done wakes this wait while the
        // coroutine keeps its own handle.
        const OneShot<void> wait = done;
        try {
            co_await wait;
        } catch (...) {
            // Count first, then pass the exception on: the picker needs it to explain the failure,
            // and the test needs the count when the picker stays silent.
            ++ended;
            throw;
        }
        ++ended;
    }
    // The returned function points to this object, which therefore has to outlive the picker
    // holding it.
    MapCategoryPickerState::Apply categories()
    {
        return [this](QStringList ids) { return run(ids); };
    }
    MapSitePickerState::Apply site()
    {
        return [this](QString id) { return run(id); };
    }
};

// The failures an apply may end with, by name.
std::exception_ptr failureNamed(const QString& name)
{
    // The names double as row tags in the failure test, so renaming one here means renaming the
    // row too. A name that is not listed ends in the plain runtime_error at the bottom.
    const QString refused = QStringLiteral("The change was refused.");
    if (name == QStringLiteral("session lost"))
        return std::make_exception_ptr(AssetControlException(refused, {.sessionLost = true}));
    if (name == QStringLiteral("account changed"))
        return std::make_exception_ptr(AssetControlException(refused, {.accountChanged = true}));
    if (name == QStringLiteral("conflict"))
        return std::make_exception_ptr(AssetControlException(refused, {.editConflict = true}, 409));
    // Has no flag set, so the picker can tell a refusal for lack of permission only by the status
    // 403.
    if (name == QStringLiteral("forbidden"))
        return std::make_exception_ptr(AssetControlException(refused, {}, 403));
    // Neither a flag nor a status: the error has just its own sentence, which the picker shows
    // before its general advice.
    if (name == QStringLiteral("more than 100 categories"))
        return std::make_exception_ptr(AssetControlException(QStringLiteral("Choose at most 100 categories."), {}));
    // With an empty message the picker must leave out the first line and show the advice alone.
    if (name == QStringLiteral("no message"))
        return std::make_exception_ptr(AssetControlException(QString(), {}, 500));
    // An error of a foreign type says nothing about whether the save took place, and its text is
    // not shown.
    return std::make_exception_ptr(std::runtime_error("socket"));
}

const char* const navigatorQml
    = "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"map\" } }";

// The word "Pump" is in two names and "hire" in one, so a search for both words must tell them
// apart.
QList<AssetControlCategory> pumps()
{
    return {{QStringLiteral("4"), QStringLiteral("Pump hire"), std::nullopt},
            {QStringLiteral("5"), QStringLiteral("Pump"), std::nullopt},
            {QStringLiteral("6"), QStringLiteral("Trailers"), std::nullopt}};
}

// Each site lacks something different. The labels become "Beta / Yard", "acme / depot" from the
// last field where the third is empty, and "Site #22" where only the id is left. The lower-case
// "acme" also shows that sorting ignores case.
QList<AssetControlSite> sites()
{
    return {{QStringLiteral("20"), QStringLiteral("Yard"), QStringLiteral("Beta"), QString()},
            {QStringLiteral("21"), QStringLiteral("depot"), QString(), QStringLiteral("acme")},
            {QStringLiteral("22"), QString(), QString(), QString()}};
}

// Rows reach QML as maps; this takes just the labels, in row order, so that a comparison checks
// filtering and sorting together.
QStringList labelsOf(const QVariantList& rows)
{
    QStringList labels;
    for (const QVariant& row : rows)
        labels.append(row.toMap().value("label").toString());
    return labels;
}

} // namespace

class AssignmentPickerTest : public QObject
{
    Q_OBJECT

private slots:
    // The search text splits into "hire" and "PUMP", with the spaces and the tab dropped and case
    // ignored. "Pump hire" has both words, while "Pump" lacks "hire" and is filtered out.
    void searchNeedsEveryWordInAnyOrder()
    {
        MapAssignmentActive active;
        ControlledApply operation;
        MapCategoryPickerState picker(pumps(), {}, 1, operation.categories(), &active);
        picker.setSearchText(QStringLiteral("  hire \t  PUMP  "));
        QCOMPARE(labelsOf(picker.rows()), QStringList{QStringLiteral("Pump hire")});
        picker.setSearchText(QStringLiteral("crane"));
        QVERIFY(picker.rows().isEmpty());
        QCOMPARE(picker.emptyText(), QStringLiteral("No categories match your search."));
        // Clearing the search brings back the full list in its offered order, so filtering has not
        // lost or moved any row.
        picker.clearSearch();
        QCOMPARE(labelsOf(picker.rows()),
                 (QStringList{QStringLiteral("Pump hire"), QStringLiteral("Pump"), QStringLiteral("Trailers")}));
    }

    // One asset takes the singular wording and speaks of choosing; several take the plural and
    // warn that the present assignments will be replaced.
    void titlesAndExplanationsCountTheAssets_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<QString>("categoryTitle");
        QTest::addColumn<QString>("categoryExplanation");
        QTest::addColumn<QString>("siteTitle");
        QTest::addColumn<QString>("siteExplanation");
        QTest::newRow("one") << 1 << "Set categories for 1 asset"
                             << "Choose the categories for this asset. Empty categories are also available."
                             << "Set site for 1 asset"
                             << "Choose the allocated site for this asset.";
        QTest::newRow("37") << 37 << "Set categories for 37 assets"
                            << "These categories will replace the categories on all 37 selected assets. Empty "
                               "categories are also available."
                            << "Set site for 37 assets"
                            << "This site will replace the allocated site on all 37 selected assets.";
    }
    void titlesAndExplanationsCountTheAssets()
    {
        QFETCH(int, assets);
        MapAssignmentActive active;
        ControlledApply operation;
        MapCategoryPickerState categories(pumps(), {}, assets, operation.categories(), &active);
        // QTEST compares with the named data column, so these names must match the columns added
        // above.
        QTEST(categories.title(), "categoryTitle");
        QTEST(categories.explanation(), "categoryExplanation");
        MapSitePickerState site(sites(), std::nullopt, assets, operation.site(), &active);
        QTEST(site.title(), "siteTitle");
        QTEST(site.explanation(), "siteExplanation");
    }

    // An empty choice is valid for categories: it removes them from the assets. Apply therefore
    // stays on and passes an empty list, with a warning as the only hint. Sites differ, since
    // there an empty choice keeps Apply off.
    void noCategoriesOfferedStillApplies()
    {
        MapAssignmentActive active;
        ControlledApply operation;
        MapCategoryPickerState picker({}, {}, 2, operation.categories(), &active);
        QVERIFY(picker.rows().isEmpty());
        QCOMPARE(picker.emptyText(), QStringLiteral("No categories are available."));
        QCOMPARE(picker.warningText(), QStringLiteral("Applying with no categories makes these assets uncategorised."));
        QVERIFY(!picker.canClearAll());
        QVERIFY(picker.canApply());
        picker.apply();
        // The operation records its call before it first waits, so the result can be checked
        // without running the event loop.
        QCOMPARE(operation.calls, QList<QVariant>{QVariant(QStringList())});
    }

    // The start is {6, 4}. Ticking 5 gives {6, 4, 5}, unticking 6 gives {4, 5}, and ticking it
    // again gives {4, 5, 6}, which is the list that must be sent.
    void appliesTheStartThenTheTickedInOrder()
    {
        MapAssignmentActive active;
        ControlledApply operation;
        MapCategoryPickerState picker(pumps(), {QStringLiteral("6"), QStringLiteral("4")}, 1, operation.categories(),
                                      &active);
        QCOMPARE(picker.selectedText(), QStringLiteral("2 selected"));
        QVERIFY(picker.warningText().isEmpty());
        picker.setChecked(QStringLiteral("5"), true);
        // Unticked and ticked again, an id moves to the end.
        picker.setChecked(QStringLiteral("6"), false);
        picker.setChecked(QStringLiteral("6"), true);
        picker.apply();
        QVERIFY(picker.saving());
        QCOMPARE(picker.applyText(), QStringLiteral("Saving\u2026"));
        QVERIFY(!picker.canApply());
        // Nothing changes the choice, and a second Apply is no second call, while saving.
        picker.setChecked(QStringLiteral("4"), false);
        picker.clearAll();
        picker.apply();
        // One entry with 4 still in it shows that the untick, the clearing and the second Apply
        // were all ignored during the save.
        QCOMPARE(operation.calls,
                 QList<QVariant>{QVariant(QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")})});
        operation.done.set();
        // The picker takes up the outcome only when its coroutine resumes, so wait for that before
        // reading the result.
        QVERIFY(waitUntil([&] { return !picker.saving(); }));
        QCOMPARE(picker.result(), QVariant(QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
        QVERIFY(!picker.failed());
    }

    // The row tag is also the name passed to failureNamed. Both pickers get the same failure but
    // give their own advice, so each row holds two texts.
    void aFailedApplyExplainsAndStaysDisabled_data()
    {
        QTest::addColumn<QString>("categoryText");
        QTest::addColumn<QString>("siteText");
        // The server's sentence comes first and the advice follows on its own line, hence the line
        // break at the end.
        const QString refused = QStringLiteral("The change was refused.\n");
        QTest::newRow("session lost") << refused + "Sign in again before changing categories."
                                      << refused + "Sign in again before changing sites.";
        QTest::newRow("account changed") << refused + "Close and reopen categories for your current account."
                                         << refused + "Close and reopen site assignment for your current account.";
        QTest::newRow("conflict")
            << refused + "Close and reopen categories to load the latest assignments before trying again."
            << refused + "Close and reopen site assignment to load the latest allocations before trying again.";
        QTest::newRow("forbidden") << refused + "Close and reopen categories to check your current permissions."
                                   << refused + "Close and reopen site assignment to check your current permissions.";
        QTest::newRow("more than 100 categories")
            << "Choose at most 100 categories.\nClose and reopen categories to check the latest assignments before "
               "trying again."
            << "Choose at most 100 categories.\nClose and reopen site assignment to load the latest allocations "
               "before trying again.";
        QTest::newRow("no message")
            << "Close and reopen categories to check the latest assignments before trying again."
            << "Close and reopen site assignment to load the latest allocations before trying again.";
        // Here the outcome is unknown, because the change may have been saved before the error
        // came. The text says so and sends the user back to the latest assignments instead of
        // offering another try.
        QTest::newRow("anything else")
            << "The save could not be confirmed. Close and reopen categories to check the latest assignments before "
               "trying again. Your selection is kept in this dialog."
            << "The save could not be confirmed. Close and reopen site assignment to check the latest allocations "
               "before trying again. Your selection is kept in this dialog.";
    }
    void aFailedApplyExplainsAndStaysDisabled()
    {
        QFETCH(QString, categoryText);
        QFETCH(QString, siteText);
        // Read from the tag, not from a column, so the tags are part of the test's input.
        const QString failure = QString::fromUtf8(QTest::currentDataTag());
        MapAssignmentActive active;
        ControlledApply categoryApply;
        MapCategoryPickerState categories(pumps(), {QStringLiteral("4")}, 3, categoryApply.categories(), &active);
        categories.apply();
        // Fail only after apply has been called: by then the operation is waiting and the
        // exception travels the same path as a real one.
        categoryApply.done.fail(failureNamed(failure));
        QVERIFY(waitUntil([&] { return categories.failed(); }));
        QCOMPARE(categories.errorText(), categoryText);
        QVERIFY(!categories.saving());
        // The choice stays editable, Apply does not come back.
        categories.setChecked(QStringLiteral("5"), true);
        QCOMPARE(categories.selected(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
        QVERIFY(!categories.canApply());
        categories.apply();
        // Still one call: after a failure the picker must be reopened, because the assignments it
        // started from may be out of date.
        QCOMPARE(categoryApply.calls.size(), 1);
        // An invalid result is how a failed save differs from a successful one with an empty list.
        QVERIFY(!categories.result().isValid());

        // A fresh operation, since the first has already been settled with a failure.
        ControlledApply siteApply;
        MapSitePickerState site(sites(), QStringLiteral("20"), 3, siteApply.site(), &active);
        site.apply();
        siteApply.done.fail(failureNamed(failure));
        QVERIFY(waitUntil([&] { return site.failed(); }));
        QCOMPARE(site.errorText(), siteText);
        // Choosing another offered site does not turn Apply on again, just as with the categories
        // above.
        site.choose(QStringLiteral("21"));
        QVERIFY(!site.canApply());
    }

    // The pickers share one operation. The first two must not call it, which is checked before the
    // third applies, so the single call recorded later can only be from the third.
    void sitesByLabelAndOnlyAnOfferedStart()
    {
        MapAssignmentActive active;
        ControlledApply operation;
        // Different sites, or a site not offered: nothing chosen and Apply off.
        MapSitePickerState notOffered(sites(), QStringLiteral("99"), 2, operation.site(), &active);
        // Site 99 is not in the offered list, so it is dropped instead of being kept as a hidden
        // choice that Apply could send.
        QVERIFY(notOffered.selectedId().isEmpty());
        QVERIFY(!notOffered.canApply());
        notOffered.apply();
        MapSitePickerState different(sites(), std::nullopt, 2, operation.site(), &active);
        QVERIFY(!different.canApply());
        QVERIFY(operation.calls.isEmpty());

        MapSitePickerState picker(sites(), QStringLiteral("20"), 1, operation.site(), &active);
        QCOMPARE(labelsOf(picker.rows()),
                 (QStringList{QStringLiteral("acme / depot"), QStringLiteral("Beta / Yard"), QStringLiteral("Site #22")}));
        // Sorting moves site 20 from first place to second, and the tick must follow the id and
        // not the position.
        QCOMPARE(picker.rows().at(1).toMap().value("checked"), QVariant(true));
        picker.setSearchText(QStringLiteral("yard BETA"));
        QCOMPARE(labelsOf(picker.rows()), QStringList{QStringLiteral("Beta / Yard")});
        picker.setSearchText(QStringLiteral("nowhere"));
        QCOMPARE(picker.emptyText(), QStringLiteral("No sites match your search."));
        // An id that is not offered leaves the earlier choice in place; it neither replaces nor
        // clears it.
        picker.choose(QStringLiteral("404"));
        QCOMPARE(picker.selectedId(), QStringLiteral("20"));
        // The search for "nowhere" is still set and hides this site, yet it can be chosen: the
        // check is against the offered sites and not the visible rows.
        picker.choose(QStringLiteral("21"));
        picker.apply();
        // A choice made while saving is ignored.
        picker.choose(QStringLiteral("22"));
        QCOMPARE(picker.selectedId(), QStringLiteral("21"));
        QCOMPARE(operation.calls, QList<QVariant>{QVariant(QStringLiteral("21"))});
        MapSitePickerState none({}, std::nullopt, 2, operation.site(), &active);
        // With no sites offered at all the text differs from the one for a search without matches.
        QCOMPARE(none.emptyText(), QStringLiteral("No sites are available for these assets."));
    }

    // Covers the notifier going off during a save, before a picker is built, and after a picker is
    // moved to another notifier. A picker closes once and stays closed, even if the notifier comes
    // on again.
    void aViewThatMovedOnClosesWithoutAWord()
    {
        MapAssignmentActive active;
        ControlledApply operation;
        int closes = 0;
        MapCategoryPickerState picker(pumps(), {}, 1, operation.categories(), &active);
        // The closer takes the place of the dialog and counts how often the picker asks to be
        // closed.
        picker.setCloser([&] { ++closes; });
        // Apply comes before the notifier goes off, so a save is under way when the picker closes
        // and its failure arrives later.
        picker.apply();
        active.setActive(false);
        QVERIFY(!picker.shown());
        QCOMPARE(closes, 1);
        // A failure that comes while closing is the opener's; the picker stays silent.
        operation.done.fail(failureNamed(QStringLiteral("session lost")));
        // The picker shows no change here, so the test waits for the operation's own counter;
        // checking earlier would prove nothing.
        QVERIFY(waitUntil([&] { return operation.ended == 1; }));
        QVERIFY(picker.errorText().isEmpty());
        QVERIFY(!picker.failed());
        QVERIFY(!picker.result().isValid());
        // Nothing applies and nothing closes twice.
        active.setActive(true);
        active.setActive(false);
        picker.apply();
        QCOMPARE(closes, 1);
        QCOMPARE(operation.calls.size(), 1);

        // Moved to another notifier that is off, a picker closes.
        MapAssignmentActive other(false);
        MapSitePickerState site(sites(), QStringLiteral("20"), 1, operation.site(), &active);
        // The notifier was already off when this picker was built, so it counts as closed from the
        // start without any signal.
        QVERIFY(!site.shown());
        MapAssignmentActive on;
        MapSitePickerState moved(sites(), QStringLiteral("20"), 1, operation.site(), &on);
        int movedCloses = 0;
        moved.setCloser([&] { ++movedCloses; });
        QVERIFY(moved.shown());
        // Changing the notifier has to read the new one's present state, because one that is
        // already off will send no further change.
        moved.setActive(&other);
        QCOMPARE(movedCloses, 1);
        // The old notifier is no longer heard.
        on.setActive(false);
        on.setActive(true);
        QCOMPARE(movedCloses, 1);
    }

    // The second column names the screenshot and is also the prefix of the object names, as in
    // "category-picker-apply".
    void opensAsADialogAndClosesWithTheChoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("categories") << "category"
                                    << "category-picker";
        QTest::newRow("site") << "site"
                              << "site-picker";
    }
    void opensAsADialogAndClosesWithTheChoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, screenshot);
        testing::QmlHarness harness(QSize(760, 760));
        QVERIFY(harness.loadInline(navigatorQml));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        MapAssignmentActive active;
        ControlledApply operation;
        const bool categories = kind == QStringLiteral("category");
        // A platform name with markup is drawn as it is.
        QList<AssetControlCategory> offered = pumps();
        // If the name were read as markup the tags would vanish and the word would turn bold. The
        // fourth row is there to be drawn in the dialog and its screenshot.
        offered.append({QStringLiteral("7"), QStringLiteral("<b>Cranes</b>"), std::nullopt});
        // The two dialogs return different types, so each has its own pending result, and only the
        // one for the current row is filled.
        std::optional<testing::Pending<std::optional<QStringList>>> categoryResult;
        std::optional<testing::Pending<std::optional<QString>>> siteResult;
        if (categories)
            categoryResult.emplace(showMapCategoryPicker(map, offered, {QStringLiteral("4")}, 2,
                                                         operation.categories(), &active));
        else
            siteResult.emplace(showMapSitePicker(map, sites(), QStringLiteral("20"), 2, operation.site(), &active));
        const QString apply = screenshot + QStringLiteral("-apply");
        // The dialog appears after the call has returned, so its Apply button is the sign that it
        // is ready.
        QVERIFY(waitUntil([&] { return harness.find(apply) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.find(screenshot + QStringLiteral("-row-2")));
        // Taken before the themes take over the harness, so the picture shows the dialog in its
        // initial look.
        harness.saveScreenshot(screenshot);
        // Readable at every width, in each theme.
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        const QStringList found = themes.sweep(harness, {screenshot, {}, {}}, screenshot + QStringLiteral("-check"));
        // The sweep returns its findings as text; joining them puts every problem into the failure
        // message at once.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // A tap outside the dialog does not close it.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.find(apply));
        QVERIFY(harness.tap(apply));
        QVERIFY(waitUntil([&] { return operation.calls.size() == 1; }));
        // Settled only after the call has been seen, so the dialog really goes through its saving
        // state before it closes.
        operation.done.set();
        if (categories) {
            QCOMPARE(operation.calls.first(), QVariant(QStringList{QStringLiteral("4")}));
            // The caller gets the very choice that was sent, and only after the save succeeded. An
            // empty optional means that the dialog closed without one.
            QCOMPARE(categoryResult->get(), std::optional<QStringList>(QStringList{QStringLiteral("4")}));
        } else {
            QCOMPARE(operation.calls.first(), QVariant(QStringLiteral("20")));
            QCOMPARE(siteResult->get(), std::optional<QString>(QStringLiteral("20")));
        }
        QVERIFY(waitUntil([&] { return harness.find(apply) == nullptr; }));
    }

    // The notifier is off before the dialog opens, so there is no later change to react to; the
    // picker has to check the state itself and leave. Otherwise the caller would wait on a dialog
    // for a view that is gone.
    void aPickerOpenedForAGoneViewRemovesItself()
    {
        testing::QmlHarness harness(QSize(600, 760));
        QVERIFY(harness.loadInline(navigatorQml));
        auto* map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        QVERIFY(map);
        MapAssignmentActive active(false);
        ControlledApply operation;
        auto pending = start(showMapCategoryPicker(map, pumps(), {}, 1, operation.categories(), &active));
        // The empty optional is distinct from an empty list, which would mean that the user
        // applied no categories.
        QCOMPARE(pending.get(), std::optional<QStringList>());
        QVERIFY(operation.calls.isEmpty());
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) == nullptr; }));
    }
};

// Returns the base type, so the runner can own and run the test without seeing its class.
std::unique_ptr<QObject> makeAssignmentPickerTest()
{
    return std::make_unique<AssignmentPickerTest>();
}

} // namespace vantorel

#include "test_assignment_pickers.moc"
