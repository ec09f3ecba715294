/*
 * Checks textOrderPrefix() against QString::compare(). Prefixes that differ must order as the
 * texts do, and equal ones are accepted only for texts that share their first eight UTF-16 units.
 */
#include "core_test_registry.h"

#include "core/text_order.h"

#include <QTest>

namespace vantorel {

class TextOrderTest : public QObject
{
    Q_OBJECT

private slots:
    // Prefixes that differ order as the texts do; equal ones leave the order to the texts.
    void prefixesOrderAsTheTexts_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("nothing before a text") << "" << "a";
        QTest::newRow("a text before what it begins") << "hc-1" << "hc-10";
        QTest::newRow("digits as texts, not numbers") << "10" << "9";
        QTest::newRow("upper case before lower") << "Zed" << "abc";
        QTest::newRow("the eighth unit decides") << "hc-0001a" << "hc-0001b";
        // Nine units each: the first eight, hc-00001, are alike and only the ninth differs, so
        // equal prefixes pass although the texts are not equal.
        QTest::newRow("past the eighth unit") << "hc-00001a" << "hc-00001b";
        QTest::newRow("the highest unit") << "ab" << QString::fromUtf16(u"a\uffff");
        QTest::newRow("a unit above the others") << QString::fromUtf16(u"\u00e9") << QString::fromUtf16(u"\u4e00");
        QTest::newRow("the same") << "HC-0001" << "HC-0001";
    }

    void prefixesOrderAsTheTexts()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const TextOrderPrefix a = textOrderPrefix(first);
        const TextOrderPrefix b = textOrderPrefix(second);
        const int byText = first.compare(second);
        if (a != b)
            QCOMPARE(a < b, byText < 0);
        else
            QCOMPARE(first.left(8), second.left(8)); // a tie only where the texts begin alike
        // The reverse comparison must hold only when the first text sorts after the second. It
        // rules out a less-than that is true both ways or true for equal prefixes.
        QCOMPARE(b < a, a != b && byText > 0);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::TextOrderTest);
#include "test_text_order.moc"
