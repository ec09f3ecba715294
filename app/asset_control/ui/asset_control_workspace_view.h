#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>
#include <memory>

namespace vantorel {

class AssetControlWorkspace;

/// A view state over the workspace its pane hands it: it reads the workspace again after the
/// workspace's signals it names (once for a change that emits several), and lets go of one that
/// is replaced or gone.
class AssetControlWorkspaceView : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY workspaceChanged)

public:
    using Change = void (AssetControlWorkspace::*)();

    AssetControlWorkspaceView(std::initializer_list<Change> changes, QObject* parent);
    ~AssetControlWorkspaceView() override;

    QObject* workspaceObject() const;
    /// Takes an AssetControlWorkspace; any other object is taken as none.
    void setWorkspace(QObject* workspace);
    AssetControlWorkspace* workspace() const;

signals:
    void workspaceChanged();

protected:
    /// Reads the workspace (none included) into what the view shows.
    virtual void refresh() = 0;
    /// The workspace is about to be replaced.
    virtual void forgetWorkspace() { }

private:
    QList<Change> m_changes;
    QPointer<AssetControlWorkspace> m_workspace;
    // Parent of the connections to the workspace, made again when it is replaced.
    std::unique_ptr<QObject> m_links;
};

} // namespace vantorel
