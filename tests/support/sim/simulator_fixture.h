#pragma once

#include "sim/accounts.h"
#include "sim/sim_clock.h"
#include "sim/sim_control.h"
#include "sim/sim_options.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <memory>

class QThread;

namespace vantorel::testing {

/// The platform simulator for a test: started in-process on its own thread and a free port.
/// The test gets the origin, the certificate to trust, the demo accounts and the control interface.
class SimulatorFixture
{
public:
    /// A small fleet, a fast and paused stream (tests step it), a fixed seed.
    static sim::SimOptions testOptions();

    /// `clock`, when given, must outlive the fixture; tests move it to age tokens and records.
    explicit SimulatorFixture(const sim::SimOptions& options = testOptions(), const sim::SimClock* clock = nullptr);
    ~SimulatorFixture();
    SimulatorFixture(const SimulatorFixture&) = delete;
    SimulatorFixture& operator=(const SimulatorFixture&) = delete;

    /// "https://127.0.0.1:PORT"
    QString origin() const { return m_origin; }
    QUrl url(const QString& pathAndQuery) const { return QUrl(m_origin + pathAndQuery); }
    quint16 port() const { return m_port; }

    QSslCertificate caCertificate() const { return m_ca; }
    QByteArray caPem() const { return m_ca.toPem(); }
    /// Points the app's platform host at this simulator and trusts its certificate.
    void useAsAppPlatform() const;
    /// The default configuration with the simulator's certificate added: set it on each request or socket.
    QSslConfiguration sslConfiguration() const;

    /// The demo accounts as the data file has them (passwords are demo data).
    QList<sim::Account> accounts() const { return m_accounts; }
    /// The account of a username; throws std::invalid_argument for an unknown one.
    sim::Account account(const QString& username) const;

    /// Thread-safe control of the running simulator.
    sim::SimControl& control() { return *m_control; }

private:
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
    sim::PlatformSimulator* m_sim = nullptr;
    std::unique_ptr<sim::SimControl> m_control;
    QString m_origin;
    quint16 m_port = 0;
    QSslCertificate m_ca;
    QList<sim::Account> m_accounts;
};

} // namespace vantorel::testing
