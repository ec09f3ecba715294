#pragma once

#include "core/generation.h"
#include "core/json.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class LiveMapControllerClient;

/// The map's tool service, least form: the scope the tools load for ("all-clients", "all" or a
/// client id), its native context with the capabilities, the fleet metadata, and the loading,
/// sign-in and error state. Layers, statistics and editors come with the map tools.
class NativeMapTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool contextLoading READ contextLoading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    static constexpr const char* contextPath = "/map-view/native-context/";
    static constexpr const char* metadataPath = "/map-view/all-other-data/";

    /// `client` must outlive the tools.
    explicit NativeMapTools(LiveMapControllerClient& client, QObject* parent = nullptr);
    ~NativeMapTools() override;

    const std::optional<QString>& scope() const { return m_scope; }
    const std::optional<Json>& context() const { return m_context; }
    const std::optional<Json>& fleetMetadata() const { return m_metadata; }
    bool contextLoading() const { return m_contextLoading; }
    bool busy() const { return m_busy; }
    bool needsSignIn() const { return m_needsSignIn; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool isDisposed() const { return m_disposed; }

    /// True only when the context holds a "capabilities" object whose entry is exactly true.
    bool capable(const QString& name) const;

    /// Loads the context and metadata for a new scope, or again after a failed load.
    void setScope(const QString& scope);
    /// Forgets the scope and all tool data.
    void clearScope();
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<> load(Generation::Token token, QString scope);

    LiveMapControllerClient& m_client;
    Generation m_generation;
    std::optional<QString> m_scope;
    std::optional<Json> m_context;
    std::optional<Json> m_metadata;
    std::optional<QString> m_error;
    bool m_contextLoading = false;
    bool m_busy = false;
    bool m_needsSignIn = false;
    bool m_disposed = false;
};

} // namespace vantorel
