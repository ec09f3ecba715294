#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "core/one_shot.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vantorel {

class LiveMapApi;

/// The asset categories of the signed-in account (id to {"name"}) for one live map: loaded at
/// most once per web session unless forced, emptied when the session changes, and deaf to any
/// load that a newer one, an invalidation or disposal has overtaken.
class MapCategoryCatalog : public QObject
{
    Q_OBJECT

public:
    /// `api` is not owned and must outlive the catalogue's loads.
    explicit MapCategoryCatalog(LiveMapApi& api, QObject* parent = nullptr);
    ~MapCategoryCatalog() override;

    /// Completes without a value and never fails; callers share the running load, whatever
    /// `force` says.
    OneShot<> load(bool force = false);
    /// Forgets everything and notifies; a running load's result is dropped.
    void invalidate();
    /// Final: drops the running load, the contents and the session; later loads do nothing.
    void dispose();

    /// Category id to {"name": name}.
    const Json& categories() const { return m_categories; }
    bool isDisposed() const { return m_disposed; }

signals:
    void categoriesChanged();

private:
    QCoro::Task<> run(Generation::Token token, bool force);
    /// The web session, or none when there is none.
    QCoro::Task<std::optional<QString>> readSession();
    void setCategories(Json categories);

    LiveMapApi& m_api;
    Json m_categories = Json::object();
    std::optional<OneShot<>> m_inFlight;
    Generation m_generation;
    bool m_loaded = false;
    bool m_disposed = false;
    bool m_sessionKnown = false;
    std::optional<QString> m_session;
};

} // namespace vantorel
