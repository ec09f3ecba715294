#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

namespace ExpressDestinationEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(ExpressDestination)

/// The destinations of the compact express shell.
enum class ExpressDestination {
    home,
    map,
    inbox,
    notifications,
    reports,
    prestarts,
    installer,
    account
};
Q_ENUM_NS(ExpressDestination)
} // namespace ExpressDestinationEnum

using ExpressDestinationEnum::ExpressDestination;

/// "ExpressDestination.<name>".
QString expressDestinationText(ExpressDestination destination);
/// The label the express shell shows for a destination.
QString expressDestinationLabel(ExpressDestination destination);
/// The icon name the express shell shows for a destination.
QString expressDestinationIcon(ExpressDestination destination);

/// Tells to which express destination a platform address belongs.
class ExpressNavigation
{
public:
    ExpressNavigation() = delete;

    /// The destination of `address` by its path alone (host, query and fragment are not looked
    /// at; the caller decides whether the address is the platform's), or none.
    static std::optional<ExpressDestination> destination(const QUrl& address);
    /// The same for a path.
    static std::optional<ExpressDestination> destinationOfPath(const QString& path);
};

} // namespace vantorel
