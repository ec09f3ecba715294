/*
 * Runs the checks in the validation namespace over tables of texts: ids, tokens, whole-string
 * patterns, control characters and percent-encoding. A method ending in _data fills the rows, and
 * the slot of the same name fetches each one and compares the answers. Many rows sit just inside
 * or just outside a limit, or hold a text that a looser check would let through. Two slots without
 * a table carry their single case themselves.
 */
#include "core_test_registry.h"

#include "core/validation.h"

#include <QTest>

namespace vantorel {

using validation::TextLines;

class ValidationTest : public QObject
{
    Q_OBJECT

private slots:
    // The column valid is the answer without a limit argument, and validInt32 the answer with
    // 2147483647 as the largest id.
    void entityIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("validInt32");
        QTest::newRow("one") << "1" << true << true;
        // The limit itself is allowed; the next row is one more and passes only without it.
        QTest::newRow("largest 32-bit") << "2147483647" << true << true;
        QTest::newRow("just past 32-bit") << "2147483648" << true << false;
        // Ten digits can exceed 32 bits, which is why the parsed value is a qint64.
        QTest::newRow("ten nines") << "9999999999" << true << false;
        // Refused although the number would fit in a qint64.
        QTest::newRow("eleven digits") << "12345678901" << false << false;
        QTest::newRow("zero") << "0" << false << false;
        // Refusing leading zeros leaves one spelling for each id, and the comparison of the parsed
        // number with its text depends on that.
        QTest::newRow("leading zero") << "042" << false << false;
        QTest::newRow("negative") << "-4" << false << false;
        QTest::newRow("plus sign") << "+4" << false << false;
        QTest::newRow("leading blank") << " 4" << false << false;
        QTest::newRow("trailing blank") << "4 " << false << false;
        // In a regular expression a plain $ also matches before a final line feed, so a pattern
        // that ends in $ would accept this text.
        QTest::newRow("trailing newline") << "4\n" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("letter") << "4a" << false << false;
        QTest::newRow("decimal") << "4.0" << false << false;
        // QChar::isDigit() is true for these and for the fullwidth digit below, so a check built
        // on it would let them in.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0664\u0662") << false << false;
        QTest::newRow("superscript two") << QString::fromUtf8("\u00b2") << false << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\uff11") << false << false;
        // This row and the two after it hold invisible direction characters; on screen such a text
        // can look like a plain number.
        QTest::newRow("a direction override inside") << QString::fromUtf16(u"4\u202E2") << false << false;
        QTest::newRow("isolated digits") << QString::fromUtf16(u"\u206842\u2069") << false << false;
        QTest::newRow("a right-to-left mark after") << QString::fromUtf16(u"42\u200F") << false << false;
    }

