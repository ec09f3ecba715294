// The investigating a history block.
#include "e2e_walks/walk_app.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>

namespace vantorel::walks {
namespace {

// A null item reads as an empty string, so the polls below can read an item that is not on screen
// yet and simply try again.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// The data list's status line: "16 of 3720 records. …".
int listedRecords(WalkDriver& d)
{
    // The first word of the status is the number listed: "16 of 3720 records" gives "16", then 16.
    // With no status line shown, or a first word that is no number, the result is 0.
    return textOf(d.shown(QStringLiteral("history-data-status"))).section(u' ', 0, 0).toInt();
}

// The steps build on each other, so their order matters: the events step leaves the data list
// filtered, the bookmark step picks a row from that list and stores its time and day in the memo,
// and the other-day step compares against those two entries after moving away.
const WalkStepRegistration steps{
    {"investigate/events",
     [](WalkDriver& d) {
         app::openDemoHistory(d);
         d.click(QStringLiteral("history-events-toggle"));
         QQuickItem* chip = d.waitShown(QStringLiteral("history-event-speeding"));
         // The count stands in brackets on the chip: a text such as "Speeding (16)" is cut to
         // "16)", then to "16". A chip without brackets gives 0 and fails just below.
         const int counted = textOf(chip).section(u'(', 1).section(u')', 0, 0).toInt();
         if (counted <= 0)
             d.fail(QStringLiteral("the speeding chip counts no record: %1").arg(textOf(chip)));
         d.click(QStringLiteral("history-event-speeding"));
         // The chip's own number is the expected value, so the step relies on no fixed amount of
         // demo data. The list must also be in view, and both are polled because the click need
         // not have taken effect yet.
         d.waitFor([&] { return d.shown(QStringLiteral("history-data-list")) && listedRecords(d) == counted; },
                   QStringLiteral("the data list does not show the %1 speeding records").arg(counted));
         d.memo()[QStringLiteral("matching")] = counted;
     }},
    {"investigate/bookmark",
     [](WalkDriver& d) {
         // A record of the list, picked as a person taps a row: the second one listed.
         const QList<QQuickItem*> rows = d.visibleWithPrefix(QStringLiteral("history-record-"));
         // The pick below is rows.at(1), which needs at least two rows.
         if (rows.size() < 2)
             d.fail(QStringLiteral("the data list shows fewer than two records"));
         // Its first cell reads "2026-12-27 04:55:15.000"; the record card then shows that moment.
         const QString picked = textOf(rows.at(1)).section(u' ', 1, 1).section(u'.', 0, 0);
         d.click(rows.at(1)->objectName());
         // Only the time of day is compared: "2026-12-27 04:55:15.000" was cut to "04:55:15",
         // which must end the card's text whatever the card writes in front of it.
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-route-inspector-time"))).endsWith(picked); },
                   QStringLiteral("the picked record of %1 is not selected").arg(picked));
         // Read only after the wait above, so that it is the picked record's moment and not an
         // earlier selection's. Both texts are kept whole because the other-day step tests them
         // for equality.
         d.memo()[QStringLiteral("time")] = textOf(d.shown(QStringLiteral("history-route-inspector-time")));
         d.memo()[QStringLiteral("day")] = textOf(d.shown(QStringLiteral("history-date-caption")));
         d.click(QStringLiteral("history-bookmarks"));
         d.click(QStringLiteral("history-bookmarks-add"));
         // The editor names the moment it bookmarks: the picked record's.
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-bookmark-subtitle"))).contains(picked); },
                   QStringLiteral("the editor does not bookmark the picked record's time %1").arg(picked));
         d.click(QStringLiteral("history-bookmark-title"));
         // Selects what the title field already holds, so the typed title replaces it.
         d.key(Qt::Key_A, Qt::ControlModifier);
         d.typeText(QStringLiteral("Walk bookmark"));
         d.click(QStringLiteral("history-bookmark-save"));
         // The closed editor stands for the save here; that the bookmark is really listed is
         // checked by the next step.
         d.waitFor([&] { return !d.shown(QStringLiteral("history-bookmark-editor")); },
                   QStringLiteral("the bookmark was not saved"));
     }},
    {"investigate/other-day",
     [](WalkDriver& d) {
         QObject* screen = app::historyScreen(d);
         // Taken before the click: read afterwards, it could already be the new day's summary, and
         // the wait for a different one would run out.
         const QString summary = screen->property("historySummary").toString();
         d.click(QStringLiteral("history-previous-day"));
         d.waitFor([&] { return screen->property("historySummary").toString() != summary; },
                   QStringLiteral("the previous day did not load"));
         app::historyReady(d);
         d.click(QStringLiteral("history-bookmarks"));
         QString bookmark;
         // The prefix is shared by the bookmarks and by controls around them, so four control
         // names are left out and the first other match is kept. A new control shown here under
         // the same prefix must be left out too, or it would be clicked as a bookmark.
         d.waitFor([&] {
             for (QQuickItem* item : d.visibleWithPrefix(QStringLiteral("history-bookmark-")))
                 if (bookmark.isEmpty() && item->objectName() != QStringLiteral("history-bookmark-title")
                     && item->objectName() != QStringLiteral("history-bookmark-subtitle")
                     && item->objectName() != QStringLiteral("history-bookmark-edit")
                     && item->objectName() != QStringLiteral("history-bookmark-delete"))
                     bookmark = item->objectName();
             return !bookmark.isEmpty();
         }, QStringLiteral("the bookmarks list no bookmark"));
         d.click(bookmark);
         const QString time = d.memo().value(QStringLiteral("time")).toString();
         // The day is compared as well as the time, since the screen was moved to the previous
         // day: the bookmark has to bring back both, with the data point panel open.
         d.waitFor([&] {
             return screen->property("panelName").toString() == QStringLiteral("dataPoint")
                    && textOf(d.shown(QStringLiteral("history-route-inspector-time"))) == time
                    && textOf(d.shown(QStringLiteral("history-date-caption"))) == d.memo().value(QStringLiteral("day")).toString();
         }, QStringLiteral("the bookmark did not bring back its day and moment (%1)").arg(time));
         // The filters are cleared.
         d.waitFor([&] { return !d.shown(QStringLiteral("history-clear-event-filters")); },
                   QStringLiteral("the event filters were not cleared"));
     }},
    {"investigate/export",
     [](WalkDriver& d) {
         const QDir documents(d.downloadsDir());
         // Listed before the export, so a CSV file from an earlier run is not taken for the new
         // one. Only a name that is not in this list counts as saved.
         const QStringList before = documents.entryList({QStringLiteral("*.csv")}, QDir::Files);
         d.click(QStringLiteral("history-export"));
         d.click(QStringLiteral("history-export-csv"));
         // The host's save dialog, in the documents folder with the suggested name.
         QQuickItem* name = d.waitShown(QStringLiteral("fileNameTextField"));
         if (!textOf(name).endsWith(QLatin1String(".csv")))
             d.fail(QStringLiteral("the save dialog suggests %1").arg(textOf(name)));
         d.clickText(QStringLiteral("Save"));
         QString saved;
         // A file can appear in the folder before its content is written, so the wait also asks
         // for a size above zero.
         d.waitFor([&] {
             for (const QString& file : documents.entryList({QStringLiteral("*.csv")}, QDir::Files))
                 if (!before.contains(file))
                     saved = documents.filePath(file);
             return !saved.isEmpty() && QFileInfo(saved).size() > 0;
         }, QStringLiteral("no CSV file was saved in the documents folder"));
         // The file reads back: a header, then one line a record.
         QFile file(saved);
         if (!file.open(QIODevice::ReadOnly))
             d.fail(QStringLiteral("the saved file cannot be read"));
         // A closing newline leaves an empty last part: a header and one record give three parts,
         // a header alone gives two and is refused.
         const QList<QByteArray> lines = file.readAll().split('\n');
         if (lines.size() < 3 || !lines.first().contains(','))
             d.fail(QStringLiteral("the saved file holds no records: %1").arg(QString::fromUtf8(lines.value(0))));
         // And Export is ready for the next one.
         d.waitFor([&] { QQuickItem* button = d.shown(QStringLiteral("history-export"));
                         // A button without an "enabled_" property reads as false here, so both
                         // the item's own state and that property must be true.
                         return button && button->isEnabled() && button->property("enabled_").toBool() != false; },
                   QStringLiteral("Export stayed disabled after the save"));
     }},
    {"investigate/share",
     [](WalkDriver& d) {
         // The map's tab, whose details still show the asset.
         QQuickItem* mapTab = nullptr;
         // Tabs are told apart by their label's text, as the rest of the object name differs from
         // tab to tab.
         for (QQuickItem* label : d.shownWithPrefix(QStringLiteral("webview-tab-label-")))
             if (textOf(label) == QStringLiteral("Live Map"))
                 mapTab = label;
         d.click(mapTab, QStringLiteral("the Live Map tab"));
         d.click(QStringLiteral("asset-share-link"));
         d.waitShown(QStringLiteral("asset-share-sheet"));
         d.click(QStringLiteral("asset-share-generate"));
         QQuickItem* created = d.waitShown(QStringLiteral("asset-share-created-url"), 10000);
         const QString url = textOf(created);
         if (!url.startsWith(QLatin1String("https://")))
             d.fail(QStringLiteral("the new link is not an address: %1").arg(url));
         d.click(QStringLiteral("asset-share-created-copy"));
         // The whole clipboard text must equal the address shown, so a copy with anything added
         // fails.
         d.waitFor([&] { return QGuiApplication::clipboard()->text() == url; },
                   QStringLiteral("Copy link did not put the link on the clipboard"));
         QString revoke;
         // The end of each button's name is looked for in the new address:
         // "asset-share-revoke-ab12" belongs to the link that contains "ab12". This picks out the
         // link made above when others are listed too.
         d.waitFor([&] {
             for (QQuickItem* button : d.visibleWithPrefix(QStringLiteral("asset-share-revoke-")))
                 if (url.contains(button->objectName().mid(QStringLiteral("asset-share-revoke-").size())))
                     revoke = button->objectName();
             return !revoke.isEmpty();
         }, QStringLiteral("the new link is not listed with a Revoke button"));
         d.click(revoke);
         d.click(QStringLiteral("asset-share-confirm-revoke"));
         // The row may be destroyed or only hidden once the link is revoked; either counts as
         // gone.
         d.waitFor([&] { return !d.item(revoke) || !d.item(revoke)->isVisible(); },
                   QStringLiteral("the revoked link is still listed"), 10000);
         d.click(QStringLiteral("asset-share-close"));
     }},
    {"investigate/bluetooth-tag",
     [](WalkDriver& d) {
         app::showFleetList(d);
         d.click(QStringLiteral("fleetSearchField"));
         d.key(Qt::Key_A, Qt::ControlModifier);
         d.typeText(QStringLiteral("Breaker kit"));
         QString hit;
         // Only names that end in a positive number are results: "fleet-search-asset-42" gives 42
         // and is taken, while a part with a word there gives 0 and is passed over. The first
         // match is kept.
         d.waitFor([&] {
             for (QQuickItem* row : d.visibleWithPrefix(QStringLiteral("fleet-search-asset-")))
                 if (hit.isEmpty() && row->objectName().mid(QStringLiteral("fleet-search-asset-").size()).toInt() > 0)
                     hit = row->objectName();
             return !hit.isEmpty();
         }, QStringLiteral("the search finds no tool"));
         d.click(hit);
         d.click(QStringLiteral("asset-bluetooth-history"));
         d.waitShown(QStringLiteral("beacon-history"), 10000);
         // The rows and the map pins are separate items, so each must have at least one in view.
         d.waitFor([&] { return !d.visibleWithPrefix(QStringLiteral("beacon-history-row-")).isEmpty()
                                && !d.visibleWithPrefix(QStringLiteral("beacon-history-pin-")).isEmpty(); },
                   QStringLiteral("the tag's sightings are not listed and pinned on the map"), 10000);
     }},
};

} // namespace
} // namespace vantorel::walks
