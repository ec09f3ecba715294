#pragma once

#include "prestart_screens/pages/prestart_pdf_controller.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace vantorel {

/// One page of a controller's document, rendered on the pool at the size it is shown at (in
/// physical pixels) and drawn centred with its proportions. Reports its first good render and
/// any render that fails.
class PrestartPdfPage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::PrestartPdfController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool rendered READ rendered NOTIFY renderedChanged)
    Q_PROPERTY(QSize renderedSize READ renderedSize NOTIFY renderedChanged)

public:
    explicit PrestartPdfPage(QQuickItem* parent = nullptr);

    PrestartPdfController* controller() const { return m_controller; }
    void setController(PrestartPdfController* controller);
    int page() const { return m_page; }
    void setPage(int page);
    bool rendered() const { return !m_image.isNull(); }
    QSize renderedSize() const { return m_image.size(); }

    void paint(QPainter* painter) override;

signals:
    void controllerChanged();
    void pageChanged();
    void renderedChanged();
    /// The page could not be rendered.
    void failed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void scheduleRender();
    QCoro::Task<> render(int generation);

    QPointer<PrestartPdfController> m_controller;
    int m_page = 0;
    QImage m_image;
    QSize m_wanted;
    int m_generation = 0;
    bool m_scheduled = false;
};

} // namespace vantorel
