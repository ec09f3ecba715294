/*
 * Feeds single JSON values and whole link objects to the share model readers and checks either the
 * parsed value or the exact sentence of the refusal. Qt Test runs a slot once for each row of the
 * table whose name adds "_data" to its own. Format errors from the readers are turned into text by
 * one helper, so an empty string stands for acceptance. Drafts go the other way, from local fields
 * through validation to the JSON body, and report refusals as argument errors instead.
 */
#include "share_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/share/asset_share_models.h"

#include <QTest>

namespace vantorel {
namespace {

// The port counts as part of the origin: the URL table refuses the same host with another port or
// with none. The url constant spells the host and port again, so the two must change together.
const QUrl origin(QStringLiteral("https://fleet.example.test:8443/"));
// Unpadded URL-safe base64 of 43 characters: 42 of them carry 252 bits, and the last adds the 4
// bits still needed for 32 bytes. That leaves two spare bits, which are zero in "E" (4, binary
// 000100).
const QString token = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcdE");
// Built from token, so it has to stay below it: objects at namespace scope in one source file are
// initialised in the order of their definition.
const QString url = QStringLiteral("https://fleet.example.test:8443/share/") + token + QLatin1Char('/');

// Returns a new object on each call, so a test can change or erase one key without touching the
// others. The three instants are written differently on purpose: no fraction, one fraction digit
// with an offset, and six fraction digits.
Json linkJson()
{
    return {{"token", token.toStdString()},
            {"url", url.toStdString()},
            {"label", "Depot run"},
            {"revoked", false},
            {"is_valid", true},
            {"view_count", 3},
            {"window_start", "2026-12-01T00:00:00Z"},
            {"window_end", "2026-12-08T00:00:00.5+10:00"},
            {"expires_at", "2026-12-23T00:00:00.123456Z"}};
}

// Turns a refusal into its sentence and a normal return into an empty string, so one comparison
// covers both outcomes. Only LiveMapFormatError is caught; an exception of another type leaves the
// helper and fails the test.
QString formatFailure(const std::function<void()>& read)
{
    try {
        read();
    } catch (const LiveMapFormatError& e) {
        return e.message();
    }
    return QString();
}

// Text that Qt cannot parse gives an invalid date-time, which the instants table reads as
// "refused". A typing error in an expected value would therefore turn an accepting row into a
// refusing one.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// Holds no state between slots: each one builds its input from the constants above, so they can
// run alone or in another order. The .moc include at the end is needed because a Q_OBJECT class is
// declared in a source file.
class AssetShareModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("32 bytes") << token << true;
        // "B" is 1, binary 000001, so a spare bit is set. A lenient decoder would give the same
        // bytes as for a final "A", and one value would have two spellings.
        QTest::newRow("last character with spare bits") << token.left(42) + QLatin1Char('B') << false;
        QTest::newRow("42 characters") << token.left(42) << false;
        QTest::newRow("44 characters") << token + QLatin1Char('A') << false;
        // 44 characters in all, so this differs from an accepted token in its length as well as in
        // the padding sign.
        QTest::newRow("padded") << token.left(42) + QStringLiteral("E=") << false;
        // The length stays 43, so only the "+" can cause the refusal; the URL-safe alphabet has
        // "-" in its place.
        QTest::newRow("standard alphabet") << QLatin1Char('+') + token.mid(1) << false;
        // In many regular expression dialects "$" also matches just before a final line feed, so a
        // pattern anchored that way would let this through.
        QTest::newRow("final line feed") << token + QLatin1Char('\n') << false;
    }

