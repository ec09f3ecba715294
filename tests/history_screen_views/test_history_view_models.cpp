/*
 * Checks how two list models and a linked state announce changes, comparing what they tell with
 * exact expected lists. Short texts are turned into rows or markers, handed to a model, and read
 * back through its roles in the same notation. For the model tests, toldBy runs a setup step, then
 * attaches a recorder, then runs the change, so only signals from the change are compared. The
 * linked state is tested separately with a signal spy and a small subclass whose value can change
 * silently.
 */
#include "live_map/history/history_linked_state.h"
#include "live_map/history/history_map_marks_view.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_selected_record.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace vantorel::testing {

namespace {

/// "label=value" rows from a compact "a=1,b=2" text.
HistoryFieldRows fieldRows(const QString& text)
{
    HistoryFieldRows rows;
    // Skipping empty parts makes an empty text give no rows at all, which is how the "no record"
    // and "from none" cases are written.
    for (const QString& row : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(u'=');
        // The label always exists because split returns at least one part; value(1) gives an empty
        // string when there is no "=". Texts must not hold a second "=", since anything after it
        // is dropped.
        rows.append({parts.at(0), parts.value(1)});
    }
    return rows;
}

/// Each place as "label=value", or "hidden" with both texts empty, as the roles tell it.
QStringList modelRows(const QAbstractItemModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QString label = model.index(i, 0).data(HistoryFieldRowsModel::LabelRole).toString();
        const QString value = model.index(i, 0).data(HistoryFieldRowsModel::ValueRole).toString();
        const bool shown = model.index(i, 0).data(HistoryFieldRowsModel::ShownRole).toBool();
        // "stale" marks a place that is hidden but still carries a label or value. No expected
        // list contains it, so leftover text in a hidden place fails the comparison.
        out.append(shown ? label + u'=' + value : label.isEmpty() && value.isEmpty() ? u"hidden"_qs : u"stale"_qs);
    }
    return out;
}

/// The same as the places' entries tell it.
QStringList entryRows(const QAbstractItemModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        // The cast yields null when the role holds no such object, so that place reads "none"
        // instead of crashing the test.
        const auto* entry = model.index(i, 0).data(HistoryFieldRowsModel::EntryRole).value<HistoryFieldRow*>();
        out.append(!entry ? u"none"_qs
                          : entry->shown() ? entry->label() + u'=' + entry->value()
                          : entry->label().isEmpty() && entry->value().isEmpty() ? u"hidden"_qs : u"stale"_qs);
    }
    return out;
}

// Collects the entries' addresses in row order. They are only compared with each other, to tell a
// kept entry from a new one with the same texts.
QList<const QObject*> entryObjects(const QAbstractItemModel& model)
{
    QList<const QObject*> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.index(i, 0).data(HistoryFieldRowsModel::EntryRole).value<QObject*>());
    return out;
}

/// Markers from "key@longitude" entries.
QList<HistoryMapMark> mapMarks(const QString& text)
{
    QList<HistoryMapMark> marks;
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u'@');
        HistoryMapMark mark;
        // The key alone decides the kind: "selected" gives Selected, and any other key, even
        // "first" or "last", gives Refuel.
        mark.kind = parts.at(0) == u"selected" ? HistoryMapMark::Kind::Selected : HistoryMapMark::Kind::Refuel;
        mark.key = parts.at(0);
        // Latitude is the same for every marker, so a marker that keeps its key can differ only in
        // longitude. Each entry needs its "@", as at(1) requires a second part.
        mark.at = GeoPoint{-27.5, parts.at(1).toDouble()};
        marks.append(mark);
    }
    return marks;
}

// Writes the markers back in the notation mapMarks reads, so the result can be compared with the
// test's own text. Whole longitudes come back unchanged: 3.0 prints as "3".
QString modelMarks(const QAbstractItemModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.index(i, 0).data(HistoryMapMarksModel::KeyRole).toString() + u'@'
                   + QString::number(model.index(i, 0).data(HistoryMapMarksModel::LongitudeRole).toDouble()));
    return out.join(u',');
}

/// What a model told its views: "reset", "+row", "-row" and "~row:" with the changed roles, in
/// order.
struct ModelChanges
{
    QStringList told;
    QList<QMetaObject::Connection> connections;

