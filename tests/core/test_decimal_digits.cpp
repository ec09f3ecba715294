#include "core_test_registry.h"

#include "core/decimal_digits.h"

#include <QStringBuilder>
#include <QTest>

#include <limits>

namespace vantorel {

class DecimalDigitsTest : public QObject
{
    Q_OBJECT

private slots:
    void digits_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("one digit") << qint64(7) << "7";
        QTest::newRow("a negative one") << qint64(-7) << "-7";
        QTest::newRow("ten") << qint64(10) << "10";
        QTest::newRow("a signal strength") << qint64(-100) << "-100";
        QTest::newRow("the highest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
        QTest::newRow("the lowest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }

    void digits()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        const DecimalDigits digits(value);
        QCOMPARE(digits.view(), QStringView(text));
        QCOMPARE(QString(u"[" % digits.view() % u"]"), QString(u"[" % text % u"]"));
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::DecimalDigitsTest);
#include "test_decimal_digits.moc"
