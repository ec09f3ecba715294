// One answer tap on a 200-question checklist page shown offscreen, timed from the tap through
// the screen state's action to the next frame on screen. The cards outside the list's view are
// not built, so the tap costs the same at 20 questions as at 200.
#include "prestart_screens/checklist/prestart_screen_state.h"
#include "support/core/fake_clock.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

// Qt generates one such function per QML module; the declarations stay outside the unnamed
// namespace so that they name those global functions.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Kiosk();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartChecklist();

namespace {

// The path is taken by value, so the coroutine keeps its own copy however late the task is
// awaited.
QCoro::Task<QString> checklistBenchFolder(QString path)
{
    co_return path;
}

// Builds one guide whose questions have ids from 1000 up, so 200 questions end at 1199. Every
// third one, starting with the first, sets noStillOperates, which includes the question the
// benchmark taps.
vantorel::PrestartScreenInputs checklistBenchInputs(int questions)
{
    vantorel::PrestartScreenInputs inputs;
    inputs.asset.id = 7;
    inputs.asset.reference = QStringLiteral("EX-07");
    inputs.asset.name = QStringLiteral("Excavator");
    vantorel::GuideBundle bundle;
    bundle.guide.id = 3;
    for (int i = 0; i < questions; ++i) {
        vantorel::CachedQuestion question;
        question.id = 1000 + i;
        question.guideId = 3;
        question.title = QStringLiteral("Check %1: is the part in good order?").arg(i + 1);
        question.noStillOperates = i % 3 == 0;
        bundle.questions.append(question);
    }
    inputs.guide = bundle;
    inputs.observers = QList<vantorel::CachedObserver>{};
    return inputs;
}

// Runs the event loop until the window has shown a frame after now.
bool checklistBenchNextFrame(QQuickWindow& window)
{
    // The loop ends on a swapped frame or after two seconds, and only the swap sets the result, so
    // false means that no frame came in time. The connection is made before the update is asked
    // for, so the frame it causes cannot be missed.
    QEventLoop loop;
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    // The loop is the timer's receiver, so a timeout still pending when a frame comes first is
    // dropped with the loop.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QObject::disconnect(connection);
    return swapped;
}

void answerTap(benchmark::State& state)
{
    // The benchmark library may call this function several times to settle the iteration count;
    // the static keeps the registration to one run per process.
    static const bool registered = [] {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Kiosk();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartChecklist();
        return true;
    }();
    (void)registered;
    const int questions = 200;
    QTemporaryDir home;
    vantorel::FakeClock clock;
    QNetworkAccessManager network;
    vantorel::PrestartScreenServices services;
    services.clock = &clock;
    services.network = &network;
    const QString documents = home.filePath(QStringLiteral("documents"));
    const QString support = home.filePath(QStringLiteral("support"));
    services.documentsDirectory = [documents] { return checklistBenchFolder(documents); };
    services.supportDirectory = [support] { return checklistBenchFolder(support); };
    services.platformOrigin = QUrl(QStringLiteral("https://fleet.example"));
    services.brandName = QStringLiteral("Vantorel");
    // Declared before the engine, the window and the page, so it outlives them on the early
    // returns too.
    auto screen = std::make_unique<vantorel::PrestartScreenState>(checklistBenchInputs(questions), services);

    QQmlEngine engine;
    // The app's QML modules live under the resource root.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(1100, 900);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantorel/PrestartChecklist/PrestartChecklistPage.qml")));
    if (!component.isReady()) {
        state.SkipWithError(qPrintable(QStringLiteral("The checklist page could not be loaded: ") + component.errorString()));
        return;
    }
    // The state is handed over at creation, so the page's bindings find it when they are first
    // evaluated.
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("state"), QVariant::fromValue<QObject*>(screen.get())}}));
    auto* page = qobject_cast<QQuickItem*>(made.get());
    if (!page) {
        state.SkipWithError(qPrintable(QStringLiteral("The checklist page could not be made: ") + component.errorString()));
        return;
    }
    // This sets only the visual parent; the unique_ptr still owns the page.
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    window.show();
    screen->open();
    // Opening finishes over the event loop, so frames are run until input is accepted, at most 20
    // of them.
    for (int i = 0; i < 20 && screen->inputBlocked(); ++i)
        checklistBenchNextFrame(window);
    // One more frame draws what opening changed, which keeps that work out of the first timed tap.
    checklistBenchNextFrame(window);

    bool yes = true;
    for (auto _ : state) {
        // The answer alternates yes, no, yes on the first question, so each tap changes the answer
        // the one before it gave.
        screen->chooseAnswer(0, yes);
        if (!checklistBenchNextFrame(window)) {
            state.SkipWithError("No frame followed the tap.");
            break;
        }
        yes = !yes;
    }
    state.counters["questions"] = questions;
    screen->dispose();
    // The page goes while the screen state, engine and window still exist, so its bindings never
    // outlive what they read.
    made.reset();
}

} // namespace

// The 200 in the name is plain text and has to be kept equal to the question count set in the
// function.
BENCHMARK(answerTap)->Name("answerTap/200")->Unit(benchmark::kMillisecond);
