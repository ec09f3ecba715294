#include "engine/binary_messenger.h"
#include "engine/channel_exceptions.h"
#include "engine/encodable_value.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_message_codec.h"
#include "engine/standard_method_codec.h"

#include <QCoroTask>
#include <QDebug>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace vantorel::engine;

Q_DECLARE_METATYPE(vantorel::engine::EncodableValue)
Q_DECLARE_METATYPE(vantorel::engine::EncodableValue::Type)

namespace vantorel::engine {
// Readable QCOMPARE failures.
char* toString(const EncodableValue& value)
{
    QString text;
    QDebug(&text) << value;
    return qstrdup(text.toUtf8().constData());
}
} // namespace vantorel::engine

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

EncodableValue nestedLists(int depth)
{
    EncodableValue value;
    for (int i = 0; i < depth; ++i)
        value = EncodableList{value};
    return value;
}

QByteArray nestedListMessage(int depth)
{
    QByteArray message;
    for (int i = 0; i < depth; ++i)
        message += hex("0c01");
    return message + hex("00");
}

// What a channel call ended with, collected without a nested event loop so a broken
// reply path fails the test by time-out instead of hanging it.
struct Outcome
{
    bool done = false;
    std::optional<EncodableValue> value;
    std::exception_ptr error;
};

