/*
 * Checks the profile button's name and compact form, the rows of its card for different offers,
 * and where the card is placed. The functions tested take plain values and return plain values, so
 * no window is created. Rows are flattened to text and compared as one list, which covers order,
 * dividers, keys and labels together; placement is compared as a whole Placement.
 */
#include "test_desktop_profile_menu.h"

#include "webview/navigation/desktop_native_profile_menu.h"

#include <QTest>

namespace vantorel {

using namespace desktop_profile_menu;

namespace {

// The card as "key" lines, "|" marking a divider above and "#" the heading.
QStringList shape(const QList<Row>& card)
{
    // A plain row reads "key label". Markers come first, the divider before the heading, so a
    // moved divider shows up as a text difference.
    QStringList lines;
    for (const Row& row : card)
        lines << (row.dividerBefore ? QStringLiteral("| ") : QString())
                + (row.heading ? QStringLiteral("# ") : QString()) + row.key + QStringLiteral(" ") + row.label;
    return lines;
}

} // namespace

void DesktopProfileMenuTest::buttonForm()
{
    // Spaces around the name are dropped first, so a name of spaces counts as missing and becomes
    // "Account".
    QCOMPARE(resolvedName(QStringLiteral("   ")), QStringLiteral("Account"));
    QCOMPARE(resolvedName(QStringLiteral(" Ada Lovelace ")), QStringLiteral("Ada Lovelace"));
    // The compact form ends below 1000; 1000 itself is already wide.
    QVERIFY(isCompact(999));
    QVERIFY(!isCompact(1000));
}

// Rows differ in which optional entries are offered. Theme, Profile and Help appear in each of
// them.
void DesktopProfileMenuTest::cardRows_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("clientLabel");
    QTest::addColumn<bool>("canSelectClient");
    QTest::addColumn<bool>("offersClient");
    QTest::addColumn<bool>("offersAll");
    QTest::addColumn<QStringList>("card");
    // Here the theme row comes first and has no divider. When something stands above it the row
    // gains one, which is why other rows replace it and reuse the list from fewest.mid(1).
    const QStringList fewest{"desktop-profile-theme Glass", "| desktop-profile-account Profile",
                             "| desktop-profile-help Help"};
    // canSelectClient and a label are not enough for a client row; without the offer it is left
    // out.
    QTest::newRow("wide, nothing optional") << false << "Acme" << true << false << false << fewest;
    QTest::newRow("compact names the account")
        << true << "" << false << false << false
        << (QStringList{"# desktop-profile-name Ada"} + QStringList{"| desktop-profile-theme Glass"} + fewest.mid(1));
    // A label of spaces counts as none, so the row shows "Select client".
    QTest::newRow("a client without a label")
        << false << "  " << true << true << false
        << (QStringList{"desktop-profile-client Select client", "| desktop-profile-theme Glass"} + fewest.mid(1));
    // Dividers mark the start of a section, so Users and System settings follow Profile without
    // one, as do Training and Feedback after Help.
    QTest::newRow("every entry") << false << "Acme" << true << true << true
                                 << QStringList{"desktop-profile-client Acme",
                                                "| desktop-profile-theme Glass",
                                                "| desktop-profile-account Profile",
                                                "desktop-profile-users Users & permissions",
                                                "desktop-profile-settings System settings",
                                                "| desktop-profile-help Help",
                                                "desktop-profile-training Training videos",
                                                "desktop-profile-feedback Send Feedback",
                                                "| desktop-profile-logout Logout"};
}

void DesktopProfileMenuTest::cardRows()
{
    QFETCH(bool, compact);
    QFETCH(QString, clientLabel);
    QFETCH(bool, canSelectClient);
    QFETCH(bool, offersClient);
    QFETCH(bool, offersAll);
    QFETCH(QStringList, card);
    Offers offers;
    offers.selectClient = offersClient;
    // These offers are switched together; the client offer has its own column because its row is
    // tested alone.
    offers.usersPermissions = offers.systemSettings = offers.trainingVideos = offers.sendFeedback = offers.logout =
        offersAll;
    QCOMPARE(
        shape(rows(QStringLiteral(" Ada "), compact, clientLabel, canSelectClient, QStringLiteral("glass"), offers)),
        card);
}

// The anchor is the button's rectangle. The expected numbers follow the window's size and the
// anchor's bottom and right edges.
void DesktopProfileMenuTest::placement_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<double>("cardWidth");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("rightInset");
    QTest::addColumn<double>("maxHeight");
    // Top is the anchor's bottom plus 8: 8 + 36 + 8 = 52. The right inset is 1400 - 1320 = 80, and
    // the height is 900 - 52 - 16 = 832.
    QTest::newRow("a wide window") << 1400.0 << 900.0 << QRectF(1200, 8, 120, 36) << 320.0 << 52.0 << 80.0 << 832.0;
    // The usual 320 does not fit, so the card takes 300 - 24 = 276.
    QTest::newRow("300 wide") << 300.0 << 600.0 << fallbackAnchor(300) << 276.0 << 52.0 << 12.0 << 532.0;
    // 200 - 24 would be 176, but the expected card width stops at 200.
    QTest::newRow("200 wide") << 200.0 << 600.0 << fallbackAnchor(200) << 200.0 << 52.0 << 12.0 << 532.0;
    // Below the button the card would start at 150 + 36 + 8 = 194. It moves up to 64 instead, so
    // that 200 - 64 - 16 leaves a height of 120.
    QTest::newRow("the button low in a short window")
        << 800.0 << 200.0 << QRectF(600, 150, 120, 36) << 320.0 << 64.0 << 80.0 << 120.0;
    // Keeping 120 and 16 free would put the top at 100 - 136 = -36. The top stops at 8, and the
    // height stays at 120 although the window is just 100 high.
    QTest::newRow("a very short window") << 800.0 << 100.0 << QRectF(600, 60, 120, 36) << 320.0 << 8.0 << 80.0 << 120.0;
}

void DesktopProfileMenuTest::placement()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QRectF, anchor);
    QFETCH(double, cardWidth);
    QFETCH(double, top);
    QFETCH(double, rightInset);
    QFETCH(double, maxHeight);
    QCOMPARE(place(width, height, anchor), (Placement{cardWidth, top, rightInset, maxHeight}));
}

} // namespace vantorel
