/*
 * Feeds a tab list model one list of rows after another and checks that views hear of the
 * difference as inserts, removals, moves and data changes, with no model reset. Short specs such
 * as "a b* c" are turned into rows by one helper, and the titles are read back by another, so a
 * table entry only has to state before, after and the expected counts. Further tests hold a
 * persistent index across such a change and compare role names with role numbers.
 */
#include "webview_test_registry.h"

#include "webview/workspace_tab_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace {

// "a" is tab a titled "a"; "a*" is tab a with another title.
QList<WorkspaceTabRow> rowsOf(const QString& spec)
{
    QList<WorkspaceTabRow> rows;
    // SkipEmptyParts makes the empty spec give no rows; a plain split would return one empty part
    // and so one row with an empty id.
    for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        WorkspaceTabRow row;
        // The id is the first character alone, so "b" and "b*" are the same tab under two titles.
        // Two parts that begin with the same letter would give duplicate ids.
        row.id = part.left(1);
        row.title = part;
        rows.append(row);
    }
    return rows;
}

// Reads through data() and the title role, the way a view does, so a wrong role mapping shows up
// here even where rows() is right.
QStringList titlesIn(const WorkspaceTabListModel& model)
{
    QStringList titles;
    for (int i = 0; i < model.rowCount(); ++i)
        titles.append(model.data(model.index(i), WorkspaceTabListModel::role("title")).toString());
    return titles;
}

} // namespace

class WorkspaceTabListModelTest : public QObject
{
    Q_OBJECT

private slots:
    // The inserted and removed columns count rows, while moved and changed count signals. A new
    // entry has to follow the same split, since the test compares them differently.
    void aNewListArrivesAsStepsNeverAReset_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::newRow("nothing changes") << "a b c"
                                         << "a b c" << 0 << 0 << 0 << 0;
        QTest::newRow("a tab opens at the end") << "a b"
                                                << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("a tab opens in the middle") << "a c"
                                                   << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("a tab closes") << "a b c"
                                      << "a c" << 0 << 1 << 0 << 0;
        QTest::newRow("a title changes") << "a b c"
                                         << "a b* c" << 0 << 0 << 0 << 1;
        QTest::newRow("the last tab moves to the front") << "a b c"
                                                         << "c a b" << 0 << 0 << 1 << 0;
        // Two moves are expected, although moving a to the end alone would do. The count fits
        // filling positions from the front: b goes up to 0, giving b a c, then c goes up to 1,
        // giving b c a.
        QTest::newRow("the first tab moves to the end") << "a b c"
                                                        << "b c a" << 0 << 0 << 2 << 0;
        // Here b and c go, which leaves a d; d moves to the front, e is inserted between them, and
        // d takes the title "d*". That makes one insert, two removals, one move and one change,
        // and the row count falls from 4 to 3.
        QTest::newRow("all at once") << "a b c d"
                                     << "d* e a" << 1 << 2 << 1 << 1;
        QTest::newRow("from none") << ""
                                   << "a b" << 2 << 0 << 0 << 0;
        QTest::newRow("to none") << "a b"
                                 << "" << 0 << 2 << 0 << 0;
    }
    void aNewListArrivesAsStepsNeverAReset()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);
        WorkspaceTabListModel model;
        // The starting rows are set before the spies exist, so their own inserts are not counted.
        model.setRows(rowsOf(before));
        // The tester listens to the model's signals and fails the test when they contradict its
        // state, for instance when rowCount() does not match an announced insert.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &WorkspaceTabListModel::countChanged);

        model.setRows(rowsOf(after));
        // The expected list is split with SkipEmptyParts too, so that "to none" compares with an
        // empty list and not with one empty title.
        QCOMPARE(titlesIn(model), after.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // Compares whole rows, ids included, where the line before saw only titles.
        QCOMPARE(model.rows(), rowsOf(after));
        // A run of rows may come as one range; what counts is how many rows came and went.
        const auto rowsIn = [](const QSignalSpy& spy) {
            // Both signals carry the parent, the first row and the last row, and last is
            // inclusive: a range from 0 to 1 is two rows, hence the + 1.
            int rows = 0;
            for (const QList<QVariant>& range : spy)
                rows += range.at(2).toInt() - range.at(1).toInt() + 1;
            return rows;
        };
        QCOMPARE(rowsIn(inserts), inserted);
        QCOMPARE(rowsIn(removals), removed);
        QCOMPARE(moves.size(), moved);
        QCOMPARE(changes.size(), changed);
        QCOMPARE(resets.size(), 0);
        // The count signal comes at most once per new list, however many steps it took: "all at
        // once" inserts 1 and removes 2 but announces one change. With equal numbers in and out
        // the count stands and no signal is expected.
        QCOMPARE(counts.size(), inserted == removed ? 0 : 1);
    }

    // A view's delegate of a tab that stays keeps pointing at that tab.
    void aTabThatStaysKeepsItsIndex()
    {
        WorkspaceTabListModel model;
        model.setRows(rowsOf(QStringLiteral("a b c")));
        // A persistent index is adjusted by the model's row signals, and a reset would invalidate
        // it. Tab b starts at row 1; a is dropped, d is added and c goes ahead of it, so it must
        // end at row 2 with its new title.
        const QPersistentModelIndex b = model.index(1);
        model.setRows(rowsOf(QStringLiteral("c d b*")));
        QVERIFY(b.isValid());
        QCOMPARE(b.row(), 2);
        QCOMPARE(b.data(WorkspaceTabListModel::role("tabId")).toString(), QStringLiteral("b"));
        QCOMPARE(b.data(WorkspaceTabListModel::role("title")).toString(), QStringLiteral("b*"));
    }

    void rolesAreNamedForTheView()
    {
        const QHash<int, QByteArray> roles = WorkspaceTabListModel().roleNames();
        // Checks that role() and roleNames() agree in both directions, since the view binds by
        // name and the C++ side looks up by number.
        for (const char* name : {"tabId", "title", "loading", "sessionLabel", "sessionEmail", "sessionColour", "icon",
                                 "isWebTab", "canRefresh"})
            QCOMPARE(roles.value(WorkspaceTabListModel::role(name)), QByteArray(name));
        // An unknown name gives -1. The tab's id is offered as "tabId", so plain "id" counts as
        // unknown.
        QCOMPARE(WorkspaceTabListModel::role("id"), -1);
        WorkspaceTabListModel model;
        model.setRows(rowsOf(QStringLiteral("a")));
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        // With n named roles numbered on from Qt::UserRole + 1, this is the first number past
        // them. It must give an invalid variant, as the unnamed display role does.
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 1 + int(roles.size())).isValid());
    }
};

static testing::RegisterWebviewTest<WorkspaceTabListModelTest> registerTabListModel;

} // namespace vantorel

#include "test_workspace_tab_list_model.moc"
