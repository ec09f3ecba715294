/*
 * Checks parseIsoDateTime on texts with a zone, texts without one and texts it must refuse. Each
 * *_data slot fills a table, and Qt Test calls the slot of the same name once for each row. Zoned
 * rows are compared through isoUtcText, so that differing spellings of one instant meet in a
 * single form; local rows are compared as QDateTime.
 */
#include "core_test_registry.h"

#include "core/iso_date_time.h"

#include <QTest>
#include <QTimeZone>

namespace vantorel {

class IsoDateTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void zonedTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("extended form") << "2024-05-01T08:30:00.000Z"
                                       << "2024-05-01T08:30:00.000Z";
        QTest::newRow("basic form") << "20240501T083000Z"
                                    << "2024-05-01T08:30:00.000Z";
        QTest::newRow("a space and no seconds") << "2024-05-01 08:30Z"
                                                << "2024-05-01T08:30:00.000Z";
        QTest::newRow("hours only") << "2024-05-01T08Z"
                                    << "2024-05-01T08:00:00.000Z";
        QTest::newRow("a comma before the fraction") << "2024-05-01T08:30:00,5Z"
                                                     << "2024-05-01T08:30:00.500Z";
        // Seven digits are cut, not rounded: .1234567 gives .123456, where rounding would give
        // .123457.
        QTest::newRow("microseconds kept, further digits cut") << "2024-05-01T08:30:00.1234567Z"
                                                               << "2024-05-01T08:30:00.123456Z";
        // The offset is taken away to reach UTC: 10:30 at +02:00 is 08:30.
        QTest::newRow("offset with a colon") << "2024-05-01T10:30:00+02:00"
                                             << "2024-05-01T08:30:00.000Z";
        QTest::newRow("offset without a colon") << "2024-05-01T10:30:00+0200"
                                                << "2024-05-01T08:30:00.000Z";
        QTest::newRow("offset of hours only") << "2024-05-01T10:30:00+02"
                                              << "2024-05-01T08:30:00.000Z";
        // Taking away a negative offset adds it: 06:00 plus 2:30 is 08:30.
        QTest::newRow("negative offset") << "2024-05-01T06:00:00-02:30"
                                         << "2024-05-01T08:30:00.000Z";
        QTest::newRow("signed six-digit year") << "+002024-05-01T08:30:00Z"
                                               << "2024-05-01T08:30:00.000Z";
        QTest::newRow("month 13 rolls into the next year") << "2024-13-01T00:00:00Z"
                                                           << "2025-01-01T00:00:00.000Z";
        // 2024 is a leap year, so February has 29 days and day 30 is one day past its end, 1
        // March.
        QTest::newRow("30 February rolls into March") << "2024-02-30T00:00:00Z"
                                                      << "2024-03-01T00:00:00.000Z";
        QTest::newRow("hour 24 is the next day") << "2024-05-01T24:00:00Z"
                                                 << "2024-05-02T00:00:00.000Z";
        QTest::newRow("minute 60 is the next hour") << "2024-05-01T08:60:00Z"
                                                    << "2024-05-01T09:00:00.000Z";
    }
    void zonedTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const std::optional<IsoDateTime> read = parseIsoDateTime(text);
        QVERIFY(read.has_value());
        QVERIFY(read->zoned);
        // The microseconds travel beside the time because QDateTime holds whole milliseconds only.
        // The text has three fraction digits, or six when there are microseconds to show.
        QCOMPARE(isoUtcText(read->time, read->microsecond), utc);
    }

    void localTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("local");
        QTest::newRow("date and time") << "2024-05-01T08:30:15"
                                       << QDateTime(QDate(2024, 5, 1), QTime(8, 30, 15), Qt::LocalTime);
        QTest::newRow("date only") << "2024-05-01" << QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime);
        // The roll-over must happen without passing through UTC, or the result would shift by the
        // machine's offset.
        QTest::newRow("hour 24 rolls over in local time")
            << "2024-05-01T24:00" << QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::LocalTime);
    }
    void localTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        const std::optional<IsoDateTime> read = parseIsoDateTime(text);
        QVERIFY(read.has_value());
        QVERIFY(!read->zoned);
        // Comparing two QDateTime values compares instants, which would not show a wrong time
        // spec, so the spec is checked by itself.
        QCOMPARE(read->time.timeSpec(), Qt::LocalTime);
        QCOMPARE(read->time, local);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a trailing line feed") << "2024-05-01T08:30:00Z\n";
        QTest::newRow("a trailing carriage return") << "2024-05-01T08:30:00Z\r";
        QTest::newRow("a date with a trailing line feed") << "2024-05-01\n";
        QTest::newRow("a leading space") << " 2024-05-01";
        QTest::newRow("one-digit month") << "2024-5-01";
        QTest::newRow("one-digit hour") << "2024-05-01T8:30Z";
        QTest::newRow("two-digit year") << "24-05-01";
        // Only a signed year may have more than four digits, as in the "+002024" row above.
        QTest::newRow("seven-digit year") << "2024000-05-01";
        QTest::newRow("a zone without a time") << "2024-05-01Z";
        QTest::newRow("a fraction without seconds") << "2024-05-01T08:30.5Z";
        // These are Arabic-Indic digits, which QChar::isDigit() accepts; the parser must test for
        // 0 to 9 itself.
        QTest::newRow("digits that are not ASCII") << QString::fromUtf8("٢٠٢٤-05-01");
        QTest::newRow("empty") << "";
    }
    void refused()
    {
        QFETCH(QString, text);
        QCOMPARE(parseIsoDateTime(text).has_value(), false);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::IsoDateTimeTest);
#include "test_iso_date_time.moc"