QCoro::Task<> collect(QCoro::Task<EncodableValue> call, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await std::move(call);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

std::shared_ptr<Outcome> start(QCoro::Task<EncodableValue> call)
{
    auto outcome = std::make_shared<Outcome>();
    collect(std::move(call), outcome);
    return outcome;
}

template <typename Exception>
std::optional<Exception> errorAs(const Outcome& outcome)
{
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const Exception& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

enum class Answer {
    Success,
    Error,
    ErrorWithoutMessage,
    NotImplemented,
    ThrowPlatformException,
    ThrowOtherException,
    DropResult,
    AnswerLater,
};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    // ---- values -------------------------------------------------------------------

    void integersCompareByValueWhateverTheirWidth()
    {
        QCOMPARE(EncodableValue(5), EncodableValue(qint64(5)));
        QVERIFY(EncodableValue(5) < EncodableValue(qint64(6)));
        QVERIFY(EncodableValue(qint64(-1)) < EncodableValue(0));
        QVERIFY(EncodableValue(5) != EncodableValue(5.0));
        QVERIFY(EncodableValue(1) != EncodableValue(true));

        const EncodableValue map = EncodableMap{{1, "one"}, {"two", 2}};
        QVERIFY(map.find(qint64(1)));
        QCOMPARE(*map.find(qint64(1)), EncodableValue("one"));
        QVERIFY(!map.find("one"));
        QVERIFY(!EncodableValue("not a map").find(1));
    }

    void doublesCompareByRepresentation()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(EncodableValue(nan), EncodableValue(nan));
        QVERIFY(EncodableValue(0.0) != EncodableValue(-0.0));

        const EncodableValue map = EncodableMap{{nan, "nan"}};
        QVERIFY(map.find(nan));
    }

    void constructionPicksTheIntegerWidth_data()
    {
        QTest::addColumn<EncodableValue>("value");
        QTest::addColumn<EncodableValue::Type>("type");
        QTest::newRow("int") << EncodableValue(7) << EncodableValue::Type::Int32;
        QTest::newRow("short") << EncodableValue(short(-7)) << EncodableValue::Type::Int32;
        QTest::newRow("unsigned short") << EncodableValue(quint16(65535)) << EncodableValue::Type::Int32;
        QTest::newRow("unsigned int above int range")
            << EncodableValue(quint32(4000000000u)) << EncodableValue::Type::Int64;
        QTest::newRow("qint64") << EncodableValue(qint64(7)) << EncodableValue::Type::Int64;
        QTest::newRow("long") << EncodableValue(7L) << EncodableValue::Type::Int64;
        QTest::newRow("float") << EncodableValue(0.5f) << EncodableValue::Type::Double;
        QTest::newRow("text") << EncodableValue("text") << EncodableValue::Type::String;
    }

    void constructionPicksTheIntegerWidth()
    {
        QFETCH(EncodableValue, value);
        QFETCH(EncodableValue::Type, type);
        QCOMPARE(value.type(), type);
    }

    void constructionRefusesWhatHasNoChannelForm()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodableValue(static_cast<const char*>(nullptr)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 EncodableValue(quint64(std::numeric_limits<qint64>::max()) + 1));
        QCOMPARE(EncodableValue(quint64(std::numeric_limits<qint64>::max())).asInt64(),
                 std::numeric_limits<qint64>::max());
    }

    void typedAccessRefusesAnotherType()
    {
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue("1").asInt64());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue(1).asString());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue(1).asDouble());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue().asBool());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue(EncodableList{}).asMap());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, EncodableValue(qint64(1) << 40).asInt32());
        QCOMPARE(EncodableValue(qint64(-5)).asInt32(), -5);
    }

    void variantRoundTrip_data()
    {
        QTest::addColumn<QVariant>("variant");
        QTest::addColumn<EncodableValue>("value");
        QTest::newRow("invalid is null") << QVariant() << EncodableValue();
        QTest::newRow("bool") << QVariant(true) << EncodableValue(true);
        QTest::newRow("int") << QVariant(-3) << EncodableValue(-3);
        QTest::newRow("qlonglong") << QVariant(qlonglong(1) << 40) << EncodableValue(qint64(1) << 40);
        QTest::newRow("double") << QVariant(2.5) << EncodableValue(2.5);
        QTest::newRow("string") << QVariant(QStringLiteral("Grüße")) << EncodableValue(QStringLiteral("Grüße"));
        QTest::newRow("bytes") << QVariant(hex("00ff")) << EncodableValue(hex("00ff"));
        QTest::newRow("int32 list") << QVariant::fromValue(QList<qint32>{1, -2})
                                    << EncodableValue(QList<qint32>{1, -2});
        QTest::newRow("int64 list") << QVariant::fromValue(QList<qint64>{qint64(1) << 40})
                                    << EncodableValue(QList<qint64>{qint64(1) << 40});
        QTest::newRow("float32 list") << QVariant::fromValue(QList<float>{0.5f}) << EncodableValue(QList<float>{0.5f});
        QTest::newRow("float64 list") << QVariant::fromValue(QList<double>{0.25})
                                      << EncodableValue(QList<double>{0.25});
        QTest::newRow("nested list and map")
            << QVariant(QVariantList{1, QVariantMap{{"name", "a"}, {"sizes", QVariantList{2, 3}}}, QVariant()})
            << EncodableValue(
                   EncodableList{1, EncodableMap{{"name", "a"}, {"sizes", EncodableList{2, 3}}}, EncodableValue()});
    }

    void variantRoundTrip()
    {
        QFETCH(QVariant, variant);
        QFETCH(EncodableValue, value);
        QCOMPARE(EncodableValue::fromVariant(variant), value);
        QCOMPARE(value.toVariant(), variant);
    }

    void variantFromOtherQtTypes()
    {
        QCOMPARE(EncodableValue::fromVariant(QVariant(QStringList{"a", "b"})), EncodableValue(EncodableList{"a", "b"}));
        QCOMPARE(EncodableValue::fromVariant(QVariant(QVariantHash{{"k", 1u}})),
                 EncodableValue(EncodableMap{{"k", 1}}));
        QCOMPARE(EncodableValue::fromVariant(QVariant::fromValue(nullptr)), EncodableValue());
        QCOMPARE(EncodableValue::fromVariant(QVariant(1.5f)), EncodableValue(1.5));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 EncodableValue::fromVariant(QVariant(std::numeric_limits<qulonglong>::max())));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodableValue::fromVariant(QVariant(QUrl("https://a.b/"))));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodableValue(EncodableMap{{1, 2}}).toVariant());
    }

    // ---- message codec -----------------------------------------------------------

    void roundTrip_data()
    {
        QTest::addColumn<EncodableValue>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("null") << EncodableValue();
        QTest::newRow("true") << EncodableValue(true);
        QTest::newRow("false") << EncodableValue(false);
        QTest::newRow("int32 zero") << EncodableValue(0);
        QTest::newRow("int32 min") << EncodableValue(std::numeric_limits<qint32>::min());
        QTest::newRow("int32 max") << EncodableValue(std::numeric_limits<qint32>::max());
        QTest::newRow("int64 min") << EncodableValue(std::numeric_limits<qint64>::min());
        QTest::newRow("int64 max") << EncodableValue(std::numeric_limits<qint64>::max());
        QTest::newRow("just above int32") << EncodableValue(qint64(std::numeric_limits<qint32>::max()) + 1);
        QTest::newRow("just below int32") << EncodableValue(qint64(std::numeric_limits<qint32>::min()) - 1);
        QTest::newRow("double") << EncodableValue(-1234.5678);
        QTest::newRow("negative zero") << EncodableValue(-0.0);
        QTest::newRow("infinity") << EncodableValue(std::numeric_limits<double>::infinity());
        QTest::newRow("nan") << EncodableValue(nan);
        QTest::newRow("smallest subnormal") << EncodableValue(std::numeric_limits<double>::denorm_min());
        QTest::newRow("empty string") << EncodableValue(QString());
        QTest::newRow("multi-byte string") << EncodableValue(QStringLiteral("Grüße € \U0001F69A"));
        QTest::newRow("string opening with a byte-order mark") << EncodableValue(QStringLiteral("\uFEFFx"));
        QTest::newRow("string with NUL") << EncodableValue(QString(QChar(0)) + QStringLiteral("a"));
        QTest::newRow("empty bytes") << EncodableValue(QByteArray());
        QTest::newRow("bytes") << EncodableValue(hex("00ff7f80"));
        QTest::newRow("int32 list") << EncodableValue(QList<qint32>{std::numeric_limits<qint32>::min(), 0, 7});
        QTest::newRow("int64 list") << EncodableValue(QList<qint64>{std::numeric_limits<qint64>::min(), -1});
        QTest::newRow("float32 list") << EncodableValue(QList<float>{0.5f, -3.25f, std::numeric_limits<float>::max()});
        QTest::newRow("float64 list") << EncodableValue(QList<double>{0.1, nan, -0.0});
        QTest::newRow("empty typed lists")
            << EncodableValue(EncodableList{QList<qint32>{}, QList<qint64>{}, QList<float>{}, QList<double>{}});
        QTest::newRow("empty list") << EncodableValue(EncodableList{});
        QTest::newRow("empty map") << EncodableValue(EncodableMap{});
        QTest::newRow("list of every kind") << EncodableValue(EncodableList{
            EncodableValue(), true, 1, qint64(1) << 40, 0.5, "s", hex("01"), QList<qint32>{1}, QList<qint64>{2},
            QList<float>{3}, QList<double>{4}, EncodableList{1}, EncodableMap{{"k", "v"}}});
        QTest::newRow("map with keys of every kind") << EncodableValue(EncodableMap{{EncodableValue(), 0},
                                                                                    {false, 1},
                                                                                    {-1, 2},
                                                                                    {2.5, 3},
                                                                                    {"text", 4},
                                                                                    {hex("ff"), 5},
                                                                                    {EncodableList{1, 2}, 6},
                                                                                    {EncodableMap{{"a", 1}}, 7}});
        QTest::newRow("odd offsets before aligned values") << EncodableValue(EncodableList{
            "a", 1.0, "bc", QList<qint32>{1}, true, QList<double>{2.0}, "def", QList<float>{3.0f}, QList<qint64>{4}});
        QTest::newRow("deep nesting") << nestedLists(StandardMessageCodec::maxNestingDepth);
    }

    void roundTrip()
    {
        QFETCH(EncodableValue, value);
        QCOMPARE(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
    }

    void integerWidthOnTheWire_data()
    {
        QTest::addColumn<EncodableValue>("value");
        QTest::addColumn<EncodableValue::Type>("decoded");
        QTest::newRow("small qint64 goes as 32 bits") << EncodableValue(qint64(5)) << EncodableValue::Type::Int32;
        QTest::newRow("int32 max as qint64")
            << EncodableValue(qint64(std::numeric_limits<qint32>::max())) << EncodableValue::Type::Int32;
        QTest::newRow("int32 min as qint64")
            << EncodableValue(qint64(std::numeric_limits<qint32>::min())) << EncodableValue::Type::Int32;
        QTest::newRow("one above int32 max")
            << EncodableValue(qint64(std::numeric_limits<qint32>::max()) + 1) << EncodableValue::Type::Int64;
        QTest::newRow("one below int32 min")
            << EncodableValue(qint64(std::numeric_limits<qint32>::min()) - 1) << EncodableValue::Type::Int64;
        QTest::newRow("int64 max") << EncodableValue(std::numeric_limits<qint64>::max()) << EncodableValue::Type::Int64;
    }

    void integerWidthOnTheWire()
    {
        QFETCH(EncodableValue, value);
        QFETCH(EncodableValue::Type, decoded);
        const EncodableValue back = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        QCOMPARE(back.type(), decoded);
        QCOMPARE(back.asInt64(), value.asInt64());
    }

    void wireBytes_data()
    {
        QTest::addColumn<EncodableValue>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("null") << EncodableValue() << hex("00");
        QTest::newRow("true") << EncodableValue(true) << hex("01");
        QTest::newRow("false") << EncodableValue(false) << hex("02");
        QTest::newRow("int32 little-endian") << EncodableValue(0x01020304) << hex("03 04030201");
        QTest::newRow("negative int32") << EncodableValue(-2) << hex("03 feffffff");
        QTest::newRow("int64") << EncodableValue(qint64(0x0102030405060708)) << hex("04 0807060504030201");
        QTest::newRow("int64 min") << EncodableValue(std::numeric_limits<qint64>::min()) << hex("04 0000000000000080");
        QTest::newRow("double aligned to 8") << EncodableValue(1.0) << hex("06 00000000000000 000000000000f03f");
        QTest::newRow("string as UTF-8") << EncodableValue(QStringLiteral("hé")) << hex("07 03 68c3a9");
        QTest::newRow("bytes") << EncodableValue(hex("0102")) << hex("08 02 0102");
        QTest::newRow("int32 list aligned to 4")
            << EncodableValue(QList<qint32>{1, -1}) << hex("09 02 0000 01000000 ffffffff");
        QTest::newRow("int64 list aligned to 8")
            << EncodableValue(QList<qint64>{1}) << hex("0a 01 000000000000 0100000000000000");
        QTest::newRow("float64 list aligned to 8")
            << EncodableValue(QList<double>{1.0}) << hex("0b 01 000000000000 000000000000f03f");
        QTest::newRow("float32 list aligned to 4") << EncodableValue(QList<float>{1.0f}) << hex("0e 01 0000 0000803f");
        QTest::newRow("empty float64 list still aligns")
            << EncodableValue(QList<double>{}) << hex("0b 00 000000000000");
        QTest::newRow("list") << EncodableValue(EncodableList{EncodableValue(), true}) << hex("0c 02 00 01");
        QTest::newRow("map") << EncodableValue(EncodableMap{{"a", 1}}) << hex("0d 01 0701 61 03 01000000");
        // Alignment counts from the start of the message, not from the start of the value.
        QTest::newRow("double inside a list")
            << EncodableValue(EncodableList{1.0}) << hex("0c 01 06 0000000000 000000000000f03f");
        QTest::newRow("int32 list after a string")
            << EncodableValue(EncodableList{"a", QList<qint32>{2}}) << hex("0c 02 0701 61 09 01 00 02000000");
    }

    void wireBytes()
    {
        QFETCH(EncodableValue, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(StandardMessageCodec::encode(value).toHex(' '), bytes.toHex(' '));
        QCOMPARE(StandardMessageCodec::decode(bytes), value);
    }

    void sizeForms_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("sizeBytes");
        QTest::newRow("empty") << 0 << hex("00");
        QTest::newRow("largest one-byte size") << 253 << hex("fd");
        QTest::newRow("smallest 16-bit size") << 254 << hex("fe fe00");
        QTest::newRow("largest 16-bit size") << 65535 << hex("fe ffff");
        QTest::newRow("smallest 32-bit size") << 65536 << hex("ff 00000100");
        QTest::newRow("a megabyte") << (1 << 20) << hex("ff 00001000");
    }

    void sizeForms()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, sizeBytes);

        const QByteArray bytes(size, 'x');
        const QByteArray encodedBytes = StandardMessageCodec::encode(bytes);
        QCOMPARE(encodedBytes.left(1 + sizeBytes.size()).toHex(), (hex("08") + sizeBytes).toHex());
        QCOMPARE(encodedBytes.size(), 1 + sizeBytes.size() + size);
        QCOMPARE(StandardMessageCodec::decode(encodedBytes), EncodableValue(bytes));

        const QString text(size, QChar(u'é')); // two UTF-8 bytes each: the size counts bytes
        const QByteArray encodedText = StandardMessageCodec::encode(text);
        QCOMPARE(StandardMessageCodec::decode(encodedText), EncodableValue(text));

        const EncodableList list(std::size_t(size), EncodableValue(true));
        const QByteArray encodedList = StandardMessageCodec::encode(list);
        QCOMPARE(encodedList.left(1 + sizeBytes.size()).toHex(), (hex("0c") + sizeBytes).toHex());
        QCOMPARE(StandardMessageCodec::decode(encodedList), EncodableValue(list));

        QList<double> numbers(size, 0.5);
        const QByteArray encodedNumbers = StandardMessageCodec::encode(numbers);
        QCOMPARE(StandardMessageCodec::decode(encodedNumbers), EncodableValue(numbers));
    }

    void longerSizeFormsAreAccepted()
    {
        // Another writer may spend more bytes on a small size than needed.
        QCOMPARE(StandardMessageCodec::decode(hex("07 fe0200 6869")), EncodableValue("hi"));
        QCOMPARE(StandardMessageCodec::decode(hex("07 ff02000000 6869")), EncodableValue("hi"));
    }

    void hostileMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty message") << QByteArray();
        QTest::newRow("unknown type 5") << hex("05");
        QTest::newRow("unknown type 15") << hex("0f");
        QTest::newRow("unknown type 255") << hex("ff");
        QTest::newRow("trailing byte") << hex("00 00");
        QTest::newRow("trailing bytes after a list") << hex("0c 01 00 01");
        QTest::newRow("int32 cut short") << hex("03 010000");
        QTest::newRow("int64 cut short") << hex("04 01000000000000");
        QTest::newRow("double without its padding") << hex("06");
        QTest::newRow("double cut short") << hex("06 00000000000000 0000f03f");
        QTest::newRow("string longer than the message") << hex("07 05 6869");
        QTest::newRow("16-bit size cut short") << hex("07 fe 01");
        QTest::newRow("32-bit size cut short") << hex("07 ff 0100");
        QTest::newRow("string claiming 4 GiB") << hex("07 ffffffffff 6869");
        QTest::newRow("invalid UTF-8") << hex("07 02 c328");
        QTest::newRow("lone continuation byte") << hex("07 01 80");
        QTest::newRow("UTF-8 encoded surrogate") << hex("07 03 eda080");
        QTest::newRow("overlong UTF-8") << hex("07 02 c0af");
        QTest::newRow("bytes claiming more than sent") << hex("08 03 0102");
        QTest::newRow("int32 list claiming 4 Gi items") << hex("09 ffffffffff 000000 01000000");
        QTest::newRow("int32 list without its padding") << hex("09 01");
        QTest::newRow("int64 list cut short") << hex("0a 02 000000000000 0100000000000000");
        QTest::newRow("float32 list cut short") << hex("0e 02 0000 0000803f");
        QTest::newRow("float64 list claiming 65535 items") << hex("0b feffff 0000000000 000000000000f03f");
        QTest::newRow("list claiming 4 Gi items") << hex("0c ffffffffff 00");
        QTest::newRow("list missing an item") << hex("0c 02 00");
        QTest::newRow("list with an unknown item type") << hex("0c 01 05");
        QTest::newRow("map claiming 4 Gi entries") << hex("0d ffffffffff 0000");
        QTest::newRow("map missing a value") << hex("0d 01 00");
        QTest::newRow("map repeating a key") << hex("0d 02 0701 61 00 0701 61 01");
        QTest::newRow("map repeating a key in both integer widths")
            << hex("0d 02 03 01000000 00 04 0100000000000000 01");
        QTest::newRow("lists nested too deeply") << nestedListMessage(StandardMessageCodec::maxNestingDepth + 1);
        QTest::newRow("maps nested too deeply") << [] {
            QByteArray message;
            for (int i = 0; i <= StandardMessageCodec::maxNestingDepth; ++i)
                message += hex("0d 01 00");
            return message + hex("00");
        }();
        QTest::newRow("a million nested lists") << nestedListMessage(1000000);
    }

    void hostileMessagesAreRefused()
    {
        QFETCH(QByteArray, message);
        QVERIFY_THROWS_EXCEPTION(MessageCodecException, StandardMessageCodec::decode(message));
    }

    void deepestAllowedNestingDecodes()
    {
        const EncodableValue value =
            StandardMessageCodec::decode(nestedListMessage(StandardMessageCodec::maxNestingDepth));
        QCOMPARE(value, nestedLists(StandardMessageCodec::maxNestingDepth));
    }

    void everyCutOfAMessageIsRefused()
    {
        const QByteArray message = StandardMessageCodec::encode(EncodableMap{
            {"name", QStringLiteral("Grüße")},
            {"numbers", EncodableList{1, qint64(1) << 40, 0.5, QList<double>{1, 2}, QList<float>{3}}},
            {"ids", QList<qint32>{1, 2, 3}},
            {"longs", QList<qint64>{4}},
            {"bytes", hex("00ff")},
            {EncodableValue(), EncodableMap{{true, false}}},
        });
        for (qsizetype length = 0; length < message.size(); ++length) {
            const QByteArray cut = message.left(length);
            bool refused = false;
            try {
                StandardMessageCodec::decode(cut);
            } catch (const MessageCodecException&) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(QStringLiteral("a cut at %1 bytes was accepted").arg(length)));
        }
    }

    void refusalSaysWhere()
    {
        try {
            StandardMessageCodec::decode(hex("0c 02 00 05"));
            QFAIL("an unknown type byte was accepted");
        } catch (const MessageCodecException& error) {
            const QString text = QString::fromUtf8(error.what());
            QVERIFY2(text.contains("byte 3") && text.contains("unknown type byte 5"), error.what());
        }
    }

    void largeByteListsShareTheMessage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rawMessage");
        QTest::addColumn<bool>("shared");
        const int from = int(MessageReader::sharedBytesFrom);
        QTest::newRow("one below the sharing size is copied") << from - 1 << false << false;
        QTest::newRow("the sharing size") << from << false << true;
        QTest::newRow("three megabytes") << (3 << 20) << false << true;
        QTest::newRow("a raw-data message is copied") << (3 << 20) << true << false;
    }

    void largeByteListsShareTheMessage()
    {
        QFETCH(int, size);
        QFETCH(bool, rawMessage);
        QFETCH(bool, shared);
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        // "bytes" sorts before "name": the list is followed by more of the message.
        const MethodCall call{QStringLiteral("save"), EncodableMap{{"name", "a.csv"}, {"bytes", bytes}}};
        const QByteArray encoded = StandardMethodCodec::encodeMethodCall(call);
        QByteArray message = rawMessage ? QByteArray::fromRawData(encoded.constData(), encoded.size())
                                        : QByteArray(encoded.constData(), encoded.size());

        MethodCall back = StandardMethodCodec::decodeMethodCall(message);
        QByteArray decoded = back.arguments.find("bytes")->asBytes();
        QCOMPARE(decoded.size(), size);
        QVERIFY(decoded == bytes);
        QCOMPARE(back.arguments, call.arguments);
        QVERIFY(StandardMethodCodec::encodeMethodCall(back) == encoded);
        const bool inMessage =
            decoded.constData() >= message.constData() && decoded.constData() < message.constData() + message.size();
        QCOMPARE(inMessage, shared);

        // Writing to a copy of the list leaves the message as it was.
        QByteArray written = decoded;
        written[0] = char(written.at(0) + 1);
        QVERIFY(message == encoded);
        QVERIFY(decoded == bytes);

        // The list outlives the message, and grows over what followed it there.
        back = {};
        if (!rawMessage)
            message = QByteArray();
        QVERIFY(decoded == bytes);
        decoded.append("tail");
        QCOMPARE(decoded.size(), size + 4);
        QVERIFY(decoded.startsWith(bytes));
        QVERIFY(decoded.endsWith("tail"));

        // A view cannot be kept alive: its lists are always copies.
        const EncodableValue fromView = StandardMessageCodec::decode(QByteArrayView(StandardMessageCodec::encode(bytes)));
        QVERIFY(fromView.asBytes() == bytes);
    }

    // ---- method codec ------------------------------------------------------------

    void methodCallRoundTrip()
    {
        const MethodCall call{QStringLiteral("save"), EncodableMap{{"name", "a.csv"}, {"bytes", hex("0102")}}};
        const QByteArray message = StandardMethodCodec::encodeMethodCall(call);
        QVERIFY(message.startsWith(hex("07 04") + "save"));
        const MethodCall back = StandardMethodCodec::decodeMethodCall(message);
        QCOMPARE(back.method, call.method);
        QCOMPARE(back.arguments, call.arguments);
    }

    void methodCallAlignsFromTheStartOfTheMessage()
    {
        // "ab" takes bytes 0 to 3; the double's type byte is byte 4, so padding runs to byte 8.
        const QByteArray message = StandardMethodCodec::encodeMethodCall({QStringLiteral("ab"), 1.0});
        QCOMPARE(message.toHex(' '), hex("07 02 6162 06 000000 000000000000f03f").toHex(' '));
    }

    void malformedMethodCallsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("name is not a string") << hex("03 01000000 00");
        QTest::newRow("no arguments") << hex("07 01 61");
        QTest::newRow("trailing bytes") << hex("07 01 61 00 00");
    }

    void malformedMethodCallsAreRefused()
    {
        QFETCH(QByteArray, message);
        QVERIFY_THROWS_EXCEPTION(MessageCodecException, StandardMethodCodec::decodeMethodCall(message));
    }

    void successEnvelope()
    {
        const QByteArray reply = StandardMethodCodec::encodeSuccessEnvelope(0.5);
        // The value is the second byte, so its padding runs from byte 2 to byte 8.
        QCOMPARE(reply.toHex(' '), hex("00 06 000000000000 000000000000e03f").toHex(' '));
        QCOMPARE(StandardMethodCodec::decodeEnvelope(reply), EncodableValue(0.5));
    }

    void errorEnvelope_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<EncodableValue>("message");
        QTest::addColumn<EncodableValue>("details");
        QTest::newRow("message and details") << "file_busy" << EncodableValue("Finish choosing the current file first.")
                                             << EncodableValue(EncodableMap{{"attempt", 2}});
        QTest::newRow("no message") << "unavailable" << EncodableValue() << EncodableValue();
        QTest::newRow("empty code") << "" << EncodableValue("x") << EncodableValue(EncodableList{1.5});
    }

    void errorEnvelope()
    {
        QFETCH(QString, code);
        QFETCH(EncodableValue, message);
        QFETCH(EncodableValue, details);
        const std::optional<QString> text = message.isNull() ? std::nullopt : std::optional(message.asString());
        const QByteArray reply = StandardMethodCodec::encodeErrorEnvelope(code, text, details);

        QByteArray expected = hex("01") + StandardMessageCodec::encode(code);
        expected += StandardMessageCodec::encode(message);
        QVERIFY(reply.startsWith(expected));

        try {
            StandardMethodCodec::decodeEnvelope(reply);
            QFAIL("an error envelope decoded as a success");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), code);
            QCOMPARE(error.message(), text);
            QCOMPARE(error.details(), details);
            QCOMPARE(QString::fromUtf8(error.what()), text.value_or(code));
        }
    }

    void malformedEnvelopesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown kind") << hex("02 00");
        QTest::newRow("success without a value") << hex("00");
        QTest::newRow("success with trailing bytes") << hex("00 00 00");
        QTest::newRow("error code not a string") << hex("01 03 01000000 00 00");
        QTest::newRow("error message not a string") << hex("01 0701 61 01 00");
        QTest::newRow("error without details") << hex("01 0701 61 00");
        QTest::newRow("error with trailing bytes") << hex("01 0701 61 00 00 00");
    }

    void malformedEnvelopesAreRefused()
    {
        QFETCH(QByteArray, reply);
        QVERIFY_THROWS_EXCEPTION(MessageCodecException, StandardMethodCodec::decodeEnvelope(reply));
    }

    // ---- messenger -----------------------------------------------------------------

    void messagesCrossToTheOtherEndOnTheEventLoop()
    {
        InProcessMessenger messenger;
        QStringList seen;
        messenger.hostEnd().setMessageHandler("ch", [&](const QByteArray& message, const BinaryReply& reply) {
            seen << "host:" + QString::fromLatin1(message);
            reply("from host");
        });
        messenger.appEnd().setMessageHandler("ch", [&](const QByteArray& message, const BinaryReply& reply) {
            seen << "app:" + QString::fromLatin1(message);
            reply("from app");
        });

        std::optional<QByteArray> appGot;
        std::optional<QByteArray> hostGot;
        messenger.appEnd().send("ch", "ping", [&](const QByteArray& reply) { appGot = reply; });
        messenger.hostEnd().send("ch", "pong", [&](const QByteArray& reply) { hostGot = reply; });
        QVERIFY(seen.isEmpty()); // never inside send()

        QTRY_VERIFY(appGot && hostGot);
        QCOMPARE(seen, QStringList({"host:ping", "app:pong"}));
        QCOMPARE(*appGot, QByteArray("from host"));
        QCOMPARE(*hostGot, QByteArray("from app"));
    }

    void replyComesBackOnTheEventLoop()
    {
        InProcessMessenger messenger;
        bool replied = false;
        bool repliedInsideHandler = false;
        messenger.hostEnd().setMessageHandler("ch", [&](const QByteArray&, const BinaryReply& reply) {
            reply("x");
            repliedInsideHandler = replied;
        });
        messenger.appEnd().send("ch", "m", [&](const QByteArray&) { replied = true; });
        QTRY_VERIFY(replied);
        QVERIFY(!repliedInsideHandler);
    }

    void unservedChannelGetsAnEmptyReply()
    {
        InProcessMessenger messenger;
        messenger.appEnd().setMessageHandler("ch", [](const QByteArray&, const BinaryReply& reply) { reply("x"); });
        std::optional<QByteArray> got;
        // Served only on the sender's own end, so nobody on the other end serves it.
        messenger.appEnd().send("ch", "m", [&](const QByteArray& reply) { got = reply; });
        QTRY_VERIFY(got);
        QVERIFY(got->isEmpty());
    }

    void clearedHandlerNoLongerServes()
    {
        InProcessMessenger messenger;
        int calls = 0;
        messenger.hostEnd().setMessageHandler("ch", [&](const QByteArray&, const BinaryReply& reply) {
            ++calls;
            reply("x");
        });
        messenger.hostEnd().setMessageHandler("ch", {});
        std::optional<QByteArray> got;
        messenger.appEnd().send("ch", "m", [&](const QByteArray& reply) { got = reply; });
        QTRY_VERIFY(got);
        QVERIFY(got->isEmpty());
        QCOMPARE(calls, 0);
    }

    void onlyTheFirstReplyCounts()
    {
        InProcessMessenger messenger;
        messenger.hostEnd().setMessageHandler("ch", [](const QByteArray&, const BinaryReply& reply) {
            reply("first");
            reply("second");
        });
        QByteArrayList got;
        messenger.appEnd().send("ch", "m", [&](const QByteArray& reply) { got << reply; });
        QTRY_COMPARE(got.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(got, QByteArrayList{"first"});
    }

    void messengerGoingAwayDropsWhatIsInFlight()
    {
        BinaryReply kept;
        bool replied = false;
        {
            InProcessMessenger messenger;
            messenger.hostEnd().setMessageHandler("ch", [&](const QByteArray&, BinaryReply reply) { kept = reply; });
            messenger.appEnd().send("ch", "m", [&](const QByteArray&) { replied = true; });
            QTRY_VERIFY(kept);
            messenger.appEnd().send("ch", "queued", [&](const QByteArray&) { replied = true; });
        }
        kept("late"); // the handler answers after the messenger has gone
        QCoreApplication::processEvents();
        QVERIFY(!replied);
    }

    void messengerGoingAwayClearsTheDefault()
    {
        {
            InProcessMessenger messenger;
            setDefaultMessenger(&messenger.appEnd());
            QCOMPARE(defaultMessenger(), &messenger.appEnd());
        }
        QCOMPARE(defaultMessenger(), nullptr);
    }

    void channelNeedsAName()
    {
        InProcessMessenger messenger;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, messenger.appEnd().send("", "m", {}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MethodChannel(""));
    }

    // ---- method channels ---------------------------------------------------------------

    void unservedChannelFailsAsNotImplemented()
    {
        InProcessMessenger messenger;
        const auto outcome = start(MethodChannel("vantorel/window_chrome", &messenger.appEnd()).invokeMethod("get"));
        QTRY_VERIFY(outcome->done);
        const auto missing = errorAs<MissingPluginException>(*outcome);
        QVERIFY(missing);
        QCOMPARE(missing->channel(), QStringLiteral("vantorel/window_chrome"));
        QCOMPARE(missing->method(), QStringLiteral("get"));
    }

    void noMessengerFailsAsNotImplemented()
    {
        setDefaultMessenger(nullptr);
        const auto withoutDefault = start(MethodChannel("vantorel/map_files").invokeMethod("timeZone"));
        const auto withoutMessenger = start(MethodChannel("vantorel/map_files", nullptr).invokeMethod("timeZone"));
        QTRY_VERIFY(withoutDefault->done && withoutMessenger->done);
        QVERIFY(errorAs<MissingPluginException>(*withoutDefault));
        QVERIFY(errorAs<MissingPluginException>(*withoutMessenger));
    }

    void defaultMessengerIsLookedUpAtEachCall()
    {
        setDefaultMessenger(nullptr);
        const MethodChannel channel("vantorel/map_files"); // opened before the entry point set it
        InProcessMessenger messenger;
        MethodChannel("vantorel/map_files", &messenger.hostEnd())
            .setMethodCallHandler(
                [](const MethodCall&, std::shared_ptr<MethodResult> result) { result->success("Australia/Perth"); });
        setDefaultMessenger(&messenger.appEnd());
        const auto outcome = start(channel.invokeMethod("timeZone"));
        QTRY_VERIFY(outcome->done);
        setDefaultMessenger(nullptr);
        QVERIFY(outcome->value);
        QCOMPARE(*outcome->value, EncodableValue("Australia/Perth"));
    }

    void servedChannelAnswers_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<EncodableValue>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<EncodableValue>("message");
        QTest::addColumn<EncodableValue>("details");
        QTest::addColumn<bool>("notImplemented");
        const EncodableValue none;
        const EncodableValue echoed = EncodableList{"setFullScreen", true};
        QTest::newRow("success") << Answer::Success << echoed << "" << none << none << false;
        QTest::newRow("success later") << Answer::AnswerLater << echoed << "" << none << none << false;
        QTest::newRow("error") << Answer::Error << none << "invalid_argument"
                               << EncodableValue("Expected a boolean value.")
                               << EncodableValue(EncodableMap{{"got", 1}}) << false;
        QTest::newRow("error without a message")
            << Answer::ErrorWithoutMessage << none << "window_closed" << none << none << false;
        QTest::newRow("not implemented") << Answer::NotImplemented << none << "" << none << none << true;
        QTest::newRow("handler throws a platform exception")
            << Answer::ThrowPlatformException << none << "platform_failed" << EncodableValue("Windows said no.")
            << EncodableValue(7) << false;
        QTest::newRow("handler throws another exception")
            << Answer::ThrowOtherException << none << "error" << EncodableValue("The file could not be read.") << none
            << false;
        QTest::newRow("handler drops the result") << Answer::DropResult << none << "" << none << none << true;
    }

    void servedChannelAnswers()
    {
        QFETCH(Answer, answer);
        QFETCH(EncodableValue, value);
        QFETCH(QString, code);
        QFETCH(EncodableValue, message);
        QFETCH(EncodableValue, details);
        QFETCH(bool, notImplemented);

        InProcessMessenger messenger;
        MethodChannel("vantorel/map_files", &messenger.hostEnd())
            .setMethodCallHandler([=](const MethodCall& call, std::shared_ptr<MethodResult> result) {
                const EncodableValue echo = EncodableList{call.method, call.arguments};
                const std::optional<QString> text = message.isNull() ? std::nullopt : std::optional(message.asString());
                switch (answer) {
                case Answer::Success:
                    result->success(echo);
                    break;
                case Answer::AnswerLater:
                    QTimer::singleShot(0, [result, echo] { result->success(echo); });
                    break;
                case Answer::Error:
                case Answer::ErrorWithoutMessage:
                    result->error(code, text, details);
                    break;
                case Answer::NotImplemented:
                    result->notImplemented();
                    break;
                case Answer::ThrowPlatformException:
                    throw PlatformException(code, text, details);
                case Answer::ThrowOtherException:
                    throw std::runtime_error(text->toStdString());
                case Answer::DropResult:
                    break;
                }
            });

        const auto outcome =
            start(MethodChannel("vantorel/map_files", &messenger.appEnd()).invokeMethod("setFullScreen", true));
        QTRY_VERIFY(outcome->done);

        if (notImplemented) {
            QVERIFY(errorAs<MissingPluginException>(*outcome));
        } else if (code.isEmpty()) {
            QVERIFY(!outcome->error);
            QCOMPARE(*outcome->value, value);
        } else {
            const auto error = errorAs<PlatformException>(*outcome);
            QVERIFY(error);
            QCOMPARE(error->code(), code);
            QCOMPARE(error->message().has_value(), !message.isNull());
            if (!message.isNull())
                QCOMPARE(*error->message(), message.asString());
            QCOMPARE(error->details(), details);
        }
    }

    void secondAnswerIsRefused()
    {
        InProcessMessenger messenger;
        bool secondRefused = false;
        MethodChannel("ch", &messenger.hostEnd())
            .setMethodCallHandler([&](const MethodCall&, std::shared_ptr<MethodResult> result) {
                result->success(1);
                try {
                    result->error("late");
                } catch (const std::logic_error&) {
                    secondRefused = true;
                }
            });
        const auto outcome = start(MethodChannel("ch", &messenger.appEnd()).invokeMethod("m"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(secondRefused);
        QCOMPARE(*outcome->value, EncodableValue(1));
    }

    void handlerThrowingAfterAnsweringKeepsTheAnswer()
    {
        InProcessMessenger messenger;
        MethodChannel("ch", &messenger.hostEnd())
            .setMethodCallHandler([](const MethodCall&, std::shared_ptr<MethodResult> result) {
                result->success("done");
                throw std::runtime_error("after the fact");
            });
        const auto outcome = start(MethodChannel("ch", &messenger.appEnd()).invokeMethod("m"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(!outcome->error);
        QCOMPARE(*outcome->value, EncodableValue("done"));
    }

    void malformedCallGetsAnErrorAndNeverReachesTheHandler()
    {
        InProcessMessenger messenger;
        bool handled = false;
        MethodChannel("ch", &messenger.hostEnd())
            .setMethodCallHandler([&](const MethodCall&, std::shared_ptr<MethodResult> result) {
                handled = true;
                result->success();
            });
        std::optional<QByteArray> reply;
        messenger.appEnd().send("ch", hex("07 05 6869"), [&](const QByteArray& bytes) { reply = bytes; });
        QTRY_VERIFY(reply);
        QVERIFY(!handled);
        try {
            StandardMethodCodec::decodeEnvelope(*reply);
            QFAIL("a malformed call was answered with success");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("invalid_message"));
        }
    }

    void malformedReplyFailsTheCall()
    {
        InProcessMessenger messenger;
        messenger.hostEnd().setMessageHandler(
            "ch", [](const QByteArray&, const BinaryReply& reply) { reply(hex("00 07 09 61")); });
        const auto outcome = start(MethodChannel("ch", &messenger.appEnd()).invokeMethod("m"));
        QTRY_VERIFY(outcome->done);
        QVERIFY(errorAs<MessageCodecException>(*outcome));
    }

    void synchronousMessengerDoesNotSuspend()
    {
        // A messenger that answers inside send(), as another host might.
        class Immediate final : public BinaryMessenger
        {
        public:
            void send(const QString&, const QByteArray& message, BinaryReply reply) override
            {
                const MethodCall call = StandardMethodCodec::decodeMethodCall(message);
                reply(StandardMethodCodec::encodeSuccessEnvelope(call.arguments));
            }
            void setMessageHandler(const QString&, BinaryMessageHandler) override { }
        } immediate;

        const auto outcome = start(MethodChannel("ch", &immediate).invokeMethod("m", "now"));
        QVERIFY(outcome->done);
        QCOMPARE(*outcome->value, EncodableValue("now"));
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
