/*
 * Qt Test cases that drive MapSavedViewsSheetState against a preferences store kept in a temporary
 * folder. A harness builds the store, account, current view and sheet, then finishes the first
 * load in its constructor, so a test begins with a loaded sheet. Tests run the sheet's tasks and
 * read the outcome from its list of views, its name field, its error texts and its busy flag.
 * Opening a view goes through a callback supplied by the harness, which records the view and can
 * be told to throw. The rules for names, description lines and error sentences are static and are
 * tested without a harness.
 */
#include "live_map/controls/map_saved_views_sheet.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace vantorel::testing {

namespace {

// Sets only the fields that the sheet's description line is made from; anything else in the field
// struct keeps its default.
MapViewPreferences viewOf(QString provider, bool satellite, QString search, QStringList statuses, QString power)
{
    MapViewPreferencesFields f;
    f.provider = std::move(provider);
    f.satellite = satellite;
    f.search = std::move(search);
    f.statuses = std::move(statuses);
    f.power = std::move(power);
    return MapViewPreferences(f);
}

// Members are initialised in declaration order and the sheet's initialiser uses the store, account
// and current view, so the sheet has to stay last. The lambdas capture this, so a harness must not
// be copied or moved.
struct SheetHarness
{
    QTemporaryDir folder;
    MapViewPreferencesStore store{[this] { return folder.path(); }};
    MapViewScope account{QUrl(QStringLiteral("https://platform.test")), 42};
    MapViewPreferences current = viewOf("google", true, "crane", {"normal"}, "all");
    QList<MapViewPreferences> applied;
    // Left empty, it tests false and applying succeeds. A test sets it to a function that throws
    // to make applying fail.
    std::function<void()> applyFailure;
    MapSavedViewsSheetState sheet{store, account, current, [this](MapViewPreferences view) -> QCoro::Task<> {
                                      // Recorded before the failure hook runs, so an attempt that
                                      // throws is still counted.
                                      applied.append(view);
                                      if (applyFailure)
                                          applyFailure();
                                      // Makes the lambda a coroutine, so an exception from the
                                      // hook is kept in the task and surfaces where the task is
                                      // awaited.
                                      co_return;
                                  }};

    SheetHarness() { run(sheet.loadTask()); }

    QStringList names() const
    {
        QStringList out;
        for (const QVariant& view : sheet.views())
            out.append(view.toMap().value("name").toString());
        return out;
    }

    // Needs at least one view in the sheet, because first() must not be called on an empty list.
    QString firstId() const { return sheet.views().first().toMap().value("id").toString(); }
};

} // namespace