    void entityIds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, validInt32);
        QCOMPARE(validation::isEntityId(text), valid);
        QCOMPARE(validation::isEntityId(text, 2147483647), validInt32);
        // Parsing must accept exactly the texts that isEntityId() accepts without a limit, and the
        // number must print back as the same text.
        const std::optional<qint64> parsed = validation::parseEntityId(text);
        QCOMPARE(parsed.has_value(), valid);
        if (parsed)
            QCOMPARE(QString::number(*parsed), text);
    }

    void csrfTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The base for the other rows. Lengths of 32 and 64 are valid, and the rows at 31, 33, 63
        // and 65 miss them by one.
        const QString alnum32 = QStringLiteral("aZ09bY18cX27dW36eV45fU54gT63hS72");
        QTest::newRow("32 letters and digits") << alnum32 << true;
        QTest::newRow("64 letters and digits") << alnum32 + alnum32 << true;
        QTest::newRow("31") << alnum32.left(31) << false;
        QTest::newRow("33") << alnum32 + 'a' << false;
        // Lies between the two valid lengths, so a check for a range from 32 to 64 would wrongly
        // accept it.
        QTest::newRow("48") << alnum32 + alnum32.left(16) << false;
        QTest::newRow("63") << (alnum32 + alnum32).left(63) << false;
        QTest::newRow("65") << alnum32 + alnum32 + 'a' << false;
        // From here to the semicolon row the length stays 32, so only the odd character can cause
        // the refusal.
        QTest::newRow("hyphen") << alnum32.left(31) + '-' << false;
        QTest::newRow("underscore") << '_' + alnum32.left(31) << false;
        // A letter by Unicode rules but not an ASCII one.
        QTest::newRow("accented letter") << alnum32.left(31) + QChar(0xe9) << false;
        QTest::newRow("semicolon") << alnum32.left(31) + ';' << false;
        QTest::newRow("empty") << QString() << false;
    }

    void csrfTokens()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(validation::isCsrfToken(text), valid);
    }

    void wholeStringPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the whole text") << "[1-9]\\d*"
                                        << "42" << true;
        // With ^ and $ as anchors this would match, because $ also stands before a last line feed.
        QTest::newRow("a trailing line feed") << "[1-9]\\d*"
                                              << "42\n"
                                              << false;
        QTest::newRow("a trailing carriage return") << "[1-9]\\d*"
                                                    << "42\r" << false;
        QTest::newRow("a trailing CR LF") << "[1-9]\\d*"
                                          << "42\r\n"
                                          << false;
        QTest::newRow("a leading line feed") << "[1-9]\\d*"
                                             << "\n42" << false;
        QTest::newRow("a line feed inside") << "[a-z]+"
                                            << "ab\ncd" << false;
        // An unanchored search would find the 4 and report a match.
        QTest::newRow("a part of the text") << "[1-9]"
                                            << "42" << false;
        // Anchors put around the bare pattern would bind to one alternative each, and ^login would
        // then match the start of this text. The alternatives have to be grouped first.
        QTest::newRow("each alternative whole") << "login|logout"
                                                << "login-page" << false;
        QTest::newRow("an alternative") << "login|logout"
                                        << "logout" << true;
        QTest::newRow("a path with its slash") << "/download/[1-9][0-9]*/"
                                               << "/download/7/" << true;
        QTest::newRow("a path and a line feed") << "/download/[1-9][0-9]*/"
                                                << "/download/7/\n"
                                                << false;
    }

    void wholeStringPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        const QRegularExpression expression = validation::wholeStringPattern(pattern);
        // An invalid expression matches nothing, so without this check the rows that expect no
        // match would pass for the wrong reason.
        QVERIFY(expression.isValid());
        QCOMPARE(expression.match(text).hasMatch(), matches);
    }

    void wholeStringPatternsKeepTheirOptions()
    {
        // Checks two things at once: the option reaches the expression, and the caller's first
        // group is still number 1. A capturing group added around the pattern would make
        // captured(1) the whole path.
        const QRegularExpression expression = validation::wholeStringPattern(QStringLiteral("/kiosk/([a-z]+)/"),
                                                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = expression.match(QStringLiteral("/KIOSK/Token/"));
        QVERIFY(match.hasMatch());
        QCOMPARE(match.captured(1), QStringLiteral("Token"));
    }

    // Tab, line feed and carriage return are refused in single-line text and allowed in multi-line
    // text. For the other rows both columns agree.
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refusedSingle");
        QTest::addColumn<bool>("refusedMulti");
        QTest::newRow("plain") << "Depot 4, bay 2" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("tab") << "a\tb" << true << false;
        QTest::newRow("line feed") << "a\nb" << true << false;
        QTest::newRow("carriage return") << "a\rb" << true << false;
        // Built from a QChar because a string literal converted to QString would end at the nul.
        QTest::newRow("nul") << QString(QChar(0)) << true << true;
        // A \x escape takes in every hex digit after it, so in these literals it stands last or
        // before a character that is not one.
        QTest::newRow("vertical tab") << "a\x0b" << true << true;
        QTest::newRow("form feed") << "a\x0c" << true << true;
        QTest::newRow("unit separator") << "a\x1f" << true << true;
        QTest::newRow("escape") << "\x1b[31m" << true << true;
        // 0x7f lies outside the range up to 0x1f and needs a case of its own.
        QTest::newRow("delete") << "a\x7f" << true << true;
        QTest::newRow("C1 next line is not a C0 control") << QString(QChar(0x85)) << false << false;
        QTest::newRow("line separator") << QString(QChar(0x2028)) << false << false;
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("Zürich – Ōtautahi") << false << false;
    }

    void controlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, refusedSingle);
        QFETCH(bool, refusedMulti);
        QCOMPARE(validation::hasControlCharacter(text), refusedSingle);
        // isFreeText() must be the exact opposite of hasControlCharacter() in both modes.
        QCOMPARE(validation::isFreeText(text), !refusedSingle);
        QCOMPARE(validation::hasControlCharacter(text, TextLines::Multi), refusedMulti);
        QCOMPARE(validation::isFreeText(text, TextLines::Multi), !refusedMulti);
    }

    void controlCharactersAsSpaces()
    {
        // Each control character becomes one space, so the length stays the same. The 0x7f and the
        // nul give the two spaces after "breaks", while 0x85 is kept, in line with the table
        // above.
        const QString text = QStringLiteral("Title\twith\nbreaks\x7f") + QChar(0) + QChar(0x85) + QStringLiteral("é");
        QCOMPARE(validation::controlCharactersAsSpaces(text),
                 QStringLiteral("Title with breaks  ") + QChar(0x85) + QStringLiteral("é"));
    }

    // Where read is false, decoded is only a filler and is not compared.
    void percentDecodedUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain text") << "fleet" << true << "fleet";
        QTest::newRow("an escape") << "a%2Fb" << true << "a/b";
        QTest::newRow("lower-case hex") << "%2f" << true << "/";
        // Form encoding would read a plus as a space; here only percent escapes are decoded.
        QTest::newRow("a plus stays a plus") << "a+b" << true << "a+b";
        QTest::newRow("two-byte UTF-8") << "caf%C3%A9" << true << "caf\u00e9";
        // %25 gives a percent sign and 41 stays as it is. A second pass would turn the result into
        // "A".
        QTest::newRow("an escaped percent is not decoded twice") << "%2541" << true << "%41";
        QTest::newRow("a lone percent at the end") << "50%" << false << "";
        QTest::newRow("an escape cut short") << "%4" << false << "";
        QTest::newRow("not hexadecimal") << "%zz" << false << "";
        QTest::newRow("half a hex digit") << "%4g" << false << "";
        // C3 opens a two-byte sequence, and its second byte is missing.
        QTest::newRow("a cut UTF-8 sequence") << "%C3" << false << "";
        // The low bits of these two bytes add up to 0x2f, a slash. UTF-8 forbids this longer form,
        // and accepting it would let a slash through in disguise.
        QTest::newRow("an overlong encoding") << "%C0%AF" << false << "";
    }
    void percentDecodedUtf8()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QString, decoded);
        const std::optional<QString> result = validation::percentDecodedUtf8(text);
        // A refusal is an empty optional, which stays distinct from a text that decodes to an
        // empty string.
        QCOMPARE(result.has_value(), read);
        if (read)
            QCOMPARE(*result, decoded);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::ValidationTest);
#include "test_validation.moc"