    // The lambdas hold this object's address, so a recorder must stay where it was built, and the
    // model must outlive it.
    explicit ModelChanges(QAbstractItemModel& model)
    {
        connections << QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { told.append("reset"); });
        connections << QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                                        [this](const QModelIndex&, int first, int last) {
                                            // A range is spelled out row by row, so one insertion
                                            // of rows 1 to 2 reads "+1", "+2", just like two
                                            // single insertions.
                                            for (int i = first; i <= last; ++i)
                                                told.append(u'+' + QString::number(i));
                                        });
        connections << QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                                        [this](const QModelIndex&, int first, int last) {
                                            // Counted down, so removing rows 0 to 1 in one go
                                            // reads "-1", "-0", the same as removing them singly
                                            // from the end.
                                            for (int i = last; i >= first; --i)
                                                told.append(u'-' + QString::number(i));
                                        });
        connections << QObject::connect(&model, &QAbstractItemModel::dataChanged,
                                        [this, &model](const QModelIndex& from, const QModelIndex& to,
                                                       const QList<int>& roles) {
                                            // Names keep the order in which the model lists its
                                            // roles, so "label+value+shown" also fixes that order.
                                            QStringList names;
                                            for (int role : roles)
                                                names.append(QString::fromUtf8(model.roleNames().value(role)));
                                            for (int i = from.row(); i <= to.row(); ++i)
                                                told.append(u'~' + QString::number(i) + u':' + names.join(u'+'));
                                        });
    }
    ~ModelChanges()
    {
        // The connections have no receiver object that would end them, so without this a later
        // signal would append to a destroyed list.
        for (const QMetaObject::Connection& c : std::as_const(connections))
            QObject::disconnect(c);
    }
};

/// What `model` tells its views while `change` runs, after `prepare`; the model is checked for
/// consistency throughout.
QStringList toldBy(QAbstractItemModel& model, const std::function<void()>& prepare, const std::function<void()>& change)
{
    // Created before the setup so that the setup's changes are checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    prepare();
    // Attached only after the setup; otherwise its insertions would appear among the changes under
    // test.
    ModelChanges changes(model);
    change();
    return changes.told;
}

/// A linked state with one value of its own.
class OneValueState : public HistoryLinkedState
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)

public:
    int value() const { return m_value; }
    /// Changes the value and, with `tell`, tells it itself.
    void setValue(int value, bool tell)
    {
        // Stored without comparing, so with `tell` the signal goes out even for an equal value,
        // and without it nobody hears of the change until the link's next signal.
        m_value = value;
        if (tell)
            emit changed();
    }

private:
    int m_value = 0;
};

} // namespace