// A slot whose name ends in _data fills the table for the slot it is named after, which then runs
// once per row. Q_OBJECT in a source file is why the generated moc file is included at the end.
class MapSavedViewsSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("passes");
        QTest::newRow("only spaces") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a bell inside") << QString("Depot\u0007yard") << false;
        QTest::newRow("delete inside") << QString("Depot\u007F") << false;
        // The trailing tab is itself a control character, so this row passes only if the ends are
        // trimmed before control characters are looked for.
        QTest::newRow("surrounding blanks are trimmed") << " Sydney fleet\t" << true;
    }

    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, passes);
        // The result is the sentence of refusal, so an empty optional means that the name passes.
        const std::optional<QString> sentence = MapSavedViewsSheetState::validateName(name);
        QCOMPARE(!sentence, passes);
        if (sentence)
            QCOMPARE(*sentence, "Enter a name for this map view.");
    }

    void descriptionLine_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("line");
        QTest::newRow("all five parts") << "google" << true << "crane" << QStringList{"normal", "active"}
                                        << "disconnected"
                                        << "Google Maps · Satellite · Search: crane · 2 status filters · Power filter";
        QTest::newRow("defaults: two parts") << "mapbox" << false << "" << QStringList{} << "all"
                                             << "Mapbox · Road";
        QTest::newRow("one status, no plural") << "apple" << false << "" << QStringList{"normal"} << "all"
                                               << "Apple Maps · Road · 1 status filter";
    }

    void descriptionLine()
    {
        QFETCH(QString, provider);
        QFETCH(bool, satellite);
        QFETCH(QString, search);
        QFETCH(QStringList, statuses);
        QFETCH(QString, power);
        QFETCH(QString, line);
        QCOMPARE(MapSavedViewsSheetState::description(viewOf(provider, satellite, search, statuses, power)), line);
    }

    void failureSentences()
    {
        // Taking the error by its own type matters: make_exception_ptr copies by static type, and
        // a base class parameter would slice the error and lose the type that message() goes by.
        const auto sentence = [](auto error) {
            return MapSavedViewsSheetState::message(std::make_exception_ptr(error));
        };
        QCOMPARE(sentence(MapViewStorageException("You can save up to 100 map views.")),
                 "You can save up to 100 map views.");
        QCOMPARE(sentence(LiveMapFormatError("Invalid saved map view.")), "Invalid saved map view.");
        QCOMPARE(sentence(std::logic_error("Your account changed. Reopen the map.")),
                 "Your account changed. Reopen the map.");
        // The text of a plain runtime_error is not shown to the user; a general sentence takes its
        // place.
        QCOMPARE(sentence(std::runtime_error("disk on fire")), "Could not update your map view. Please try again.");
    }

    void savesRenamesAndDeletes()
    {
        SheetHarness h;
        QVERIFY(!h.sheet.busy());
        QVERIFY(h.sheet.loaded());
        QVERIFY(h.sheet.views().isEmpty());

        h.sheet.setName("   ");
        run(h.sheet.saveTask());
        QCOMPARE(h.sheet.nameError(), "Enter a name for this map view.");
        QVERIFY(h.sheet.views().isEmpty());

        // Typing a new name clears the earlier refusal at once, without waiting for the next save.
        h.sheet.setName(" Sydney fleet ");
        QVERIFY(h.sheet.nameError().isEmpty());
        run(h.sheet.saveTask());
        QCOMPARE(h.names(), QStringList{"Sydney fleet"});
        QVERIFY(h.sheet.name().isEmpty());
        // The harness's current view is what gets saved: its one status gives "1 status filter",
        // and power "all" adds no part.
        QCOMPARE(h.sheet.views().first().toMap().value("description").toString(),
                 "Google Maps · Satellite · Search: crane · 1 status filter");

        run(h.sheet.renameTask(h.firstId(), " Brisbane "));
        QCOMPARE(h.names(), QStringList{"Brisbane"});
        // A name the rule refuses is not sent.
        run(h.sheet.renameTask(h.firstId(), "  "));
        QCOMPARE(h.names(), QStringList{"Brisbane"});

        run(h.sheet.removeTask(h.firstId()));
        QVERIFY(h.sheet.views().isEmpty());
        // An empty list after the last removal still counts as loaded.
        QVERIFY(h.sheet.loaded());
        QVERIFY(h.sheet.errorText().isEmpty());
    }

    void aLongNameIsCutAndTrimmed()
    {
        SheetHarness h;
        // One space and 120 letters make 121 characters. The field keeps the first 100, the space
        // and 99 letters, and saving trims the space, which leaves 99. Trimming before the cut
        // would have left 100.
        h.sheet.setName(u' ' + QString(120, u'x'));
        QCOMPARE(h.sheet.name().size(), 100);
        run(h.sheet.saveTask());
        QCOMPARE(h.names(), QStringList{QString(99, u'x')});
    }

    void theHundredAndFirstIsRefusedAndTheNameKept()
    {
        SheetHarness h;
        // Filled through the store under the sheet's own account, so the sheet has to load again
        // before it lists these views.
        for (int i = 0; i < MapViewDocument::maximumViews; ++i)
            run(h.store.create(h.account, QStringLiteral("View %1").arg(i), h.current));
        run(h.sheet.loadTask());
        QCOMPARE(h.sheet.views().size(), 100);
        h.sheet.setName("One more");
        run(h.sheet.saveTask());
        QCOMPARE(h.sheet.errorText(), "You can save up to 100 map views.");
        // A successful save empties the field; a refused one keeps the name so that it need not be
        // typed again.
        QCOMPARE(h.sheet.name(), "One more");
        QCOMPARE(h.sheet.views().size(), 100);
        QVERIFY(!h.sheet.busy());
    }

    void openingAppliesAndCloses_data()
    {
        QTest::addColumn<bool>("accountChanged");
        QTest::newRow("applied") << false;
        QTest::newRow("the account changed") << true;
    }

    void openingAppliesAndCloses()
    {
        QFETCH(bool, accountChanged);
        SheetHarness h;
        // Uses another provider than the harness's current view, so the check below proves that
        // the stored view is applied and not the current one.
        run(h.store.create(h.account, "Depot", viewOf("mapbox", false, "", {}, "all")));
        run(h.sheet.loadTask());
        if (accountChanged)
            h.applyFailure = [] { throw std::logic_error("Your account changed. Reopen the map."); };
        QSignalSpy finished(&h.sheet, &MapSavedViewsSheetState::finished);
        run(h.sheet.openTask(h.firstId()));
        QCOMPARE(h.applied.size(), 1);
        QCOMPARE(h.applied.first().fields().provider, "mapbox");
        // The finished signal is withheld when applying throws, and the reason appears as the
        // sheet's error text instead.
        QCOMPARE(finished.size(), accountChanged ? 0 : 1);
        QCOMPARE(h.sheet.errorText(), accountChanged ? QString("Your account changed. Reopen the map.") : QString());
        QVERIFY(!h.sheet.busy());
    }
};

std::unique_ptr<QObject> makeMapSavedViewsSheetTest()
{
    return std::make_unique<MapSavedViewsSheetTest>();
}

} // namespace vantorel::testing

#include "test_map_saved_views_sheet.moc"
