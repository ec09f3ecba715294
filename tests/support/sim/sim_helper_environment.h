#pragma once

#include "support/sim/simulator_fixture.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QUrl>

#include <optional>

namespace vantorel::testing {

/// The environment of a helper program that reaches this simulator as the app does, through the
/// app's own platform settings: its host, and its certificate, written to `caFile` (which must
/// outlive the helper). None when the certificate could not be written.
inline std::optional<QProcessEnvironment> simHelperEnvironment(const SimulatorFixture& fixture, const QString& caFile)
{
    QFile ca(caFile);
    if (!ca.open(QIODevice::WriteOnly) || ca.write(fixture.caPem()) <= 0 || !ca.flush())
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTOREL_PLATFORM_HOST"), QUrl(fixture.origin()).authority());
    environment.insert(QStringLiteral("VANTOREL_PLATFORM_CA"), caFile);
    return environment;
}

} // namespace vantorel::testing
