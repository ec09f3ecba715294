/*
 * Checks which web URLs are turned into native map requests or isolated sign-ins, and how isolated
 * sessions are coloured and named. The tables list a URL with the result expected from the parser,
 * an empty string or 0 standing for refusal. Map parsers receive the expected origin as an
 * argument, whereas the user switch parser takes only the URL, so the configured host is
 * overridden for the whole class. The accent test depends on the order of its calls because
 * colours are handed out in turn.
 */
#include "webview_test_registry.h"

#include "config.h"
#include "core/isolated_text.h"
#include "webview/isolated_sessions.h"
#include "webview/native_map_link.h"

#include <QColor>
#include <QTest>

namespace vantorel {

namespace {
const QUrl origin(QStringLiteral("https://fleet.example.test"));
}

class LinkParsersTest : public QObject
{
    Q_OBJECT

private slots:
    // The override has to be in place before any switch row runs: the host it sets is the one
    // those URLs are measured against.
    void initTestCase() { VantorelConfig::overrideForTesting(QStringLiteral("fleet.example.test")); }
    // The override is static state that outlives this class, so it is taken back for whatever runs
    // next in the process.
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    void assetMapLink_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("client");
        const QString m = QStringLiteral("https://fleet.example.test/map/?");
        QTest::newRow("asset only") << m + "asset_id=42"
                                    << "42"
                                    << "";
        // A leading zero is accepted and dropped, so 042 arrives as 42.
        QTest::newRow("leading zero and a client") << m + "asset_id=042&client_id=7"
                                                   << "42"
                                                   << "7";
        // The largest signed 32-bit value is still accepted; the row with one more is refused.
        QTest::newRow("largest id") << m + "asset_id=2147483647"
                                    << "2147483647"
                                    << "";
        // Names are compared after percent-decoding, so %5F matches the underscore.
        QTest::newRow("encoded name") << m + "asset%5Fid=42"
                                      << "42"
                                      << "";
        // A repeated name refuses the whole link instead of letting the first or last value win.
        QTest::newRow("repeated name") << m + "asset_id=4&asset_id=5"
                                       << ""
                                       << "";
        // The list of names is closed: one unknown name refuses a link whose asset id is fine.
        QTest::newRow("name not allowed") << m + "asset_id=4&foo=1"
                                          << ""
                                          << "";
        QTest::newRow("trailing ampersand") << m + "asset_id=4&"
                                            << ""
                                            << "";
        QTest::newRow("piece starting with =") << m + "=4"
                                               << ""
                                               << "";
        // Even a bare # counts as a fragment. The parser must tell an empty fragment from an
        // absent one.
        QTest::newRow("empty fragment") << m + "asset_id=4#"
                                        << ""
                                        << "";
        QTest::newRow("fragment") << m + "asset_id=4#x"
                                  << ""
                                  << "";
        QTest::newRow("path without final slash") << QStringLiteral("https://fleet.example.test/map?asset_id=4") << ""
                                                  << "";
        QTest::newRow("zero") << m + "asset_id=0"
                              << ""
                              << "";
        QTest::newRow("above 32 bits") << m + "asset_id=2147483648"
                                       << ""
                                       << "";
        // The value would be 42, but eleven digits are too many; the largest id has ten. Length is
        // thus limited separately from value.
        QTest::newRow("eleven digits") << m + "asset_id=00000000042"
                                       << ""
                                       << "";
        QTest::newRow("negative") << m + "asset_id=-4"
                                  << ""
                                  << "";
        // Digits are checked after decoding: %2B becomes a plus sign, which is not a digit.
        QTest::newRow("decodes to 4+") << m + "asset_id=4%2B"
                                       << ""
                                       << "";
        // An empty client is not the same as a missing one: missing is fine, present but empty
        // refuses the link.
        QTest::newRow("empty client") << m + "asset_id=4&client_id="
                                      << ""
                                      << "";
        QTest::newRow("site form is not an asset") << m + "site=5&client_id=9"
                                                   << ""
                                                   << "";
        QTest::newRow("other host") << QStringLiteral("https://other.example.test/map/?asset_id=4") << ""
                                    << "";
        // Scheme, host and port must all match the origin; the http row below differs in scheme
        // alone.
        QTest::newRow("other port") << QStringLiteral("https://fleet.example.test:444/map/?asset_id=4") << ""
                                    << "";
        QTest::newRow("user info") << QStringLiteral("https://u@fleet.example.test/map/?asset_id=4") << ""
                                   << "";
        QTest::newRow("http against https") << QStringLiteral("http://fleet.example.test/map/?asset_id=4") << ""
                                            << "";
        QTest::newRow("no query") << QStringLiteral("https://fleet.example.test/map/") << ""
                                  << "";
    }
    void assetMapLink()
    {
        QFETCH(QString, url);
        QFETCH(QString, asset);
        QFETCH(QString, client);
        const auto request = nativeAssetMapRequestFromWebUrl(QUrl(url), origin);
        // An empty asset column means the link must be refused, which is why rejected rows need no
        // column of their own.
        QCOMPARE(request.has_value(), !asset.isEmpty());
        if (request) {
            QCOMPARE(request->assetId.value_or(QString()), asset);
            QCOMPARE(request->clientId.value_or(QString()), client);
        }
    }

