/*
 * Covers three small parts that share no state: a guard that lets one route open at a time, the
 * conversion of scanned text into a search query, and a controller that announces inbox changes
 * until it is disposed. The guard and controller tests are fixed sequences in which each step
 * depends on the ones before it. The scan test is a table of inputs and expected queries.
 */
#include "hub_model_tests.h"

#include "native_hub/native_hub_route_guard.h"
#include "native_hub/native_inbox_controller.h"
#include "native_hub/scanned_search_query.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace vantorel {

class TestNativeHubPieces : public QObject
{
    Q_OBJECT

private slots:
    void letsOneRouteOpenAtATime()
    {
        NativeHubRouteGuard guard;
        const NativeHubRouteTokenPtr first = guard.acquire();
        try {
            // The first token is still held, so this call must throw; returning normally reaches
            // the failure below.
            guard.acquire();
            QFAIL("a second route was let through");
        } catch (const std::logic_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("A native hub route is already opening."));
        }
        // A token of another guard is not this one's holder.
        NativeHubRouteGuard other;
        const NativeHubRouteTokenPtr stranger = other.acquire();
        QVERIFY(!guard.release(stranger));
        QVERIFY(!guard.release(nullptr));
        // Neither refused release may have freed the guard, so the first token still works on the
        // next line.
        QVERIFY(guard.isHeld());
        QVERIFY(guard.release(first));
        QVERIFY(!guard.isHeld());
        // A token works once: releasing it again reports false even though the guard is now free.
        QVERIFY(!guard.release(first));
        // A late release by the older attempt leaves the newer one holding.
        const NativeHubRouteTokenPtr second = guard.acquire();
        QVERIFY(!guard.release(first));
        QVERIFY(guard.isHeld());
        QVERIFY(guard.release(second));
    }

    void turnsAScanIntoAQuery_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("query");
        // Stands for a scan that gives no query; the test puts the same text in place of an empty
        // optional.
        const QString none = QStringLiteral("<none>");
        const QString link = QStringLiteral("https://fleet.example.com/pre-start/");
        // Spaces go, letters become upper case and leading zeros are cut, so " vqx 0042 " becomes
        // VQX42.
        QTest::newRow("a sticker with spaces around and inside") << " vqx 0042 " << "VQX42";
        // Cutting the zeros leaves no digits, so there is no query.
        QTest::newRow("a sticker of zeros") << "VQX0000" << none;
        QTest::newRow("a sticker of ten significant digits") << "VQX1234567890" << none;
        // The limit applies after the zeros are cut: 000123456789 has twelve digits but only nine
        // significant ones, while the ten in the row above are too many.
        QTest::newRow("a sticker of nine significant digits") << "VQX000123456789" << "VQX123456789";
        // Without digits this is not read as a sticker and passes through as ordinary search text.
        QTest::newRow("a sticker prefix alone") << "VQX" << "VQX";
        QTest::newRow("a pre-start link with its sticker id") << link + "?pre_start_id=00017" << "VQX17";
        // %20 decodes to a space, and the resulting "vqx 17" follows the same rules as a scanned
        // sticker.
        QTest::newRow("a pre-start link with a sticker text") << link + "?pre_start_id=vqx%2017" << "VQX17";
        QTest::newRow("a pre-start perform link without a slash")
            << "http://fleet.example.com/pre-start-perform?pre_start_id=5" << "VQX5";
        QTest::newRow("a pre-start link with its id twice")
            << link + "?pre_start_id=17&pre_start_id=18" << none;
        // An id that is present but unusable gives no query at all; it does not fall back to
        // searching for the link, as the link without an id does below.
        QTest::newRow("a pre-start link with an id that is not a sticker") << link + "?pre_start_id=abc" << none;
        QTest::newRow("a pre-start link with a broken escape") << link + "?pre_start_id=%zz" << none;
        QTest::newRow("a pre-start link without its id") << link + "?asset_id=5" << link + "?asset_id=5";
        QTest::newRow("another page's link with an id")
            << "https://fleet.example.com/map/?pre_start_id=17" << "https://fleet.example.com/map/?pre_start_id=17";
        // One letter is too short, and two are enough once the outer spaces of the next row are
        // removed.
        QTest::newRow("a single letter") << "a" << none;
        QTest::newRow("two letters") << " ab " << "ab";
        QTest::newRow("120 characters") << QString(120, u'x') << QString(120, u'x');
        QTest::newRow("121 characters") << QString(121, u'x') << none;
        QTest::newRow("a line feed inside") << "Tipper\n7" << none;
        // Trimming would remove this line feed, so control characters have to be looked for before
        // the text is trimmed.
        QTest::newRow("a line feed at the end") << "Tipper 7\n" << none;
        QTest::newRow("a C1 control") << QStringLiteral("Tipper\u00857") << none;
        QTest::newRow("a registration") << "ABC 123" << "ABC 123";
    }

    void turnsAScanIntoAQuery()
    {
        QFETCH(QString, scan);
        QFETCH(QString, query);
        QCOMPARE(scannedSearchQuery(scan).value_or(QStringLiteral("<none>")), query);
    }

    void releasesTheInboxListenersOnce()
    {
        NativeInboxController controller;
        // The spy and the lambda below are separate listeners, and both must fall silent after
        // disposal.
        QSignalSpy changes(&controller, &NativeInboxController::changed);
        int heard = 0;
        connect(&controller, &NativeInboxController::changed, this, [&heard] { ++heard; });
        controller.notifyChanged();
        QCOMPARE(heard, 1);
        QVERIFY(!controller.isDisposed());
        controller.dispose();
        QVERIFY(controller.isDisposed());
        // A second disposal must be harmless and leave the controller disposed.
        controller.dispose();
        QVERIFY(controller.isDisposed());
        controller.notifyChanged();
        // Emitting the signal directly bypasses notifyChanged, so the silence cannot rest on a
        // check inside that method alone.
        emit controller.changed();
        QCOMPARE(heard, 1);
        // Still the single change announced before disposal.
        QCOMPARE(changes.size(), 1);
    }
};

std::unique_ptr<QObject> makeNativeHubPiecesTest()
{
    return std::make_unique<TestNativeHubPieces>();
}

} // namespace vantorel

#include "test_native_hub_pieces.moc"
