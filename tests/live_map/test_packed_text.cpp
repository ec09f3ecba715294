/*
 * Exercises packing a text against a dictionary text and unpacking it again. The tests build
 * near-identical records, pack one with another as its dictionary, and compare what comes back
 * with the original. Unpacking is given the packed bytes, the length of the text and the
 * dictionary; where a test alters one of these, it expects either no result or a different text.
 */
#include "live_map_tests.h"

#include "live_map/client/packed_text.h"

#include <QTest>

#include <string>
#include <vector>

namespace vantorel {

namespace {

// Two records differ only in the id, which is written three times, so nearly all of one can be
// found in the other.
std::string fleetRecordText(int id)
{
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"Asset " + std::to_string(id)
        + "\",\"reference\":\"HLC-" + std::to_string(id)
        + "\",\"client_name\":\"Harbourline Civil\",\"location\":{\"latitude\":-27.47,\"longitude\":153.02,"
          "\"address\":\"12 Kingsford Smith Dr, Hamilton\"}}";
}

class PackedTextTest : public QObject
{
    Q_OBJECT

private slots:
    void aTextUnpacksAsItWas_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("dictionary");
        QTest::newRow("a record like the dictionary")
            << QByteArray::fromStdString(fleetRecordText(2)) << QByteArray::fromStdString(fleetRecordText(1));
        QTest::newRow("the dictionary itself")
            << QByteArray::fromStdString(fleetRecordText(1)) << QByteArray::fromStdString(fleetRecordText(1));
        // The length is given because the text has a null inside, where a constructor without it
        // would stop; 18 also takes in the literal's closing null.
        QTest::newRow("nothing like the dictionary") << QByteArray("\x01\x02 binary \0 bytes", 18) << QByteArray("{}");
        QTest::newRow("no dictionary") << QByteArray::fromStdString(fleetRecordText(3)) << QByteArray();
        // Unpacking to length zero must still give a value, an empty view, and not nullopt.
        QTest::newRow("an empty text") << QByteArray() << QByteArray::fromStdString(fleetRecordText(1));
        // 200003 bytes, well past the 32768 that a deflate window can reach back.
        QTest::newRow("longer than the window") << QByteArray(200000, 'x') + "end"
                                                 << QByteArray::fromStdString(fleetRecordText(1));
    }

    void aTextUnpacksAsItWas()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, dictionary);
        // Views only: the two byte arrays own the data and have to stay alive through both calls.
        const std::string_view words(dictionary.constData(), std::size_t(dictionary.size()));
        const QByteArray packed = packed_text::pack(std::string_view(text.constData(), std::size_t(text.size())), words);
        const std::optional<std::string_view> unpacked = packed_text::unpack(packed, std::size_t(text.size()), words);
        QVERIFY(unpacked);
        QCOMPARE(QByteArray(unpacked->data(), qsizetype(unpacked->size())), text);
    }

    void aRecordPacksSmallAgainstAnotherOne()
    {
        const std::string dictionary = fleetRecordText(1);
        // With id 77 the text is 176 bytes, so the packed form may take 43 at most: 43 * 4 is 172,
        // while 44 * 4 is 176 and fails.
        const std::string text = fleetRecordText(77);
        const QByteArray packed = packed_text::pack(text, dictionary);
        // Mostly references into the dictionary: far below the text, and below plain deflate.
        QVERIFY2(packed.size() * 4 < qsizetype(text.size()), QByteArray::number(packed.size()));
        // Without a dictionary, only repeats within the record itself can be referred to.
        QVERIFY(packed.size() < packed_text::pack(text, {}).size());
    }

    // A thread keeps the few dictionaries it used last: texts of more replies than that, read
    // in turn, each unpack against their own.
    void textsOfManyDictionariesUnpackInTurn()
    {
        std::vector<std::string> dictionaries;
        std::vector<std::string> texts;
        std::vector<QByteArray> packed;
        for (int reply = 0; reply < 7; ++reply) {
            // The trailing spaces make the dictionaries differ in length too: reply 3 packs record
            // 3005 against record 3000 followed by three spaces.
            dictionaries.push_back(fleetRecordText(1000 * reply) + std::string(std::size_t(reply), ' '));
            texts.push_back(fleetRecordText(1000 * reply + 5));
            packed.push_back(packed_text::pack(texts.back(), dictionaries.back()));
        }
        // Takes all seven once, from both ends inward, then 0 twice running, then 6 and 3 again,
        // so that a dictionary just used and ones used some time ago both come up.
        for (const int reply : {0, 6, 1, 5, 2, 4, 3, 0, 0, 6, 3}) {
            const std::optional<std::string_view> unpacked =
                packed_text::unpack(packed[std::size_t(reply)], texts[std::size_t(reply)].size(),
                                    dictionaries[std::size_t(reply)]);
            QVERIFY(unpacked);
            QCOMPARE(std::string(*unpacked), texts[std::size_t(reply)]);
            // Packing again gives a text that unpacks the same, whatever was used between.
            const QByteArray again = packed_text::pack(texts[std::size_t(reply)], dictionaries[std::size_t(reply)]);
            // Only the unpacked text is compared; the bytes of the two packings are not required
            // to be equal.
            QCOMPARE(std::string(*packed_text::unpack(again, texts[std::size_t(reply)].size(),
                                                      dictionaries[std::size_t(reply)])),
                     texts[std::size_t(reply)]);
        }
        // The dictionary of one reply does not unpack the text of another.
        QVERIFY(packed_text::unpack(packed[1], texts[1].size(), dictionaries[2]) != std::optional(std::string_view(texts[1])));
    }

    void whatItDidNotPackIsRefused_data()
    {
        // sizeChange is added to the true length and cutBytes is taken off the packed end; each
        // row alters one thing alone.
        QTest::addColumn<int>("sizeChange");
        QTest::addColumn<bool>("otherDictionary");
        QTest::addColumn<int>("cutBytes");
        QTest::newRow("a shorter size") << -1 << false << 0;
        QTest::newRow("a longer size") << 1 << false << 0;
        QTest::newRow("another dictionary") << 0 << true << 0;
        QTest::newRow("cut short") << 0 << false << 3;
    }

    void whatItDidNotPackIsRefused()
    {
        QFETCH(int, sizeChange);
        QFETCH(bool, otherDictionary);
        QFETCH(int, cutBytes);
        const std::string dictionary = fleetRecordText(1);
        const std::string text = fleetRecordText(5);
        QByteArray packed = packed_text::pack(text, dictionary);
        packed.chop(cutBytes);
        const std::string other = "{\"something\":\"else entirely, of another length\"}";
        // A change of -1 turns into the largest size_t, and adding it wraps around: for record 5,
        // which is 173 bytes long, the length passed is 172.
        const std::optional<std::string_view> unpacked =
            packed_text::unpack(packed, text.size() + std::size_t(sizeChange), otherDictionary ? other : dictionary);
        // Another dictionary may still inflate, but never to the text.
        QVERIFY(!unpacked || *unpacked != text);
    }
};

} // namespace

// Returned as a QObject, since the class itself is in the unnamed namespace and cannot be named
// elsewhere.
std::unique_ptr<QObject> makePackedTextTest()
{
    return std::make_unique<PackedTextTest>();
}

} // namespace vantorel

#include "test_packed_text.moc"