/// The field cards' and the map markers' models: a new set changes only what differs, so the
/// views keep their items across a replay tick.
class HistoryViewModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row below runs the test once with a new model. "told" is the exact list of changes in
    // order, and "places" includes hidden ones.
    void fieldRowsChangeOnlyWhatDiffers_data()
    {
        QTest::addColumn<QString>("before"); // sets of rows one after the other, split by "|"
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("places");
        QTest::newRow("the same rows: nothing") << "Time=1,Speed=2" << "Time=1,Speed=2" << QStringList{}
                                                << QStringList{"Time=1", "Speed=2"};
        QTest::newRow("one value changed: that row") << "Time=1,Speed=2,Fix=yes" << "Time=1,Speed=3,Fix=yes"
                                                     << QStringList{"~1:value"}
                                                     << QStringList{"Time=1", "Speed=3", "Fix=yes"};
        QTest::newRow("a label changed: that row") << "Time=1,Speed=2" << "Time=1,Odometer=2"
                                                   << QStringList{"~1:label"} << QStringList{"Time=1", "Odometer=2"};
        QTest::newRow("more rows: added at the end") << "Time=1" << "Time=2,Speed=3,Fix=no"
                                                     << QStringList{"~0:value", "+1", "+2"}
                                                     << QStringList{"Time=2", "Speed=3", "Fix=no"};
        QTest::newRow("fewer rows: the rest hide and stay")
            << "Time=1,Speed=2,Fix=no" << "Time=1" << QStringList{"~1:label+value+shown", "~2:label+value+shown"}
            << QStringList{"Time=1", "hidden", "hidden"};
        // The setup leaves three places with 1 and 2 hidden. Four new rows then refill those two,
        // and only the fourth needs an insertion, "+3".
        QTest::newRow("more rows again: hidden places first, then added")
            << "Time=1,Speed=2,Fix=no|Time=1" << "Time=1,Odometer=5,Fix=yes,Hours=7"
            << QStringList{"~1:label+value+shown", "~2:label+value+shown", "+3"}
            << QStringList{"Time=1", "Odometer=5", "Fix=yes", "Hours=7"};
        // The value was empty while hidden and stays empty, so only label and shown are told.
        QTest::newRow("a hidden place shows with an empty value") << "Time=1,Note=|Time=1" << "Time=1,Note="
                                                                 << QStringList{"~1:label+shown"}
                                                                 << QStringList{"Time=1", "Note="};
        QTest::newRow("no record: every row hides") << "Time=1,Speed=2" << ""
                                                    << QStringList{"~0:label+value+shown", "~1:label+value+shown"}
                                                    << QStringList{"hidden", "hidden"};
        // Splitting the empty "before" by "|" still gives one empty text, so the model is first
        // given an empty set.
        QTest::newRow("from none") << "" << "Time=1" << QStringList{"+0"} << QStringList{"Time=1"};
    }

    void fieldRowsChangeOnlyWhatDiffers()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, told);
        QFETCH(QStringList, places);
        HistoryFieldRowsModel model;
        QList<const QObject*> entriesBefore;
        QCOMPARE(toldBy(
                     model,
                     [&] {
                         for (const QString& rows : before.split(u'|'))
                             model.setRows(fieldRows(rows));
                         // Taken after the last setup set, so it includes the entries of places
                         // that are hidden by then.
                         entriesBefore = entryObjects(model);
                     },
                     [&] { model.setRows(fieldRows(after)); }),
                 told);
        QCOMPARE(modelRows(model), places);
        QCOMPARE(entryRows(model), places);
        // Hidden places don't count here: after going from three rows to "Time=1", the model has
        // three places but rows() gives one row.
        QCOMPARE(model.rows(), fieldRows(after));
        // A place keeps its entry, which the card's row item holds.
        QCOMPARE(entryObjects(model).mid(0, entriesBefore.size()), entriesBefore);
    }

    void marksChangeByKey_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("the pin moves: its row only")
            << "first@1,last@5,selected@2" << "first@1,last@5,selected@3" << QStringList{"~2:longitude"};
        QTest::newRow("nothing moves: nothing") << "first@1,selected@2" << "first@1,selected@2" << QStringList{};
        // "fuel" shifts from row 2 to row 3 through the insertion alone; no change is told for it.
        QTest::newRow("the pin appears between") << "first@1,last@5,fuel@4" << "first@1,last@5,selected@3,fuel@4"
                                                << QStringList{"+2"};
        QTest::newRow("the pin goes") << "first@1,last@5,selected@3,fuel@4" << "first@1,last@5,fuel@4"
                                      << QStringList{"-2"};
        // Row numbers hold at the moment of telling: once "report" leaves row 0, "selected" is row
        // 1, where its move is told, and "fuel" then enters at row 2.
        QTest::newRow("one goes, another comes, one moves")
            << "report@0,first@1,selected@2" << "first@1,selected@3,fuel@4" << QStringList{"-0", "~1:longitude", "+2"};
        // Both keys stay but swap places, which is expected as one reset rather than as removals
        // and insertions.
        QTest::newRow("a kept marker moves in the order: reset")
            << "first@1,last@5,selected@2" << "first@1,selected@2,last@5" << QStringList{"reset"};
        QTest::newRow("a repeated key: reset") << "first@1" << "first@1,first@2" << QStringList{"reset"};
        QTest::newRow("every marker goes") << "first@1,last@5" << "" << QStringList{"-1", "-0"};
    }

    void marksChangeByKey()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, told);
        HistoryMapMarksModel model;
        QCOMPARE(toldBy(
                     model, [&] { model.setMarks(mapMarks(before)); }, [&] { model.setMarks(mapMarks(after)); }),
                 told);
        QCOMPARE(modelMarks(model), after);
        QCOMPARE(model.marks(), mapMarks(after));
    }

    // A change of the link (every replay tick) is told to the state's view only when one of the
    // state's values changed since the view last heard of them, however it heard.
    void aLinkedStateTellsOnlyChangedValues()
    {
        // Declared before the state, so the state is destroyed first and its link outlives it.
        HistoryReplayLink link;
        OneValueState state;
        state.setLink(&link);
        // Attached after setLink, so any signal from linking itself is not counted.
        QSignalSpy changed(&state, &HistoryLinkedState::changed);
        emit link.changed();
        QCOMPARE(changed.size(), 0);
        // Silent change: the count rises only with the link's next signal, and a second link
        // signal with the value still 1 adds nothing.
        state.setValue(1, false);
        emit link.changed();
        QCOMPARE(changed.size(), 1);
        emit link.changed();
        QCOMPARE(changed.size(), 1);
        // Told by the state itself, then back to what the link last told: the view shows 2, so
        // the return to 1 is told.
        state.setValue(2, true);
        QCOMPARE(changed.size(), 2);
        state.setValue(1, false);
        emit link.changed();
        // Comparing only with the value at the last link signal, 1, would miss this change and
        // leave the count at 2.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(state.value(), 1);
    }
};

// Gives the caller ownership of the test object as a plain QObject, so the class itself can stay
// private to this source.
std::unique_ptr<QObject> makeHistoryViewModelsTest()
{
    return std::make_unique<HistoryViewModelsTest>();
}

} // namespace vantorel::testing

#include "test_history_view_models.moc"
