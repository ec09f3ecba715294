/*
 * Exercises the state behind a page's loading: whether the page is in front, and whether an answer
 * still belongs to its latest read. PanelFront is tried from a table, one condition change at a
 * time. PanelLoad is driven through sequences of activation, reads, drops and failures, where the
 * checks rely on the steps before them.
 */
#include "live_map_tests.h"

#include "live_map/client/panel_load.h"

#include <QTest>

#include <memory>

// Lets addColumn and QFETCH carry a Change. The macro specialises a template at global scope, so
// it stands outside the namespace and uses the full name.
Q_DECLARE_METATYPE(vantorel::PanelFront::Change)

namespace vantorel {

namespace {

using Change = PanelFront::Change;

/// "shown", "foreground" or "current" set to a value.
Change setCondition(PanelFront& front, const QString& condition, bool value)
{
    if (condition == QLatin1String("shown"))
        return front.setShown(value);
    if (condition == QLatin1String("foreground"))
        return front.setForeground(value);
    // Any other word ends up here, so a misspelt condition in a row would set "current" without
    // notice.
    return front.setCurrent(value);
}

} // namespace

class PanelLoadTest : public QObject
{
    Q_OBJECT

private slots:
    // A page is in front only while all three hold; each change says whether it came or went.
    void frontChanges_data()
    {
        // The first three columns are the state before, the next two the single change made, the
        // last two what must come of it.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("value");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("inFront");
        QTest::newRow("shown at last") << false << true << true << "shown" << true << Change::entered << true;
        QTest::newRow("hidden") << true << true << true << "shown" << false << Change::left << false;
        QTest::newRow("to the background") << true << true << true << "foreground" << false << Change::left << false;
        QTest::newRow("context gone") << true << true << true << "current" << false << Change::left << false;
        QTest::newRow("back to the foreground")
            << true << false << true << "foreground" << true << Change::entered << true;
        // The condition does change here, but the page is out of front both before and after,
        // hence stayed.
        QTest::newRow("shown in the background") << false << false << true << "shown" << true << Change::stayed << false;
        QTest::newRow("background while hidden")
            << false << true << true << "foreground" << false << Change::stayed << false;
        // The value set is the one already there. Being unchanged says nothing about being in
        // front: this row is, the next is not.
        QTest::newRow("shown again") << true << true << true << "shown" << true << Change::unchanged << true;
        QTest::newRow("hidden again") << false << true << true << "shown" << false << Change::unchanged << false;
    }
    void frontChanges()
    {
        QFETCH(bool, shown);
        QFETCH(bool, foreground);
        QFETCH(bool, current);
        QFETCH(QString, condition);
        QFETCH(bool, value);
        QFETCH(Change, change);
        QFETCH(bool, inFront);
        PanelFront front(PanelFront::Conditions{.shown = shown, .foreground = foreground, .current = current});
        QCOMPARE(setCondition(front, condition, value), change);
        QCOMPARE(front.inFront(), inFront);
    }

    // An answer counts only for the last read while the page stays in front, and never once the
    // load is gone.
    void staleAnswers()
    {
        // On the heap so that the test can destroy it while still holding a stale check made from
        // it.
        auto load = std::make_unique<PanelLoad>();
        QVERIFY(!load->active());
        QVERIFY(load->setActive(true));
        // Setting the same value again returns false, as nothing changed.
        QVERIFY(!load->setActive(true));
        const quint64 first = load->start();
        const std::function<bool()> firstStale = load->staleCheck(first);
        QVERIFY(load->current(first) && !firstStale());

        // Starting again is enough to make the first number stale; no separate cancel is needed.
        const quint64 second = load->start();
        QVERIFY(firstStale() && !load->current(first));
        QVERIFY(load->current(second));

        const std::function<bool()> secondStale = load->staleCheck(second);
        QCOMPARE(load->setForeground(false), Change::left);
        QVERIFY(secondStale() && !load->current(second));
        // What a page dropped as it left stays stale when it comes back.
        QVERIFY(load->drop());
        QCOMPARE(load->setForeground(true), Change::entered);
        QVERIFY(secondStale());
        QVERIFY(!load->loading());

        // This is unique_ptr's reset and destroys the PanelLoad, so the check must answer without
        // touching it. The load.reset() of the next test is the object's own method.
        load.reset();
        QVERIFY(secondStale());
    }

    // A failure is remembered until the next read or a reset.
    void failureUntilTheNextRead()
    {
        PanelLoad load;
        load.setActive(true);
        load.start();
        load.fail(QStringLiteral("Could not load."));
        QVERIFY(load.failed() && !load.loading());
        QCOMPARE(load.error(), QStringLiteral("Could not load."));
        // A new read clears the earlier failure by itself.
        load.start();
        QVERIFY(!load.failed() && load.loading());
        // Fails once more so that the reset has a failure to clear.
        load.fail(QStringLiteral("Again."));
        load.reset();
        QVERIFY(!load.failed() && load.error().isEmpty());
    }
};

std::unique_ptr<QObject> makePanelLoadTest()
{
    return std::make_unique<PanelLoadTest>();
}

} // namespace vantorel

#include "test_panel_load.moc"
