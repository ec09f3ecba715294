#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The parts of a pre-start link that name it; two offers with the same key are one link.
struct PrestartLinkKey
{
    std::optional<QString> stickerCode;
    std::optional<QString> assetId;
    std::optional<QString> checklistTemplateId;
    std::optional<bool> takingOver;

    /// The parts joined by "|", an absent part written "null".
    QString text() const;
};

/// The key of the platform's pre-start link at `address` (for the configured link host), or none.
std::optional<PrestartLinkKey> readPrestartLinkKey(const QUrl& address);

/// Takes the pre-start addresses a page offers and opens them natively one at a time; an
/// address the native side declines is loaded in the page instead. Only the latest pending
/// address is kept.
class PrestartNavigationRouter : public QObject
{
    Q_OBJECT

public:
    /// Reads a pre-start link from an address for the link host; none when it is not one.
    using LinkReader = std::function<std::optional<PrestartLinkKey>(const QUrl&)>;
    /// Opens the link natively; true when it did.
    using Opener = std::function<QCoro::Task<bool>(const QUrl&)>;
    using WebLoader = std::function<QCoro::Task<>(const QUrl&, bool rewriteEntry)>;
    using PlaceholderRestorer = std::function<QCoro::Task<>()>;

    /// `opener` is empty for pages that may not open pre-starts natively.
    PrestartNavigationRouter(LinkReader reader, Opener opener, WebLoader loader, PlaceholderRestorer restorer,
                             QObject* parent = nullptr);

    bool accepts(const QUrl& address) const;
    /// True when the router took the address (the caller must not load it).
    bool offer(const QUrl& address);
    void sessionReady();
    void dispose();

    bool isDraining() const { return m_draining; }

private:
    void start();
    QCoro::Task<> drain();

    LinkReader m_reader;
    Opener m_opener;
    WebLoader m_loader;
    PlaceholderRestorer m_restorer;
    bool m_ready = false;
    bool m_disposed = false;
    bool m_draining = false;
    std::optional<QUrl> m_pending;
    std::optional<QString> m_keyInProgress;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
