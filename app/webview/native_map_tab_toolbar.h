#pragma once

#include "navigation/frame_source.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// One per workspace: what the docked map toolbar shows (published by the map's dock) and
/// where its target slot in the tab strip is. Publications take effect after the next frame,
/// so any number of calls in one frame notify at most once, and only on a real change.
class NativeMapTabToolbarController : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString label READ labelText NOTIFY changed)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY changed)
    Q_PROPERTY(QRectF targetRect READ targetRectOrEmpty NOTIFY changed)
    /// The layer over the whole window that the docked toolbar is drawn in.
    Q_PROPERTY(QQuickItem* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    /// The tab strip's ink, which the docked toolbar draws in; none until a strip gives it.
    Q_PROPERTY(QColor stripInk READ stripInk WRITE setStripInk NOTIFY stripChanged)

public:
    static constexpr double toolbarWidth = 224;
    static constexpr double toolbarHeight = 36;
    /// How far a target may be clipped on a side and still count as fully shown.
    static constexpr double visibilityTolerance = 0.01;

    /// `frames` (not owned) tells when a frame has been drawn.
    explicit NativeMapTabToolbarController(FrameSource* frames, QObject* parent = nullptr);

    void publish(const QObject* owner, const std::optional<QString>& label, bool active);
    void clear(const QObject* owner);
    void reposition();
    void dispose();
    bool isDisposed() const { return m_disposed; }

    bool active() const { return m_active; }
    std::optional<QString> label() const { return m_label; }
    QString labelText() const { return m_label.value_or(QString()); }
    std::optional<QRectF> targetRect() const { return m_targetRect; }
    bool hasTarget() const { return m_targetRect.has_value(); }
    QRectF targetRectOrEmpty() const { return m_targetRect.value_or(QRectF()); }
    /// The target slot's rect in overlay coordinates, or none; a change asks for a new layout.
    void reportTargetRect(const std::optional<QRectF>& rect);
    QQuickItem* overlay() const { return m_overlay; }
    void setOverlay(QQuickItem* overlay);
    QColor stripInk() const { return m_stripInk; }
    void setStripInk(const QColor& ink);
    /// Runs `callback` after the next drawn frame (without asking for one) unless `context` goes.
    void afterNextFrame(QObject* context, std::function<void()> callback);

    /// The slot's full rect when the part left of it after clipping covers it on every side
    /// (within the tolerance); none otherwise.
    static std::optional<QRectF> fullyShown(const QRectF& full, const QRectF& visible);
    /// The rect of `target` in `overlay` coordinates when it is fully shown there.
    static std::optional<QRectF> targetRectIn(const QQuickItem* target, const QQuickItem* overlay);

signals:
    void changed();
    void overlayChanged();
    void stripChanged();

private:
    struct Publication
    {
        const QObject* owner = nullptr;
        bool active = false;
        std::optional<QString> label;
    };

    Publication reference() const;
    void schedule();
    void afterFrame();

    PostFrameCallbacks m_callbacks;
    QPointer<FrameSource> m_frames;
    const QObject* m_owner = nullptr;
    bool m_active = false;
    std::optional<QString> m_label;
    std::optional<Publication> m_pending;
    bool m_frameScheduled = false;
    bool m_repositionRequested = false;
    bool m_disposed = false;
    QColor m_stripInk;
    std::optional<QRectF> m_targetRect;
    QPointer<QQuickItem> m_overlay;
};

/// The empty 224 by 36 slot that a pane's tab strip places in its selected map tab; after
/// every drawn frame it reports where it is fully shown in the overlay, or that it is not.
class NativeMapTabToolbarTarget : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit NativeMapTabToolbarTarget(QQuickItem* parent = nullptr);
    ~NativeMapTabToolbarTarget() override;

    QObject* controller() const { return m_controller; }
    void setController(QObject* controller);
    /// Measures now and reports a change (what each drawn frame does).
    void check();

signals:
    void controllerChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void report(const std::optional<QRectF>& rect);

    QPointer<NativeMapTabToolbarController> m_controller;
    std::optional<std::optional<QRectF>> m_lastReported;
    QMetaObject::Connection m_frameConnection;
};

/// The map screen's side: publishes whether its map is active and its label, and draws its
/// toolbar in the controller's overlay exactly over the target slot, or keeps it out of sight
/// (still built) while there is none.
class NativeMapTabToolbarDock : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY configurationChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY configurationChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY configurationChanged)
    Q_PROPERTY(QQuickItem* toolbar READ toolbar WRITE setToolbar NOTIFY configurationChanged)
    Q_PROPERTY(bool toolbarShown READ toolbarShown NOTIFY toolbarShownChanged)

public:
    explicit NativeMapTabToolbarDock(QQuickItem* parent = nullptr);
    ~NativeMapTabToolbarDock() override;

    QObject* controller() const { return m_controller; }
    void setController(QObject* controller);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QQuickItem* toolbar() const { return m_toolbar; }
    void setToolbar(QQuickItem* toolbar);
    bool toolbarShown() const { return m_placed; }

signals:
    void configurationChanged();
    void toolbarShownChanged();
    /// The toolbar was shown and no longer is (once per such change, a frame later).
    void hidden();

private:
    void publish();
    void place();
    void recordShown(bool shown);

    QPointer<NativeMapTabToolbarController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    bool m_active = false;
    QString m_label;
    QPointer<QQuickItem> m_toolbar;
    bool m_placed = false;
    bool m_lastShown = false;
    bool m_recordScheduled = false;
    bool m_pendingShown = false;
};

} // namespace vantorel
