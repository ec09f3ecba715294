#pragma once

#include "platform/deep_links.h"
#include "platform/hand_over_message.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;

namespace vantorel {

class Clock;

/// Deep links on the desktop: the launch link comes from the command line, and a later start
/// of the app hands its links to the running one over a local socket that only the same user
/// can reach, then exits.
class SingleInstanceLinks : public DeepLinkSource
{
    Q_OBJECT

public:
    struct Startup
    {
        /// The links went to an instance that already runs: this process should exit.
        bool handedOver = false;
        /// This process is the running instance; set exactly when handedOver is false.
        std::unique_ptr<SingleInstanceLinks> links;
    };

    /// Limits on what one later start may hand over.
    static constexpr int maxLinksPerHandOver = hand_over::maxLinks;
    static constexpr int maxHandOverBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds handOverTimeout{3000};

    /// Whether the process at the other end of a connected local socket (its descriptor) runs
    /// as this user.
    using PeerCheck = std::function<bool(qintptr descriptor)>;
    static bool peerIsSameUser(qintptr descriptor);

    /// Connects to the running instance named `serverName` and hands it the links among
    /// `arguments`, or becomes the running instance when there is none. A listener that is not
    /// of this user gets nothing, and this process becomes the instance. `samePeer` vets both
    /// the listener found here and the later starts that connect to this instance.
    static QCoro::Task<Startup> start(QStringList arguments, QString serverName, Clock& clock,
                                      PeerCheck samePeer = &SingleInstanceLinks::peerIsSameUser);

    /// The socket name for a brand and a user: one running instance per brand and user.
    static QString serverNameFor(const QString& brandKey, const QString& userId);
    /// serverNameFor() of the build's brand and the current user, in the user's private runtime
    /// folder, or in a private folder of the app's own when the system gives none; empty when
    /// neither can be had.
    static QString defaultServerName();

    /// Every argument that reads as an absolute address (a scheme and something after it), in
    /// order.
    static QList<QUrl> linksIn(const QStringList& arguments);

    ~SingleInstanceLinks() override;

    QCoro::Task<std::optional<QUrl>> initialLink() override;

    /// Whether later starts can reach this instance.
    bool isListening() const;
    QString serverName() const { return m_serverName; }

private:
    class Connection;

    SingleInstanceLinks(std::optional<QUrl> launchLink, QString serverName, Clock& clock, PeerCheck samePeer);
    bool listen();
    void accept();
    void deliver(const QList<QUrl>& links);

    std::optional<QUrl> m_launchLink;
    bool m_launchLinkTaken = false;
    QString m_serverName;
    Clock& m_clock;
    PeerCheck m_samePeer;
    QLocalServer* m_server = nullptr;
};

} // namespace vantorel
