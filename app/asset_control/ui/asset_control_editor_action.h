#pragma once

#include "asset_control/asset_control_editor_flow.h"
#include "asset_control/asset_control_editor_session.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The editor's draft as the dialog binds it.
struct AssetControlEditorSessionForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::AssetControlEditorSession)
    QML_NAMED_ELEMENT(AssetControlEditorSession)
    QML_UNCREATABLE("Opened by the editor action.")
};

/// The editor flow of a tab's view: its dialog registers its close guard with the tab that
/// holds `host`.
class AssetControlEditorAction : public AssetControlEditorFlow
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)

public:
    explicit AssetControlEditorAction(QObject* parent = nullptr);

    QQuickItem* host() const { return m_host; }
    void setHost(QQuickItem* host);

signals:
    void hostChanged();

private:
    QPointer<QQuickItem> m_host;
};

} // namespace vantorel
