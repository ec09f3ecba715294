/*
 * Follows a scan request from the page's arguments to the answer it gets back. The arguments yield
 * a kind, the screen state accepts or refuses a typed code with wording for that kind, and the
 * "scan" handler opens a route and answers once that route closes. The bridge tests collect the
 * handler in a small registry and start it without waiting, so a call can be inspected while its
 * screen is still open. Events have to be settled after a route closes and before the answer is
 * read.
 */
#include "webview_page_tests.h"

#include "bridges/scanner_bridge.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantorel;

namespace {

/// Collects the handlers a bridge registers.
class Handlers : public PageHandlerRegistry
{
public:
    // A second handler under the same name would replace the first, as QHash keeps one value per
    // key.
    void addHandler(const QString& name, Handler handler) override { handlers.insert(name, std::move(handler)); }
    QHash<QString, Handler> handlers;
};

/// Starts a handler call and keeps its answer once it comes.
struct Call
{
    // Empty while the handler is still waiting, which differs from an answer that holds a JSON
    // null.
    std::optional<Json> answer;
    // Has to stay declared after answer. Members are initialised in order of declaration, and the
    // coroutine starts during construction and may write its answer at once, so answer must
    // already exist.
    QCoro::Task<> running;

    // The lambda receives everything as parameters because those are copied or moved into the
    // coroutine frame. Captures would live in the temporary lambda, which is gone when the
    // constructor ends while the coroutine may still be suspended. The coroutine writes through a
    // raw pointer to this object, so a Call must not be moved or destroyed while it waits.
    Call(PageHandlerRegistry::Handler& handler, Json arguments)
        : running([](Call* self, PageHandlerRegistry::Handler run, Json given) -> QCoro::Task<> {
            self->answer = co_await run(std::move(given));
        }(this, handler, std::move(arguments)))
    { }
};

} // namespace

class TestScannerBridge : public QObject
{
    Q_OBJECT

private slots:
    void kindOfARequest_data()
    {
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("kind");

        // "qr" is the fallback whenever the first argument gives no type as text. A type that is
        // text passes through unchanged, as "barcode" does below.
        QTest::newRow("no argument") << QByteArray("[]") << QStringLiteral("qr");
        QTest::newRow("a type that is a number") << QByteArray(R"([{"type": 5}])") << QStringLiteral("qr");
        QTest::newRow("any code") << QByteArray(R"([{"type": "all"}])") << QStringLiteral("all");
        QTest::newRow("another kind only changes wording")
            << QByteArray(R"([{"type": "barcode"}])") << QStringLiteral("barcode");
        QTest::newRow("a first argument that is no object") << QByteArray(R"(["all"])") << QStringLiteral("qr");
        // The type is only looked for in an object inside the argument list, so this bare object
        // falls back to "qr".
        QTest::newRow("not a list") << QByteArray(R"({"type": "all"})") << QStringLiteral("qr");
    }

    void kindOfARequest()
    {
        QFETCH(QByteArray, arguments);
        QFETCH(QString, kind);
        QCOMPARE(scanKindFrom(decodeJson(arguments)), kind);
    }

    void acceptingACode_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        // An empty code means that nothing may be accepted, and an empty error that no message may
        // be shown.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");

