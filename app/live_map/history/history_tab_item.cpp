#include "live_map/history/history_tab_item.h"

#include "desktop/native_tab_scopes.h"
#include "live_map/history/native_history_workspace.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

namespace vantorel {

HistoryTabItem::~HistoryTabItem()
{
    delete m_view.data();
    m_workspace.reset();
}

HistoryTabItem* HistoryTabItem::create(NativeHistoryWorkspaceConfig config, QQmlEngine& engine)
{
    std::unique_ptr<HistoryTabItem> item(new HistoryTabItem());
    // The screen reports through the tab it is in at the time, found again on every report.
    const QPointer<HistoryTabItem> self(item.get());
    config.onRequestChanged = [self, next = std::move(config.onRequestChanged)](const NativeHistoryTabRequest& r) {
        if (self)
            self->reportRequest();
        if (next)
            next(r);
    };
    // A close comes from a handler in the screen's own view ("Close history", the tag history's
    // back), and the workspace drops the tab, this item and that view with it, at once: it is
    // told once the handler has returned. The call is the application's, as this item may go.
    config.onClose = [self, next = std::move(config.onClose)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, next] {
                if (NativeTabScopeItem* scopes = self ? NativeTabScopeItem::nearestWorkspace(self) : nullptr)
                    scopes->close();
                if (next)
                    next();
            },
            Qt::QueuedConnection);
    };
    try {
        item->m_workspace = std::make_unique<NativeHistoryWorkspace>(std::move(config));
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    NativeHistoryWorkspace* workspace = item->m_workspace.get();
    const bool tags = workspace->tagHistory() != nullptr;
    QQmlComponent component(&engine, QUrl(tags ? QStringLiteral("qrc:/Vantorel/LiveMapHistory/BeaconLocationHistoryView.qml")
                                               : QStringLiteral("qrc:/Vantorel/LiveMapHistory/AssetHistoryScreen.qml")));
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    QObject* made = tags ? component.createWithInitialProperties(
                               {{QStringLiteral("history"), QVariant::fromValue<QObject*>(workspace->tagHistory())}})
                         : component.createWithInitialProperties(
                               {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(workspace)}});
    auto* view = qobject_cast<QQuickItem*>(made);
    if (!view) {
        delete made;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(item.get(), QQmlEngine::CppOwnership);
    item->m_view = view;
    view->setParentItem(item.get());
    return item.release();
}

NativeTabScopeItem* HistoryTabItem::scopes() const
{
    return NativeTabScopeItem::nearestHistory(this);
}

void HistoryTabItem::reportRequest()
{
    NativeTabScopeItem* scopes = this->scopes();
    if (!scopes || !scopes->historyScope() || !m_workspace)
        return;
    scopes->historyScope()->updateRequest(m_workspace->request());
    scopes->historyScope()->updateTitle(m_workspace->title());
}

void HistoryTabItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view)
        m_view->setSize(newGeometry.size());
}

} // namespace vantorel
