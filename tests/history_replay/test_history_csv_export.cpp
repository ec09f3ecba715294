/*
 * Checks the CSV export of an asset history down to its bytes: how numbers and texts become cells,
 * how rows and columns are laid out, and how the file is named. Slots ending in _data fill tables,
 * and Qt Test runs the slot of the same name once per row. Histories come either from the
 * fixture's historyOf and feature, or from a raw JSON reply given to AssetHistory::fromBytes where
 * the spelling on the wire matters. Whole files are written in a fixed offset or UTC, except in
 * the daylight saving test, which needs a real zone.
 */
#include "replay_tests.h"

#include "replay_fixture.h"

#include "live_map/history_replay/history_csv_export.h"

#include <QTest>

namespace vantorel {

using namespace replay_fixture;

class HistoryCsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both sides of the switch between decimals and exponents: 1e-6 still gives
    // 0.000001 but 1e-7 gives 1e-7, and 1.5e20 is written out but 1e21 is not. A whole value in
    // decimals keeps a ".0"; one with an exponent does not.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 151.0 << "151.0";
        QTest::newRow("southern latitude") << -33.5 << "-33.5";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        QTest::newRow("many digits") << 153.02123456789 << "153.02123456789";
        QTest::newRow("smallest in decimal") << 1e-6 << "0.000001";
        QTest::newRow("below the decimal range") << 1e-7 << "1e-7";
        QTest::newRow("largest in decimal") << 1.5e20 << "150000000000000000000.0";
        QTest::newRow("above the decimal range") << 1e21 << "1e+21";
        QTest::newRow("zero") << 0.0 << "0.0";
        // Compared as text because -0.0 == 0.0 holds for doubles: a check on the value could not
        // see a lost sign.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(history_csv::numberText(value), text);
    }

    // Each cell is wrapped in quotes, and a quote inside is doubled. A text starting with =, +, -,
    // @ or a tab also gets an apostrophe inside the opening quote, so a spreadsheet takes it as
    // text instead of working it out: =1+1 becomes "'=1+1".
    void textCellGuard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("a formula") << "=1+1"
                                   << "\"'=1+1\"";
        QTest::newRow("a plus formula") << "+SUM(A1)"
                                        << "\"'+SUM(A1)\"";
        QTest::newRow("an at sign") << "@cmd"
                                    << "\"'@cmd\"";
        QTest::newRow("a text beginning with a minus that is no number") << "-1+2"
                                                                         << "\"'-1+2\"";
        QTest::newRow("a tab") << "\tx"
                               << "\"'\tx\"";
        QTest::newRow("a negative number as text") << "-12.75"
                                                   << "\"'-12.75\"";
        QTest::newRow("a negative whole number as text") << "-4"
                                                         << "\"'-4\"";
        QTest::newRow("a quote doubled") << "say \"hi\""
                                         << "\"say \"\"hi\"\"\"";
        QTest::newRow("plain") << "Ignition on"
                               << "\"Ignition on\"";
    }

    void textCellGuard()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(history_csv::textCell(text), cell);
    }

    void fileBytes()
    {
        // The first time is one microsecond past t0 and the second a whole minute past it, which
        // brings out both forms of the Time column: six decimals for 00.000001, three for 00.000.
        // The second record lacks four keys of the first, so its row must be padded with empty
        // cells.
        const AssetHistory history = historyOf({
            feature(t0 + 1, std::pair{-33.5, 151.0},
                    {{"speed", 42},
                     {"heading", 12.5},
                     {"note", "=1+1"},
                     {"offset", "-3"},
                     {"-flag", true},
                     {"event_reason", "1"},
                     {"nested", {{"a", -1}}}}),
            feature(t0 + minute, std::nullopt, {{"speed", -2.25}, {"note", "-x"}, {"event_reason", "999"}}),
        });
        const QByteArray bytes = history_csv::csv(history, QTimeZone(10 * 3600));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        // A header and two records make three parts because the last row has no line break after
        // it; a closing CRLF would add an empty fourth.
        QCOMPARE(lines.size(), 3);
        // After the four fixed columns come the property keys of both records together, sorted,
        // with record_time among them. Header cells pass the same guard as values, so the key
        // -flag is written as '-flag.
        QCOMPARE(lines.at(0),
                 QStringLiteral("\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"'-flag\",\"event_reason\","
                                "\"heading\",\"nested\",\"note\",\"offset\",\"record_time\",\"speed\""));
        // Reason 1 appears as its label in Event and unchanged in its own column. A coordinate is
        // written as a double, 151.0, whereas the JSON integer 42 stays 42. The nested object is
        // one cell of JSON text; its first character is a brace, so the -1 inside gets no guard.
        QCOMPARE(lines.at(1),
                 QStringLiteral("\"2024-05-01T10:00:00.000001\",\"Ignition on\",\"'-33.5\",\"151.0\","
                                "\"true\",\"1\",\"12.5\",\"{\"\"a\"\":-1}\",\"'=1+1\",\"'-3\","
                                "\"2024-05-01T00:00:00.000001Z\",\"42\""));
        // Reason 999 gets no label, so Event falls back to the code itself. Without a position
        // both coordinate cells are empty but still present, which keeps later cells under their
        // headers.
        QCOMPARE(lines.at(2),
                 QStringLiteral("\"2024-05-01T10:01:00.000\",\"999\",\"\",\"\",\"\",\"999\",\"\",\"\","
                                "\"'-x\",\"\",\"2024-05-01T00:01:00.000000Z\",\"'-2.25\""));
    }

    // A property's value as the platform sends it, and its cell: the texts are read from the
    // reply itself, so escapes and number forms are those of the wire.
    void propertyCells_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("comma") << QByteArray(R"("a,b")") << QByteArray(R"("a,b")");
        QTest::newRow("line feed") << QByteArray("\"one\\ntwo\"") << QByteArray("\"one\ntwo\"");
        QTest::newRow("carriage return and line feed") << QByteArray("\"a\\r\\nb\"") << QByteArray("\"a\r\nb\"");
        QTest::newRow("escaped quotes doubled") << QByteArray("\"say \\\"hi\\\"\"") << QByteArray(R"("say ""hi""")");
        QTest::newRow("backslash") << QByteArray("\"C:\\\\temp\"") << QByteArray("\"C:\\temp\"");
        QTest::newRow("non-ASCII as sent") << QByteArray("\"caf\xC3\xA9 \xE6\x9D\xB1\"")
                                           << QByteArray("\"caf\xC3\xA9 \xE6\x9D\xB1\"");
        QTest::newRow("non-ASCII escaped") << QByteArray("\"caf\\u00e9\"") << QByteArray("\"caf\xC3\xA9\"");
        // Two JSON escapes name one character: the halves d83d and de9a must be joined before
        // encoding, giving the four bytes F0 9F 9A 9A rather than two broken sequences.
        QTest::newRow("surrogate pair escaped")
            << QByteArray("\"\\ud83d\\ude9a\"") << QByteArray("\"\xF0\x9F\x9A\x9A\"");
        QTest::newRow("formula with quotes") << QByteArray("\"=HYPERLINK(\\\"x\\\")\"")
                                             << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
        QTest::newRow("escaped tab first") << QByteArray("\"\\tx\"") << QByteArray("\"'\tx\"");
        QTest::newRow("escaped carriage return first") << QByteArray("\"\\rx\"") << QByteArray("\"'\rx\"");
        QTest::newRow("negative decimal as text") << QByteArray(R"("-12.5")") << QByteArray(R"("'-12.5")");
        QTest::newRow("exponent as text is no plain decimal") << QByteArray(R"("-1e5")") << QByteArray(R"("'-1e5")");
        QTest::newRow("a lone minus") << QByteArray(R"("-")") << QByteArray(R"("'-")");
        QTest::newRow("empty text") << QByteArray(R"("")") << QByteArray(R"("")");
        QTest::newRow("whole number") << QByteArray("42") << QByteArray(R"("42")");
        QTest::newRow("negative whole number") << QByteArray("-7") << QByteArray(R"("'-7")");
        QTest::newRow("negative decimal") << QByteArray("-33.5") << QByteArray(R"("'-33.5")");
        QTest::newRow("negative exponent form") << QByteArray("-1E5") << QByteArray(R"("'-100000.0")");
        // Plain literals: moc takes the apostrophe in a raw string for the start of a character.
        QTest::newRow("negative zero decimal") << QByteArray("-0.0") << QByteArray("\"'-0.0\"");
        QTest::newRow("negative zero in exponent form") << QByteArray("-0e0") << QByteArray("\"'-0.0\"");
        // Without a fraction or exponent -0 is read as an integer, where minus zero is plain 0, so
        // no sign is left to guard. -0.0 and -0e0 are read as doubles and keep theirs.
        QTest::newRow("an integer zero has no sign") << QByteArray("-0") << QByteArray("\"0\"");
        QTest::newRow("zero decimal") << QByteArray("0.0") << QByteArray("\"0.0\"");
        QTest::newRow("trailing zeros") << QByteArray("2.50") << QByteArray(R"("2.5")");
        QTest::newRow("exponent form") << QByteArray("1E5") << QByteArray(R"("100000.0")");
        QTest::newRow("below the decimal range") << QByteArray("0.0000001") << QByteArray(R"("1e-7")");
        QTest::newRow("shortest round trip") << QByteArray("0.30000000000000004")
                                             << QByteArray(R"("0.30000000000000004")");
        // This is 2^64 - 1, past the signed 64-bit range and not exact as a double, so passing it
        // through either would change its digits.
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615")
                                          << QByteArray(R"("18446744073709551615")");
        QTest::newRow("true") << QByteArray("true") << QByteArray(R"("true")");
        QTest::newRow("false") << QByteArray("false") << QByteArray(R"("false")");
        QTest::newRow("null") << QByteArray("null") << QByteArray(R"("")");
        QTest::newRow("object") << QByteArray(R"({"a":"x,y","b":[1,-2]})")
                                << QByteArray(R"("{""a"":""x,y"",""b"":[1,-2]}")");
        // The list is written again in compact form, so the space after the comma in the reply is
        // gone. The guard looks at the opening bracket, and =x inside stays as it is.
        QTest::newRow("list") << QByteArray(R"(["=x", 2])") << QByteArray(R"("[""=x"",2]")");
    }

    // The value's bytes are spliced into a one-record reply unparsed. Its key v sorts after
    // record_time, which puts the cell under test last in the file, so the expected bytes are a
    // fixed beginning plus cell.
    void propertyCells()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, cell);
        // GeoJSON puts longitude first, the CSV latitude first: [151.25,-33.875] comes out as
        // '-33.875 and then 151.25.
        const QByteArray reply =
            R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Feature",)"
            R"("geometry":{"type":"Point","coordinates":[151.25,-33.875]},"properties":{"v":)"
            + value + R"(,"record_time":"2024-05-01T00:00:00Z"}}]}}})";
        const QByteArray bytes = history_csv::csv(AssetHistory::fromBytes(reply), QTimeZone(10 * 3600));
        QCOMPARE(bytes,
                 "\xEF\xBB\xBF\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"record_time\",\"v\"\r\n"
                 "\"2024-05-01T10:00:00.000\",\"\",\"'-33.875\",\"151.25\",\"2024-05-01T00:00:00Z\","
                     + cell);
    }

    // A position on the prime meridian and the equator sent as negative zeros, beside a reading
    // of -0.0: each cell keeps the sign and its formula guard.
    void aNegativeZeroRowKeepsItsSigns()
    {
        const QByteArray reply =
            R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Feature",)"
            R"("geometry":{"type":"Point","coordinates":[-0.0,-0.0]},"properties":{"temperature":-0.0,)"
            R"("record_time":"2024-05-01T00:00:00Z"}}]}}})";
        const QByteArray bytes = history_csv::csv(AssetHistory::fromBytes(reply), QTimeZone(10 * 3600));
        QCOMPARE(bytes.mid(bytes.indexOf("\r\n") + 2),
                 QByteArray("\"2024-05-01T10:00:00.000\",\"\",\"'-0.0\",\"'-0.0\",\"2024-05-01T00:00:00Z\",\"'-0.0\""));
    }

    // Keys the reply escapes sort one way as written and another way as texts: each value still
    // lands under its own key.
    void escapedKeysKeepTheirValues()
    {
        // As written the keys sort a!, a\", a\n, since a backslash comes after an exclamation
        // mark; as texts the line feed comes first, then the exclamation mark, then the quote. The
        // columns follow the texts, so the values 1, 2, 3 come out as 2, 1, 3, and pairing them by
        // written order would misplace them.
        const QByteArray reply =
            R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Feature",)"
            "\"geometry\":null,\"properties\":{\"a!\":1,\"a\\n\":2,\"a\\\"\":3,\"record_time\":\"2024-05-01T00:00:00Z\"}}]}}}";
        const QByteArray bytes = history_csv::csv(AssetHistory::fromBytes(reply), QTimeZone(10 * 3600));
        QCOMPARE(bytes, "\xEF\xBB\xBF\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"a\n\",\"a!\",\"a\"\"\",\"record_time\"\r\n"
                        "\"2024-05-01T10:00:00.000\",\"\",\"\",\"\",\"2\",\"1\",\"3\",\"2024-05-01T00:00:00Z\"");
    }

    // A long history is written in pieces: every row in record order, and a key that only a
    // late or an early record carries still has its column.
    void aLongHistoryKeepsItsRowsAndKeysAcrossPieces()
    {
        QList<Json> features;
        const int count = 9001;
        for (int i = 0; i < count; ++i) {
            Json properties{{"n", i}};
            if (i == 0)
                properties["early"] = "first";
            if (i == 8500)
                properties["late"] = "last";
            features.append(feature(t0 + i * second, std::nullopt, properties));
        }
        const QByteArray bytes = history_csv::csv(historyOf(features), QTimeZone::utc());
        // Splits at the line feed alone, so each line but the last keeps its carriage return; the
        // expected rows add it the same way. This works because no cell here contains a line feed.
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), count + 1);
        QCOMPARE(lines.at(0), QByteArray("\"Time\",\"Event\",\"Latitude\",\"Longitude\",\"early\",\"late\",\"n\","
                                         "\"record_time\"\r"));
        for (int i = 0; i < count; ++i) {
            const QByteArray early = i == 0 ? "first" : "";
            const QByteArray late = i == 8500 ? "last" : "";
            // The Time text comes from localTime itself, so this test settles the order and place
            // of rows, not the form of times.
            const QByteArray row = "\"" + history_csv::localTime(t0 + i * second, QTimeZone::utc()).toLatin1()
                + "\",\"\",\"\",\"\",\"" + early + "\",\"" + late + "\",\"" + QByteArray::number(i) + "\",\""
                + QByteArray::fromStdString(iso(t0 + i * second)) + "\"" + (i + 1 < count ? "\r" : "");
            if (lines.at(i + 1) != row)
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(i).arg(QString::fromUtf8(lines.at(i + 1)))));
        }
    }

    void escapedTextsAndZoneChanges()
    {
        const QTimeZone sydney("Australia/Sydney");
        QVERIFY(sydney.isValid());
        // Daylight saving ends at 03:00 on 7 April 2024: 02:30 comes twice, an hour apart.
        const HistoryTimeUs first = 1712417400000000; // 2024-04-06T15:30:00Z
        // The offset falls from 11 to 10 hours between the records: 15:30Z and 16:30Z both give
        // 02:30 local. Time carries no offset, so record_time is what still tells which side of
        // the change a row is on.
        const AssetHistory history = historyOf({
            feature(first, std::nullopt, {{"driver", "say \"hi\""}, {"memo", "-caf\u00e9\n"}}),
            feature(first + 3600 * second + 250),
        });
        // Rows are parted by CRLF while the memo cell holds a lone line feed, so splitting at CRLF
        // keeps that row whole.
        const QStringList lines =
            QString::fromUtf8(history_csv::csv(history, sydney).mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1),
                 QString::fromUtf8("\"2024-04-07T02:30:00.000\",\"\",\"\",\"\",\"say \"\"hi\"\"\","
                                   "\"'-caf\u00e9\n\",\"2024-04-06T15:30:00.000000Z\""));
        QVERIFY(lines.at(2).startsWith(u"\"2024-04-07T02:30:00.000250\""));
        QCOMPARE(history_csv::localTime(first + 3600 * second + 250, sydney),
                 QStringLiteral("2024-04-07T02:30:00.000250"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("reference") << "AB 12/3"
                                   << "Truck"
                                   << "AB_12_3";
        QTest::newRow("name when no reference") << ""
                                                << "Ute-7 (spare)"
                                                << "Ute-7__spare_";
        // The character after A is two UTF-16 units in a QString; replacing unit by unit would
        // give A__ instead of A_.
        QTest::newRow("one mark per character beyond the basic plane") << QString::fromUtf8("A\xF0\x9F\x9A\x9A") << ""
                                                                       << "A_";
    }

    void fileNames()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(history_csv::fileStem(reference, name), stem);
        const QTimeZone zone(10 * 3600);
        QCOMPARE(history_csv::fileDate(AssetHistoryWindow::forDay(QDate(2024, 5, 1), zone)),
                 QStringLiteral("2024-05-01"));
    }
};

std::unique_ptr<QObject> makeHistoryCsvExportTest()
{
    return std::make_unique<HistoryCsvExportTest>();
}

} // namespace vantorel

#include "test_history_csv_export.moc"