        QTest::newRow("blanks around the code") << "qr"
                                                << "  ST-00412  "
                                                << "ST-00412"
                                                << "";
        // Trimming leaves nothing, and that counts as no input: neither a code nor an error
        // follows.
        QTest::newRow("only blanks") << "qr"
                                     << "   "
                                     << ""
                                     << "";
        // 8192 characters is the longest code accepted; the next row is one longer and is refused.
        QTest::newRow("exactly 8192 characters")
            << "all" << QString(8192, QLatin1Char('7')) << QString(8192, QLatin1Char('7')) << "";
        QTest::newRow("8193 characters") << "all" << QString(8193, QLatin1Char('7')) << ""
                                         << "Enter a valid code or identifier.";
        // Trimming removes blanks at the ends only, so the tab stays and the code is refused. The
        // kind decides which of the two sentences appears.
        QTest::newRow("a tab inside a sticker code") << "qr"
                                                     << "ST\t00412"
                                                     << ""
                                                     << "Enter a valid sticker code or link.";
        QTest::newRow("a tab inside any code") << "all"
                                               << "ST\t00412"
                                               << ""
                                               << "Enter a valid code or identifier.";
    }

    void acceptingACode()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, code);
        QFETCH(QString, error);
        ScannerScreenState state;
        state.setKind(kind);
        // The spy has to be connected before accept, which emits the signal during the call.
        QSignalSpy accepted(&state, &ScannerScreenState::codeAccepted);
        state.accept(input);
        QCOMPARE(accepted.size(), code.isEmpty() ? 0 : 1);
        if (!code.isEmpty())
            QCOMPARE(accepted.front().front().toString(), code);
        QCOMPARE(state.errorText(), error);
        QCOMPARE(state.accepted(), !code.isEmpty());
    }

    void theFirstCodeIsFinal()
    {
        ScannerScreenState state;
        QSignalSpy accepted(&state, &ScannerScreenState::codeAccepted);
        state.accept(QStringLiteral("ONE"));
        // Once a code is accepted, later input is ignored altogether: the repeat emits no second
        // signal, and the text with a control character leaves no error.
        state.accept(QStringLiteral("ONE"));
        state.accept(QStringLiteral("bad\u0001"));
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(state.errorText(), QString());
    }

    void wordingFollowsTheKind()
    {
        ScannerScreenState state;
        QCOMPARE(state.fieldLabel(), QStringLiteral("Sticker code or link"));
        QCOMPARE(state.hint(), QStringLiteral("Type or paste the sticker code, or use a USB barcode scanner."));
        state.setKind(QStringLiteral("all"));
        QCOMPARE(state.fieldLabel(), QStringLiteral("Code or identifier"));
        QCOMPARE(state.hint(), QStringLiteral("Type or paste a code or identifier, or use a USB barcode scanner."));
        QVERIFY(state.manual());
        state.accept(QStringLiteral("a\u007f"));
        QVERIFY(!state.errorText().isEmpty());
        // Choosing manual entry clears the error, even though manual() was already true before the
        // refused code.
        state.setManual(true);
        QCOMPARE(state.errorText(), QString());
    }

    void aGoneHostIsAnsweredAtOnce()
    {
        RouteStack stack;
        Handlers registry;
        {
            // The host dies at the end of this block, before the handler is called. The handler
            // has to notice that and answer with an error without opening a screen, hence the
            // depth of 0 below.
            auto host = std::make_unique<QObject>();
            registerScannerBridge(registry, ScannerBridgeContext{host.get(), &stack});
        }
        Call call(registry.handlers[QStringLiteral("scan")], Json::array());
        settleEvents();
        QVERIFY(call.answer);
        QCOMPARE(*call.answer, (Json{{"value", nullptr}, {"error", "context_unmounted"}}));
        QCOMPARE(stack.depth(), 0);
    }

    void eachScreenAnswersItsOwnCall()
    {
        QObject host;
        RouteStack stack;
        Handlers registry;
        registerScannerBridge(registry, ScannerBridgeContext{&host, &stack});
        // Both calls run this one handler, so what belongs to a call has to be kept per call. The
        // reference stays valid as long as nothing is added to the registry.
        auto& scan = registry.handlers[QStringLiteral("scan")];

        Call first(scan, decodeJson(R"([{"type": "all"}])"));
        Call second(scan, Json::array());
        // Both screens are open before any events are settled, since each call runs up to its
        // first wait as soon as it is constructed.
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(stack.at(0)->properties().value(QStringLiteral("kind")).toString(), QStringLiteral("all"));
        QCOMPARE(stack.at(1)->properties().value(QStringLiteral("kind")).toString(), QStringLiteral("qr"));

        // The top screen closes with a code, the one below without one.
        QVERIFY(stack.pop(QStringLiteral("ST-9")));
        // The popped value belongs to the second call only; the first must go on waiting while its
        // own screen is open.
        settleEvents();
        QVERIFY(second.answer);
        QCOMPARE(*second.answer, (Json{{"value", "ST-9"}}));
        QVERIFY(!first.answer);

        // The last screen is replaced (the only route cannot be removed); it closes without a code.
        stack.replace(stack.at(0),
                      new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml"))));
        settleEvents();
        QVERIFY(first.answer);
        // Closing without a code gives a null value and no error key, which sets it apart from the
        // answer for a gone host.
        QCOMPARE(*first.answer, (Json{{"value", nullptr}}));
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestScannerBridge)
#include "test_scanner_bridge.moc"
