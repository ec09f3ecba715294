/*
 * Checks web_origin::sameOrigin() on pairs of addresses. Scheme, host and port decide, and a port
 * left out counts as the default of a known scheme. The rows change one part at a time or write a
 * default port out, and one body compares each pair.
 */
#include "core_test_registry.h"

#include "core/origin.h"

#include <QTest>

namespace vantorel {

class OriginTest : public QObject
{
    Q_OBJECT

private slots:
    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("https with its port written") << "https://p.example/"
                                                     << "https://p.example:443/x" << true;
        QTest::newRow("http with its port written") << "http://p.example/"
                                                    << "http://p.example:80/" << true;
        QTest::newRow("wss with its port written") << "wss://p.example/"
                                                   << "wss://p.example:443/" << true;
        QTest::newRow("ws with its port written") << "ws://p.example/"
                                                  << "ws://p.example:80/" << true;
        QTest::newRow("host in another case") << "https://P.Example/"
                                              << "https://p.example/" << true;
        QTest::newRow("path, query and fragment do not count") << "https://p.example/a?b#c"
                                                               << "https://p.example/d" << true;
        QTest::newRow("another port") << "https://p.example/"
                                      << "https://p.example:8443/" << false;
        // Both ports come to 443, one written and one implied, so the scheme alone must tell the
        // two apart.
        QTest::newRow("https's port under http") << "http://p.example:443/"
                                                 << "https://p.example/" << false;
        QTest::newRow("another scheme, same port") << "http://p.example:443/"
                                                   << "https://p.example:443/" << false;
        QTest::newRow("another host") << "https://p.example/"
                                      << "https://q.example/" << false;
        // The first host is a prefix of the second, so comparing only the beginning of the host
        // would wrongly match.
        QTest::newRow("a longer host") << "https://p.example/"
                                       << "https://p.example.evil/" << false;
        // A missing port must not fall back to 443 for a scheme without a known default.
        QTest::newRow("an unknown scheme implies no port") << "ftp://p.example/"
                                                           << "ftp://p.example:443/" << false;
        // With no port on either side there is nothing to differ, so an unknown scheme can still
        // match itself.
        QTest::newRow("an unknown scheme, no ports") << "ftp://p.example/"
                                                     << "ftp://p.example/x" << true;
    }

    void sameOrigin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(web_origin::sameOrigin(QUrl(a), QUrl(b)), same);
        // Asked again with the arguments swapped, since the answer must not depend on their order.
        QCOMPARE(web_origin::sameOrigin(QUrl(b), QUrl(a)), same);
    }
};

VN_REGISTER_CORE_TEST(OriginTest);

} // namespace vantorel

#include "test_origin.moc"
