/*
 * Drives a keyed list model from one set of rows to another and checks that its signals alone are
 * enough to follow the change. Rows are written as short texts, which a helper parses into
 * entries. Each data row gives the texts before and after, with the insertion and removal signals
 * expected between them. The test keeps its own copy of the rows, lets the signal handlers edit it
 * during the second setRows, then compares it with the wanted rows.
 */
#include "core_test_registry.h"

#include "core/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace {

class Entry
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int value MEMBER value)

public:
    QString name;
    int value = 0;
    // The key is the name alone while equality also compares the value, so "b=1" and "b=2" are the
    // same row with changed content.
    const QString& key() const { return name; }
    friend bool operator==(const Entry&, const Entry&) = default;
};

/// "a=1 b" as rows: name, then the value (0 when left out).
QList<Entry> entries(const QString& text)
{
    QList<Entry> rows;
    // Skipping empty parts makes an empty text give no rows instead of one row with an empty name.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char('='));
        rows.append(Entry{parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 0});
    }
    return rows;
}

} // namespace

class KeyedListModelTest : public QObject
{
    Q_OBJECT

private slots:
    // A view that follows only the model's signals ends with the model's rows, a row that stays
    // is never taken out and put back (its delegate is kept), and a list that grows or shrinks
    // at its end is one insertion or one removal.
    void aViewFollowingTheSignalsEndsWithTheRows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Both numbers count signals, not rows: three rows arriving together are one insertion.
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("removals");
        QTest::newRow("emptied for a new search") << "a b c d"
                                                  << "" << 0 << 1;
        QTest::newRow("the first page") << ""
                                        << "a b c" << 1 << 0;
        QTest::newRow("the next page") << "a b"
                                       << "a b c d" << 1 << 0;
        QTest::newRow("the end cut off") << "a b c d"
                                         << "a b" << 0 << 1;
        QTest::newRow("the same") << "a=1 b=2"
                                  << "a=1 b=2" << 0 << 0;
        QTest::newRow("a row changed") << "a=1 b=1 c=1"
                                       << "a=1 b=2 c=1" << 0 << 0;
        QTest::newRow("the last row changed and one added") << "a b=1"
                                                            << "a b=2 c" << 1 << 0;
        // Moves are in neither count, so a pure reordering expects zero for both.
        QTest::newRow("the order turned") << "a b c"
                                          << "c a b" << 0 << 0;
        // The rows a, c and e go, and kept rows lie between them, so they make three separate
        // removals.
        QTest::newRow("a search narrows") << "a b c d e"
                                          << "b d" << 0 << 3;
        QTest::newRow("one in the middle") << "a c"
                                           << "a b c" << 1 << 0;
        QTest::newRow("all new") << "a b"
                                 << "c d" << 1 << 1;
        QTest::newRow("a key twice") << "a b"
                                     << "a b a" << 1 << 0;
    }

    void aViewFollowingTheSignalsEndsWithTheRows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, insertions);
        QFETCH(int, removals);

        KeyedListModel<Entry> model;
        model.setRows(entries(before));
        // Attached after the first fill, so it watches the update under test and reports a broken
        // model contract as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int nameRole = KeyedListModel<Entry>::role("name");
        const int valueRole = KeyedListModel<Entry>::role("value");
        const auto read = [&](int row) {
            const QModelIndex at = model.index(row);
            return Entry{at.data(nameRole).toString(), at.data(valueRole).toInt()};
        };

        // From here on only the handlers below change this copy, so a missing or wrong signal
        // shows up as a difference at the end.
        QList<Entry> shown = entries(before);
        QStringList takenOut;
        int inserted = 0;
        int removed = 0;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            ++inserted;
            for (int row = first; row <= last; ++row)
                shown.insert(row, read(row));
        });
        // Going from the last row to the first keeps the remaining row numbers valid while rows
        // are taken out.
        connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex&, int first, int last) {
            ++removed;
            for (int row = last; row >= first; --row)
                takenOut.append(shown.takeAt(row).name);
        });
        // Qt gives the target as a position before the move, whereas QList::move wants the final
        // index. Row 0 moved behind row 2 arrives with a target of 3 and becomes move(0, 2); a
        // move upwards needs no correction.
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [&](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    QCOMPARE(first, last);
                    shown.move(first, to > first ? to - 1 : to);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                        shown[row] = read(row);
                });
        QSignalSpy counted(&model, &KeyedListModelBase::countChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setRows(entries(after));

        QCOMPARE(shown, entries(after));
        QCOMPARE(model.rows(), entries(after));
        QCOMPARE(inserted, insertions);
        QCOMPARE(removed, removals);
        // A reset would make a view drop all its delegates, even if the final rows were right.
        QCOMPARE(resets.count(), 0);
        // The count signal follows the net size: "a b" to "c d" removes and inserts, yet expects
        // none.
        QCOMPARE(counted.count(), entries(before).size() == entries(after).size() ? 0 : 1);
        QSet<QString> there;
        for (const Entry& was : entries(before))
            there.insert(was.name);
        for (const Entry& stays : entries(after))
            if (there.contains(stays.name))
                QVERIFY2(!takenOut.contains(stays.name), qPrintable(stays.name + QStringLiteral(" was taken out")));
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::KeyedListModelTest);

#include "test_keyed_list_model.moc"
