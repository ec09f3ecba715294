#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vantorel {

/// One drawn reading as the tiles and compact cells read it, kept per gauge while it is drawn.
/// A redraw signals only the texts that changed, so a view re-reads those and nothing else: a
/// stream of 50 messages a second then makes little garbage for the views' script engine.
class GaugeReadingItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key CONSTANT FINAL)
    // Written only through update(); the member writes signal only a changed value. Final, so
    // the views' bindings that read them are compiled ahead.
    Q_PROPERTY(QString label MEMBER m_label NOTIFY labelChanged FINAL)
    Q_PROPERTY(QString shortLabel MEMBER m_shortLabel NOTIFY shortLabelChanged FINAL)
    Q_PROPERTY(QString icon MEMBER m_icon NOTIFY iconChanged FINAL)
    Q_PROPERTY(bool warning MEMBER m_warning NOTIFY warningChanged FINAL)
    Q_PROPERTY(bool muted MEMBER m_muted NOTIFY mutedChanged FINAL)
    Q_PROPERTY(bool usable MEMBER m_usable NOTIFY usableChanged FINAL)
    Q_PROPERTY(QString unit MEMBER m_unit NOTIFY unitChanged FINAL)
    Q_PROPERTY(QString display MEMBER m_display NOTIFY displayChanged FINAL)
    Q_PROPERTY(QString tileDisplay MEMBER m_tileDisplay NOTIFY tileDisplayChanged FINAL)
    Q_PROPERTY(bool dial MEMBER m_dial NOTIFY dialChanged FINAL)
    Q_PROPERTY(double fraction MEMBER m_fraction NOTIFY fractionChanged FINAL)
    Q_PROPERTY(QString clockTooltip MEMBER m_clockTooltip NOTIFY clockTooltipChanged FINAL)
    Q_PROPERTY(QString statesTooltip MEMBER m_statesTooltip NOTIFY statesTooltipChanged FINAL)
    Q_PROPERTY(QString footer MEMBER m_footer NOTIFY footerChanged FINAL)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY descriptionChanged FINAL)
    Q_PROPERTY(QString tileDescription MEMBER m_tileDescription NOTIFY tileDescriptionChanged FINAL)

public:
    explicit GaugeReadingItem(QString key, QObject* parent = nullptr);

    QString key() const { return m_key; }
    /// Takes the members of a reading map (LiveGaugesPanelState::readingMap) that share this
    /// item's property names.
    void update(const QVariantMap& reading);

signals:
    void labelChanged();
    void shortLabelChanged();
    void iconChanged();
    void warningChanged();
    void mutedChanged();
    void usableChanged();
    void unitChanged();
    void displayChanged();
    void tileDisplayChanged();
    void dialChanged();
    void fractionChanged();
    void clockTooltipChanged();
    void statesTooltipChanged();
    void footerChanged();
    void descriptionChanged();
    void tileDescriptionChanged();

private:
    QString m_key;
    QString m_label;
    QString m_shortLabel;
    QString m_icon;
    bool m_warning = false;
    bool m_muted = false;
    bool m_usable = false;
    QString m_unit;
    QString m_display;
    QString m_tileDisplay;
    bool m_dial = false;
    double m_fraction = 0;
    QString m_clockTooltip;
    QString m_statesTooltip;
    QString m_footer;
    QString m_description;
    QString m_tileDescription;
};

} // namespace vantorel
