/*
 * Checks the cookie rules as plain functions over values, with a fixed time and without an engine.
 * They settle which stored cookie goes to an address, in what order cookies are listed, what a
 * write leaves in the store, if anything, and which cookie a removal names. The stored domain
 * carries the key distinction: a leading dot marks a cookie for the domain and its subdomains,
 * while no dot means the one host alone. Writes arrive as a CookieWrite and are turned into a
 * stored cookie or refused, and stored cookies are told apart by name, domain and path together.
 */
#include "platform_tests.h"

#include "platform/cookie_rules.h"

#include <QTest>

using namespace vantorel;

namespace {

// Milliseconds since the epoch, fixed so that the expiry cases do not depend on the clock.
constexpr qint64 now = 1'800'000'000'000;

// Builds a stored cookie directly, past the checks a write goes through, so a test can give it
// whatever domain form it needs. It sets no expiry, which makes it a session cookie.
WebCookie cookie(QString name, QString domain, QString path = QStringLiteral("/"))
{
    WebCookie made;
    made.name = std::move(name);
    made.value = QStringLiteral("v");
    made.domain = std::move(domain);
    made.path = std::move(path);
    return made;
}

} // namespace

class TestCookieRules : public QObject
{
    Q_OBJECT

private slots:
    void whichAddressesSeeACookie_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("sent");