    void siteMapLink_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("site and client") << "site=5&client_id=9" << true;
        // The site form needs its client, unlike the asset form, where the client may be left out.
        QTest::newRow("without client") << "site=5" << false;
        QTest::newRow("asset name not allowed") << "site=5&client_id=9&asset_id=1" << false;
    }
    void siteMapLink()
    {
        QFETCH(QString, query);
        QFETCH(bool, accepted);
        const auto request = nativeSiteMapRequestFromWebUrl(QUrl("https://fleet.example.test/map/?" + query), origin);
        QCOMPARE(request.has_value(), accepted);
        if (request) {
            // Both ids are dereferenced directly because an accepted site link must carry both.
            QCOMPARE(*request->siteId, QStringLiteral("5"));
            QCOMPARE(*request->clientId, QStringLiteral("9"));
            // The client also travels in the view JSON, as a string and not as a number.
            QCOMPARE((*request->view)["client_id"].get<std::string>(), std::string("9"));
        }
    }

    void switchUserId_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("user");
        const QString s = QStringLiteral("https://fleet.example.test/super_user_switch_login/?");
        QTest::newRow("valid") << s + "website_user_id=12" << qint64(12);
        // This parser is more lenient than the map ones: other keys and a fragment do not matter
        // as long as the user id is there once.
        QTest::newRow("with other keys and fragment") << s + "next=%2F&website_user_id=12#x" << qint64(12);
        // Here a leading zero refuses the link, while the map parsers accept one.
        QTest::newRow("leading zero") << s + "website_user_id=007" << qint64(0);
        QTest::newRow("zero") << s + "website_user_id=0" << qint64(0);
        QTest::newRow("negative") << s + "website_user_id=-3" << qint64(0);
        QTest::newRow("trailing letter") << s + "website_user_id=12a" << qint64(0);
        // Repetition is refused even when both values agree.
        QTest::newRow("repeated key") << s + "website_user_id=12&website_user_id=12" << qint64(0);
        QTest::newRow("missing key") << s + "user=12" << qint64(0);
        // Twenty digits starting with 12 exceed the signed 64-bit maximum of 9223372036854775807,
        // so the overflow must be noticed and not wrapped.
        QTest::newRow("twenty digits") << s + "website_user_id=12345678901234567890" << qint64(0);
        QTest::newRow("other host") << QStringLiteral("https://x.test/super_user_switch_login/?website_user_id=12")
                                    << qint64(0);
        QTest::newRow("other port") << QStringLiteral(
            "https://fleet.example.test:8443/super_user_switch_login/?website_user_id=12")
                                    << qint64(0);
        QTest::newRow("user info") << QStringLiteral(
            "https://a@fleet.example.test/super_user_switch_login/?website_user_id=12")
                                   << qint64(0);
        QTest::newRow("path without final slash")
            << QStringLiteral("https://fleet.example.test/super_user_switch_login?website_user_id=12") << qint64(0);
        // QUrl's default tolerant mode does not reject a stray percent sign, so the refusal has to
        // come from the parser.
        QTest::newRow("malformed escape") << s + "website_user_id=1%zz" << qint64(0);
    }
    void switchUserId()
    {
        QFETCH(QString, url);
        QFETCH(qint64, user);
        // Refusal and an id of 0 look alike in this comparison; the table uses 0 only for links
        // that must not yield a user.
        QCOMPARE(isolatedSwitchUserId(QUrl(url)).value_or(0), user);
    }

    void accentsFollowPaletteThenGoldenHue()
    {
        WebSessionAccents accents;
        const QRgb palette[] = {0xFFE67E22, 0xFF9B59B6, 0xFF00897B, 0xFFD64D79, 0xFF6C8E23, 0xFF795548};
        // Colours go by order of first request, not by user id: ids 100 to 105 take the six
        // palette entries in turn.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(accents.accentFor(100 + i), palette[i]);
        const QColor seventh = QColor::fromRgba(accents.accentFor(200));
        // Past the palette the hue is the golden angle times the index: 6 × 137.508 = 825.048,
        // less two full turns gives 105.048 degrees. The tolerance absorbs rounding to 8-bit
        // channels.
        QVERIFY(qAbs(seventh.hslHueF() * 360.0 - 105.048) < 0.5);
        QVERIFY(qAbs(seventh.hslSaturationF() - 0.62) < 0.01);
        QVERIFY(qAbs(seventh.lightnessF() - 0.48) < 0.01);
        // A user keeps the colour it got first.
        QCOMPARE(accents.accentFor(101), palette[1]);
    }

    void labels()
    {
        QCOMPARE(isolatedProfileLabel(QString(), QString(), 42), QStringLiteral("User 42"));
        // A name of only blanks counts as missing, so the mail address is used; with neither, the
        // label falls back to the user number.
        QCOMPARE(isolatedProfileLabel(QStringLiteral(" "), QStringLiteral("a@b.test"), 42), QStringLiteral("a@b.test"));
        // The limit is 160 characters of text, and the ellipsis is added on top: 170 become 161.
        QCOMPARE(isolatedSessionLabel(QString(170, QLatin1Char('x'))),
                 QString(160, QLatin1Char('x')) + QStringLiteral("…"));
        QCOMPARE(isolatedSessionQuestion(QString(), 9),
                 QStringLiteral("Open website user #9 in a separate web session? Your existing sessions will stay "
                                "signed in. This user will only use web tabs."));
        // A known name goes through isolatedText before it enters the sentence, and the user
        // number then moves into parentheses; without a name the number stands in its place.
        QVERIFY(isolatedSessionQuestion(QStringLiteral("Ann"), 9)
                    .startsWith(QStringLiteral("Open ") + isolatedText(u"Ann") + QStringLiteral(" (website user #9) in")));
    }
};

static testing::RegisterWebviewTest<LinkParsersTest> registerLinks;

} // namespace vantorel

#include "test_links.moc"
