/*
 * Tests the inbox list model by itself, with no hub or screen. Each test fills a model through
 * reset, changes it, and compares the ids in order, the values and the signals sent. The signals
 * matter because a view follows the model through them: a needless reset or a wrong row range
 * would show there even when the final list is right.
 */
#include "native_hub/native_inbox_items.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// Items differ only in id, title and acknowledgement, so a changed value can be told by its title.
// An empty title becomes "Alert " and the id.
NativeInboxItem item(const QString& id, const QString& title = QString(), bool acknowledged = false)
{
    NativeInboxItem made;
    made.id = id;
    made.title = title.isEmpty() ? QStringLiteral("Alert ") + id : title;
    made.assetId = QStringLiteral("5");
    made.assetName = QStringLiteral("Truck 5");
    made.occurredAt = QDateTime::fromMSecsSinceEpoch(1709596800000, Qt::UTC);
    made.acknowledged = acknowledged;
    return made;
}

QStringList ids(const NativeInboxItems& items)
{
    QStringList all;
    for (const NativeInboxItem& one : items.items())
        all.append(one.id);
    return all;
}

/// Every loaded id leads to its own row.
bool indexMatches(const NativeInboxItems& items)
{
    // Finds an index left stale by an insertion or removal, which the id order alone would not
    // show.
    for (int row = 0; row < items.size(); ++row)
        if (items.indexOf(items.items().at(row).id) != row)
            return false;
    return true;
}

} // namespace

class NativeInboxItemsTest : public QObject
{
    Q_OBJECT

private slots:
    // A further page that repeats a loaded id keeps one copy in the old row with the new value,
    // and only the new ids are inserted, at the end, in one run.
    void aFurtherPageKeepsTheFirstPlaceAndTheNewestValue()
    {
        NativeInboxItems items;
        items.reset({item("9"), item("8"), item("7")});
        QSignalSpy inserted(&items, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&items, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&items, &QAbstractItemModel::modelReset);
        // Here 8 is already loaded in row 1, 6 and 5 are new, and the second 6 repeats one from
        // the same page. The later value wins both times.
        items.append({item("6"), item("8", QStringLiteral("Changed")), item("5"), item("6", QStringLiteral("Later"))});
        QCOMPARE(ids(items), (QStringList{"9", "8", "7", "6", "5"}));
        QCOMPARE(items.find(QStringLiteral("8"))->title, QStringLiteral("Changed"));
        QCOMPARE(items.find(QStringLiteral("6"))->title, QStringLiteral("Later"));
        QVERIFY(indexMatches(items));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        // Three rows were loaded, so the two new ones take rows 3 to 4.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(inserted.at(0).at(2).toInt(), 4);
        // Only row 1 is announced as changed; the repeated 6 was merged before its row was
        // inserted.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    }

    // Changed rows stay in place; the rows the filter no longer wants go, and every id after
    // them still finds its row.
    void anUpdateReplacesInPlaceAndDropsWhatNoLongerBelongs()
    {
        NativeInboxItems items;
        items.reset({item("6"), item("5"), item("4", QString(), true), item("3"), item("2"), item("1")});
        QCOMPARE(items.acknowledgedCount(), 1);
        QSignalSpy removed(&items, &QAbstractItemModel::rowsRemoved);
        QSignalSpy acknowledged(&items, &NativeInboxItems::acknowledgedCountChanged);
        QHash<QString, NativeInboxItem> updates;
        updates.insert(QStringLiteral("5"), item("5", QStringLiteral("Acked"), true));
        updates.insert(QStringLiteral("3"), item("3", QStringLiteral("Gone"), true));
        updates.insert(QStringLiteral("1"), item("1", QStringLiteral("Gone too")));
        // An update for an id that is not loaded is ignored and adds no row.
        updates.insert(QStringLiteral("99"), item("99"));
        items.update(updates, [](const NativeInboxItem& one) { return !one.title.startsWith(QLatin1String("Gone")); });
        QCOMPARE(ids(items), (QStringList{"6", "5", "4", "2"}));
        QCOMPARE(items.find(QStringLiteral("5"))->title, QStringLiteral("Acked"));
        QVERIFY(indexMatches(items));
        QCOMPARE(items.indexOf(QStringLiteral("3")), -1);
        // Row 4 was acknowledged from the start and 5 becomes so. The update for 3 is acknowledged
        // too, but its row is dropped, which leaves 2.
        QCOMPARE(items.acknowledgedCount(), 2);
        QCOMPARE(acknowledged.size(), 1);
        // Rows 3 and 1 go in separate removals, since 2 stays between them.
        QCOMPARE(removed.size(), 2);
        // A change that leaves the count alone does not announce it.
        items.replace(item("6", QStringLiteral("Renamed")));
        QCOMPARE(acknowledged.size(), 1);
    }

    void removingOneRowMovesTheIdsAfterIt()
    {
        NativeInboxItems items;
        items.reset({item("3"), item("2", QString(), true), item("1")});
        items.remove(QStringLiteral("2"));
        // Removing an unknown id changes nothing.
        items.remove(QStringLiteral("404"));
        QCOMPARE(ids(items), (QStringList{"3", "1"}));
        QCOMPARE(items.indexOf(QStringLiteral("1")), 1);
        // The removed row was the only acknowledged one, so the count falls from 1 to 0.
        QCOMPARE(items.acknowledgedCount(), 0);
    }

    // The ticks and progress bars of rows show in the model's roles and change only those rows.
    void selectionAndPendingShowOnTheirRows()
    {
        NativeInboxItems items;
        items.reset({item("3"), item("2"), item("1")});
        QSignalSpy changed(&items, &QAbstractItemModel::dataChanged);
        items.setSelected({QStringLiteral("1")});
        items.setPending({QStringLiteral("3")});
        QCOMPARE(items.data(items.index(2), NativeInboxItems::SelectedRole).toBool(), true);
        QCOMPARE(items.data(items.index(1), NativeInboxItems::SelectedRole).toBool(), false);
        QCOMPARE(items.data(items.index(0), NativeInboxItems::PendingRole).toBool(), true);
        // One changed row for each call; the rows that keep their state are not announced.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 0);
    }
};

std::unique_ptr<QObject> makeNativeInboxItemsTest()
{
    return std::make_unique<NativeInboxItemsTest>();
}

} // namespace vantorel::testing

#include "test_native_inbox_items.moc"
