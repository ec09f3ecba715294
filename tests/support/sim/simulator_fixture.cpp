#include "support/sim/simulator_fixture.h"

#include "config.h"
#include "sim/platform_simulator.h"

#include <QMetaObject>
#include <QThread>
#include <openssl/crypto.h>
#include <stdexcept>

namespace vantorel::testing {

sim::SimOptions SimulatorFixture::testOptions()
{
    sim::SimOptions o;
    o.assets = 250;
    o.seed = 7;
    o.tickMs = 50;
    o.streamPaused = true;
    return o;
}

SimulatorFixture::SimulatorFixture(const sim::SimOptions& options, const sim::SimClock* clock)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("platform-sim"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    // The thread's TLS state goes with its last code, on the thread itself: wait() returns
    // before the thread's own cleanup runs, which could otherwise still be freeing that state
    // while the test program's exit takes the crypto library down.
    QObject::connect(
        m_thread, &QThread::finished, m_thread, [] { OPENSSL_thread_stop(); }, Qt::DirectConnection);
    m_thread->start();
    // The server must be made on its own thread: its sockets belong to the thread that made them.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                auto sim = std::make_unique<sim::PlatformSimulator>(options, clock);
                sim->start();
                m_port = sim->port();
                m_origin = sim->origin();
                m_ca = sim->tls().certificate();
                m_accounts = sim->accounts().accounts();
                m_sim = sim.release();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        m_context->deleteLater();
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        std::rethrow_exception(failure);
    }
    m_control = std::make_unique<sim::SimControl>(m_sim);
}

SimulatorFixture::~SimulatorFixture()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_sim;
            m_sim = nullptr;
            m_context->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void SimulatorFixture::useAsAppPlatform() const
{
    VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(m_port), QList<QSslCertificate>{m_ca});
}

QSslConfiguration SimulatorFixture::sslConfiguration() const
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificate(m_ca);
    return c;
}

sim::Account SimulatorFixture::account(const QString& username) const
{
    for (const sim::Account& a : m_accounts)
        if (a.username == username)
            return a;
    throw std::invalid_argument("no demo account " + username.toStdString());
}

} // namespace vantorel::testing
