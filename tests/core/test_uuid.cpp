/*
 * Checks name-based and random UUIDs and the test for UUID text. A name-based one must match both
 * a fixed value and rfc4122V5(), which computes it separately from SHA-1. Random ones are checked
 * for their form and for repeats.
 */
#include "core_test_registry.h"

#include "core/uuid.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace vantorel {

namespace {

// RFC 4122 section 4.3 done by hand: SHA-1 of namespace bytes and name, version and variant bits.
QString rfc4122V5(const QByteArray& namespaceBytes, const QByteArray& name)
{
    // SHA-1 gives 20 bytes, and a UUID keeps the first 16.
    QByteArray hash = QCryptographicHash::hash(namespaceBytes + name, QCryptographicHash::Sha1).left(16);
    // Replaces the upper four bits with 5 and keeps the lower four, so the third group starts with
    // 5, as in 50f0.
    hash[6] = char((hash[6] & 0x0f) | 0x50);
    // Sets the top two bits to 10, so the fourth group starts with 8, 9, a or b: 0x1c becomes
    // 0x9c.
    hash[8] = char((hash[8] & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(hash.toHex());
    // Cuts the 32 hex digits into 8, 4, 4, 4 and 12; the last mid() takes all that remain.
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20);
}

} // namespace

class UuidTest : public QObject
{
    Q_OBJECT

private slots:
    void versionFiveInUrlNamespace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uuid");
        // Expected values were computed independently with Python's uuid.uuid5(NAMESPACE_URL, name).
        QTest::newRow("python.org") << "python.org"
                                    << "7af94e2b-4dd9-50f0-9c9a-8a48519bdef0";
        QTest::newRow("an address") << "http://python.org/"
                                    << "4c565f0d-3f5a-5890-b41b-20cf47701c5e";
        QTest::newRow("empty name") << ""
                                    << "1b4db7eb-4057-5ddf-91e0-36dec72071f5";
        // Both accented letters take two bytes in UTF-8, so hashing Latin-1 bytes would give
        // another UUID.
        QTest::newRow("non-ASCII name is hashed as UTF-8")
            << QString::fromUtf8("Zürich|ä") << "dae134b5-70b0-5062-86d9-48018de92dad";
        QTest::newRow("legacy item name") << "https://vantorel.example|42|legacy|view|Depot "
                                             "morning|e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
                                          << "fcd11496-2652-5dba-9bd3-feb054926dc3";
    }

    void versionFiveInUrlNamespace()
    {
        QFETCH(QString, name);
        QFETCH(QString, uuid);
        QCOMPARE(uuidV5Url(name), uuid);
        // The namespace goes in as 16 raw bytes; hashing its hex text would give a different
        // result.
        QCOMPARE(rfc4122V5(QByteArray::fromHex("6ba7b8119dad11d180b400c04fd430c8"), name.toUtf8()), uuid);
    }

    void versionFourIsRandomLowerCase()
    {
        // The fixed 4 is the version, and [89ab] allows the four digits the variant bits can form.
        static const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = uuidV4();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so 200 entries mean that no two ids were equal.
        QCOMPARE(seen.size(), 200);
    }

    void uuidText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower case") << "7af94e2b-4dd9-50f0-9c9a-8a48519bdef0" << true;
        QTest::newRow("upper case") << "7AF94E2B-4DD9-50F0-9C9A-8A48519BDEF0" << true;
        QTest::newRow("braces") << "{7af94e2b-4dd9-50f0-9c9a-8a48519bdef0}" << false;
        QTest::newRow("no hyphens") << "7af94e2b4dd950f09c9a8a48519bdef0" << false;
        // Still 36 characters with four hyphens, so checking only length and count would accept
        // it.
        QTest::newRow("hyphen moved") << "7af94e2-b4dd9-50f0-9c9a-8a48519bdef0" << false;
        QTest::newRow("not hex") << "7af94e2g-4dd9-50f0-9c9a-8a48519bdef0" << false;
        QTest::newRow("one short") << "7af94e2b-4dd9-50f0-9c9a-8a48519bdef" << false;
    }

    void uuidText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isUuidText(text), valid);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::UuidTest);
#include "test_uuid.moc"
