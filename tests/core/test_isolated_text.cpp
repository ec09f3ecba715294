/*
 * Checks that isolatedText wraps each paragraph of a text in an isolate and closes the direction
 * controls the paragraph leaves open, so that they cannot reorder what is shown around it.
 * Expected texts are spelled as UTF-16 escapes, because the controls themselves are invisible in
 * an editor.
 */
#include "core_test_registry.h"

#include "core/isolated_text.h"

#include <QTest>

namespace vantorel {

namespace {

QString utf16(const char16_t* text)
{
    // Without a length, fromUtf16 reads up to the terminating zero, so the literals must hold no
    // U+0000.
    return QString::fromUtf16(text);
}

} // namespace

class IsolatedTextTest : public QObject
{
    Q_OBJECT

private slots:
    // U+2068 opens, U+2069 closes; U+202A-U+202E and U+2066-U+2068 inside are closed before the end.
    void wrapsAndClosesWhatTheTextOpens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name") << "Truck 7" << utf16(u"\u2068Truck 7\u2069");
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("an override left open")
            << utf16(u"x\u202Egnp.etis") << utf16(u"\u2068x\u202Egnp.etis\u202C\u2069");
        // Four openers need four U+202C, all placed before the final U+2069.
        QTest::newRow("each embedding and override")
            << utf16(u"\u202Aa\u202Bb\u202Dc\u202Ed") << utf16(u"\u2068\u202Aa\u202Bb\u202Dc\u202Ed\u202C\u202C\u202C\u202C\u2069");
        for (const char16_t isolate : {u'\u2066', u'\u2067', u'\u2068'})
            QTest::addRow("isolate %04X left open", unsigned(isolate))
                << QChar(isolate) + QStringLiteral("b") << utf16(u"\u2068") + QChar(isolate) + utf16(u"b\u2069\u2069");
        QTest::newRow("a mark needs no closing") << utf16(u"a\u200Fb") << utf16(u"\u2068a\u200Fb\u2069");
        // Closers come in reverse order of opening: U+2069 for the inner isolate, U+202C for the
        // override, then the wrapper's own U+2069.
        QTest::newRow("the three controls together")
            << utf16(u"\u202Eab\u2066cd\u200Fef") << utf16(u"\u2068\u202Eab\u2066cd\u200Fef\u2069\u202C\u2069");
        QTest::newRow("balanced controls are left as they are")
            << utf16(u"\u202Bab\u202C \u2067cd\u2069") << utf16(u"\u2068\u202Bab\u202C \u2067cd\u2069\u2069");
        // The first U+202E ends with its isolate, so only the one after "c" still needs a U+202C.
        QTest::newRow("an isolate's end closes the embeddings inside it")
            << utf16(u"\u2066a\u202Eb\u2069c\u202E") << utf16(u"\u2068\u2066a\u202Eb\u2069c\u202E\u202C\u2069");
        // If it were kept, this U+2069 would close the wrapper early and leave the override
        // outside it.
        QTest::newRow("a stray isolate end is left out")
            << utf16(u"a\u2069\u202Eb") << utf16(u"\u2068a\u202Eb\u202C\u2069");
        QTest::newRow("a stray embedding end does nothing and stays")
            << utf16(u"\u202Ca\u2066\u202Cb") << utf16(u"\u2068\u202Ca\u2066\u202Cb\u2069\u2069");
        // The separators stay outside the isolates, since a paragraph's end also ends every open
        // control.
        QTest::newRow("each paragraph isolated on its own")
            << utf16(u"a\u202E\nb\u2029c") << utf16(u"\u2068a\u202E\u202C\u2069\n\u2068b\u2069\u2029\u2068c\u2069");
    }

    void wrapsAndClosesWhatTheTextOpens()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(isolatedText(text), shown);
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::IsolatedTextTest);
#include "test_isolated_text.moc"
