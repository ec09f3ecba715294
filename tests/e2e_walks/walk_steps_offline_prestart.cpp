// The offline pre-start block: from the home's pre-start card through the pre-start home, the
// checklist choice and a whole checklist (answers, a photo, a document and the signature) to
// the result page, and the home's upload notice clearing once the next sync sent the pre-start.
#include "e2e_walks/walk_app.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vantorel::walks {
namespace {

// The demo's asset with three checklists, and the one the walk fills in.
const QString demoAssetTile = QStringLiteral("prestart-asset-1005");
// These titles are compared as whole strings with what the screen shows, so a changed wording in
// the demo data must be changed here too.
const QString demoChecklist = QStringLiteral("Excavator pre-start");
const QString demoDocument = QStringLiteral("Excavator operating procedure");
const QString photoQuestion = QStringLiteral("Are the bucket, its pins and bushes free of cracks?");
// The photo step saves its picture under this name and then picks it in the chooser by the same
// text.
const QString pictureName = QStringLiteral("bucket-walk.png");

// A missing item and an item without text both give an empty string, so the waits can compare the
// result with the wanted text without a null check of their own.
QString offlineWalkText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// The question card whose title reads `title`, scrolled into sight.
QQuickItem* offlineWalkQuestion(WalkDriver& d, const QString& title)
{
    // The number of cards was noted by the asset step from the checklist's card. Without it the
    // count is 0, the loop does not run and the search fails.
    const int count = d.memo().value(QStringLiteral("questions")).toInt();
    for (int index = 0; index < count; ++index) {
        QQuickItem* card = d.reveal(QStringLiteral("prestart-question-%1").arg(index));
        if (offlineWalkText(app::childNamed(d, card, QStringLiteral("prestart-question-title"))) == title)
            return card;
    }
    // No value is returned after this line, so the function relies on fail not coming back.
    d.fail(QStringLiteral("no question card reads \"%1\"").arg(title));
}

// Waits until the footer names `reason` as what is still missing.
void offlineWalkMissing(WalkDriver& d, const QString& reason)
{
    // The footer is looked up again at each poll, and its whole text must match. Later steps use
    // this to check the order in which the footer asks for things: the photo, then the documents,
    // then the signature.
    d.waitFor([&] { return offlineWalkText(d.shown(QStringLiteral("prestart-blocked-reason"))) == reason; },
              QStringLiteral("the footer does not say \"%1\" but \"%2\"")
                  .arg(reason, offlineWalkText(d.shown(QStringLiteral("prestart-blocked-reason")))));
}

// The list itself can be on screen while it is still empty, so at least one numbered asset tile
// must be visible as well.
bool offlineWalkHomeListed(WalkDriver& d)
{
    return d.shown(QStringLiteral("prestart-home-list"))
        && !app::visibleNumbered(d, QStringLiteral("prestart-asset-")).isEmpty();
}

// The steps depend on their order. The asset step notes the number of questions that the
// checklist, answers and photo steps read, and the footer's reason moves on as each step supplies
// what the one before left missing.
const WalkStepRegistration steps{
    {"prestart/sign-in",
     [](WalkDriver& d) {
         // The same as the other pre-start block's: signed in, on the home with its pre-start card.
         const WalkStepRun* signIn = WalkSteps::all().find(QStringLiteral("prestarts"), QStringLiteral("sign-in"));
         // The step is borrowed from the "prestarts" block, which differs from this block's
         // "prestart" by one letter. A renamed step there shows up here as a failure with a clear
         // message, ahead of the call through the pointer.
         if (!signIn)
             d.fail(QStringLiteral("the pre-starts block's sign-in step is gone"));
         (*signIn)(d);
     }},
    {"prestart/home",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-prestarts"));
         // The first opening enrols the device and takes its snapshot before the list fills.
         d.waitFor([&] { return offlineWalkHomeListed(d); }, QStringLiteral("the pre-start home lists no asset"),
                   15000);
         // A filled list is not enough: the header must also report the sync as done, in exactly
         // these words.
         d.waitFor(
             [&] {
                 return offlineWalkText(d.shown(QStringLiteral("prestart-home-sync-text")))
                     == QLatin1String("Synced just now");
             },
             QStringLiteral("the pre-start home's header does not read \"Synced just now\""), 15000);
         // Photos come down for the assets that have one.
         QQuickItem* tile = d.reveal(demoAssetTile);
         // A status of 1 is Ready for a QML Image, so the photo must have loaded; an image item
         // that is still loading or has failed does not pass. The image is looked up at each poll
         // because it may appear only once the photo is there.
         d.waitFor(
             [&] {
                 const QList<QQuickItem*> images =
                     app::itemsNamed(tile, QRegularExpression(QStringLiteral("\\Aprestart-asset-photo-image\\z")));
                 return !images.isEmpty() && images.first()->property("status").toInt() == 1;
             },
             QStringLiteral("the demo asset's tile shows no photo"), 10000);
     }},
    {"prestart/asset",
     [](WalkDriver& d) {
         d.click(QStringLiteral("prestart-home-search"));
         d.typeText(QStringLiteral("HC-0002"));
         // Both conditions matter. The demo tile may already be visible in the unfiltered list, so
         // its presence proves nothing until it is the one tile left.
         d.waitFor(
             [&] {
                 const QList<QQuickItem*> tiles = app::visibleNumbered(d, QStringLiteral("prestart-asset-"));
                 return tiles.size() == 1 && tiles.first()->objectName() == demoAssetTile;
             },
             QStringLiteral("the search for HC-0002 does not list the demo asset alone"));
         d.click(demoAssetTile);
         d.waitShown(QStringLiteral("prestart-choice-heading"), 10000);
         d.waitFor([&] { return app::visibleNumbered(d, QStringLiteral("prestart-choice-")).size() == 3; },
                   QStringLiteral("the checklist choice does not offer three checklists"));
         // The number of questions the chosen card promises, for the next steps.
         static const QRegularExpression questions(QStringLiteral("\\A([0-9]+) questions\\z"));
         // Finds the wanted card by its texts, not by its place among the three. The pattern ".*"
         // takes the card's parts whatever their names, and the card counts if one part reads
         // exactly the checklist's title.
         for (QQuickItem* card : app::visibleNumbered(d, QStringLiteral("prestart-choice-"))) {
             const QList<QQuickItem*> parts = app::itemsNamed(card, QRegularExpression(QStringLiteral(".*")));
             QStringList texts;
             for (QQuickItem* part : parts)
                 texts << offlineWalkText(part);
             if (!texts.contains(demoChecklist))
                 continue;
             for (const QString& text : texts) {
                 // The pattern spans the whole text: "24 questions" notes 24, while a longer
                 // sentence that mentions questions is passed over.
                 if (const QRegularExpressionMatch m = questions.match(text); m.hasMatch())
                     d.memo()[QStringLiteral("questions")] = m.captured(1).toInt();
             }
         }
         // A count that was not found reads as 0 from the memo. Stopping here matters because the
         // later loops over the questions would otherwise run zero times and check nothing.
         if (d.memo().value(QStringLiteral("questions")).toInt() < 1)
             d.fail(QStringLiteral("the card of %1 names no number of questions").arg(demoChecklist));
     }},
    {"prestart/checklist",
     [](WalkDriver& d) {
         d.clickText(demoChecklist);
         d.waitShown(QStringLiteral("prestart-checklist-page"), 10000);
         // Revealing each card up to the promised number shows that the page really holds as many
         // questions as the choice card said. With 24 promised, the cards 0 to 23 must all be
         // found.
         const int count = d.memo().value(QStringLiteral("questions")).toInt();
         for (int index = 0; index < count; ++index)
             d.reveal(QStringLiteral("prestart-question-%1").arg(index));
         d.reveal(QStringLiteral("prestart-meters-card"));
         d.reveal(QStringLiteral("prestart-documents-card"));
         d.reveal(QStringLiteral("prestart-signature-card"));
         QQuickItem* submit = d.waitShown(QStringLiteral("prestart-submit"));
         // The starting point for the signature step, which waits for the same button to become
         // enabled: that change means something only if the button was disabled at first.
         if (submit->isEnabled())
             d.fail(QStringLiteral("an empty checklist can already be completed"));
     }},
    {"prestart/answers",
     [](WalkDriver& d) {
         const int count = d.memo().value(QStringLiteral("questions")).toInt();
         for (int index = 0; index < count; ++index) {
             QQuickItem* card = d.reveal(QStringLiteral("prestart-question-%1").arg(index));
             // The Yes button is looked up inside its own card, since the other questions' buttons
             // carry the same name.
             QQuickItem* yes = app::childNamed(d, card, QStringLiteral("prestart-answer-yes"));
             d.click(yes, QStringLiteral("Yes on question %1").arg(index + 1));
             // Either property may tell that the answer was taken. Waiting here keeps the next
             // reveal from scrolling on before the click has had its effect. The messages count
             // from 1, so index 0 is reported as question 1.
             d.waitFor([&] { return yes->property("checked").toBool() || yes->property("selected").toBool(); },
                       QStringLiteral("question %1 did not take its Yes").arg(index + 1));
         }
         QQuickItem* hours = d.reveal(QStringLiteral("prestart-meter-hours"));
         // Above any hour meter the demo fleet carries, so the reading never looks backwards.
         d.click(app::childNamed(d, hours, QStringLiteral("prestart-meter-input")), QStringLiteral("Hours"));
         d.typeText(QStringLiteral("9100"));
         d.waitFor([&] { return !d.shown(QStringLiteral("prestart-meters-warning")); },
                   QStringLiteral("a reading above the last one is said to be lower"));
         // The outcome follows from the answers and already reads Pass, although the checklist
         // cannot be completed yet; what is still missing is told apart from it, in the footer.
         if (offlineWalkText(d.shown(QStringLiteral("prestart-outcome"))) != QLatin1String("Outcome: Pass"))
             d.fail(QStringLiteral("every Yes gives \"%1\"")
                        .arg(offlineWalkText(d.shown(QStringLiteral("prestart-outcome")))));
         offlineWalkMissing(d, QStringLiteral("A photo is required"));
     }},
    {"prestart/photo",
     [](WalkDriver& d) {
         // The person's picture waits in their Pictures folder, where the chooser opens.
         const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
         QImage picture(640, 480, QImage::Format_RGB32);
         picture.fill(QColor(200, 150, 60));
         // The order of the checks counts: an empty path must not reach mkpath, and the folder
         // must exist before the save. mkpath also succeeds for a folder that is already there.
         // The picture is written as PNG because of the name's suffix.
         if (pictures.isEmpty() || !QDir().mkpath(pictures) || !picture.save(QDir(pictures).filePath(pictureName)))
             d.fail(QStringLiteral("the walk's picture could not be put into the Pictures folder"));
         // Found by its title because the question that needs the photo has no fixed number here.
         QQuickItem* card = offlineWalkQuestion(d, photoQuestion);
         d.click(app::childNamed(d, card, QStringLiteral("prestart-photo-add")),
                 QStringLiteral("Choose the required photo"));
         d.clickText(pictureName);
         d.clickText(QStringLiteral("Open"));
         // The chooser closing does not mean that the photo was taken over, so the wait is for the
         // label on the question's own card.
         d.waitFor(
             [&] {
                 const QList<QQuickItem*> labels =
                     app::itemsNamed(card, QRegularExpression(QStringLiteral("\\Aprestart-photo-label\\z")));
                 return !labels.isEmpty() && offlineWalkText(labels.first()) == QLatin1String("Photo attached");
             },
             QStringLiteral("the bucket's question shows no attached photo"), 10000);
         offlineWalkMissing(d, QStringLiteral("Documents outstanding"));
     }},
    {"prestart/document",
     [](WalkDriver& d) {
         QQuickItem* documents = d.reveal(QStringLiteral("prestart-documents-card"));
         QQuickItem* row = nullptr;
         // The digits in the pattern pick out the rows themselves. The parts inside a row, such as
         // "prestart-document-title" and "prestart-document-open", share the prefix but have no
         // number.
         const QList<QQuickItem*> rows =
             app::itemsNamed(documents, QRegularExpression(QStringLiteral("\\Aprestart-document-[0-9]+\\z")));
         for (QQuickItem* each : rows) {
             if (offlineWalkText(app::childNamed(d, each, QStringLiteral("prestart-document-title"))) == demoDocument)
                 row = each;
         }
         // `row` is used without a check from the next statement on, so this too relies on fail
         // not returning.
         if (!row)
             d.fail(QStringLiteral("the documents card lists no \"%1\"").arg(demoDocument));
         // The list may make the row's delegate anew while the viewer covers it: keep its name.
         const QString rowName = row->objectName();
         d.click(app::childNamed(d, row, QStringLiteral("prestart-document-open")), demoDocument);
         d.waitShown(QStringLiteral("document-pdf-view"), 15000);
         // The page counter is looked up anew each time: the viewer may make its view again.
         const auto counter = [&] { return offlineWalkText(d.shown(QStringLiteral("prestart-pdf-counter"))); };
         // The first page's counter must be there before `seen` starts. An empty first entry would
         // make the first page look like a second one and let a single page pass the check below.
         d.waitFor([&] { return !counter().isEmpty(); }, QStringLiteral("the document shows no page counter"));
         // Paging through: each press shows the next page until the last.
         QStringList seen{counter()};
         // Stops when Next is gone or disabled, or after 8 presses. A document of three pages
         // takes two presses and leaves three entries in `seen`; the third round finds the button
         // disabled and ends the loop.
         for (int press = 0; press < 8; ++press) {
             QQuickItem* next = d.shown(QStringLiteral("prestart-pdf-next"));
             if (!next || !next->isEnabled())
                 break;
             d.click(next, QStringLiteral("the next page"));
             // A counter that is empty while the viewer makes its view again also differs from the
             // last one seen, so it is ruled out first; otherwise it would be noted as a page.
             d.waitFor([&] { return !counter().isEmpty() && counter() != seen.last(); },
                       QStringLiteral("the next page did not come"));
             seen << counter();
         }
         if (seen.size() < 2)
             d.fail(QStringLiteral("the document shows one page only: %1").arg(seen.join(u", ")));
         // The step's own picture is of the checklist after; this one is of the document.
         d.screenshot(QStringLiteral("prestart-document-viewer"));
         d.click(QStringLiteral("document-confirm"));
         d.waitShown(QStringLiteral("prestart-checklist-page"));
         d.waitFor(
             [&] {
                 // The row is fetched by its name at each poll, as the `row` pointer from before
                 // the viewer may no longer be valid.
                 return app::childNamed(d, d.reveal(rowName), QStringLiteral("prestart-document-read"))
                     ->property("checked")
                     .toBool();
             },
                   QStringLiteral("\"I have read this document\" is not ticked after the viewer"));
         offlineWalkMissing(d, QStringLiteral("Signature required"));
     }},
    {"prestart/signature",
     [](WalkDriver& d) {
         QQuickItem* pad = d.reveal(QStringLiteral("signature-pad-surface"));
         const qreal w = pad->width();
         const qreal h = pad->height();
         // The strokes are fractions of the pad, so they stay inside it at any size. On a pad of
         // 400 by 200 the first runs from (60, 140) to (180, 60) and the second from (180, 120) to
         // (340, 80).
         d.drag(pad, QPointF(w * 0.15, h * 0.7), QPointF(w * 0.45, h * 0.3), 16);
         d.drag(pad, QPointF(w * 0.45, h * 0.6), QPointF(w * 0.85, h * 0.4), 16);
         d.waitFor([&] { return !d.shown(QStringLiteral("signature-pad-hint")); },
                   QStringLiteral("the pad still says \"Sign here\" after two strokes"));
         QQuickItem* submit = d.reveal(QStringLiteral("prestart-submit"));
         // The signature was the last thing the footer asked for, so the button should now become
         // enabled. It may take a moment after the stroke, hence the wait.
         d.waitFor([&] { return submit->isEnabled(); },
                   QStringLiteral("the checklist still cannot be completed: ")
                       + offlineWalkText(d.shown(QStringLiteral("prestart-blocked-reason"))));
         if (offlineWalkText(submit) != QLatin1String("Complete pre-start"))
             d.fail(QStringLiteral("the footer's button reads \"%1\"").arg(offlineWalkText(submit)));
     }},
    {"prestart/complete",
     [](WalkDriver& d) {
         d.click(QStringLiteral("prestart-submit"));
         // The title is checked in its wording too, as the result page being shown does not by
         // itself say that the pre-start is complete.
         QQuickItem* title = d.waitShown(QStringLiteral("result-title"), 10000);
         if (offlineWalkText(title) != QLatin1String("Pre-start complete"))
             d.fail(QStringLiteral("the result page reads \"%1\"").arg(offlineWalkText(title)));
     }},
    {"prestart/uploaded",
     [](WalkDriver& d) {
         d.click(QStringLiteral("result-done"));
         d.waitFor([&] { return offlineWalkHomeListed(d); },
                   QStringLiteral("Done did not lead back to the pre-start home"), 10000);
         // The recorded pre-start starts a sync that sends it; a pull asks again should the first
         // have come too soon.
         const auto waiting = [&] { return d.shown(QStringLiteral("prestart-home-waiting")) != nullptr; };
         // The upload may be over before this look, so a missing notice is fine and its wording is
         // checked only while it shows. The count of 1 is the pre-start just completed.
         if (QQuickItem* notice = d.shown(QStringLiteral("prestart-home-waiting-text"))) {
             const QString text = offlineWalkText(notice);
             if (text != QLatin1String("1 pre-start waiting to upload. They are saved on this device."))
                 d.fail(QStringLiteral("the upload notice reads \"%1\"").arg(text));
         }
         // The first wait may fail without failing the step: its WalkFailure is caught, and the
         // list is pulled down 300 pixels from near its top to ask for another sync. The second
         // wait lies outside the try block, so its failure does end the step.
         try {
             d.waitFor([&] { return !waiting(); }, QStringLiteral("the upload notice stays"), 10000);
         } catch (const WalkFailure&) {
             QQuickItem* list = d.shown(QStringLiteral("prestart-home-list"));
             d.drag(list, QPointF(list->width() / 2, 20), QPointF(list->width() / 2, 320), 20);
             d.waitFor([&] { return !waiting(); },
                       QStringLiteral("the upload notice is still shown after a sync was pulled for"), 15000);
         }
     }},
};

} // namespace
} // namespace vantorel::walks
