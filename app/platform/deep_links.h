#pragma once

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// Delivers the links the app is opened with: the launch link once, then each later link.
/// It only delivers; what to do with a link is the receiver's decision.
class DeepLinkSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The link that launched the app, on the first call; none afterwards, or when the app was
    /// started without one.
    virtual QCoro::Task<std::optional<QUrl>> initialLink() = 0;

signals:
    /// A link that arrived after the start.
    void linkReceived(const QUrl& link);
};

} // namespace vantorel
