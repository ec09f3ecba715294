/*
 * Checks which addresses may leave the application for the desktop. A recording handler is
 * registered with QDesktopServices for a list of schemes, so a launched address lands in a list
 * and starts no outside program. Each data row puts one address through the launcher's check and
 * through a real launch, and both results and the recorded list have to agree with the row.
 */
#include "platform_tests.h"

#include "platform/url_launcher.h"

#include <QDesktopServices>
#include <QTest>

using namespace vantorel;

namespace {

// Receives what QDesktopServices would hand to the system, so no browser starts.
class SystemHandler : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& address) { opened << address; }
};

// Refused schemes are listed too, so an address launched by mistake is recorded and fails the
// test. A new row with another scheme needs an entry here, or a wrong launch would reach the
// system.
const QStringList interceptedSchemes{"http", "https", "mailto",        "tel",    "file", "javascript",
                                     "ftp",  "data",  "vantorel-auth", "intent", "sms"};

} // namespace

class TestUrlLauncher : public QObject
{
    Q_OBJECT

private:
    SystemHandler m_handler;

private slots:
    void initTestCase()
    {
        for (const QString& scheme : interceptedSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_handler, "open");
    }

    void cleanupTestCase()
    {
        for (const QString& scheme : interceptedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Runs before each data row, so one row's address cannot count for the next.
    void init() { m_handler.opened.clear(); }

    void onlyWebMailAndPhoneAddressesLeaveTheApp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");

        QTest::newRow("https page") << "https://www.example.com/guide?x=1" << true;
        QTest::newRow("http page") << "http://example.com/" << true;
        QTest::newRow("mail") << "mailto:support@example.com" << true;
        QTest::newRow("phone") << "tel:+61400000000" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("the sign-in callback") << "vantorel-auth://callback?token=x" << false;
        QTest::newRow("text message") << "sms:+61400000000" << false;
        QTest::newRow("https without host") << "https:///path" << false;
        QTest::newRow("mailto without address") << "mailto:" << false;
        QTest::newRow("relative") << "/profile/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyWebMailAndPhoneAddressesLeaveTheApp()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);

        const QUrl url(address);
        QCOMPARE(UrlLauncher::isLaunchable(url), opened);
        DesktopUrlLauncher launcher;
        QCOMPARE(launcher.launch(url), opened);
        // The return value alone would not show a launch that happened anyway: an accepted address
        // must arrive exactly once, a refused one not at all.
        QCOMPARE(m_handler.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
    }
};

REGISTER_PLATFORM_TEST(TestUrlLauncher)

#include "test_url_launcher.moc"
