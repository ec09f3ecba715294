/*
 * Checks verifyDjangoPassword and djangoPasswordTooCostly against stored hashes in Django's text
 * form: algorithm, rounds, salt and Base64 key, joined by dollar signs. Keys come either from
 * fixed hex vectors or from Qt's own derivation, and one helper joins them into the stored text.
 * Data-driven slots then change one part at a time and expect a plain true or false. The cost
 * check is asserted apart from the match, so a malformed hash and one with too many rounds stay
 * distinguishable.
 */
#include "kiosk_tests.h"

#include "kiosk/django_password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QTest>

namespace vantorel {

namespace {

// The rounds come in as text and are pasted unchanged. Rounds 1, salt "salt" and a key starting 12
// 0f b6 give "pbkdf2_sha256$1$salt$Eg+2...". The joined bytes are read as UTF-8, so a salt outside
// ASCII must be passed in that encoding.
QString djangoHashText(const QByteArray& iterations, const QByteArray& salt, const QByteArray& key)
{
    return QString::fromUtf8("pbkdf2_sha256$" + iterations + '$' + salt + '$' + key.toBase64());
}

/// A hash made by Qt's own PBKDF2, so the check is measured against a second implementation.
QString djangoHashByQt(const QByteArray& pin, const QByteArray& salt, int iterations, int keyLength = 32)
{
    return djangoHashText(QByteArray::number(iterations), salt,
                          QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin, salt, iterations,
                                                             keyLength));
}

} // namespace

