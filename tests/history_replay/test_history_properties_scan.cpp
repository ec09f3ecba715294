/*
 * Checks a scanner that walks the top-level members of a JSON object and hands out each key and
 * value as raw text, with escapes left in place. The tables feed it tricky quotes, nesting and
 * broken input; a last test looks up single members by name.
 */
#include "replay_tests.h"

#include "live_map/history_replay/history_properties_scan.h"

#include <QTest>

namespace vantorel {

class HistoryPropertiesScanTest : public QObject
{
    Q_OBJECT

private slots:
    void members_data()
    {
        // The input, and beside it the members written as key=value; in the order they were
        // visited.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("members");
        QTest::newRow("scalars") << QByteArray("{\"a\":1,\"b\":\"x\",\"c\":true,\"d\":null}")
                                 << QByteArray("a=1;b=\"x\";c=true;d=null;");
        QTest::newRow("nested with braces and quotes in texts")
            << QByteArray("{\"n\":{\"k\":\"}{\\\"\",\"l\":[1,{\"m\":\"]\"}]},\"z\":-2.5e3}")
            << QByteArray("n={\"k\":\"}{\\\"\",\"l\":[1,{\"m\":\"]\"}]};z=-2.5e3;");
        // Space around keys and values is dropped, while space inside a nested value stays as it
        // was written.
        QTest::newRow("spaces") << QByteArray(" { \"a\" : [ 1 , 2 ] , \"b\" : 3 } ") << QByteArray("a=[ 1 , 2 ];b=3;");
        QTest::newRow("empty") << QByteArray("{}") << QByteArray("");
        QTest::newRow("an escaped quote in a key") << QByteArray("{\"a\\\"b\":1}") << QByteArray("a\\\"b=1;");
        // A quote's escape is the parity of the backslashes just before it.
        QTest::newRow("a text ending in an escaped backslash")
            << QByteArray("{\"a\":\"x\\\\\",\"b\":1}") << QByteArray("a=\"x\\\\\";b=1;");
        // Three backslashes stand before the quote. The first two pair up and the third escapes
        // it, so the text runs on past the brace to the next quote.
        QTest::newRow("an escaped backslash then an escaped quote")
            << QByteArray("{\"a\":\"\\\\\\\"}\",\"b\":2}") << QByteArray("a=\"\\\\\\\"}\";b=2;");
        QTest::newRow("a backslash alone") << QByteArray("{\"\\\\\":\"\\\\\"}") << QByteArray("\\\\=\"\\\\\";");
    }

    void members()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, members);
        QByteArray seen;
        QVERIFY(history_properties::forEachMember(text, [&](QByteArrayView key, QByteArrayView value) {
            // Appending each member also makes a repeated, skipped or reordered one show up in the
            // comparison.
            seen += key.toByteArray() + '=' + value.toByteArray() + ';';
        }));
        QCOMPARE(seen, members);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a list") << QByteArray("[1]");
        QTest::newRow("cut short") << QByteArray("{\"a\":\"x");
        QTest::newRow("its closing quote escaped") << QByteArray("{\"a\":\"x\\\"}");
        // Three backslashes again, an odd number: the last quote is escaped and the text never
        // closes.
        QTest::newRow("an odd run before the last quote") << QByteArray("{\"a\":\"x\\\\\\\"}");
        QTest::newRow("no colon") << QByteArray("{\"a\" 1}");
        QTest::newRow("unclosed") << QByteArray("{\"a\":1");
    }

    void refusals()
    {
        QFETCH(QByteArray, text);
        // Only the answer is checked; members may have been visited before the fault was met.
        QVERIFY(!history_properties::forEachMember(text, [](QByteArrayView, QByteArrayView) {}));
    }

    void oneMember()
    {
        const QByteArray text("{\"fix_status\":5,\"inner\":{\"fix_status\":0}}");
        // The nested member of the same name, with value 0, must not be taken for the outer one.
        QCOMPARE(history_properties::member(text, "fix_status").value_or("none"), QByteArrayView("5"));
        QVERIFY(!history_properties::member(text, "idle_status"));
    }
};

// The caller owns the returned test object.
std::unique_ptr<QObject> makeHistoryPropertiesScanTest()
{
    return std::make_unique<HistoryPropertiesScanTest>();
}

} // namespace vantorel

#include "test_history_properties_scan.moc"