        // Without a dot the host has to match as a whole, in any case of letters: neither
        // `a.app.example.com` nor `example.com` gets the cookie in the rows below.
        QTest::newRow("host-only, same host") << "app.example.com"
                                              << "/" << false << "https://app.example.com/x" << true;
        QTest::newRow("host-only, host in capitals") << "app.example.com"
                                                     << "/" << false << "https://APP.example.com/" << true;
        QTest::newRow("host-only, subdomain") << "app.example.com"
                                              << "/" << false << "https://a.app.example.com/" << false;
        QTest::newRow("host-only, parent") << "app.example.com"
                                           << "/" << false << "https://example.com/" << false;
        // With a leading dot the bare domain matches as well as the hosts below it.
        QTest::newRow("domain cookie, the domain") << ".example.com"
                                                   << "/" << false << "https://example.com/" << true;
        QTest::newRow("domain cookie, subdomain") << ".example.com"
                                                  << "/" << false << "https://app.example.com/" << true;
        // `badexample.com` ends in `example.com`, so comparing the endings without the dot would
        // send the cookie to an unrelated host.
        QTest::newRow("domain cookie, lookalike host") << ".example.com"
                                                       << "/" << false << "https://badexample.com/" << false;
        QTest::newRow("path below") << "app.example.com"
                                    << "/app" << false << "https://app.example.com/app/x" << true;
        QTest::newRow("path itself") << "app.example.com"
                                     << "/app" << false << "https://app.example.com/app" << true;
        // `/app` is a prefix of `/application`, but the next character is not a slash, so a plain
        // prefix test would send too much.
        QTest::newRow("path sharing a prefix") << "app.example.com"
                                               << "/app" << false << "https://app.example.com/application" << false;
        // A cookie path that already ends in a slash needs no further slash after it: `/app/`
        // covers `/app/x`.
        QTest::newRow("path with slash, below") << "app.example.com"
                                                << "/app/" << false << "https://app.example.com/app/x" << true;
        QTest::newRow("path above") << "app.example.com"
                                    << "/app" << false << "https://app.example.com/" << false;
        // Secure limits the cookie to https, while a cookie without it goes over both http and
        // https.
        QTest::newRow("secure over https") << "app.example.com"
                                           << "/" << true << "https://app.example.com/" << true;
        QTest::newRow("secure over http") << "app.example.com"
                                          << "/" << true << "http://app.example.com/" << false;
        QTest::newRow("plain over http") << "app.example.com"
                                         << "/" << false << "http://app.example.com/" << true;
        QTest::newRow("other scheme") << "app.example.com"
                                      << "/" << false << "ftp://app.example.com/" << false;
    }

    void whichAddressesSeeACookie()
    {
        QFETCH(QString, domain);
        QFETCH(QString, path);
        QFETCH(bool, secure);
        QFETCH(QString, address);
        QFETCH(bool, sent);
        WebCookie c = cookie(QStringLiteral("sessionid"), domain, path);
        c.secure = secure;
        QCOMPARE(cookie_rules::isSentTo(c, QUrl(address), now), sent);
    }

    void expiredCookiesAreNotSent()
    {
        WebCookie c = cookie(QStringLiteral("sessionid"), QStringLiteral("app.example.com"));
        // An expiry equal to `now` has passed already; one millisecond more and the cookie is
        // still sent.
        c.expiresMs = now;
        QVERIFY(!cookie_rules::isSentTo(c, QUrl(QStringLiteral("https://app.example.com/")), now));
        c.expiresMs = now + 1;
        QVERIFY(cookie_rules::isSentTo(c, QUrl(QStringLiteral("https://app.example.com/")), now));
    }

    void listingPutsLongerPathsFirstAndKeepsOrderOtherwise()
    {
        // Four cookies, of which `c` belongs to another host and drops out. `b` sits on `/app` and
        // the others on `/`.
        const QList<WebCookie> cookies{
            cookie(QStringLiteral("a"), QStringLiteral("app.example.com")),
            cookie(QStringLiteral("b"), QStringLiteral(".example.com"), QStringLiteral("/app")),
            cookie(QStringLiteral("c"), QStringLiteral("other.example.com")),
            cookie(QStringLiteral("d"), QStringLiteral(".example.com")),
        };
        QStringList names;
        for (const WebCookie& sent :
             cookie_rules::sentTo(cookies, QUrl(QStringLiteral("https://app.example.com/app/x")), now))
            names << sent.name;
        // The longer path puts `b` first. `a` and `d` tie on the path, so they keep the order of
        // the list, which calls for a stable sort; host-only or domain makes no difference.
        QCOMPARE(names, QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d")}));
    }

    void aCookieSetAgainKeepsItsPlace()
    {
        // Host-only and domain cookies on the root path and one on a deeper path, set again in
        // turn: the deeper one goes first, then the root path's in the order the engine made them.
        const QUrl page(QStringLiteral("https://app.example.com/app/x"));
        // One store is carried through all the steps below, so an expected list depends on the
        // writes before it.
        QList<WebCookie> store;
        // Applies one write to the store and gives the values then sent to the page, in order. The
        // name is fixed, so only domain and path tell the cookies apart. An empty domain makes a
        // host-only cookie, and a max-age of 0 deletes.
        const auto write = [&](const QString& value, const QString& domain, const QString& path,
                               std::optional<qint64> maxAge = std::nullopt) {
            CookieWrite made;
            made.name = QStringLiteral("sessionid");
            made.value = value;
            made.domain = domain;
            made.path = path;
            made.maxAgeSeconds = maxAge;
            cookie_rules::applyWrite(store, made, page, now);
            QStringList sent;
            for (const WebCookie& cookie : cookie_rules::sentTo(store, page, now))
                sent << cookie.value;
            return sent;
        };
        const QString root = QStringLiteral("example.com");
        const QString slash = QStringLiteral("/");
        const QString app = QStringLiteral("/app");
        // The first letter of a value marks its cookie: `h` host-only on `/`, `r` for the domain
        // `example.com` on `/`, `d` host-only on `/app`.
        write(QStringLiteral("h1"), QString(), slash);
        write(QStringLiteral("r1"), root, slash);
        // `d1` is written last yet listed first, because its path is the longest; `h1` and `r1`
        // follow by age.
        QCOMPARE(write(QStringLiteral("d1"), QString(), app), QStringList({"d1", "h1", "r1"}));
        // Set again with its value, a cookie keeps its place.
        QCOMPARE(write(QStringLiteral("h1"), QString(), slash), QStringList({"d1", "h1", "r1"}));
        QCOMPARE(write(QStringLiteral("d1"), QString(), app), QStringList({"d1", "h1", "r1"}));
        // With a new value it is the youngest of its path.
        QCOMPARE(write(QStringLiteral("h2"), QString(), slash), QStringList({"d1", "r1", "h2"}));
        // `d2` has a new value too, but no rival on `/app`, so the list shows no move.
        QCOMPARE(write(QStringLiteral("d2"), QString(), app), QStringList({"d2", "r1", "h2"}));
        // Deleted, then made again: the youngest too.
        QCOMPARE(write(QStringLiteral("r1"), root, slash, 0), QStringList({"d2", "h2"}));
        // `r1` comes back with the value it had, yet behind `h2`: a deletion forgets the old
        // place.
        QCOMPARE(write(QStringLiteral("r1"), root, slash), QStringList({"d2", "h2", "r1"}));
        // A write the store refuses changes nothing.
        QCOMPARE(write(QStringLiteral("x"), QStringLiteral("other.com"), slash), QStringList({"d2", "h2", "r1"}));
    }

    void whatAStoreKeeps_data()
    {
        // The first six columns describe the write and its address, the last three the outcome.
        // The kept domain and path mean nothing when `kept` is false and are then left empty.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("keptDomain");
        QTest::addColumn<QString>("keptPath");

        QTest::newRow("no domain: host-only") << "https://app.example.com/"
                                              << "sessionid"
                                              << "abc"
                                              << ""
                                              << "/" << true << true << "app.example.com"
                                              << "/";
        // Naming the very host is no request for subdomains: the stored domain gets no dot. It is
        // also brought to lower case.
        QTest::newRow("own host: host-only") << "https://app.example.com/"
                                             << "sessionid"
                                             << "abc"
                                             << "App.Example.com"
                                             << "/" << true << true << "app.example.com"
                                             << "/";
        // A parent domain is stored with a leading dot, whether the write gave one or not.
        QTest::newRow("parent domain") << "https://app.example.com/"
                                       << "sessionid"
                                       << "abc"
                                       << "example.com"
                                       << "/" << true << true << ".example.com"
                                       << "/";
        QTest::newRow("dotted parent domain") << "https://app.example.com/"
                                              << "sessionid"
                                              << "abc"
                                              << ".example.com"
                                              << "/" << true << true << ".example.com"
                                              << "/";
        // The domain has to be the host itself or a parent of it. `other.com` is unrelated, and
        // `x.app.example.com` in the next row lies below the host, so both are refused.
        QTest::newRow("foreign domain") << "https://app.example.com/"
                                        << "sessionid"
                                        << "abc"
                                        << "other.com"
                                        << "/" << false << false << ""
                                        << "";
        QTest::newRow("child domain") << "https://app.example.com/"
                                      << "sessionid"
                                      << "abc"
                                      << "x.app.example.com"
                                      << "/" << false << false << ""
                                      << "";
        // Without a path the one of the address is used up to its last slash, with that slash left
        // off: `/a/b/page` gives `/a/b`.
        QTest::newRow("default path") << "https://app.example.com/a/b/page"
                                      << "n"
                                      << "v"
                                      << ""
                                      << "" << false << true << "app.example.com"
                                      << "/a/b";
        // The same cut on `/page` would leave nothing, so `/` is used.
        QTest::newRow("default path at the root") << "https://app.example.com/page"
                                                  << "n"
                                                  << "v"
                                                  << ""
                                                  << "" << false << true << "app.example.com"
                                                  << "/";
        // An http address may not set a Secure cookie; the same write without Secure is kept in
        // the next row.
        QTest::newRow("secure from http") << "http://app.example.com/"
                                          << "n"
                                          << "v"
                                          << ""
                                          << "/" << true << false << ""
                                          << "";
        QTest::newRow("plain from http") << "http://app.example.com/"
                                         << "n"
                                         << "v"
                                         << ""
                                         << "/" << false << true << "app.example.com"
                                         << "/";
        QTest::newRow("empty name") << "https://app.example.com/"
                                    << ""
                                    << "v"
                                    << ""
                                    << "/" << false << false << ""
                                    << "";
        // Written out as `a=b=v`, this would read back as name `a` and value `b=v`.
        QTest::newRow("name with =") << "https://app.example.com/"
                                     << "a=b"
                                     << "v"
                                     << ""
                                     << "/" << false << false << ""
                                     << "";
        // A semicolon ends a value on a cookie line, so the rest would turn into a path attribute.
        QTest::newRow("value with ;") << "https://app.example.com/"
                                      << "n"
                                      << "v;path=/x"
                                      << ""
                                      << "/" << false << false << ""
                                      << "";
        // Line breaks would end the header line the value is sent in.
        QTest::newRow("value with a line break") << "https://app.example.com/"
                                                 << "n"
                                                 << "v\r\nx"
                                                 << ""
                                                 << "/" << false << false << ""
                                                 << "";
        // This file address has no host for the cookie to belong to, so the write is refused.
        QTest::newRow("not a web address") << "file:///docs/page.html"
                                           << "n"
                                           << "v"
                                           << ""
                                           << "/" << false << false << ""
                                           << "";
        // A domain cookie needs a registrable domain: never a top-level name or a public suffix.
        QTest::newRow("a single-label domain") << "https://app.test/"
                                               << "n"
                                               << "v"
                                               << "test"
                                               << "/" << false << false << ""
                                               << "";
        QTest::newRow("a dotted single-label domain") << "https://app.test/"
                                                      << "n"
                                                      << "v"
                                                      << ".test"
                                                      << "/" << false << false << ""
                                                      << "";
        // The host named in full is accepted although it has one label, since the cookie stays
        // host-only and reaches no other host.
        QTest::newRow("a single-label host names itself") << "https://intranet/"
                                                          << "n"
                                                          << "v"
                                                          << "intranet"
                                                          << "/" << false << true << "intranet"
                                                          << "/";
        // `com.au` is a parent of the host by its dots alone, but unrelated sites share it, so a
        // cookie there would reach them all.
        QTest::newRow("a public suffix") << "https://app.fleet.com.au/"
                                         << "n"
                                         << "v"
                                         << "com.au"
                                         << "/" << false << false << ""
                                         << "";
        // One label more than the public suffix is the widest domain a write can claim.
        QTest::newRow("the registrable domain under a public suffix") << "https://app.fleet.com.au/"
                                                                      << "n"
                                                                      << "v"
                                                                      << "fleet.com.au"
                                                                      << "/" << false << true << ".fleet.com.au"
                                                                      << "/";
        QTest::newRow("part of an address") << "https://10.1.2.3/"
                                            << "n"
                                            << "v"
                                            << "1.2.3"
                                            << "/" << false << false << ""
                                            << "";
        QTest::newRow("an address names itself") << "https://10.1.2.3/"
                                                 << "n"
                                                 << "v"
                                                 << "10.1.2.3"
                                                 << "/" << false << true << "10.1.2.3"
                                                 << "/";
        // Names whose prefix carries rules of its own.
        QTest::newRow("__Secure- with Secure") << "https://app.example.com/"
                                               << "__Secure-id"
                                               << "v"
                                               << "example.com"
                                               << "/x" << true << true << ".example.com"
                                               << "/x";
        // The name promises a Secure cookie, so the write is refused rather than kept without the
        // flag.
        QTest::newRow("__Secure- without Secure") << "https://app.example.com/"
                                                  << "__Secure-id"
                                                  << "v"
                                                  << ""
                                                  << "/" << false << false << ""
                                                  << "";
        // The prefix asks for three things at once: Secure, no domain and the path `/`. The
        // `__Host-` rows after this one break them one at a time.
        QTest::newRow("__Host- for the whole host") << "https://app.example.com/a/page"
                                                    << "__Host-id"
                                                    << "v"
                                                    << ""
                                                    << "/" << true << true << "app.example.com"
                                                    << "/";
        QTest::newRow("__Host- without Secure") << "https://app.example.com/"
                                                << "__Host-id"
                                                << "v"
                                                << ""
                                                << "/" << false << false << ""
                                                << "";
        QTest::newRow("__Host- with a domain") << "https://app.example.com/"
                                               << "__Host-id"
                                               << "v"
                                               << "example.com"
                                               << "/" << true << false << ""
                                               << "";
        // The domain has to be absent, not merely equal to the host. A plain name with the same
        // domain would be kept as host-only.
        QTest::newRow("__Host- naming its own host") << "https://app.example.com/"
                                                     << "__Host-id"
                                                     << "v"
                                                     << "app.example.com"
                                                     << "/" << true << false << ""
                                                     << "";
        QTest::newRow("__Host- on a deeper path") << "https://app.example.com/"
                                                  << "__Host-id"
                                                  << "v"
                                                  << ""
                                                  << "/a" << true << false << ""
                                                  << "";
        // The default path for this address would be `/`, yet the write is refused: the path has
        // to be given outright.
        QTest::newRow("__Host- without a path") << "https://app.example.com/"
                                                << "__Host-id"
                                                << "v"
                                                << ""
                                                << "" << true << false << ""
                                                << "";
        // Prefixes are compared with case. This write has a domain, a deeper path and no Secure,
        // which `__Host-` would forbid on all three counts, and it is kept as an ordinary cookie.
        QTest::newRow("a prefix in other case is a plain name") << "https://app.example.com/"
                                                                << "__host-id"
                                                                << "v"
                                                                << "example.com"
                                                                << "/a" << false << true << ".example.com"
                                                                << "/a";
    }

    void whatAStoreKeeps()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, domain);
        QFETCH(QString, path);
        QFETCH(bool, secure);
        QFETCH(bool, kept);
        QFETCH(QString, keptDomain);
        QFETCH(QString, keptPath);

        CookieWrite write;
        write.name = name;
        write.value = value;
        write.domain = domain;
        write.path = path;
        write.secure = secure;
        // Turns the write into a cookie or into nothing; no store is passed in, so older cookies
        // play no part in the outcome.
        const std::optional<WebCookie> stored = cookie_rules::storedCookie(write, QUrl(address), now);
        QCOMPARE(stored.has_value(), kept);
        if (stored) {
            QCOMPARE(stored->domain, keptDomain);
            QCOMPARE(stored->path, keptPath);
            QCOMPARE(stored->value, value);
            QCOMPARE(stored->secure, secure);
        }
    }

    void maxAgeDecidesTheExpiry_data()
    {
        // Both inputs are optional, and an absent one differs from 0: no max-age leaves the expiry
        // to decide, while 0 ends the cookie at once.
        QTest::addColumn<std::optional<qint64>>("expiresMs");
        QTest::addColumn<std::optional<qint64>>("maxAgeSeconds");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<std::optional<qint64>>("storedExpiry");

        QTest::newRow("session cookie") << std::optional<qint64>() << std::optional<qint64>() << true
                                        << std::optional<qint64>();
        QTest::newRow("expiry") << std::optional<qint64>(now + 5000) << std::optional<qint64>() << true
                                << std::optional<qint64>(now + 5000);
        // 2592000 seconds are 30 days of 86400; times 1000 that is 2592000000 milliseconds, more
        // than a 32-bit int holds, so the sum has to be made in 64 bits.
        QTest::newRow("thirty days") << std::optional<qint64>() << std::optional<qint64>(2592000) << true
                                     << std::optional<qint64>(now + 2592000000LL);
        // Max-age wins even where it is the later of the two: 60 seconds give now + 60000, not now
        // + 5000.
        QTest::newRow("max-age over expiry") << std::optional<qint64>(now + 5000) << std::optional<qint64>(60) << true
                                             << std::optional<qint64>(now + 60000);
        // An expiry equal to `now` counts as passed, the same border as in
        // expiredCookiesAreNotSent.
        QTest::newRow("expiry passed") << std::optional<qint64>(now) << std::optional<qint64>() << false
                                       << std::optional<qint64>();
        // An age of 0 leaves the cookie no time to live, so nothing is stored. applyWrite takes
        // such a write as a deletion, as aCookieSetAgainKeepsItsPlace shows.
        QTest::newRow("max-age zero") << std::optional<qint64>() << std::optional<qint64>(0) << false
                                      << std::optional<qint64>();
    }

    void maxAgeDecidesTheExpiry()
    {
        QFETCH(std::optional<qint64>, expiresMs);
        QFETCH(std::optional<qint64>, maxAgeSeconds);
        QFETCH(bool, kept);
        QFETCH(std::optional<qint64>, storedExpiry);

        CookieWrite write;
        write.name = QStringLiteral("sessionid");
        write.value = QStringLiteral("abc");
        write.path = QStringLiteral("/");
        write.expiresMs = expiresMs;
        write.maxAgeSeconds = maxAgeSeconds;
        const auto stored = cookie_rules::storedCookie(write, QUrl(QStringLiteral("https://app.example.com/")), now);
        QCOMPARE(stored.has_value(), kept);
        if (stored)
            QCOMPARE(stored->expiresMs, storedExpiry);
    }

    void whatADeletionNames_data()
    {
        // The cookie columns give the cookie as stored, with its dot where it has one; `domain`
        // and `path` are what the removal asks for. The address is the same in all rows.
        QTest::addColumn<QString>("cookieDomain");
        QTest::addColumn<QString>("cookiePath");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("named");

        // Without a domain the removal means the address's own host, in both stored forms:
        // `app.example.com` here and `.app.example.com` in the next row.
        QTest::newRow("no domain: the address's host-only cookie") << "app.example.com"
                                                                   << "/"
                                                                   << ""
                                                                   << "/" << true;
        QTest::newRow("no domain: a domain cookie of the host") << ".app.example.com"
                                                                << "/"
                                                                << ""
                                                                << "/" << true;
        // A parent's cookie is sent to this host too, but a removal without a domain leaves it
        // alone.
        QTest::newRow("no domain: the parent's cookie") << ".example.com"
                                                        << "/"
                                                        << ""
                                                        << "/" << false;
        QTest::newRow("the host") << "app.example.com"
                                  << "/"
                                  << "app.example.com"
                                  << "/" << true;
        QTest::newRow("dotted root") << ".example.com"
                                     << "/"
                                     << ".example.com"
                                     << "/" << true;
        // A leading dot in the request asks for the domain cookie alone, so the host-only one of
        // the same name stays.
        QTest::newRow("dotted root, host-only cookie") << "example.com"
                                                       << "/"
                                                       << ".example.com"
                                                       << "/" << false;
        // Without the dot the request is wider and takes the domain cookie too.
        QTest::newRow("bare root, domain cookie") << ".example.com"
                                                  << "/"
                                                  << "example.com"
                                                  << "/" << true;
        // Paths have to be equal here, unlike when sending: a removal on `/` does not reach down
        // to `/app`.
        QTest::newRow("other path") << "app.example.com"
                                    << "/app"
                                    << ""
                                    << "/" << false;
        QTest::newRow("empty path is the root") << "app.example.com"
                                                << "/"
                                                << ""
                                                << "" << true;
    }

    void whatADeletionNames()
    {
        QFETCH(QString, cookieDomain);
        QFETCH(QString, cookiePath);
        QFETCH(QString, domain);
        QFETCH(QString, path);
        QFETCH(bool, named);
        const WebCookie c = cookie(QStringLiteral("sessionid"), cookieDomain, cookiePath);
        const QUrl address(QStringLiteral("https://app.example.com/"));
        QCOMPARE(cookie_rules::isNamedByRemoval(c, domain, QStringLiteral("sessionid"), path, address), named);
        // The row is tried a second time with another name, which must not match even when domain
        // and path fit.
        QVERIFY(!cookie_rules::isNamedByRemoval(c, domain, QStringLiteral("csrftoken"), path, address));
    }
};

REGISTER_PLATFORM_TEST(TestCookieRules)

#include "test_cookie_rules.moc"
