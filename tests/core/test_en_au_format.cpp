#include "core_test_registry.h"

#include "core/en_au_format.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel {

class EnAuFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("four digits") << qint64(1000) << "1,000";
        QTest::newRow("seven digits") << qint64(1234567) << "1,234,567";
        QTest::newRow("negative") << qint64(-1234567) << "-1,234,567";
        QTest::newRow("negative three digits") << qint64(-123) << "-123";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }

    void integers()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(enau::integer(value), text);
    }

    void fixedDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // 2.675 is stored as 2.67499999999999982236431605997495353221893310546875.
        QTest::newRow("binary double just below the half") << 2.675 << 2 << "2.68";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("negative half rounds away from zero") << -2.675 << 2 << "-2.68";
        QTest::newRow("half to whole") << 0.5 << 0 << "1";
        QTest::newRow("2.5 is not rounded to even") << 2.5 << 0 << "3";
        QTest::newRow("negative half to whole") << -0.5 << 0 << "-1";
        QTest::newRow("0.125 to two") << 0.125 << 2 << "0.13";
        QTest::newRow("just under the half stays down") << 0.49999999999999994 << 0 << "0";
        QTest::newRow("carry through the point and a new group") << 999.995 << 2 << "1,000.00";
        QTest::newRow("carry from nines") << 9.995 << 2 << "10.00";
        QTest::newRow("sum with binary noise") << 0.1 + 0.2 << 2 << "0.30";
        QTest::newRow("grouping") << 1234567.891 << 2 << "1,234,567.89";
        QTest::newRow("padding") << 12.5 << 3 << "12.500";
        QTest::newRow("whole value with decimals") << 7.0 << 2 << "7.00";
        QTest::newRow("negative rounding to zero loses its sign") << -0.004 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("tiny") << 5e-324 << 2 << "0.00";
        QTest::newRow("large") << 1e21 << 0 << "1,000,000,000,000,000,000,000";
        QTest::newRow("not a number") << std::nan("") << 2 << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1 << "∞";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << 1 << "-∞";
    }

    void fixedDecimals()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(enau::fixed(value, decimals), text);
        QCOMPARE(enau::fixed(value, decimals, false), QString(text).remove(u','));
    }

    void trimmedDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zero removed") << 12.5 << 2 << "12.5";
        QTest::newRow("whole value loses the point") << 12.0 << 2 << "12";
        QTest::newRow("rounds before trimming") << 3.001 << 2 << "3";
        QTest::newRow("two digits kept") << 12.25 << 2 << "12.25";
        QTest::newRow("rounds up then trims") << 2.675 << 2 << "2.68";
        QTest::newRow("grouping") << 1234.5 << 1 << "1,234.5";
        QTest::newRow("half up in the last place") << 0.05 << 1 << "0.1";
        QTest::newRow("negative to zero") << -0.001 << 2 << "0";
    }

    void trimmedDecimals()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(enau::decimal(value, decimals), text);
    }

    void decimalsOutOfRange()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, enau::fixed(1.0, -1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, enau::decimal(1.0, 21));
    }

    void percentages_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("one place") << 45.5 << 1 << "45.5%";
        QTest::newRow("whole") << 100.0 << 0 << "100%";
        QTest::newRow("rounded") << 12.345 << 1 << "12.3%";
        QTest::newRow("half rounds up") << 12.25 << 1 << "12.3%";
        QTest::newRow("zero") << 0.0 << 1 << "0.0%";
    }

    void percentages()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(enau::percent(value, decimals), text);
    }

    void plurals_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("singular");
        QTest::addColumn<QString>("plural");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << "asset"
                             << ""
                             << "1 asset";
        QTest::newRow("none") << qint64(0) << "asset"
                              << ""
                              << "0 assets";
        QTest::newRow("two") << qint64(2) << "asset"
                             << ""
                             << "2 assets";
        QTest::newRow("grouped count") << qint64(1204) << "asset"
                                       << ""
                                       << "1,204 assets";
        QTest::newRow("minus one is plural") << qint64(-1) << "day"
                                             << ""
                                             << "-1 days";
        QTest::newRow("irregular one") << qint64(1) << "entry"
                                       << "entries"
                                       << "1 entry";
        QTest::newRow("irregular many") << qint64(3) << "entry"
                                        << "entries"
                                        << "3 entries";
    }

    void plurals()
    {
        QFETCH(qint64, n);
        QFETCH(QString, singular);
        QFETCH(QString, plural);
        QFETCH(QString, text);
        QCOMPARE(enau::count(n, singular, plural), text);
    }

    void datesAndTimes_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("numeric");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("clock24");
        QTest::addColumn<QString>("clock12");
        QTest::addColumn<QString>("numericWithSeconds");
        const auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        QTest::newRow("morning") << at(2024, 3, 5, 9, 5, 7) << "5 Mar 2024"
                                 << "05/03/2024"
                                 << "2024-03-05"
                                 << "09:05"
                                 << "9:05 am"
                                 << "05/03/2024 09:05:07";
        QTest::newRow("afternoon") << at(2024, 9, 15, 15, 7, 0) << "15 Sep 2024"
                                   << "15/09/2024"
                                   << "2024-09-15"
                                   << "15:07"
                                   << "3:07 pm"
                                   << "15/09/2024 15:07:00";
        QTest::newRow("just after midnight") << at(2025, 12, 31, 0, 5, 59) << "31 Dec 2025"
                                             << "31/12/2025"
                                             << "2025-12-31"
                                             << "00:05"
                                             << "12:05 am"
                                             << "31/12/2025 00:05:59";
        QTest::newRow("noon") << at(2024, 6, 1, 12, 0, 0) << "1 Jun 2024"
                              << "01/06/2024"
                              << "2024-06-01"
                              << "12:00"
                              << "12:00 pm"
                              << "01/06/2024 12:00:00";
        QTest::newRow("last minute before noon") << at(2024, 1, 10, 11, 59, 1) << "10 Jan 2024"
                                                 << "10/01/2024"
                                                 << "2024-01-10"
                                                 << "11:59"
                                                 << "11:59 am"
                                                 << "10/01/2024 11:59:01";
        QTest::newRow("year with three digits") << at(987, 7, 4, 23, 0, 0) << "4 Jul 987"
                                                << "04/07/987"
                                                << "0987-07-04"
                                                << "23:00"
                                                << "11:00 pm"
                                                << "04/07/987 23:00:00";
    }

    void datesAndTimes()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, medium);
        QFETCH(QString, numeric);
        QFETCH(QString, iso);
        QFETCH(QString, clock24);
        QFETCH(QString, clock12);
        QFETCH(QString, numericWithSeconds);
        QCOMPARE(enau::mediumDate(at.date()), medium);
        QCOMPARE(enau::numericDate(at.date()), numeric);
        QCOMPARE(enau::isoDate(at.date()), iso);
        QCOMPARE(enau::time24(at.time(), false), clock24);
        QCOMPARE(enau::time12(at.time()), clock12);
        QCOMPARE(enau::numericDateTime(at, true), numericWithSeconds);
        QCOMPARE(enau::numericDateTime(at, false), numeric + ' ' + clock24);
    }

    void monthsAndInvalidValues()
    {
        QStringList months;
        for (int month = 1; month <= 12; ++month)
            months << enau::shortMonthName(month);
        QCOMPARE(months,
                 (QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
        QVERIFY(enau::shortMonthName(0).isEmpty());
        QVERIFY(enau::shortMonthName(13).isEmpty());
        QVERIFY(enau::mediumDate(QDate()).isEmpty());
        QVERIFY(enau::time12(QTime()).isEmpty());
        QVERIFY(enau::numericDateTime(QDateTime(), true).isEmpty());
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::EnAuFormatTest);
#include "test_en_au_format.moc"
