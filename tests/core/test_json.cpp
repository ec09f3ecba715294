/*
 * Runs the strict JSON decoder, the wire decoders and the conversions to and from Qt values
 * against tables of texts. The strict decoder is the yardstick: wire tests take expected error
 * sentences from decodeJson, and several tables serve both kinds of decoder. The wire readers hand
 * out members, records or list items through callbacks, so the tests gather what arrives in local
 * variables and compare it after the call. Tests of long lists give each item a slot of its own,
 * which lets callbacks run at the same time.
 */
#include "core_test_registry.h"

#include "core/json.h"
#include "core/wire_json.h"

#include <QTest>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vantorel {

namespace {

QByteArray nested(int depth)
{
    // The depth counts brackets, not what is in them: nested(2) is "[[]]". nested(maxJsonDepth) is
    // therefore the deepest text accepted and one level more must be refused.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

/// An object of `count` members named "1" to `count`, each `value`, and then `more` members.
QByteArray manyMembers(int count, const QByteArray& value, const QByteArray& more = {})
{
    QByteArray text = "{";
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "," : "") + QByteArray("\"") + QByteArray::number(i) + "\":" + value;
    // `more` has to bring its own leading comma: manyMembers(2, "0", ",\"3\":1") gives
    // {"1":0,"2":0,"3":1}.
    return text + more + "}";
}

/// The sentence of the JsonDecodeError that `decode` throws; empty when it throws none.
template <typename Decode>
QString decodeErrorOf(Decode decode)
{
    // Only JsonDecodeError is turned into text. An exception of another type leaves this helper
    // and fails the test that called it.
    try {
        decode();
    } catch (const JsonDecodeError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// A slot ending in _data fills the table for the slot named without that ending, which Qt Test
// then calls once per row. Some _data slots only call another one, so a row added there reaches
// more than one test.
class JsonTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesStrictJson_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("compact");
        // Json holds its members sorted by name, so the compact form has "a" before "b" whatever
        // the order in the text.
        QTest::newRow("object") << QByteArray(R"({"b":1,"a":[true,null]})") << QByteArray(R"({"a":[true,null],"b":1})");
        QTest::newRow("white space around the value")
            << QByteArray(" \t\r\n[1, 2.5, \"x\"] \n") << QByteArray(R"([1,2.5,"x"])");
        QTest::newRow("UTF-8 text") << QByteArray("\"Z\xc3\xbcrich\"") << QByteArray("\"Z\xc3\xbcrich\"");
        QTest::newRow("surrogate pair escape") << QByteArray(R"("\ud83d\ude00")") << QByteArray("\"\xf0\x9f\x98\x80\"");
        QTest::newRow("same name in two objects")
            << QByteArray(R"([{"k":1},{"k":2}])") << QByteArray(R"([{"k":1},{"k":2}])");
        QTest::newRow("same name at two depths") << QByteArray(R"({"k":{"k":1}})") << QByteArray(R"({"k":{"k":1}})");
        // Without a point or an exponent this is an integer, and an integer zero has no sign to
        // keep.
        QTest::newRow("negative zero integer") << QByteArray("-0") << QByteArray("0");
        // The exponent makes it a decimal even though its value is whole, and the encoder shows
        // that by writing ".0".
        QTest::newRow("exponent stays a decimal") << QByteArray("1e2") << QByteArray("100.0");
        QTest::newRow("deepest nesting allowed") << nested(maxJsonDepth) << nested(maxJsonDepth);
        // The expected text is split before the 7 because a hex escape takes every hex digit that
        // follows: "\xbf7" in one piece would be read as a single, too large character.
        QTest::newRow("escaped byte-order mark in a name and a value is kept")
            << QByteArray(R"({"\ufeffid":"\ufeff7"})")
            << QByteArray("{\"\xef\xbb\xbfid\":\"\xef\xbb\xbf"
                          "7\"}");
    }

    void decodesStrictJson()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, compact);
        QCOMPARE(encodeJson(decodeJson(bytes)), compact);
    }

    void wireDecoderDecodesStrictJson_data() { decodesStrictJson_data(); }

    void wireDecoderDecodesStrictJson()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, compact);
        const Json value = decodeWireJson(bytes);
        QCOMPARE(encodeJson(value), compact);
        // Compares the decoded values themselves as well, not just their encoded texts.
        QVERIFY(value == decodeJson(bytes));
    }

    void refusesLooseJson_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only white space") << QByteArray("  \n");
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)");
        QTest::newRow("two values") << QByteArray(R"({"a":1}{})");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("comment") << QByteArray("// note\n1");
        // Raw bytes in front of the value are refused, whereas the same character escaped inside a
        // string is kept, as a row of the table above shows.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{}");
        // 0xC3 announces a two-byte character, but 0x28 is not a continuation byte.
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("\"\xc3\x28\"");
        // These two bytes spell "/" in a longer form than needed, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("\"\xc0\xaf\"");
        // The three bytes would decode to U+D800, half of a surrogate pair and no character by
        // itself.
        QTest::newRow("UTF-8 encoded surrogate") << QByteArray("\"\xed\xa0\x80\"");
        QTest::newRow("stray byte outside a string") << QByteArray("\xff");
        QTest::newRow("lone high surrogate escape") << QByteArray(R"("\ud800")");
        QTest::newRow("lone low surrogate escape") << QByteArray(R"("\udc00")");
        QTest::newRow("raw control character in a string") << QByteArray("[\"a\x01\"]");
        QTest::newRow("duplicate member") << QByteArray(R"({"a":1,"a":2})");
        QTest::newRow("duplicate member in a nested object") << QByteArray(R"({"o":[{"k":1,"j":0,"k":1}]})");
        QTest::newRow("number too large for a double") << QByteArray("1e400");
        QTest::newRow("NaN") << QByteArray("NaN");
        QTest::newRow("leading zero") << QByteArray("01");
        QTest::newRow("one level too deep") << nested(maxJsonDepth + 1);
        // The length is given because QByteArray would otherwise stop at the first NUL and the row
        // would test a plain "1".
        QTest::newRow("NUL after the value") << QByteArray("1\0", 2);
        QTest::newRow("garbage hidden behind a NUL") << QByteArray("{}\0{\"x\":", 7);
        QTest::newRow("NUL inside a string") << QByteArray("{\"a\":\"x\0y\"}", 11);
        // Seventeen different names stand between the two "a" members, so comparing a name with
        // only its nearest neighbours would miss the repeat.
        QTest::newRow("duplicate member behind a long object") << QByteArray(
            R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17,"a":0})");
        // The object is itself a level, so the lists inside it reach maxJsonDepth + 1.
        QTest::newRow("one level too deep inside an object") << QByteArray("{\"a\":" + nested(maxJsonDepth) + "}");
    }

    void refusesLooseJson()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeJson(bytes));
        // The order-keeping decoder has to be as strict as the sorting one, including on repeated
        // names.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeOrderedJson(bytes));
    }

    void wireDecoderRefusesLooseJson_data() { refusesLooseJson_data(); }

    void wireDecoderRefusesLooseJson()
    {
        QFETCH(QByteArray, bytes);
        // The same sentence as the strict decoder's: a frame's fault is shown as it says.
        const QString expected = decodeErrorOf([&] { decodeJson(bytes); });
        // If both decoders wrongly accepted the text, two empty sentences would compare equal;
        // this line makes such a row fail.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(decodeErrorOf([&] { decodeWireJson(bytes); }), expected);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeWireMembers(bytes, [](std::string_view, Json) {}));
    }

    void wireMembersComeInTextOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("values");
        // Only the members of the root come in text order. The value of "a" is a Json of its own
        // and so has its names sorted: "b" before "y".
        QTest::newRow("names out of sorted order")
            << QByteArray(R"({"z":1,"a":{"y":2.0,"b":[3]},"m":"x"})") << QStringList{"z", "a", "m"}
            << QByteArray(R"([1,{"b":[3],"y":2.0},"x"])");
        QTest::newRow("ids as a fleet has them")
            << QByteArray(R"({"10":{},"9":{"id":9},"100":null})") << QStringList{"10", "9", "100"}
            << QByteArray(R"([{},{"id":9},null])");
        // Beyond 64 bits the SIMD parser gives up; the text is read all the same.
        QTest::newRow("an integer past 64 bits") << QByteArray(R"({"b":18446744073709551616,"a":1})")
                                                 << QStringList{"b", "a"} << QByteArray("[1.8446744073709552e+19,1]");
        QTest::newRow("empty object") << QByteArray(" {} ") << QStringList{} << QByteArray("[]");
        // Names read before (in the rows above) are not this object's.
        QStringList ids;
        QByteArray nulls = "[";
        for (int i = 1; i <= 300; ++i) {
            ids << QString::number(i);
            nulls += (i > 1 ? "," : "") + QByteArray("null");
        }
        // The ids run 1, 2, 3 and on to 300, which is not their sorted order as texts, where "10"
        // comes before "2". A reader that sorted them would fail here.
        QTest::newRow("hundreds of members") << manyMembers(300, "null") << ids << nulls + "]";
        // Names of one length, long names that differ only at the end and a member of more
        // than 64 names are all distinct: none is taken for a repeat.
        const QByteArray longName = QByteArray(69, 'x');
        const QByteArray member = "{\"ab\":1,\"cd\":2,\"" + longName + "a\":3,\"" + longName + "b\":4,\""
            + QByteArray(90, 'x') + "\":5}";
        const QByteArray large = manyMembers(70, "0");
        QTest::newRow("distinct names of one length and a large member")
            << QByteArray("{\"a\":" + member + ",\"b\":" + large + "}") << QStringList{"a", "b"}
            << encodeJson(Json::array({decodeJson(member), decodeJson(large)}));
    }

    void wireMembersComeInTextOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, values);
        QStringList seen;
        Json taken = Json::array();
        // The result tells whether the root was an object; faults in the text come as exceptions
        // instead.
        QVERIFY(decodeWireMembers(bytes, [&](std::string_view name, Json value) {
            seen.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
            taken.push_back(std::move(value));
        }));
        QCOMPARE(seen, names);
        QCOMPARE(encodeJson(taken), values);
        // Both readers append to the same two lists, so they are emptied before the second run.
        seen.clear();
        taken = Json::array();
        // This reader hands over a WireValue instead of a finished Json. It is turned into a Json
        // inside the callback, while the reader is still at that member.
        QVERIFY(readWireMembers(bytes, [&](std::string_view name, WireValue value) {
            seen.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
            taken.push_back(value.toJson());
        }));
        QCOMPARE(seen, names);
        QCOMPARE(encodeJson(taken), values);
    }

    void wireMembersOfSomethingElse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        // A valid text whose root is no object is not a fault: the readers return false and call
        // nothing.
        QTest::newRow("a list") << QByteArray("[1,2]") << false;
        QTest::newRow("a text") << QByteArray(R"("{}")") << false;
        // The text is checked in full even though its root has no members to hand out, so a fault
        // inside the list still throws.
        QTest::newRow("a list holding a repeated name") << QByteArray(R"([{"a":1,"a":1}])") << true;
    }

    void wireMembersOfSomethingElse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        int taken = 0;
        auto take = [&taken](std::string_view, Json) { ++taken; };
        auto read = [&taken](std::string_view, WireValue) { ++taken; };
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeWireMembers(bytes, take));
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, readWireMembers(bytes, read));
        } else {
            QVERIFY(!decodeWireMembers(bytes, take));
            QVERIFY(!readWireMembers(bytes, read));
        }
        // Holds for both outcomes: neither a refused text nor a root of another kind may reach the
        // callback.
        QCOMPARE(taken, 0);
    }

    void orderedDecodingKeepsFileOrder()
    {
        const QByteArray text = R"({"z":1,"a":{"y":2.0,"b":[3]},"m":"x"})";
        const OrderedJson ordered = decodeOrderedJson(text);
        // The text has no spare white space, so keeping the order means that encoding gives back
        // the same bytes.
        QCOMPARE(encodeJson(ordered), text);
        QCOMPARE(jsonInt64(*jsonMember(ordered, "z")), std::optional<qint64>(1));
        // 2.0 is a decimal, and jsonInt64 does not convert a decimal even when its value is whole.
        QVERIFY(!jsonInt64(*jsonMember(*jsonMember(ordered, "a"), "y")));
        QCOMPARE(jsonToVariant(ordered).toMap().value("m").toString(), QStringLiteral("x"));
        // The sorting decoder on the same text, to show that the order above comes from the choice
        // of decoder.
        QCOMPARE(encodeJson(decodeJson(text)), QByteArray(R"({"a":{"b":[3],"y":2.0},"m":"x","z":1})"));
    }

    // An object far larger than any window a repeat could hide behind: member i is named by a
    // permutation of 0..count-1 (so the text order is not the sorted one) and holds i; at
    // `repeatAt` the name of member `repeated` comes again.
    void aLargeObjectKeepsItsRules_data()
    {
        // The repeat is written just before the member at this position; -1 matches no position,
        // so nothing is repeated.
        QTest::addColumn<int>("repeatAt");
        QTest::addColumn<int>("repeated");
        // Must equal the count in the test slot below, because the rows for the middle and the end
        // are worked out from it.
        constexpr int count = 100000;
        QTest::newRow("every name once") << -1 << -1;
        QTest::newRow("the first name again at the start") << 1 << 0;
        QTest::newRow("the first name again after a few dozen") << 32 << 0;
        QTest::newRow("a name again after a few dozen") << 33 << 31;
        // Member 49,999 is named again directly after itself, before member 50,000.
        QTest::newRow("a name again in the middle") << count / 2 << count / 2 - 1;
        // Position `count` lies behind the last member, so here the first and the last name of the
        // object are the same.
        QTest::newRow("the first name again at the end") << count << 0;
        QTest::newRow("the middle name again at the end") << count << count / 2;
    }

    void aLargeObjectKeepsItsRules()
    {
        QFETCH(int, repeatAt);
        QFETCH(int, repeated);
        constexpr int count = 100000;
        // 7919 shares no factor with 100,000, so the remainders of 0 to count - 1 are all
        // different. Member 1 is named "7919" and member 13 "2947", since 13 * 7919 is 102,947.
        const auto nameOf = [](int member) { return QByteArray::number(qint64(member) * 7919 % count); };
        QByteArray text = "{";
        // Goes one step past the last member so that a repeat can be placed at the very end; the
        // second test in the loop keeps that step from adding a member of its own.
        for (int i = 0; i <= count; ++i) {
            if (i == repeatAt)
                text += "\"" + nameOf(repeated) + "\":-1,";
            if (i < count)
                text += "\"" + nameOf(i) + "\":" + QByteArray::number(i) + ",";
        }
        // Every member is written with a comma after it, so the last character is a comma too many
        // and becomes the closing brace.
        text.back() = '}';
        if (repeatAt >= 0) {
            QCOMPARE(decodeErrorOf([&] { decodeOrderedJson(text); }),
                     QStringLiteral("JSON object repeats a member name"));
            QCOMPARE(decodeErrorOf([&] { decodeJson(text); }), QStringLiteral("JSON object repeats a member name"));
            return;
        }
        const OrderedJson ordered = decodeOrderedJson(text);
        QCOMPARE(int(ordered.size()), count);
        int at = 0;
        for (auto it = ordered.begin(); it != ordered.end(); ++it, ++at) {
            // Checked by hand and reported by QFAIL only on a mismatch, which spares building a
            // message for each of the 100,000 members.
            if (QByteArray::fromStdString(it.key()) != nameOf(at) || it.value() != at)
                QFAIL(qPrintable(QStringLiteral("member %1 is %2").arg(at).arg(QString::fromUtf8(it.key().c_str()))));
        }
        QCOMPARE(encodeJson(ordered), text);
        const Json sorted = decodeJson(text);
        QCOMPARE(int(sorted.size()), count);
        // The last member in the text is named "92081", the remainder of 99,999 * 7919, and must
        // be found under that name after sorting.
        QVERIFY(sorted.at(nameOf(count - 1).toStdString()) == Json(count - 1));
    }

    void wireRecordsRefuseLooseJson_data()
    {
        refusesLooseJson_data();
        // Faults of a root object read member by member: in its own syntax and inside a member.
        QTest::newRow("a bracket closing the wrong list") << QByteArray(R"({"1":{"a":[1}},"2":{}})");
        QTest::newRow("no comma between members") << QByteArray(R"({"1":{} "2":{}})");
        QTest::newRow("no colon after a name") << QByteArray(R"({"1" {}})");
        QTest::newRow("a comma after the last member") << QByteArray(R"({"1":{},})");
        QTest::newRow("a name that is not a text") << QByteArray(R"({1:{}})");
        QTest::newRow("one brace too many") << QByteArray(R"({"1":{}}})");
        QTest::newRow("the root never closed") << QByteArray(R"({"1":{"a":1})");
        QTest::newRow("a text never closed") << QByteArray("{\"1\":{\"a\":\"x}}");
        QTest::newRow("a misspelt literal") << QByteArray(R"({"1":tru})");
        QTest::newRow("letters after a number") << QByteArray(R"({"1":1x,"2":{}})");
        QTest::newRow("a bad escape in a name") << QByteArray(R"({"a\x":{}})");
        QTest::newRow("a control character in a name") << QByteArray("{\"a\x01\":{}}");
        QTest::newRow("invalid UTF-8 in a name") << QByteArray("{\"\xc3\x28\":{}}");
        QTest::newRow("a member name given twice") << QByteArray(R"({"1":{},"2":{},"1":{}})");
        QTest::newRow("a member name given twice, once escaped") << QByteArray(R"({"\u0031":{},"1":{}})");
        QTest::newRow("a repeated name inside a member") << QByteArray(R"({"1":{"k":1,"j":2,"k":3}})");
        // The second record matches the first name by name until its last member, which is "a"
        // again instead of "e". A record that looks like the one before must still have its own
        // names checked.
        QTest::newRow("a repeated name in a member shaped as the one before")
            << QByteArray(R"({"1":{"a":1,"b":2,"c":3,"d":4,"e":5},"2":{"a":1,"b":2,"c":3,"d":4,"a":5}})");
        // The length counts all 16 bytes including the NUL, which stands where only white space or
        // a comma may come.
        QTest::newRow("NUL between members") << QByteArray("{\"1\":{}\0,\"2\":{}}", 16);
        QTest::newRow("NUL after a number in a member") << QByteArray("{\"1\":{\"a\":1\0}}", 14);
        QTest::newRow("NUL after an escape") << QByteArray("{\"1\":\"\\\0\"}", 10);
        QTest::newRow("NUL in a name") << QByteArray("{\"a\0b\":{}}", 10);
        // Eighty letters push the NUL beyond the first 64 bytes, so finding it takes more than a
        // look at the first block.
        QTest::newRow("NUL in a text past a record's first block")
            << QByteArray("{\"1\":{\"t\":\"" + QByteArray(80, 'x') + QByteArray(1, '\0') + "\"}}");
        QTest::newRow("a record past its first block never closed")
            << QByteArray("{\"1\":{\"t\":[\"" + QByteArray(80, 'x') + "\"]}");
        // Two conditions in one text: the root object and maxJsonDepth lists make one level too
        // many, and the number is beyond 64 bits. The depth limit has to hold for texts with such
        // numbers too.
        QTest::newRow("an integer past 64 bits one level too deep") << QByteArray(
            "{\"1\":" + QByteArray(maxJsonDepth, '[') + "18446744073709551616" + QByteArray(maxJsonDepth, ']') + "}");
        QTest::newRow("an integer past 64 bits beside a syntax fault")
            << QByteArray(R"({"1":[18446744073709551616,]})");
        // "299" is already among the 300 generated names, so this is a repeat a long way into the
        // object.
        QTest::newRow("a member name given twice after hundreds of others")
            << manyMembers(300, "{}", R"(,"299":{})");
        // The text has two faults, and the readers must report the same one as the strict decoder.
        QTest::newRow("a list one level too deep before a repeated name")
            << QByteArray("{\"1\":" + nested(maxJsonDepth) + ",\"1\":{}}");
        // Names are compared only with earlier names of their length, and past 64 names by a set.
        QTest::newRow("a name given twice among names of one length")
            << QByteArray(R"({"1":{"ab":1,"cd":2,"ef":3,"cd":4}})");
        QTest::newRow("a long name given twice among long names of other lengths")
            << QByteArray("{\"1\":{\"" + QByteArray(70, 'x') + "\":1,\"" + QByteArray(80, 'x') + "\":2,\""
                          + QByteArray(70, 'x') + "\":3}}");
        // "3" is among the first 64 names and comes again as the 71st, so the early names must
        // still be known after the change to a set.
        QTest::newRow("a name of the first 64 given again past them")
            << QByteArray("{\"1\":" + manyMembers(70, "0", R"(,"3":1)") + "}");
        // "68" is itself past the first 64 names, so this repeat can be found only among the later
        // ones.
        QTest::newRow("a name past the first 64 given twice")
            << QByteArray("{\"1\":" + manyMembers(70, "0", R"(,"68":1)") + "}");
        // Faults of a list read item by item (at "1", "a") and of the objects on its way.
        QTest::newRow("a repeated name inside an item") << QByteArray(R"({"1":{"a":[{"k":1},{"k":1,"j":2,"k":3}]}})");
        QTest::newRow("two commas between items") << QByteArray(R"({"1":{"a":[1,,2]}})");
        QTest::newRow("no comma between items") << QByteArray(R"({"1":{"a":[{} {}]}})");
        QTest::newRow("a list closed by a brace") << QByteArray(R"({"1":{"a":[1,2}}})");
        QTest::newRow("a list never closed") << QByteArray(R"({"1":{"a":[1,2)");
        QTest::newRow("a name given twice in an object on the way") << QByteArray(R"({"1":{"a":[],"a":[]}})");
        // The root, the object "1" and the list "a" are three levels; with maxJsonDepth - 2 more
        // the text is one too deep.
        QTest::newRow("an item one level too deep") << QByteArray("{\"1\":{\"a\":[" + nested(maxJsonDepth - 2) + "]}}");
        QTest::newRow("an integer past 64 bits one level too deep in an item")
            << QByteArray("{\"1\":{\"a\":[" + QByteArray(maxJsonDepth - 2, '[') + "18446744073709551616"
                          + QByteArray(maxJsonDepth - 2, ']') + "]}}");
        // The first two items are sound and may have been handed out by the time the third is
        // read, yet the fault must still be told.
        QTest::newRow("a bad item after good ones") << QByteArray(R"({"1":{"a":[{"k":1},{"k":2},{"k":tru}]}})");
    }

    void wireRecordsRefuseLooseJson()
    {
        QFETCH(QByteArray, bytes);
        // The strict decoder's sentence: the reply's fault is told as it says.
        const QString expected = decodeErrorOf([&] { decodeJson(bytes); });
        // Every row must be refused by the strict decoder; otherwise the comparisons below could
        // pass on two empty sentences.
        QVERIFY(!expected.isEmpty());
        QByteArray buffer;
        QCOMPARE(decodeErrorOf([&] { decodeWireRecords(bytes, buffer, [](const WireRecord&) {}); }), expected);
        // A stream frame's reader goes member by member the same way.
        QCOMPARE(decodeErrorOf([&] { readWireMembers(bytes, [](std::string_view, WireValue) {}); }), expected);
        // So does a long list's reader, whichever way through the text it is sent.
        const std::vector<std::vector<std::string_view>> paths{{"1"}, {"1", "a"}, {"1", "t"}, {"o"}};
        for (const std::vector<std::string_view>& path : paths) {
            const QString listed = decodeErrorOf([&] {
                readWireList(
                    bytes, path, [](int, std::string_view, const WireValue&) {}, [](qsizetype) {},
                    [](qsizetype, const WireValue&) {});
            });
            QCOMPARE(listed, expected);
        }
    }

    void wireListGoesPieceByPiece_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("seen");
        // The path is "data", "geo", "features" in every row.
        QTest::newRow("a list at the end of the path")
            << QByteArray(R"({"a":1,"data":{"can":{"x":1},"geo":{"features":[{"id":1},2,"t"],"type":"F"}},"z":null})")
            << QStringList{"0 a 1", "1 can {\"x\":1}", "count 3", "item 0 {\"id\":1}", "item 1 2", "item 2 \"t\"",
                           "2 type \"F\"", "0 z null"};
        // "data" is a list here, so the path ends at once and the whole member is handed over at
        // level 0 like one off the path, with no count.
        QTest::newRow("a member on the path that is no object")
            << QByteArray(R"({"data":[{"geo":{}}]})") << QStringList{"0 data [{\"geo\":{}}]"};
        // The path is followed to its last name, but that holds an object, so it is reported as an
        // ordinary member of level 2.
        QTest::newRow("a list on the path that is no list")
            << QByteArray(R"({"data":{"geo":{"features":{"a":[1]}}}})") << QStringList{"2 features {\"a\":[1]}"};
        // The count comes even for a list without items, which sets it apart from a text that has
        // no list at all.
        QTest::newRow("an empty list") << QByteArray(R"({"data":{"geo":{"features":[]}}})") << QStringList{"count 0"};
        QTest::newRow("no path in the text") << QByteArray(R"({"b":{"geo":[]}})") << QStringList{"0 b {\"geo\":[]}"};
        QTest::newRow("an integer past 64 bits in an item")
            << QByteArray(R"({"data":{"geo":{"features":[{"n":18446744073709551616},3]}}})")
            << QStringList{"count 2", "item 0 {\"n\":1.8446744073709552e+19}", "item 1 3"};
        // Three objects and the list take four levels, which leaves maxJsonDepth - 4 for the item.
        QTest::newRow("the deepest nesting allowed in an item")
            << QByteArray("{\"data\":{\"geo\":{\"features\":[" + nested(maxJsonDepth - 4) + "]}}}")
            << QStringList{"count 1", "item 0 " + QString::fromLatin1(nested(maxJsonDepth - 4))};
    }

    void wireListGoesPieceByPiece()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, seen);
        static constexpr std::string_view path[] = {"data", "geo", "features"};
        QStringList read;
        // Level, name and encoded value go into one line of text, so a single list records both
        // what was called and in which order.
        auto member = [&read](int level, std::string_view name, const WireValue& value) {
            read.append(QString::number(level) + u' ' + QString::fromUtf8(name.data(), qsizetype(name.size())) + u' '
                        + QString::fromUtf8(encodeJson(value.toJson())));
        };
        auto count = [&read](qsizetype n) { read.append(QStringLiteral("count ") + QString::number(n)); };
        auto item = [&read](qsizetype index, const WireValue& value) {
            read.append(QStringLiteral("item ") + QString::number(index) + u' '
                        + QString::fromUtf8(encodeJson(value.toJson())));
        };
        // Every row has its members in name order, as a tree has them.
        QVERIFY(readWireList(bytes, path, member, count, item));
        QCOMPARE(read, seen);
        read.clear();
        // The same callbacks over a decoded tree must give the same calls, so code can change from
        // one reader to the other without noticing.
        readJsonList(decodeJson(bytes), path, member, count, item);
        QCOMPARE(read, seen);
    }

    void aLongListIsReadOnSeveralThreads_data()
    {
        QTest::addColumn<int>("faultAt");
        QTest::addColumn<int>("throwAt");
        QTest::addColumn<QString>("told");
        QTest::newRow("every item once") << -1 << -1 << QString();
        QTest::newRow("a fault near the end") << 9000 << -1 << QStringLiteral("fault");
        // Items 3000 and 9000 are far apart and may be read at the same time. Whichever fails
        // first by the clock, the error told is the one that comes first in the text.
        QTest::newRow("a throw before a fault") << 9000 << 3000 << QStringLiteral("item 3000");
        QTest::newRow("a fault before a throw") << 3000 << 9000 << QStringLiteral("fault");
        QTest::newRow("a throw in the first chunk") << -1 << 5 << QStringLiteral("item 5");
    }

    void aLongListIsReadOnSeveralThreads()
    {
        QFETCH(int, faultAt);
        QFETCH(int, throwAt);
        QFETCH(QString, told);
        constexpr int count = 10'000;
        QByteArray bytes = R"({"data":{"geo":{"features":[)";
        for (int i = 0; i < count; ++i)
            bytes += (i > 0 ? "," : "") + (i == faultAt ? QByteArray(R"({"n":1,"n":2})") : R"({"n":)" + QByteArray::number(i) + "}");
        bytes += "]}}}";
        static constexpr std::string_view path[] = {"data", "geo", "features"};
        std::vector<int> seen;
        // Atomic because item callbacks may run on several threads at once. `seen` needs no lock,
        // as each call writes only the element of its own index.
        std::atomic<int> calls = 0;
        QString caught;
        try {
            // The count callback gives `seen` its full size before any item is stored. Growing it
            // from the item callback would move elements that other threads are writing.
            readWireList(
                bytes, path, [](int, std::string_view, const WireValue&) {}, [&seen](qsizetype n) { seen.assign(std::size_t(n), -1); },
                [&](qsizetype index, const WireValue& item) {
                    ++calls;
                    if (index == throwAt)
                        throw std::runtime_error("item " + std::to_string(index));
                    seen[std::size_t(index)] = int(item.member("n")->unsignedInteger());
                });
        } catch (const JsonDecodeError&) {
            caught = QStringLiteral("fault");
        } catch (const std::runtime_error& error) {
            caught = QString::fromUtf8(error.what());
        }
        QCOMPARE(caught, told);
        // How many items were read before an error is not fixed, so only the row without one goes
        // on to check them.
        if (!told.isEmpty())
            return;
        // The number of calls and the values are both needed: an item read twice would leave the
        // right value in its slot.
        QCOMPARE(calls.load(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(seen[std::size_t(i)], i);
    }

    void aListIsReadAheadWhileItArrives_data()
    {
        QTest::addColumn<int>("faultAt");
        QTest::addColumn<int>("refusedAt");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("readAhead");
        QTest::addColumn<QString>("told");
        // 10,000 items in chunks of 1,024: the last 784 are not a whole chunk.
        QTest::newRow("every whole chunk ahead") << -1 << -1 << false << 9216 << QString();
        // Item 3000 is in the third chunk, items 2048 to 3071. A refusal drops that whole chunk,
        // so two chunks count, and it is no error: the final read takes the rest.
        QTest::newRow("an item ahead refuses") << -1 << 3000 << false << 2048 << QString();
        // Item 2500 is in the third chunk as well. Reading ahead stops there in silence, and the
        // final read is the one that throws.
        QTest::newRow("a fault is still told") << 2500 << -1 << false << 2048 << QStringLiteral("fault");
        // Once the text is at another address nothing read ahead counts, and the final read takes
        // every item.
        QTest::newRow("a text that moved") << -1 << -1 << true << 0 << QString();
    }

    void aListIsReadAheadWhileItArrives()
    {
        QFETCH(int, faultAt);
        QFETCH(int, refusedAt);
        QFETCH(bool, moved);
        QFETCH(int, readAhead);
        QFETCH(QString, told);
        constexpr int count = 10'000;
        // Members off the path before the list, one long enough to come in several pieces.
        QByteArray whole =
            "{\"z\":{\"x\":[1,2,\"]\"]},\"data\":{\"t\":\"" + QByteArray(5000, 'a') + "\",\"geo\":{\"features\":[";
        for (int i = 0; i < count; ++i)
            whole += (i > 0 ? ",\n " : "")
                + (i == faultAt ? QByteArray(R"({"n":1,"n":2})") : R"({"n":)" + QByteArray::number(i) + "}");
        whole += R"(]}},"after":[1]})";
        // The text arrives piece by piece into room set aside for all of it, as a reply's body.
        QByteArray text;
        // Without the reserved room an append could reallocate and move the bytes, and the rows
        // that expect items read ahead would turn into the case of a moved text.
        text.reserve(whole.size());
        std::vector<int> ahead(count, -1);
        // The outer function returns the function that reads items. That one answers false to
        // refuse an item and true once it has stored it.
        WireListAhead reader({"data", "geo", "features"}, [&](qsizetype, qsizetype) -> WireListAhead::Item {
            return [&](qsizetype index, const WireValue& item) {
                if (index == refusedAt)
                    return false;
                ahead[std::size_t(index)] = int(item.member("n")->unsignedInteger());
                return true;
            };
        });
        // The fixed seed gives the same piece lengths in every run, so a failure can be repeated.
        std::mt19937 random(5);
        for (qsizetype at = 0; at < whole.size();) {
            // Pieces are 1 to 3,000 bytes long, cut to what is left, so they end in the middle of
            // names, numbers and strings.
            const qsizetype piece = std::min<qsizetype>(whole.size() - at, 1 + qsizetype(random() % 3000));
            text.append(whole.constData() + at, piece);
            at += piece;
            // The reader is given the whole text so far each time, not just the new piece.
            reader.grow(text);
        }
        QByteArray elsewhere;
        if (moved) {
            // Built from pointer and size to force a copy of the bytes. Assigning the QByteArray
            // would share them and leave the address unchanged.
            elsewhere = QByteArray(text.constData(), text.size());
            reader.complete(elsewhere);
        } else {
            reader.complete(text);
        }
        static constexpr std::string_view path[] = {"data", "geo", "features"};
        std::vector<int> seen;
        qsizetype taken = 0;
        QString caught;
        try {
            // The text must be the one given to complete() just before, since what was read ahead
            // belongs to it.
            QVERIFY(readWireList(
                moved ? elsewhere : text, path, [](int, std::string_view, const WireValue&) {},
                [&seen](qsizetype n) { seen.assign(std::size_t(n), -1); },
                [&](qsizetype index, const WireValue& item) {
                    seen[std::size_t(index)] = int(item.member("n")->unsignedInteger());
                },
                reader, [&](qsizetype n) { taken = n; }));
        } catch (const JsonDecodeError&) {
            caught = QStringLiteral("fault");
        }
        QCOMPARE(caught, told);
        // Checked even when a fault was thrown: the row with the fault at 2500 expects 2048, so
        // the number is reported before the exception leaves the reader.
        QCOMPARE(int(taken), readAhead);
        if (!told.isEmpty())
            return;
        QCOMPARE(int(seen.size()), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(i < taken ? ahead[std::size_t(i)] : seen[std::size_t(i)], i);
        // What was read ahead is not read again.
        QCOMPARE(seen[std::size_t(std::max<qsizetype>(taken, 1) - 1)], taken > 0 ? -1 : 0);
    }

    void wireListMembersComeInTextOrder()
    {
        static constexpr std::string_view path[] = {"data", "geo", "features"};
        QStringList read;
        QVERIFY(readWireList(
            QByteArray(R"({"z":1,"data":{"geo":{"type":"F","features":[1]}},"a":2})"), path,
            [&read](int level, std::string_view name, const WireValue&) {
                read.append(QString::number(level) + u' ' + QString::fromUtf8(name.data(), qsizetype(name.size())));
            },
            [&read](qsizetype) { read.append(QStringLiteral("count")); },
            [&read](qsizetype, const WireValue&) { read.append(QStringLiteral("item")); }));
        // "type" stands before the list in this text and so comes before the count, unlike in the
        // table above. "z" before "a" shows that the root is not sorted either.
        QCOMPARE(read, (QStringList{"0 z", "2 type", "count", "item", "0 a"}));
        // A root that is a list gives false, as with the member readers, although it holds an
        // object.
        QVERIFY(!readWireList(
            QByteArray("[{}]"), path, [](int, std::string_view, const WireValue&) {}, [](qsizetype) {},
            [](qsizetype, const WireValue&) {}));
    }

    void aFrameReadInsideAnotherKeepsItsOwnNames()
    {
        // A member handed over may be read as a frame of its own on the same thread.
        const QByteArray outer = R"({"a":1,"b":2,"a":3})";
        int innerReads = 0;
        const QString error = decodeErrorOf([&] {
            readWireMembers(outer, [&](std::string_view, WireValue) {
                // The inner frame also has a name "a". If the two reads shared their record of
                // names, it would be taken for a repeat of the outer one.
                QVERIFY(readWireMembers(QByteArray(R"({"x":1,"a":2})"), [](std::string_view, WireValue) {}));
                ++innerReads;
            });
        });
        QCOMPARE(error, decodeErrorOf([&] { decodeJson(outer); }));
        // The callback runs for "a" and "b" only; the second "a" is refused before it is handed
        // over.
        QCOMPARE(innerReads, 2);
    }

    void aFrameReaderOutlivesItsNameStamps()
    {
        // The names of a thread's frames are told apart by a stamp per frame, which wraps
        // after 65,535 frames: names of frames read long before must not count again.
        const QByteArray frame = R"({"7":{"a":1},"8":{"a":2}})";
        int taken = 0;
        // 65,540 rounds are five more than the stamps last, so the wrap happens inside the loop
        // and a few frames are read after it.
        for (int i = 0; i < 65'540; ++i) {
            // A deep copy, so each round reads a buffer of its own instead of sharing the bytes of
            // `frame`.
            const QByteArray copy(frame.constData(), frame.size());
            if (!readWireMembers(copy, [&taken](std::string_view, const WireValue&) { ++taken; }))
                QFAIL("a frame was not read as an object");
        }
        QCOMPARE(taken, 2 * 65'540);
        // The other half of the rule: after the wrap a real repeat must still be found, with the
        // strict decoder's sentence.
        QCOMPARE(decodeErrorOf([] { readWireMembers(QByteArray(R"({"7":1,"8":2,"7":3})"), [](std::string_view, const WireValue&) {}); }),
                 decodeErrorOf([] { decodeJson(QByteArray(R"({"7":1,"8":2,"7":3})")); }));
    }

    void wireRecordsKeepTheirTextInOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        // White space around a value is not part of its text, but white space inside it is kept.
        // The "}" in the string must not end the record.
        QTest::newRow("ids out of order, white space around the values")
            << QByteArray(" {\n \"10\" : {\"a\": [1, {\"b\": \"}\"}]} ,\"9\":\t{} }\n") << QStringList{"10", "9"}
            << QStringList{"{\"a\": [1, {\"b\": \"}\"}]}", "{}"};
        QTest::newRow("members that are not objects")
            << QByteArray("{\"a\":\"x\\\"y\",\"b\":-1.5e3,\"c\":[],\"d\":null,\"e\":true}")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"\"x\\\"y\"", "-1.5e3", "[]", "null", "true"};
        QTest::newRow("escaped names, a byte-order mark kept")
            << QByteArray(R"({"\u0031\u0030":{},"\ufeff1":{}})") << QStringList{"10", "\uFEFF1"}
            << QStringList{"{}", "{}"};
        // Past 64 bits the SIMD parser gives up; the member is read all the same, in place.
        QTest::newRow("an integer past 64 bits")
            << QByteArray(R"({"b":{"odometer":18446744073709551616},"a":{"n":1}})") << QStringList{"b", "a"}
            << QStringList{R"({"odometer":18446744073709551616})", R"({"n":1})"};
        // The root object is one level, so maxJsonDepth - 1 lists are allowed. This row must be
        // read and its neighbour in the refusal table, one list deeper, must not.
        QTest::newRow("an integer past 64 bits at the deepest nesting allowed")
            << QByteArray("{\"1\":" + QByteArray(maxJsonDepth - 1, '[') + "18446744073709551616"
                          + QByteArray(maxJsonDepth - 1, ']') + "}")
            << QStringList{"1"}
            << QStringList{QString::fromLatin1(QByteArray(maxJsonDepth - 1, '[') + "18446744073709551616"
                                               + QByteArray(maxJsonDepth - 1, ']'))};
        QTest::newRow("the deepest nesting allowed")
            << QByteArray("{\"1\":" + nested(maxJsonDepth - 1) + "}") << QStringList{"1"}
            << QStringList{QString::fromLatin1(nested(maxJsonDepth - 1))};
        QTest::newRow("empty object") << QByteArray(" {} ") << QStringList{} << QStringList{};
        // A record's end is found 64 bytes at a time: escapes and brackets in its texts on
        // either side of a block's edge.
        for (int at = 58; at <= 66; ++at) {
            // The opening {"t":" is 6 bytes long, so at - 6 letters put the first backslash at
            // byte `at`, counted from 0. With 58 to 66 the escapes that follow slide across the
            // edge between bytes 63 and 64.
            const QByteArray record = "{\"t\":\"" + QByteArray(at - 6, 'x') + "\\\"]}\\\\\","
                + "\"u\":[[\"}\",{\"v\":\"\\\\\\\\\\\"\"}],\"[\"],\"w\":{}}";
            QTest::addRow("escapes from byte %d of a record", at)
                << QByteArray("{\"1\":" + record + ",\"2\":[]}") << QStringList{"1", "2"}
                << QStringList{QString::fromLatin1(record), "[]"};
        }
    }

    void wireRecordsKeepTheirTextInOrder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        // The reply read only for the call: the records' buffer shares or copies what they need.
        QByteArray reply(bytes.constData(), bytes.size());
        QByteArray buffer;
        QStringList seenNames;
        QStringList seenTexts;
        // Gathered in a flag and checked after the call, because a failing QVERIFY inside the
        // callback would leave only the callback.
        bool sameValues = true;
        QVERIFY(decodeWireRecords(reply, buffer, [&](const WireRecord& record) {
            seenNames.append(QString::fromUtf8(record.name.data(), qsizetype(record.name.size())));
            seenTexts.append(QString::fromUtf8(record.text.data(), qsizetype(record.text.size())));
            const char* const begin = buffer.constData();
            // Each text must lie inside `buffer`, so that it stays readable for as long as the
            // caller keeps the buffer, whatever happens to the reply.
            sameValues = sameValues && record.text.data() >= begin
                && record.text.data() + record.text.size() <= begin + buffer.size()
                && record.value.toJson() == decodeJson(QByteArray(record.text.data(), qsizetype(record.text.size())));
        }));
        QCOMPARE(seenNames, names);
        QCOMPARE(seenTexts, texts);
        QVERIFY(sameValues);
    }

    void wireRecordsOfSomethingElse()
    {
        QByteArray buffer;
        int taken = 0;
        auto take = [&taken](const WireRecord&) { ++taken; };
        QVERIFY(!decodeWireRecords("[{\"a\":1}]", buffer, take));
        QVERIFY(!decodeWireRecords(" \"{}\" ", buffer, take));
        // A list is no set of records, but its contents are still checked, so the repeated name
        // throws where the sound list above only gave false.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, decodeWireRecords(R"([{"a":1,"a":1}])", buffer, take));
        QCOMPARE(taken, 0);
    }

    void integersAndDecimals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("hasInt64");
        QTest::addColumn<qint64>("int64");
        QTest::addColumn<bool>("hasDouble");
        QTest::newRow("one") << QByteArray("1") << true << true << qint64(1) << true;
        QTest::newRow("one point zero is a decimal") << QByteArray("1.0") << false << false << qint64(0) << true;
        QTest::newRow("exponent form") << QByteArray("1e2") << false << false << qint64(0) << true;
        QTest::newRow("negative") << QByteArray("-42") << true << true << qint64(-42) << true;
        QTest::newRow("smallest int64") << QByteArray("-9223372036854775808") << true << true
                                        << std::numeric_limits<qint64>::min() << true;
        QTest::newRow("largest int64") << QByteArray("9223372036854775807") << true << true
                                       << std::numeric_limits<qint64>::max() << true;
        // 2^63 is an integer that fits 64 bits only without a sign, so isJsonInteger holds while
        // jsonInt64 gives nothing rather than a wrapped value.
        QTest::newRow("just past int64") << QByteArray("9223372036854775808") << true << false << qint64(0) << true;
        // 2^64 fits no 64-bit integer and is kept as a decimal, so isJsonInteger is false although
        // the text has only digits.
        QTest::newRow("past uint64 becomes a decimal")
            << QByteArray("18446744073709551616") << false << false << qint64(0) << true;
        QTest::newRow("digits in a string") << QByteArray("\"1\"") << false << false << qint64(0) << false;
        QTest::newRow("boolean") << QByteArray("true") << false << false << qint64(0) << false;
        QTest::newRow("null") << QByteArray("null") << false << false << qint64(0) << false;
    }

    void integersAndDecimals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, integer);
        QFETCH(bool, hasInt64);
        QFETCH(qint64, int64);
        QFETCH(bool, hasDouble);
        const Json value = decodeJson(bytes);
        QCOMPARE(isJsonInteger(value), integer);
        QCOMPARE(jsonInt64(value).has_value(), hasInt64);
        // The optional may be read only when it holds a value.
        if (hasInt64)
            QCOMPARE(*jsonInt64(value), int64);
        QCOMPARE(jsonDouble(value).has_value(), hasDouble);
    }

    void wireDecoderIntegersAndDecimals_data() { integersAndDecimals_data(); }

    void wireDecoderIntegersAndDecimals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, integer);
        QFETCH(bool, hasInt64);
        QFETCH(qint64, int64);
        const Json value = decodeWireJson(bytes);
        QCOMPARE(isJsonInteger(value), integer);
        QCOMPARE(jsonInt64(value).has_value(), hasInt64);
        if (hasInt64)
            QCOMPARE(*jsonInt64(value), int64);
        // The type is compared as well, so a number kept as an integer by one decoder and as a
        // decimal by the other would fail.
        QVERIFY(value.type() == decodeJson(bytes).type());
    }

    void memberAndScalarReaders()
    {
        const Json value = decodeJson(R"({"name":"Depot","on":false,"n":2})");
        QCOMPARE(*jsonString(*jsonMember(value, "name")), QStringLiteral("Depot"));
        QCOMPARE(*jsonBool(*jsonMember(value, "on")), false);
        // The scalar readers do not convert: a number gives no text and no boolean.
        QVERIFY(!jsonString(*jsonMember(value, "n")));
        QVERIFY(!jsonBool(*jsonMember(value, "n")));
        // A missing name gives a null pointer, so callers must test the result before using it.
        // The lines above skip the test because the text is fixed.
        QVERIFY(jsonMember(value, "missing") == nullptr);
        // Asking a list for a member gives null as well and does not throw.
        QVERIFY(jsonMember(Json::array({1}), "name") == nullptr);
        QCOMPARE(jsonText(QStringLiteral("Zürich")).get<std::string>(), std::string("Z\xc3\xbcrich"));
    }

    void canonicalForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("canonical");
        QTest::addColumn<QString>("hash");
        // The fixed hash pins the exact bytes of the canonical form: any change in order, spacing
        // or number format would change it. Note that 1.0 stays "1.0" while 1 stays "1".
        QTest::newRow("members sorted at every depth, lists kept in order")
            << QByteArray("{ \"c\": 1.0, \"b\": [1, 2.5, {\"z\": null, \"a\": true}], \"a\": \"Z\xc3\xbcrich\" }")
            << QByteArray("{\"a\":\"Z\xc3\xbcrich\",\"b\":[1,2.5,{\"a\":true,\"z\":null}],\"c\":1.0}")
            << "9cfdb37458112c178372b5b88190ea0941c9810b685aa4c4d9b7da2344d2012e";
        QTest::newRow("escapes only what JSON requires")
            << QByteArray("[\"a\\\"b\\\\c\\u0001\\/\\u00e9\"]") << QByteArray("[\"a\\\"b\\\\c\\u0001/\xc3\xa9\"]")
            << QString();
        // Plain code point order: B is 0x42, a 0x61, b 0x62 and é 0xE9. An order that follows
        // language or ignores case would put them differently.
        QTest::newRow("names sort by code point")
            << QByteArray(R"({"b":0,"B":0,"\u00e9":0,"a":0})") << QByteArray("{\"B\":0,\"a\":0,\"b\":0,\"\xc3\xa9\":0}")
            << QString();
    }

    void canonicalForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, canonical);
        QFETCH(QString, hash);
        const Json value = decodeJson(bytes);
        QCOMPARE(canonicalJson(value), canonical);
        // The hash has 64 characters for every value; rows without an expected hash check only
        // this.
        QCOMPARE(canonicalHash(value).size(), 64);
        if (!hash.isEmpty())
            QCOMPARE(canonicalHash(value), hash);
    }

    void canonicalHashTellsValuesApart()
    {
        QCOMPARE(canonicalHash(decodeJson(R"({"a":1,"b":2})")), canonicalHash(decodeJson(R"({"b":2,"a":1})")));
        // 1 and 1.0 are equal as numbers but have different canonical texts, so their hashes
        // differ.
        QVERIFY(canonicalHash(decodeJson("1")) != canonicalHash(decodeJson("1.0")));
        QVERIFY(canonicalHash(decodeJson("[1,2]")) != canonicalHash(decodeJson("[2,1]")));
        QVERIFY(canonicalHash(decodeJson("\"1\"")) != canonicalHash(decodeJson("1")));
    }

    void encodingInvalidUtf8IsAProgrammingError()
    {
        // Building a Json from a std::string does not check its bytes, so the bad UTF-8 is found
        // only on encoding. It is reported as std::invalid_argument, not as the JsonDecodeError
        // used for faulty input.
        const Json broken = std::string("\xc3\x28");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeJson(broken));
    }

    void toVariant()
    {
        const Json value =
            decodeJson(R"({"i":3,"d":3.0,"big":18446744073709551615,"s":"x","n":null,"l":[1,"a"],"o":{"t":true}})");
        const QVariantMap map = jsonToVariant(value).toMap();
        // The stored type is checked apart from the value, because toLongLong() would also convert
        // a double and hide the difference.
        QCOMPARE(map.value("i").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(map.value("i").toLongLong(), 3);
        QCOMPARE(map.value("d").metaType(), QMetaType::fromType<double>());
        // 18446744073709551615 does not fit a qint64, so this integer alone comes as quint64.
        QCOMPARE(map.value("big").metaType(), QMetaType::fromType<quint64>());
        QCOMPARE(map.value("big").toULongLong(), std::numeric_limits<quint64>::max());
        QCOMPARE(map.value("s").toString(), QStringLiteral("x"));
        // A JSON null becomes a valid QVariant holding nullptr, so it can be told from the invalid
        // QVariant that a missing key gives.
        QCOMPARE(map.value("n").metaType(), QMetaType::fromType<std::nullptr_t>());
        QCOMPARE(map.value("l").toList(), (QVariantList{qint64(1), QStringLiteral("a")}));
        QCOMPARE(map.value("o").toMap().value("t").toBool(), true);
    }

    void aLeadingByteOrderMarkIsKept()
    {
        const Json value = decodeJson("{\"1\":\"one\",\"\\uFEFF1\":\"\\uFEFF\\uFEFFtwo\"}");
        const QVariantMap map = jsonToVariant(value).toMap();
        // If a conversion dropped the leading mark, the second name would become "1" too, and one
        // member would overwrite the other in the map.
        QCOMPARE(map.keys(), (QStringList{QStringLiteral("1"), QStringLiteral("\uFEFF1")}));
        // Two marks in the value, so dropping just the first would show as well.
        QCOMPARE(map.value(QStringLiteral("\uFEFF1")).toString(), QStringLiteral("\uFEFF\uFEFFtwo"));
        // The literal is split because "\xBF1" in one piece would be read as one longer hex
        // escape.
        QCOMPARE(*jsonString(*jsonMember(value,
                                         "\xEF\xBB\xBF"
                                         "1")),
                 QStringLiteral("\uFEFF\uFEFFtwo"));
        QCOMPARE(*jsonString(*jsonMember(value, "1")), QStringLiteral("one"));
    }

    void fromVariant_data()
    {
        QTest::addColumn<QVariant>("variant");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("int stays an integer") << QVariant(5) << QByteArray("5");
        // 5 and 5.0 stay apart in the text, so a value keeps its kind when it is decoded again.
        QTest::newRow("whole double stays a decimal") << QVariant(5.0) << QByteArray("5.0");
        QTest::newRow("unsigned 64-bit") << QVariant::fromValue(std::numeric_limits<quint64>::max())
                                         << QByteArray("18446744073709551615");
        QTest::newRow("invalid variant is null") << QVariant() << QByteArray("null");
        QTest::newRow("nullptr is null") << QVariant::fromValue(nullptr) << QByteArray("null");
        // A null QString is still a string and gives "", not null.
        QTest::newRow("empty string is a string") << QVariant(QString()) << QByteArray("\"\"");
        QTest::newRow("string list") << QVariant(QStringList{"a", "b"}) << QByteArray(R"(["a","b"])");
        // A QVariantHash has no fixed order, but names are sorted on the way to the text. The true
        // next to the 1 must stay a boolean.
        QTest::newRow("nested map and list")
            << QVariant(QVariantMap{{"b", QVariantList{1, true}}, {"a", QVariantHash{{"k", 0.5}}}})
            << QByteArray(R"({"a":{"k":0.5},"b":[1,true]})");
    }

    void fromVariant()
    {
        QFETCH(QVariant, variant);
        QFETCH(QByteArray, json);
        QCOMPARE(encodeJson(variantToJson(variant)), json);
    }

    void fromVariantRefusals_data()
    {
        QTest::addColumn<QVariant>("variant");
        // JSON has no way to write NaN or infinity, so they are refused rather than turned into
        // null.
        QTest::newRow("NaN") << QVariant(std::nan(""));
        // The refusal must also come from values deeper inside a list.
        QTest::newRow("infinity inside a list") << QVariant(QVariantList{std::numeric_limits<double>::infinity()});
        // QVariant could turn an address into a string; the conversion refuses it, so the caller
        // has to choose the text.
        QTest::newRow("address") << QVariant(QUrl("https://platform.example/"));
        // Bytes carry no encoding and are refused, although QVariant could convert them to a
        // string as well.
        QTest::newRow("bytes") << QVariant(QByteArray("x"));
    }

    void fromVariantRefusals()
    {
        QFETCH(QVariant, variant);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, variantToJson(variant));
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::JsonTest);
#include "test_json.moc"
