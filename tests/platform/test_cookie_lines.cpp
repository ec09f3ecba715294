/*
 * Checks how cookie text is read: a Set-Cookie line into one write with its attributes, a Cookie
 * line into name and value pairs, an expiry date into milliseconds, and whether a value consists
 * of plain cookie characters. The cases are tables, with a data slot feeding a checking slot, and
 * results are flattened to text or a plain value so that a failure shows the whole reading at
 * once. Malformed input is dropped rather than reported: a bad attribute alone, a line without a
 * usable name as a whole.
 */
#include "platform_tests.h"

#include "platform/cookie_lines.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace vantorel;

namespace {

qint64 utcMs(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch();
}

// name=value, then each attribute the line set: "domain=…", "path=…", "expires=…", "max-age=…",
// "secure", "httponly"; "ignored" for a line a browser drops.
QString describeWrite(const std::optional<CookieWrite>& write)
{
    if (!write)
        return QStringLiteral("ignored");
    // Parts come in this fixed order, not in that of the line: `Expires=…; Path=/` reads as
    // "path=/ | expires=…".
    QStringList parts{write->name + QLatin1Char('=') + write->value};
    if (!write->domain.isEmpty())
        parts << QStringLiteral("domain=") + write->domain;
    if (!write->path.isEmpty())
        parts << QStringLiteral("path=") + write->path;
    // Expiry and age are optionals, so a zero still shows, as in "max-age=0"; an empty domain or
    // path shows nothing.
    if (write->expiresMs)
        parts << QStringLiteral("expires=%1").arg(*write->expiresMs);
    if (write->maxAgeSeconds)
        parts << QStringLiteral("max-age=%1").arg(*write->maxAgeSeconds);
    if (write->secure)
        parts << QStringLiteral("secure");
    if (write->httpOnly)
        parts << QStringLiteral("httponly");
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestCookieLines : public QObject
{
    Q_OBJECT

private slots:
    void setCookieLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("read");

        const QString y2070 = QString::number(utcMs(2070, 1, 1, 0, 0, 0));
        QTest::newRow("name and value") << "csrftoken=abc"
                                        << "csrftoken=abc";
        QTest::newRow("spaces and tabs around are trimmed") << " \tcsrftoken = abc \t; Path = /x "
                                                            << "csrftoken=abc | path=/x";
        // Only the first = splits, so the name is `a` and the value `b=c-d`.
        QTest::newRow("a value with = and -") << "a=b=c-d"
                                              << "a=b=c-d";
        QTest::newRow("an empty value") << "a="
                                        << "a=";
        QTest::newRow("a quoted value keeps its quotes") << "a=\"x\""
                                                         << "a=\"x\"";
        // Quotes do not shield a semicolon. The value ends as `"x`, and the rest,
        // `csrftoken=evil"`, is read as an unknown attribute and dropped, so it makes no second
        // cookie.
        QTest::newRow("a quoted value ends at the first ;") << "other=\"x; csrftoken=evil\"; Path=/"
                                                            << "other=\"x | path=/";
        QTest::newRow("a value with a comma is one cookie") << "other=x, csrftoken=evil"
                                                            << "other=x, csrftoken=evil";
        // The = has to stand before the first semicolon; the one in `a=b` comes too late to give
        // the line a name.
        QTest::newRow("no = before the first ;") << "csrftoken; a=b"
                                                 << "ignored";
        QTest::newRow("an empty name") << "=abc"
                                       << "ignored";
        QTest::newRow("an empty line") << ""
                                       << "ignored";
        QTest::newRow("attribute names in any case") << "a=1; SECURE; httpOnly; pAtH=/p; DoMaIn=Example.COM"
                                                     << "a=1 | domain=example.com | path=/p | secure | httponly";
        QTest::newRow("a leading dot of the domain") << "a=1; Domain=.example.com"
                                                     << "a=1 | domain=example.com";
        // An empty Domain leaves the earlier value standing, while further down a later Path
        // without a slash resets the earlier `/x` to the default.
        QTest::newRow("an empty domain is left out") << "a=1; Domain=example.com; Domain="
                                                     << "a=1 | domain=example.com";
        QTest::newRow("the last domain counts") << "a=1; Domain=a.test; Domain=b.test"
                                                << "a=1 | domain=b.test";
        QTest::newRow("a path without / is the default") << "a=1; Path=/x; Path=y"
                                                         << "a=1";
        QTest::newRow("an empty path is the default") << "a=1; Path="
                                                      << "a=1";
        QTest::newRow("unknown attributes and a comment are left out")
            << "a=1; Comment=csrftoken=evil; SameSite=Lax; Version=1"
            << "a=1";
        QTest::newRow("max-age") << "a=1; Max-Age=3600"
                                 << "a=1 | max-age=3600";
        QTest::newRow("max-age zero deletes") << "a=1; Max-Age=0"
                                              << "a=1 | max-age=0";
        // Negative ages are raised to 0, so -5 and 0 read the same.
        QTest::newRow("a negative max-age deletes") << "a=1; Max-Age=-5"
                                                    << "a=1 | max-age=0";
        QTest::newRow("max-age with a letter is left out") << "a=1; Max-Age=12a"
                                                           << "a=1";
        QTest::newRow("max-age with a plus is left out") << "a=1; Max-Age=+12"
                                                         << "a=1";
        QTest::newRow("a lone minus is left out") << "a=1; Max-Age=-"
                                                  << "a=1";
        // The number has more digits than qint64 holds, so it is capped, not wrapped. At the cap
        // of 100000000000 seconds the value in milliseconds, 1e14, still fits.
        QTest::newRow("a huge max-age is held to a bound") << "a=1; Max-Age=99999999999999999999999"
                                                           << "a=1 | max-age=100000000000";
        // The comma inside the date does not end the attribute; only a semicolon does.
        QTest::newRow("expires with its comma") << "a=1; Expires=Tue, 01 Jan 2070 00:00:00 GMT; Path=/"
                                                << "a=1 | path=/ | expires=" + y2070;
        QTest::newRow("an expires that does not read is left out") << "a=1; Expires=soon"
                                                                   << "a=1";
        // Flags count by name alone: `Secure=no` still sets secure.
        QTest::newRow("flags with values") << "a=1; Secure=no; HttpOnly=0"
                                           << "a=1 | secure | httponly";
        QTest::newRow("a trailing ;") << "a=1;"
                                      << "a=1";
    }

    void setCookieLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, read);
        QCOMPARE(describeWrite(cookie_lines::parseSetCookie(line)), read);
    }

    void cookieLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("pairs");

        QTest::newRow("pairs in order") << "sessionid=abc; csrftoken=ab-cd"
                                        << QStringList(
                                               {QStringLiteral("sessionid=abc"), QStringLiteral("csrftoken=ab-cd")});
        // Both values are kept, in the order of the line, since one name can come from cookies of
        // different domains or paths.
        QTest::newRow("repeated names stay apart")
            << "sessionid=deep;sessionid=host"
            << QStringList({QStringLiteral("sessionid=deep"), QStringLiteral("sessionid=host")});
        // `junk` has no = and `=2` has no name, so both go, and the pairs around them still count.
        QTest::newRow("pieces without a name or = are skipped")
            << "a=1; junk; =2;  b = 3 " << QStringList({QStringLiteral("a=1"), QStringLiteral("b=3")});
        QTest::newRow("a quoted value keeps its quotes")
            << "a=\"x=y\"; b=2" << QStringList({QStringLiteral("a=\"x=y\""), QStringLiteral("b=2")});
        QTest::newRow("empty") << "" << QStringList();
    }

    void cookieLines()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, pairs);
        QStringList read;
        for (const cookie_lines::CookiePair& pair : cookie_lines::parseCookie(line))
            read << pair.name + QLatin1Char('=') + pair.value;
        QCOMPARE(read, pairs);
    }

    void cookieDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms"); // -1: not a date

        // One moment in several spellings: commas, dashes, the order of the fields and the length
        // of the month's name do not matter, and a text without GMT is read as UTC too.
        const qint64 moment = utcMs(2015, 10, 21, 7, 28, 0);
        QTest::newRow("the usual form") << "Wed, 21 Oct 2015 07:28:00 GMT" << moment;
        QTest::newRow("dashes and a two-digit year") << "Wednesday, 21-Oct-15 07:28:00 GMT" << moment;
        QTest::newRow("the C library's form") << "Wed Oct 21 07:28:00 2015" << moment;
        QTest::newRow("a month in capitals, spelt out") << "21 OCTOBER 2015 07:28:00" << moment;
        QTest::newRow("single-digit time fields") << "Wed, 21 Oct 2015 7:28:0 GMT" << moment;
        // 70 gives 1970, whose first moment is 0 and so a valid result, distinct from -1; 69 and
        // 15 give 2069 and 2015.
        QTest::newRow("a year of the seventies") << "Thu, 01 Jan 70 00:00:00 GMT" << qint64(0);
        QTest::newRow("a two-digit year below 70") << "Sat, 01 Jan 69 00:00:00 GMT" << utcMs(2069, 1, 1, 0, 0, 0);
        QTest::newRow("no time") << "Wed, 21 Oct 2015 GMT" << qint64(-1);
        QTest::newRow("no month") << "Wed, 21 2015 07:28:00 GMT" << qint64(-1);
        QTest::newRow("a day out of range") << "Wed, 32 Oct 2015 07:28:00 GMT" << qint64(-1);
        // 30 is a possible day number, but not in February, so a range check alone would let it
        // through.
        QTest::newRow("a date that does not exist") << "30 Feb 2015 07:28:00" << qint64(-1);
        QTest::newRow("an hour out of range") << "21 Oct 2015 24:00:00" << qint64(-1);
        // A leap second is refused as well: seconds end at 59.
        QTest::newRow("a second out of range") << "21 Oct 2015 07:28:60" << qint64(-1);
        QTest::newRow("a year before 1601") << "21 Oct 1600 07:28:00" << qint64(-1);
        // The three digits are not cut down to 21; with no day left the whole date fails.
        QTest::newRow("a three-digit day is not a day") << "210 Oct 2015 07:28:00" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }

    void cookieDates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        // These texts carry whole seconds, so no real date among them comes out as -1.
        QCOMPARE(cookie_lines::parseCookieDate(text).value_or(-1), ms);
    }

    void cookieOctets_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("plain");

        QTest::newRow("letters and digits") << "Ab09" << true;
        QTest::newRow("dash, dot, underscore, equals") << "a-b.c_d=e" << true;
        QTest::newRow("empty") << "" << true;
        // Quotes are refused here although the line parsers above keep them in a value.
        QTest::newRow("a quote") << "\"ab\"" << false;
        QTest::newRow("a comma") << "a,b" << false;
        QTest::newRow("a backslash") << "a\\b" << false;
        QTest::newRow("a space") << "a b" << false;
        QTest::newRow("a tab") << "a\tb" << false;
        QTest::newRow("a byte above ASCII") << QString::fromLatin1("a\xe9") << false;
    }

    void cookieOctets()
    {
        QFETCH(QString, value);
        QFETCH(bool, plain);
        QCOMPARE(cookie_lines::isCookieOctets(value), plain);
    }
};

// Registers the class while statics are built; without it main would not run these tests.
REGISTER_PLATFORM_TEST(TestCookieLines)

#include "test_cookie_lines.moc"
