/*
 * Checks that a token taken from a Generation is current only until the generation moves on, is
 * closed or is destroyed. Each slot builds its own objects, so no state passes from one test to
 * the next.
 */
#include "core_test_registry.h"

#include "core/generation.h"

#include <QTest>

namespace vantorel {

class GenerationTest : public QObject
{
    Q_OBJECT

private slots:
    void tokensFollowTheGeneration()
    {
        Generation generation;
        const Generation::Token first = generation.current();
        QVERIFY(first.isCurrent());
        QVERIFY(generation.isCurrent(first));

        const Generation::Token second = generation.next();
        QVERIFY(!first.isCurrent());
        QVERIFY(second.isCurrent());
        QVERIFY(second.value() != first.value());

        generation.invalidate();
        QVERIFY(!second.isCurrent());
        // invalidate() ends the tokens handed out so far but leaves the generation usable, unlike
        // close() below.
        QVERIFY(generation.current().isCurrent());
    }

    void closeEndsEveryToken()
    {
        Generation generation;
        const Generation::Token token = generation.current();
        generation.close();
        QVERIFY(generation.isClosed());
        QVERIFY(!token.isCurrent());
        // next() may still be called after close(); it returns a token that is already out of
        // date.
        QVERIFY(!generation.next().isCurrent());
    }

    void tokenOutlivesItsOwner()
    {
        Generation::Token token;
        {
            Generation generation;
            token = generation.current();
            QVERIFY(token.isCurrent());
        }
        QVERIFY(!token.isCurrent());
    }

    void tokensBelongToOneGeneration()
    {
        Generation a;
        Generation b;
        // Two fresh generations give equal values, so a token must be matched by its owner too,
        // not by its number alone.
        QCOMPARE(a.current().value(), b.current().value());
        QVERIFY(!a.isCurrent(b.current()));
        QVERIFY(!Generation::Token().isCurrent());
        QVERIFY(!a.isCurrent(Generation::Token()));
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::GenerationTest);
#include "test_generation.moc"