    void tokens()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        // A QCOMPARE that fails in the lambda records the failure and leaves only the lambda, so
        // the comparison below still runs.
        const QString refusal = formatFailure([&] { QCOMPARE(assetShareToken(Json(value.toStdString())), value); });
        QCOMPARE(refusal, accepted ? QString() : share_text::invalidToken.toString());
    }

    void aTokenThatIsNotTextIsRefused()
    {
        // A JSON type error from the library would not be caught by the helper, so the reader has
        // to notice the wrong type itself and answer with the same sentence as for a malformed
        // token.
        QCOMPARE(formatFailure([] { assetShareToken(Json(42)); }), share_text::invalidToken.toString());
    }

    // Each refused row departs from the one accepted spelling in a single respect, so a row that
    // starts to pass points at the check that was lost.
    void urls_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        const QString base = QStringLiteral("https://fleet.example.test:8443/share/") + token;
        QTest::newRow("exact") << url << true;
        QTest::newRow("query") << url + QStringLiteral("?a=1") << false;
        // QUrl tells an empty query from no query: query() is empty for both, and only hasQuery()
        // differs. Looking at the query text alone would accept this row.
        QTest::newRow("empty query") << url + QStringLiteral("?") << false;
        QTest::newRow("fragment") << url + QStringLiteral("#x") << false;
        QTest::newRow("user information")
            << QStringLiteral("https://eve@fleet.example.test:8443/share/") + token + QLatin1Char('/') << false;
        QTest::newRow("another port") << QStringLiteral("https://fleet.example.test:9443/share/") + token + QLatin1Char('/')
                                      << false;
        QTest::newRow("no port") << QStringLiteral("https://fleet.example.test/share/") + token + QLatin1Char('/') << false;
        QTest::newRow("plain http") << QStringLiteral("http://fleet.example.test:8443/share/") + token + QLatin1Char('/')
                                    << false;
        QTest::newRow("another host") << QStringLiteral("https://evil.example.test:8443/share/") + token + QLatin1Char('/')
                                      << false;
        QTest::newRow("no final slash") << base << false;
        // "A" has zero spare bits, so this is a well-formed token. It is refused because it is not
        // the token the URL is read for.
        QTest::newRow("another token") << QStringLiteral("https://fleet.example.test:8443/share/") + token.left(42)
                + QStringLiteral("A/")
                                       << false;
        QTest::newRow("deeper path") << base + QStringLiteral("/x/") << false;
        QTest::newRow("relative") << QStringLiteral("/share/") + token + QLatin1Char('/') << false;
    }

    void urls()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        const QString refusal =
            formatFailure([&] { QCOMPARE(assetShareUrl(Json(value.toStdString()), origin, token), QUrl(value)); });
        QCOMPARE(refusal, accepted ? QString() : share_text::invalidUrl.toString());
    }

    void instants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        QTest::newRow("zulu") << "2026-12-01T08:30:00Z" << utc("2026-12-01T08:30:00Z");
        // 08:30 at ten hours ahead of UTC is 22:30 on the day before, which here also crosses into
        // the previous month.
        QTest::newRow("offset") << "2026-12-01T08:30:00+10:00" << utc("2026-11-30T22:30:00Z");
        // A negative offset is added to reach UTC, minutes included: 08:30 plus 3:30 is 12:00.
        QTest::newRow("negative offset") << "2026-12-01T08:30:00-03:30" << utc("2026-12-01T12:00:00Z");
        // QDateTime holds milliseconds, so the last three of the six digits are lost: .123456 is
        // read as .123.
        QTest::newRow("six fraction digits") << "2026-12-01T08:30:00.123456Z" << utc("2026-12-01T08:30:00.123Z");
        QTest::newRow("one fraction digit") << "2026-12-01T08:30:00.5Z" << utc("2026-12-01T08:30:00.500Z");
        QTest::newRow("29 February of a leap year") << "2024-02-29T00:00:00Z" << utc("2024-02-29T00:00:00Z");
        QTest::newRow("no zone") << "2026-12-01T08:30:00" << QDateTime();
        // One digit more than the longest fraction accepted above, which fixes the upper limit at
        // six.
        QTest::newRow("seven fraction digits") << "2026-12-01T08:30:00.1234567Z" << QDateTime();
        QTest::newRow("30 February") << "2026-02-30T00:00:00Z" << QDateTime();
        QTest::newRow("29 February of another year") << "2026-02-29T00:00:00Z" << QDateTime();
        QTest::newRow("month 00") << "2026-00-10T00:00:00Z" << QDateTime();
        // Some ISO 8601 readers take 24:00 as midnight of the next day; here the hour has to stay
        // below 24.
        QTest::newRow("hour 24") << "2026-12-01T24:00:00Z" << QDateTime();
        QTest::newRow("second 60") << "2026-12-01T08:30:60Z" << QDateTime();
        QTest::newRow("offset hour 24") << "2026-12-01T08:30:00+24:00" << QDateTime();
        QTest::newRow("no seconds") << "2026-12-01T08:30Z" << QDateTime();
        QTest::newRow("space for T") << "2026-12-01 08:30:00Z" << QDateTime();
        QTest::newRow("final line feed") << "2026-12-01T08:30:00Z\n" << QDateTime();
    }

    void instants()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QDateTime read;
        const QString refusal = formatFailure([&] { read = assetShareInstant(Json(text.toStdString())); });
        // For a refusal nothing was assigned to read, so the sentence is all there is to compare.
        if (!expected.isValid()) {
            QCOMPARE(refusal, share_text::invalidDate.toString());
            return;
        }
        QCOMPARE(refusal, QString());
        QCOMPARE(read, expected);
        // QDateTime compares moments and ignores how they are expressed, so the equality above
        // would also hold for a local time.
        QCOMPARE(read.timeSpec(), Qt::UTC);
    }

    void aLinkIsReadWhole()
    {
        const AssetShareLink link = AssetShareLink::fromJson(linkJson(), origin);
        QCOMPARE(link.token, token);
        QCOMPARE(link.url, QUrl(url));
        QCOMPARE(link.label, QStringLiteral("Depot run"));
        QCOMPARE(link.revoked, false);
        QCOMPARE(link.valid, true);
        QCOMPARE(link.viewCount, 3);
        QCOMPARE(link.windowStart, utc("2026-12-01T00:00:00Z"));
        // The sample ends at 00:00:00.5 on 8 December, ten hours ahead of UTC, which is 14:00:00.5
        // on the 7th.
        QCOMPARE(link.windowEnd, utc("2026-12-07T14:00:00.500Z"));
        QCOMPARE(link.expiresAt, utc("2026-12-23T00:00:00.123Z"));
    }

    // Each row replaces or removes one key of a good link. Instants, URL and token keep the
    // sentence of their own reader, while the other faults share the general one.
    void refusedLinks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the key
        QTest::addColumn<QString>("sentence");
        const QString details = share_text::invalidDetails.toString();
        // is_valid stays true in the base object, so the link would be revoked and valid at once.
        QTest::newRow("revoked and valid") << "revoked" << QByteArray("true") << details;
        QTest::newRow("negative views") << "view_count" << QByteArray("-1") << details;
        QTest::newRow("fractional views") << "view_count" << QByteArray("1.5") << details;
        QTest::newRow("views as text") << "view_count" << QByteArray("\"3\"") << details;
        QTest::newRow("valid as text") << "is_valid" << QByteArray("\"true\"") << details;
        QTest::newRow("no label") << "label" << QByteArray() << details;
        QTest::newRow("null label") << "label" << QByteArray("null") << details;
        QTest::newRow("121 code points") << "label" << QByteArray("\"" + QByteArray(121, 'a') + "\"") << details;
        // The base window starts at this same instant, so its length would be zero; a window has
        // to end after it starts.
        QTest::newRow("end equal to start") << "window_end" << QByteArray("\"2026-12-01T00:00:00Z\"") << details;
        QTest::newRow("end before start") << "window_end" << QByteArray("\"2026-11-30T00:00:00Z\"") << details;
        QTest::newRow("instant without zone") << "expires_at" << QByteArray("\"2026-12-23T00:00:00\"")
                                              << share_text::invalidDate.toString();
        QTest::newRow("30 February") << "window_start" << QByteArray("\"2026-02-30T00:00:00Z\"")
                                     << share_text::invalidDate.toString();
        QTest::newRow("url with query") << "url" << (QByteArray("\"") + url.toUtf8() + "?x=1\"")
                                        << share_text::invalidUrl.toString();
        // The URL still carries the full token and so does not match "abc" either. Expecting the
        // token's sentence means that the token is judged before the URL.
        QTest::newRow("short token") << "token" << QByteArray("\"abc\"") << share_text::invalidToken.toString();
    }

    void refusedLinks()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, sentence);
        Json json = linkJson();
        // An empty value takes the key out, while the text "null" keeps the key with a JSON null;
        // the label rows need both cases.
        if (value.isEmpty())
            json.erase(key.toStdString());
        else
            json[key.toStdString()] = Json::parse(value.toStdString());
        QCOMPARE(formatFailure([&] { AssetShareLink::fromJson(json, origin); }), sentence);
    }

    void aLabelOf120CodePointsOutsideTheBasicPlaneIsKept()
    {
        Json json = linkJson();
        // The sign lies outside the basic plane and takes two UTF-16 units, so the label has 120
        // code points but a QString size of 240. A limit checked against size() would refuse it.
        const QString label = QString(120, QChar(u'x')).replace(QChar(u'x'), QStringLiteral("\U0001F69A"));
        json["label"] = label.toStdString();
        QCOMPARE(AssetShareLink::fromJson(json, origin).label, label);
    }

    void aCreationIsReadWithItsUrl()
    {
        const AssetShareCreated created =
            AssetShareCreated::fromJson({{"ok", true}, {"token", token.toStdString()}, {"url", url.toStdString()}}, origin);
        QCOMPARE(created.token, token);
        QCOMPARE(created.url, QUrl(url));
        // The fragment is added to a URL that is otherwise right, so a creation's URL has to pass
        // the same check as a link's.
        QCOMPARE(formatFailure([] {
                     AssetShareCreated::fromJson({{"token", token.toStdString()}, {"url", (url + "#f").toStdString()}},
                                                 origin);
                 }),
                 share_text::invalidUrl.toString());
    }

    void drafts_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sentence"); // empty: accepted
        // Has to be the same instant as the one drafts() passes to validate(), or the rows at the
        // edge of "now" change their meaning.
        const QDateTime now = utc("2026-12-16T12:00:00Z");
        const QDateTime weekAgo = now.addDays(-7);
        QTest::newRow("a week up to now") << weekAgo << now << 7 << "" << "";
        // Both upper limits at once: 120 characters and 365 days still pass, while 121 and 366 are
        // refused below.
        QTest::newRow("120 characters") << weekAgo << now << 365 << QString(120, u'a') << "";
        QTest::newRow("one day") << weekAgo << now << 1 << "Tab\u00e9" << "";
        QTest::newRow("end equal to start") << now << now << 7 << "" << share_text::endBeforeStart.toString();
        QTest::newRow("end before start") << now << weekAgo << 7 << "" << share_text::endBeforeStart.toString();
        QTest::newRow("a second in the future") << weekAgo << now.addSecs(1) << 7 << ""
                                                << share_text::endInFuture.toString();
        QTest::newRow("0 days") << weekAgo << now << 0 << "" << share_text::badLifetime.toString();
        QTest::newRow("366 days") << weekAgo << now << 366 << "" << share_text::badLifetime.toString();
        QTest::newRow("line break") << weekAgo << now << 7 << "a\nb" << share_text::badLabel.toString();
        QTest::newRow("tab") << weekAgo << now << 7 << "a\tb" << share_text::badLabel.toString();
        // Delete is 0x7f, above the printable ASCII characters, so a check for codes below the
        // space would miss it.
        QTest::newRow("delete") << weekAgo << now << 7 << "a\x7f" << share_text::badLabel.toString();
        QTest::newRow("121 characters") << weekAgo << now << 7 << QString(121, u'a') << share_text::badLabel.toString();
        // Breaks three rules: the end is a minute ahead, the lifetime is 0 and the label has a
        // line feed. The expected sentence fixes which of them is reported first.
        QTest::newRow("the window before the lifetime") << now << now.addSecs(60) << 0 << "a\n"
                                                        << share_text::endInFuture.toString();
    }

    void drafts()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, days);
        QFETCH(QString, label);
        QFETCH(QString, sentence);
        // Built outside the try block, so the constructor has to accept bad values; only
        // validate() may refuse them.
        const AssetShareDraft draft(start, end, days, label);
        QString refusal;
        try {
            // The current time is an argument, so the fixed dates of the table do not age with the
            // system clock.
            draft.validate(utc("2026-12-16T12:00:00Z"));
        } catch (const LiveMapArgumentError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, sentence);
    }

    void theBodyKeepsItsOrderAndUtcTimes()
    {
        const QDateTime start = QDateTime::fromString(QStringLiteral("2026-12-09T10:00:00+10:00"), Qt::ISODate);
        const QDateTime end = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00.250+10:00"), Qt::ISODateWithMs);
        const AssetShareDraft draft(start, end, 30, QStringLiteral("Run"));
        // The dumped text is compared because a comparison by key would not notice a changed
        // order. Times are in UTC with three fraction digits even when they are zero: 10:00 at ten
        // hours ahead becomes 00:00:00.000Z. The asset id stays JSON text, while the days are a
        // number.
        QCOMPARE(QByteArray::fromStdString(draft.toJson(QStringLiteral("42")).dump()),
                 QByteArray("{\"asset_id\":\"42\",\"window_start\":\"2026-12-09T00:00:00.000Z\",\"window_end\":"
                            "\"2026-12-16T00:00:00.250Z\",\"expiry_days\":30,\"label\":\"Run\"}"));
    }
};

} // namespace

// The class sits in an unnamed namespace, so the runner can reach it only through this function.
std::unique_ptr<QObject> makeAssetShareModelsTest()
{
    return std::make_unique<AssetShareModelsTest>();
}

} // namespace vantorel

#include "test_asset_share_models.moc"