// QTest runs a slot once for each row of its _data twin. The class is declared in a .cpp, so the
// moc output has to be included at the end for Q_OBJECT to link.
class TestDjangoPassword : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("iterations");
        QTest::addColumn<QByteArray>("keyHex");
        QTest::newRow("one round") << QByteArray("password") << QByteArray("salt") << QByteArray("1")
                                   << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << QByteArray("4096")
                                     << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // SHA-256 yields 32 bytes a block, so the last 8 of these 40 bytes come from a second
        // PBKDF2 block.
        QTest::newRow("a key of 40 bytes, past one block")
            << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt")
            << QByteArray("4096")
            << QByteArray("348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
        QTest::newRow("a key of two whole blocks")
            << QByteArray("passwd") << QByteArray("salt") << QByteArray("1")
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("80,000 rounds")
            << QByteArray("Password") << QByteArray("NaCl") << QByteArray("80000")
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    }

    void publishedVectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, iterations);
        QFETCH(QByteArray, keyHex);
        const QByteArray key = QByteArray::fromHex(keyHex);
        // The stored text has no field for the key length, so the verifier has to take it from the
        // decoded key: 32, 40 or 64 bytes in these rows.
        QVERIFY(verifyDjangoPassword(djangoHashText(iterations, salt, key), QString::fromUtf8(password)));
        // Only the derived key's first bytes are stored when the hash is shorter.
        QVERIFY(verifyDjangoPassword(djangoHashText(iterations, salt, key.left(7)), QString::fromUtf8(password)));
        QByteArray lastByteWrong = key;
        // Flips only the lowest bit of the last byte, 7b to 7a in the first row. A comparison that
        // stopped after 32 bytes would still accept the longer keys.
        lastByteWrong[lastByteWrong.size() - 1] = char(lastByteWrong.back() ^ 0x01);
        QVERIFY(!verifyDjangoPassword(djangoHashText(iterations, salt, lastByteWrong), QString::fromUtf8(password)));
        QVERIFY(!verifyDjangoPassword(djangoHashText(iterations, salt, key), QString::fromUtf8(password + "x")));
    }

    void storedHashes_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("matches");
        const QString hash = djangoHashByQt("1234", "Xy7salt", 1000);
        // Four fields by index: 0 the algorithm, 1 the rounds, 2 the salt, 3 the key.
        const QStringList fields = hash.split(QLatin1Char('$'));
        // Works on a copy, so each row differs from the valid hash in one field only: with(1, "0")
        // gives "pbkdf2_sha256$0$Xy7salt$" and the unchanged key.
        const auto with = [&fields](int field, const QString& value) {
            QStringList changed = fields;
            changed[field] = value;
            return changed.join(QLatin1Char('$'));
        };
        QTest::newRow("the right PIN") << hash << QStringLiteral("1234") << true;
        QTest::newRow("a wrong PIN") << hash << QStringLiteral("1243") << false;
        QTest::newRow("the PIN with a digit more") << hash << QStringLiteral("12345") << false;
        QTest::newRow("a salt outside ASCII, as UTF-8")
            << djangoHashByQt("1234", QStringLiteral("s\u00e4lt\u00df").toUtf8(), 1000) << QStringLiteral("1234") << true;
        QTest::newRow("a 16-byte key") << djangoHashByQt("987654", "salt", 3, 16) << QStringLiteral("987654") << true;
        QTest::newRow("an empty salt") << djangoHashByQt("0000", "", 2) << QStringLiteral("0000") << true;
        QTest::newRow("zero rounds") << with(1, QStringLiteral("0")) << QStringLiteral("1234") << false;
        QTest::newRow("negative rounds") << with(1, QStringLiteral("-1000")) << QStringLiteral("1234") << false;
        // This row and the next two all spell 1000, the true count. A lenient number parser would
        // derive the matching key and accept the PIN, so they hold the rounds field to bare
        // digits.
        QTest::newRow("rounds with a space") << with(1, QStringLiteral(" 1000")) << QStringLiteral("1234") << false;
        QTest::newRow("rounds with a sign") << with(1, QStringLiteral("+1000")) << QStringLiteral("1234") << false;
        QTest::newRow("rounds not a number") << with(1, QStringLiteral("1e3")) << QStringLiteral("1234") << false;
        QTest::newRow("no rounds") << with(1, QString()) << QStringLiteral("1234") << false;
        QTest::newRow("another algorithm") << with(0, QStringLiteral("pbkdf2_sha1")) << QStringLiteral("1234") << false;
        QTest::newRow("three fields") << QStringList(fields.mid(0, 3)).join(QLatin1Char('$')) << QStringLiteral("1234")
                                      << false;
        QTest::newRow("five fields") << hash + QStringLiteral("$x") << QStringLiteral("1234") << false;
        QTest::newRow("a key that is not Base64") << with(3, QStringLiteral("!!not-base64!!")) << QStringLiteral("1234")
                                                  << false;
        // The key before the line feed is the right one. A Base64 decoder that skips foreign
        // characters would still produce it, so the refusal shows that decoding is strict.
        QTest::newRow("a key with a line feed")
            << with(3, fields.at(3) + QLatin1Char('\n')) << QStringLiteral("1234") << false;
        QTest::newRow("a key outside Latin-1") << with(3, QStringLiteral("\u0100") + fields.at(3).mid(1))
                                               << QStringLiteral("1234") << false;
        // No key bytes means nothing to compare: a check over just the stored length would match
        // every PIN.
        QTest::newRow("an empty key") << with(3, QString()) << QStringLiteral("1234") << false;
        QTest::newRow("nothing at all") << QString() << QStringLiteral("1234") << false;
    }

    void storedHashes()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, pin);
        QFETCH(bool, matches);
        QCOMPARE(verifyDjangoPassword(encoded, pin), matches);
        // Holds for the malformed rows too: a rounds field that is empty, signed or not a number
        // counts as a mismatch, not as too costly.
        QVERIFY(!djangoPasswordTooCostly(encoded));
    }

    void roundCountsAboveTheLimitAreNotDerived_data()
    {
        QTest::addColumn<QString>("rounds");
        QTest::addColumn<bool>("tooCostly");
        // The limit is inclusive: 5,000,000 rounds are still allowed and 5,000,001 are not.
        QTest::newRow("at the limit") << QStringLiteral("5000000") << false;
        QTest::newRow("one above the limit") << QStringLiteral("5000001") << true;
        QTest::newRow("two thousand million") << QStringLiteral("2000000000") << true;
        // Thirty digits overflow a 64-bit integer. The failed conversion must still read as too
        // many rounds, not as a malformed field.
        QTest::newRow("past 64 bits") << QStringLiteral("123456789012345678901234567890") << true;
        QTest::newRow("zero") << QStringLiteral("0") << false;
    }

    void roundCountsAboveTheLimitAreNotDerived()
    {
        QFETCH(QString, rounds);
        QFETCH(bool, tooCostly);
        const QString encoded = QStringLiteral("pbkdf2_sha256$%1$salt$c2VjcmV0").arg(rounds);
        QCOMPARE(djangoPasswordTooCostly(encoded), tooCostly);
        // Verification is asked for only above the limit, where it must refuse without deriving.
        // At the limit it would run all five million rounds.
        if (tooCostly)
            QVERIFY(!verifyDjangoPassword(encoded, QStringLiteral("1234")));
        // The limit belongs to this algorithm's hashes alone.
        QVERIFY(!djangoPasswordTooCostly(QStringLiteral("pbkdf2_sha1$%1$salt$c2VjcmV0").arg(rounds)));
    }
};

std::unique_ptr<QObject> makeDjangoPasswordTest()
{
    return std::make_unique<TestDjangoPassword>();
}

} // namespace vantorel

#include "test_django_password.moc"
