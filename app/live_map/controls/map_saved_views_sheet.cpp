#include "live_map/controls/map_saved_views_sheet.h"

#include "live_map/client/live_map_exception.h"

#include <QPointer>

#include <stdexcept>

namespace vantorel {

MapSavedViewsSheetState::MapSavedViewsSheetState(MapViewPreferencesStore& store, MapViewScope scope,
                                                 MapViewPreferences current, Apply onApply, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_scope(std::move(scope))
    , m_current(std::move(current))
    , m_onApply(std::move(onApply))
{ }

void MapSavedViewsSheetState::setName(const QString& name)
{
    const QString cut = name.left(maximumNameLength);
    if (cut == m_name && !m_nameError)
        return;
    m_name = cut;
    m_nameError.reset();
    emit changed();
}

QVariantList MapSavedViewsSheetState::views() const
{
    QVariantList out;
    if (!m_document)
        return out;
    for (const MapSavedView& view : m_document->views())
        out.append(
            QVariantMap{{"id", view.id()}, {"name", view.name()}, {"description", description(view.preferences())}});
    return out;
}

std::optional<QString> MapSavedViewsSheetState::validateName(const QString& name)
{
    const QString trimmed = name.trimmed();
    bool control = false;
    for (const QChar c : trimmed)
        control = control || c.unicode() <= 0x1F || c.unicode() == 0x7F;
    if (trimmed.isEmpty() || control)
        return QStringLiteral("Enter a name for this map view.");
    return std::nullopt;
}

QString MapSavedViewsSheetState::description(const MapViewPreferences& preferences)
{
    const MapViewPreferencesFields& f = preferences.fields();
    QStringList parts;
    parts.append(f.provider == QLatin1String("apple")        ? QStringLiteral("Apple Maps")
                     : f.provider == QLatin1String("google") ? QStringLiteral("Google Maps")
                                                             : QStringLiteral("Mapbox"));
    parts.append(f.satellite ? QStringLiteral("Satellite") : QStringLiteral("Road"));
    if (!f.search.isEmpty())
        parts.append(QStringLiteral("Search: ") + f.search);
    if (!f.statuses.isEmpty())
        parts.append(QString::number(f.statuses.size()) + QStringLiteral(" status filter")
                     + (f.statuses.size() == 1 ? QString() : QStringLiteral("s")));
    if (f.power != QLatin1String("all"))
        parts.append(QStringLiteral("Power filter"));
    return parts.join(QStringLiteral(" · "));
}

QString MapSavedViewsSheetState::message(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MapViewStorageException& e) {
        return e.message();
    } catch (const LiveMapFormatError& e) {
        return e.message();
    } catch (const std::logic_error& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Could not update your map view. Please try again.");
}

void MapSavedViewsSheetState::load()
{
    loadTask();
}

void MapSavedViewsSheetState::save()
{
    saveTask();
}

void MapSavedViewsSheetState::open(const QString& id)
{
    openTask(id);
}

void MapSavedViewsSheetState::rename(const QString& id, const QString& name)
{
    renameTask(id, name);
}

void MapSavedViewsSheetState::remove(const QString& id)
{
    removeTask(id);
}

void MapSavedViewsSheetState::close()
{
    m_closed = true;
}

QCoro::Task<> MapSavedViewsSheetState::loadTask()
{
    // Named first: g++ 12 mishandles a temporary callable inside the awaited expression.
    std::function<QCoro::Task<MapViewDocument>()> action = [this]() { return m_store.load(m_scope); };
    co_await change(std::move(action));
}

QCoro::Task<bool> MapSavedViewsSheetState::change(std::function<QCoro::Task<MapViewDocument>()> action)
{
    QPointer<MapSavedViewsSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    bool ok = true;
    std::optional<MapViewDocument> document;
    std::optional<QString> failure;
    try {
        document = co_await action();
    } catch (...) {
        failure = message(std::current_exception());
        ok = false;
    }
    if (!self || m_closed)
        co_return ok;
    if (document)
        m_document = std::move(document);
    m_error = failure;
    m_busy = false;
    emit changed();
    co_return ok;
}

QCoro::Task<> MapSavedViewsSheetState::saveTask()
{
    if (m_busy || !m_document)
        co_return;
    m_nameError = validateName(m_name);
    if (m_nameError) {
        emit changed();
        co_return;
    }
    QPointer<MapSavedViewsSheetState> self(this);
    const QString name = m_name.trimmed();
    std::function<QCoro::Task<MapViewDocument>()> action = [this, name]() {
        return m_store.create(m_scope, name, m_current);
    };
    const bool ok = co_await change(std::move(action));
    if (self && !m_closed && ok) {
        m_name.clear();
        emit changed();
    }
}

QCoro::Task<> MapSavedViewsSheetState::openTask(QString id)
{
    const std::optional<MapSavedView> view = viewById(id);
    if (m_busy || !view)
        co_return;
    QPointer<MapSavedViewsSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    std::optional<QString> failure;
    try {
        co_await m_onApply(view->preferences());
    } catch (...) {
        failure = message(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    emit changed();
    emit finished();
}

QCoro::Task<> MapSavedViewsSheetState::renameTask(QString id, QString name)
{
    if (m_busy || !viewById(id) || validateName(name))
        co_return;
    const QString trimmed = name.trimmed().left(maximumNameLength);
    std::function<QCoro::Task<MapViewDocument>()> action = [this, id, trimmed]() {
        return m_store.rename(m_scope, id, trimmed);
    };
    co_await change(std::move(action));
}

QCoro::Task<> MapSavedViewsSheetState::removeTask(QString id)
{
    if (m_busy || !viewById(id))
        co_return;
    std::function<QCoro::Task<MapViewDocument>()> action = [this, id]() { return m_store.remove(m_scope, id); };
    co_await change(std::move(action));
}

std::optional<MapSavedView> MapSavedViewsSheetState::viewById(const QString& id) const
{
    if (m_document)
        for (const MapSavedView& view : m_document->views())
            if (view.id() == id)
                return view;
    return std::nullopt;
}

} // namespace vantorel
