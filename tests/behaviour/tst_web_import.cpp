// Web commands, the copy of the name, and the import of a file, dropped or
// chosen in the file dialog that Ctrl+O opens.
#include "test_files.h"
#include "window_fixture.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>

using fixture::Window;

namespace {

// Tests the program's web commands, its copying of the drug name, and the import of a database
// file either dropped on the window or chosen in the file dialog that Ctrl+O opens. The helpers at
// the top send synthetic drag events or drive the file dialog, and let a fixture::DialogScript
// answer the import's own dialogs in turn. The import tests fix the state before the import, then
// compare dialog titles, dialog texts, the cursor, the loaded line count, CisFilePath, the status
// panels and the copies on disk against what each case expects. Each test builds a fresh Window
// fixture, and most call open() on it before using it.
const QString Agency = u"http://agence-prd.ansm.sante.fr"_s;

// Uses the encoded form so that expectations can be written with their percent-escapes, such as
// %2F for a slash inside a name.
QString urlText(const QUrl &u)
{
    return QString::fromLatin1(u.toEncoded());
}

// Drags files over `target` and drops them there, as the desktop does.
// Returns whether the drag was accepted.
bool dropFiles(QWidget *target, const QStringList &paths)
{
    // One payload serves all three events below, so the drop carries the same URLs and text the
    // enter event was judged on.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // File managers offer the paths as text too, which a text box would take.
    mime.setText(paths.join(u'\n'));
    // The centre of the target, so the drop lands inside it whatever its size.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Stops at the first event that is refused, so a target that refuses the enter never sees a
    // move or a drop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Drops `paths` on `target`, then waits until `dialogs` has answered every
// dialog it expects and none is left up.
bool dropAndAnswer(QWidget *target, const QStringList &paths, fixture::DialogScript &dialogs)
{
    // Armed before the drop, because the confirmation dialog opens while the drop event is still
    // being handled.
    dialogs.arm();
    // Succeeds only when the drop was accepted, every scripted answer was given, and no modal
    // dialog remains open, for example an unexpected third message box.
    return dropFiles(target, paths) && QTest::qWaitFor([&dialogs] {
               return dialogs.done() && QApplication::activeModalWidget() == nullptr;
           });
}

// Ctrl+O on `from`, then `action` on the file dialog it opens. A dialog of
// another kind is closed; one the action leaves open is closed shortly after,
// so that a failing test ends rather than hangs. Returns whether a file
// dialog came.
bool onCtrlO(QWidget *from, const std::function<void(QFileDialog *)> &action)
{
    // Shared so that the flag set inside the callback is still there when the callback's copy of
    // the lambda has gone.
    auto isFileDialog = std::make_shared<bool>(false);
    auto seen = modal::onNextModal([isFileDialog, action](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // The timer is parented to the dialog, so it is dropped if the dialog is destroyed first;
        // after 2000 ms it closes a dialog that is still visible.
        QTimer::singleShot(2000, w, [w] {
            if (w->isVisible())
                w->close();
        });
        if (!dialog) {
            w->close();
            return;
        }
        *isFileDialog = true;
        action(dialog);
    });
    QTest::keyClick(from, Qt::Key_O, Qt::ControlModifier);
    // False both when no modal dialog appeared at all and when the one that appeared was not a
    // file dialog.
    return seen->seen && *isFileDialog;
}

QLineEdit *fileNameBox(QFileDialog *dialog)
{
    // Looks the name box up by object name; findChild gives nullptr when no child has that name,
    // and callers test for that.
    return dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
}

// Pastes `path` into the file dialog's name box (Ctrl+V) and presses Enter,
// as a keyboard user does with a path at hand. Typed a letter at a time, a
// path would have the dialog select each folder on the way in its list.
void pastePathAndEnter(QFileDialog *dialog, const QString &path)
{
    QLineEdit *name = fileNameBox(dialog);
    // Without a name box there is nothing to paste into, so the dialog stays open until the
    // two-second close in onCtrlO.
    if (!name)
        return;
    QGuiApplication::clipboard()->setText(path);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Return);
}

// Ctrl+O on `from`, `path` chosen in the file dialog, then `dialogs` answers
// the import's own dialogs.
bool chooseAndAnswer(QWidget *from, const QString &path, fixture::DialogScript &dialogs)
{
    // Armed only after the path has been entered, so the scripted answers are kept for the dialogs
    // that follow the file dialog rather than spent on it.
    const bool chosen = onCtrlO(from, [&dialogs, path](QFileDialog *dialog) {
        pastePathAndEnter(dialog, path);
        dialogs.arm();
    });
    // The same end condition as dropAndAnswer, so both routes finish in the same state and can be
    // compared.
    return chosen && QTest::qWaitFor([&dialogs] {
               return dialogs.done() && QApplication::activeModalWidget() == nullptr;
           });
}

// The names the file dialog offers in its current folder, in its order.
QStringList offeredNames(QFileDialog *dialog)
{
    QStringList names;
    auto *view = dialog->findChild<QListView *>(u"listView"_s);
    // An empty list when the view or its model cannot be found, which makes the callers' waits
    // time out and their comparisons fail.
    if (!view || !view->model())
        return names;
    const QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        // Rows the view shows but disables are left out, so only names that match the selected
        // filter are counted.
        if (model->flags(index) & Qt::ItemIsEnabled)
            names << index.data().toString();
    }
    // Sorted without regard to case, so Base.TXT, cis.txt and Copie.Txt come out in that order and
    // the expected list does not depend on the order of the folder listing.
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The expected report after a load: entries fills in the count, and copied chooses the sentence
// about the copy kept beside the program or the one about the copy that failed; reportText(2,
// true) is the report for the two otherLines with a copy made.
QString reportText(qsizetype entries, bool copied)
{
    return fixture::uniformBreaks(
        u"Le fichier \"CIS.TXT\" a été correctement chargé\r\n\r\nIl comporte %1 entrée(s)\r\n\r\n"_s
            .arg(entries)
        + (copied
               ? u"Une copie en sera conservée à côté du programme, vous pouvez supprimer le fichier CIS.TXT déposé"_s
               : u"La copie à côté du programme n'a pas pu être faite : conservez le fichier CIS.TXT déposé"_s)
        + u"\r\n\r\nVous pouvez commencer la recherche ..."_s);
}

// The expected confirmation text, with the path exactly as the caller gives it; callers pass
// native separators.
QString questionText(const QString &path)
{
    return fixture::uniformBreaks(
        u"Charger le fichier ?\r\n\r\n"_s + path
        + u"\r\n\r\nLe Chargement complet de près de 30.000 médicaments peut prendre quelques petites secondes, merci de patienter ..."_s);
}

// Two tab-separated records, codes 70000001 and 70000002, whose names both start with AUTRE, so a
// search for AUTRE on a loaded copy of them lists two rows.
const QStringList otherLines = {
    u"70000001\tAUTRE PRODUIT A\tgel\tcutanée\tAutorisation active\tProcédure nationale\tCommercialisée\t01/01/2020\t\t\t X\tNon"_s,
    u"70000002\tAUTRE PRODUIT B\tgel\tcutanée\tAutorisation active\tProcédure nationale\tCommercialisée\t01/01/2020\t\t\t X\tNon"_s,
};

} // namespace

// Qt Test class whose private slots run in declaration order; each *_data slot feeds the rows of
// the slot of the same name without that suffix.
class TestWebImport : public QObject
{
    Q_OBJECT

private slots:
    // Web buttons, the label double-click, menu items and copying the name.
    void webButtons_data();
    void webButtons();
    void labelDoubleClickOnEmptyBox();
    void menuItems_data();
    void menuItems();
    void copyName();
    void ctrlCInTheSearchBox();

    // Imports by drop, including refusals, failures and where the copy goes.
    void importDroppedFile_data();
    void importDroppedFile();
    void importCancelled();
    void failedImportKeepsTheDatabase_data();
    void failedImportKeepsTheDatabase();
    void importKeepsTheResults();
    void importThenQuitKeepsTheOldPath();
    void copyNeverReplacesProgramFiles_data();
    void copyNeverReplacesProgramFiles();
    void failedCopyIsReported();
    void importCopyFoundAgain_data();
    void importCopyFoundAgain();
    void textDropsStillReachTheBoxes();

    // Imports through Ctrl+O and the file dialog.
    void ctrlOImportsLikeADrop_data();
    void ctrlOImportsLikeADrop();
    void fileDialogLeftChangesNothing_data();
    void fileDialogLeftChangesNothing();
    void fileDialogStartFolder_data();
    void fileDialogStartFolder();
    void fileDialogOffersTextFilesFirst();
};

// Each row gives the two box texts and the two URLs expected from them; the extract URL is built
// on Agency.
void TestWebImport::webButtons_data()
{
    QTest::addColumn<QString>("cis");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extract");
    QTest::addColumn<QString>("reference");

    QTest::newRow("plain") << u"60003620"_s << u"DOLIPRANE"_s
                           << Agency + u"/php/ecodex/extrait.php?specid=60003620"_s
                           << u"http://www.vidal.fr/recherche/index/q:DOLIPRANE/"_s;
    // Leading and trailing blanks and tabs are removed before the text goes into either URL.
    QTest::newRow("blanks around are trimmed")
        << u" \t60003620  "_s << u"  DOLIPRANE "_s
        << Agency + u"/php/ecodex/extrait.php?specid=60003620"_s
        << u"http://www.vidal.fr/recherche/index/q:DOLIPRANE/"_s;
    // Blanks only trim to nothing, which leaves both query parts empty while the buttons still
    // produce a URL.
    QTest::newRow("blanks only") << u"   "_s << u"   "_s
                                 << Agency + u"/php/ecodex/extrait.php?specid="_s
                                 << u"http://www.vidal.fr/recherche/index/q:/"_s;
    QTest::newRow("slash, comma, blanks and accents are encoded")
        << u"63000002"_s << u"ABACAVIR/LAMIVUDINE ARROW 600 mg/300 mg, comprimé pelliculé"_s
        << Agency + u"/php/ecodex/extrait.php?specid=63000002"_s
        << u"http://www.vidal.fr/recherche/index/q:ABACAVIR%2FLAMIVUDINE%20ARROW%20600%20mg%2F300%20mg%2C%20comprim%C3%A9%20pellicul%C3%A9/"_s;
    // Every &, =, #, ? and % in the input is percent-encoded, so "1&x=2#y" stays one specid value
    // instead of adding a parameter and a fragment.
    QTest::newRow("URL delimiters cannot change the URL")
        << u"1&x=2#y"_s << u"A&B?C#D%E"_s
        << Agency + u"/php/ecodex/extrait.php?specid=1%26x%3D2%23y"_s
        << u"http://www.vidal.fr/recherche/index/q:A%26B%3FC%23D%25E/"_s;
    QTest::newRow("empty name") << u"1"_s << QString()
                                << Agency + u"/php/ecodex/extrait.php?specid=1"_s
                                << u"http://www.vidal.fr/recherche/index/q:/"_s;
}

void TestWebImport::webButtons()
{
    QFETCH(QString, cis);
    QFETCH(QString, name);
    QFETCH(QString, extract);
    QFETCH(QString, reference);
    Window f;
    QVERIFY(f.open());
    // Disabled while the boxes are empty, enabled once they have text.
    QVERIFY(!f.w->btn_Extrait->isEnabled());
    f.w->Edit_CIP->setText(cis);
    f.w->Edit_NOM->setText(name);
    QVERIFY(f.w->btn_Extrait->isEnabled());
    QVERIFY(f.w->btn_VIDAL->isEnabled());

    QTest::mouseClick(f.w->btn_Extrait, Qt::LeftButton);
    QTest::mouseClick(f.w->btn_VIDAL, Qt::LeftButton);
    // A double-click on the CIS box's label opens the same extract URL as the Extrait button,
    // which is why urls[2] is compared with extract.
    QTest::mouseDClick(f.w->Edit_CIP->label(), Qt::LeftButton);
    // Exactly three URLs: one for each of the two button clicks and one for the double-click, and
    // no more.
    QCOMPARE(f.urls.size(), 3);
    QCOMPARE(urlText(f.urls[0]), extract);
    QCOMPARE(urlText(f.urls[1]), reference);
    QCOMPARE(urlText(f.urls[2]), extract);
    // The commands leave the window as it was.
    QCOMPARE(f.w->Edit_CIP->text(), cis);
    QCOMPARE(f.w->Edit_NOM->text(), name);
}

void TestWebImport::labelDoubleClickOnEmptyBox()
{
    Window f;
    QVERIFY(f.open());
    QCOMPARE(f.w->Edit_CIP->text(), QString());
    QTest::mouseDClick(f.w->Edit_CIP->label(), Qt::LeftButton);
    // Even an empty box opens a URL, with specid left empty.
    QCOMPARE(f.urls.size(), 1);
    QCOMPARE(urlText(f.urls[0]), Agency + u"/php/ecodex/extrait.php?specid="_s);
}

void TestWebImport::menuItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("url");
    // Each row names the QAction by object name, spelled as it stands, and the URL it must open.
    QTest::newRow("download page")
        << u"PAgedetlchragemntdelANSM1"_s << Agency + u"/php/ecodex/telecharger/telecharger.php"_s;
    QTest::newRow("download in one click")
        << u"mnu_DOWNLOAD"_s << Agency + u"/php/ecodex/telecharger/lirecis.php"_s;
    QTest::newRow("urgent messages")
        << u"DGSUrgent1"_s
        << u"https://dgs-urgent.sante.gouv.fr/dgs-urgent/inter/listeMessageBuilder.do?cmd=afficherListe"_s;
}

void TestWebImport::menuItems()
{
    QFETCH(QString, item);
    QFETCH(QString, url);
    Window f;
    QVERIFY(f.open());
    QMenuBar *bar = f.w->MainMenu1;
    // Clicks the menu's own title in the bar so that the menu pops up, as a user opens it, rather
    // than triggering the action directly.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(f.w->Fihcier1->menuAction()).center());
    // Waits, because the popup is shown through the event loop.
    QTRY_VERIFY(f.w->Fihcier1->isVisible());
    auto *action = f.w->findChild<QAction *>(item);
    QVERIFY(action);
    QTest::mouseClick(f.w->Fihcier1, Qt::LeftButton, {},
                      f.w->Fihcier1->actionGeometry(action).center());
    // Waits, because the click on the popup item is handled through the event loop.
    QTRY_COMPARE(f.urls.size(), 1);
    QCOMPARE(urlText(f.urls[0]), url);
}

void TestWebImport::copyName()
{
    QClipboard *cb = QGuiApplication::clipboard();
    Window f;
    QVERIFY(f.open());
    f.search(u"DOLIPRANE"_s);
    // The search fills the name box with the first match's name.
    QCOMPARE(f.w->Edit_NOM->text(), u"DOLIPRANE 1000 mg, comprimé"_s);

    // Shown by the record view, nothing selected: the clipboard is kept.
    cb->setText(u"avant"_s);
    QTest::mouseClick(f.w->btn_copy, Qt::LeftButton);
    QCOMPARE(cb->text(), u"avant"_s);
    // The menu command behaves like the button: no selection, no copy.
    f.w->CopierleNom1->trigger();
    QCOMPARE(cb->text(), u"avant"_s);

    // Entered by Tab, the box selects its whole text, which the button copies.
    f.w->JvCheckListBox1->setFocus();
    QTest::keyClick(f.w->JvCheckListBox1, Qt::Key_Tab);
    QCOMPARE(f.focusName(), u"Edit_NOM"_s);
    QTest::mouseClick(f.w->btn_copy, Qt::LeftButton);
    QCOMPARE(cb->text(), u"DOLIPRANE 1000 mg, comprimé"_s);

    // Only the selected part.
    f.w->Edit_NOM->setSelection(0, 9);
    cb->setText(u"avant"_s);
    QTest::mouseClick(f.w->btn_copy, Qt::LeftButton);
    QCOMPARE(cb->text(), u"DOLIPRANE"_s);
}

void TestWebImport::ctrlCInTheSearchBox()
{
    QClipboard *cb = QGuiApplication::clipboard();
    Window f;
    QVERIFY(f.open());
    f.search(u"DOLIPRANE"_s);
    // The search box's own text is all selected, yet Ctrl+C there does not copy it.
    f.w->Edit1->setFocus();
    f.w->Edit1->selectAll();
    QVERIFY(f.w->Edit1->hasSelectedText());

    // The name box has no selection: Ctrl+C copies nothing at all.
    cb->setText(u"avant"_s);
    QTest::keyClick(f.w->Edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(cb->text(), u"avant"_s);

    // With a selection in the name box, that is what Ctrl+C copies, from the
    // search box as from the list.
    f.w->Edit_NOM->setSelection(10, 4);
    f.w->Edit1->setFocus();
    f.w->Edit1->selectAll();
    QTest::keyClick(f.w->Edit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(cb->text(), u"1000"_s);
    // Reset, so that the second Ctrl+C, from the list, has to copy the text again.
    cb->setText(u"avant"_s);
    f.w->JvCheckListBox1->setFocus();
    QTest::keyClick(f.w->JvCheckListBox1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(cb->text(), u"1000"_s);
}

void TestWebImport::importDroppedFile_data()
{
    QTest::addColumn<QString>("fileName"); // in a folder apart from the program's
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("dropOn"); // control under the pointer
    QTest::addColumn<bool>("severalFiles");

    // Each row varies the file name, the control that receives the drop and the number of files
    // dropped; the last row's empty line list makes an empty file.
    QTest::newRow("cis.txt on the search box") << u"CIS.txt"_s << otherLines << u"Edit1"_s << false;
    QTest::newRow("another name on the list")
        << u"base 2020.txt"_s << otherLines << u"JvCheckListBox1"_s << false;
    // With two files dropped, only the first is loaded; second.txt must not be copied.
    QTest::newRow("several files, first one loaded")
        << u"cis.txt"_s << otherLines << u"Edit_NOM"_s << true;
    QTest::newRow("an empty file") << u"vide.txt"_s << QStringList{} << u"Panel3"_s << false;
}

void TestWebImport::importDroppedFile()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, lines);
    QFETCH(QString, dropOn);
    QFETCH(bool, severalFiles);
    Window f;
    QVERIFY(f.open());
    // The fixture's database starts with seven lines, the baseline that the new count must
    // replace.
    QCOMPARE(f.w->CisLines->count(), 7);
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u'/' + fileName;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(lines)));
    const QString second = elsewhere.path() + u"/second.txt"_s;
    // second.txt holds one valid line, so a load of it would change the count and show up in the
    // checks.
    QVERIFY(fixture::writeFile(second, fixture::crlfJoined({fixture::commonLines().at(0)})));
    const QString panel2 = f.panel(2);
    const QString caption = f.w->windowTitle();

    auto *target = f.w->findChild<QWidget *>(dropOn);
    QVERIFY(target);
    // Drag events on a scroll area go to its viewport, so the list is given its viewport as the
    // target.
    if (auto *list = qobject_cast<QAbstractScrollArea *>(target))
        target = list->viewport();
    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    // One entry per dialog, recorded by beforeAnswer while that dialog is still up.
    QList<int> cursors; // the program's cursor while each dialog is up (-1: the default)
    dialogs.beforeAnswer = [&cursors](int) {
        cursors << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape())
                                                   : -1);
    };
    QVERIFY(dropAndAnswer(target, severalFiles ? QStringList{path, second} : QStringList{path},
                          dialogs));

    QCOMPARE(dialogs.titles, (QStringList{u"Confirmer"_s, u"Informations"_s}));
    // The wait cursor is already set while the confirmation is up, and gone by the time the report
    // is shown.
    QCOMPARE(cursors, (QList<int>{int(Qt::WaitCursor), -1}));
    QCOMPARE(dialogs.texts[0], questionText(QDir::toNativeSeparators(path)));
    // contains rather than equality, so the report may carry more than this text.
    QVERIFY2(dialogs.texts[1].contains(reportText(lines.size(), true)),
             qPrintable(dialogs.texts[1]));
    QCOMPARE(f.w->CisLines->count(), lines.size());
    // A dropped file is named as the system spells paths.
    QCOMPARE(CisFilePath, QDir::toNativeSeparators(path));
    QCOMPARE(f.panel(0), QString::number(lines.size()));
    QCOMPARE(f.panel(3), u"Base de données CIS du "_s + DateText(GetFileDate(path)));
    // Panel 2 and the window title are the same after the import as before it.
    QCOMPARE(f.panel(2), panel2);
    QCOMPARE(f.w->windowTitle(), caption);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The copy beside the program keeps the dropped name.
    QCOMPARE(fixture::readFile(f.dir.path() + u'/' + fileName), fixture::readFile(path));
    QVERIFY(!QFile::exists(f.dir.path() + u"/second.txt"_s));
    f.w->activateWindow();
    // After the import, focus goes to the search box whichever control received the drop.
    QTRY_COMPARE(f.focusName(), u"Edit1"_s);

    // The next search runs on the new file (an empty one: the missing
    // database warning).
    fixture::DialogScript warning({u"Annuler"_s});
    // Armed only for the empty file, whose search brings up one warning, answered with Annuler.
    if (lines.isEmpty())
        warning.arm();
    f.search(u"AUTRE"_s);
    QCOMPARE(warning.texts.size(), lines.isEmpty() ? 1 : 0);
    // Both AUTRE records are found in the new file, and none in the empty one.
    QCOMPARE(f.w->JvCheckListBox1->count(), lines.isEmpty() ? 0 : 2);
}

void TestWebImport::importCancelled()
{
    Window f;
    QVERIFY(f.open());
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/cis.txt"_s;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));
    // State taken before the drop so that each part can be shown to be unchanged after Annuler.
    const QString before = CisFilePath;
    const QStringList panels = {f.panel(0), f.panel(1), f.panel(2), f.panel(3)};
    const QByteArray copy = fixture::readFile(f.cisPath());

    fixture::DialogScript dialogs({u"Annuler"_s});
    dialogs.arm();
    QVERIFY(dropFiles(f.w->Edit1, {path}));
    QTRY_VERIFY(dialogs.done());
    // Gives any further dialog time to appear, so that texts.size() == 1 shows that nothing
    // followed the refused question.
    QTest::qWait(50);
    QCOMPARE(dialogs.texts.size(), 1);
    QCOMPARE(f.w->CisLines->count(), 7);
    QCOMPARE(CisFilePath, before);
    QCOMPARE((QStringList{f.panel(0), f.panel(1), f.panel(2), f.panel(3)}), panels);
    // The copy beside the program is byte for byte as it was before the drop.
    QCOMPARE(fixture::readFile(f.cisPath()), copy);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestWebImport::failedImportKeepsTheDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << u"folder"_s << u"C'est un dossier"_s;
    // gone makes a real file and removes it from inside beforeAnswer before the question is
    // answered.
    QTest::newRow("a file gone before the load") << u"gone"_s << u"Fichier introuvable"_s;
    // A download in progress: the file is still open for writing.
    QTest::newRow("a file still being written")
        << u"writing"_s << u"Le fichier est utilisé par un autre programme"_s;
}

void TestWebImport::failedImportKeepsTheDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Window f;
    QVERIFY(f.open());
    QTemporaryDir elsewhere;
    // The same name serves all three kinds; only the folder kind makes a directory there.
    QString path = elsewhere.path() + u"/dossier"_s;
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));
    // writer is opened only for the writing kind, so the file is still open for writing during the
    // load; it is closed after the dialogs.
    QFile writer(path);
    if (kind == u"writing"_s)
        QVERIFY(writer.open(QIODevice::Append));
    const QString before = CisFilePath;
    const QStringList panels = {f.panel(0), f.panel(1), f.panel(2), f.panel(3)};

    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    if (kind == u"gone"_s) {
        // The file disappears while the user reads the question.
        dialogs.beforeAnswer = [path](int n) {
            // n is the index of the dialog being answered, 0 being the confirmation, so the file
            // is removed before the load is asked for.
            if (n == 0)
                QFile::remove(path);
        };
    }
    QVERIFY(dropAndAnswer(f.w->JvCheckListBox1->viewport(), {path}, dialogs));
    writer.close();
    // The second dialog must give both the common failure sentence and the reason for the case.
    QVERIFY2(dialogs.texts[1].contains(u"Impossible d'ouvrir le fichier"_s),
             qPrintable(dialogs.texts[1]));
    QVERIFY2(dialogs.texts[1].contains(reason), qPrintable(dialogs.texts[1]));
    QCOMPARE(f.w->CisLines->count(), 7);
    QCOMPARE(CisFilePath, before);
    QCOMPARE((QStringList{f.panel(0), f.panel(1), f.panel(2), f.panel(3)}), panels);
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // The database still answers searches, and the close step saves the
    // path that loads.
    f.search(u"PARACETAMOL"_s);
    QCOMPARE(f.w->JvCheckListBox1->count(), 2);
    QTest::mouseClick(f.w->btn_close, Qt::LeftButton);
    QCOMPARE(f.quitRequests, 1);
    // The close saves the path that was loaded before the drop, not the one that failed.
    QCOMPARE(IniReadString(u"ANSM"_s, u"CIS.TXT"_s, QString(), f.iniPath()), before);
}

void TestWebImport::importKeepsTheResults()
{
    Window f;
    QVERIFY(f.open());
    f.search(u"PARACETAMOL"_s);
    // Selects the second row so that the record boxes, title and status lights hold that row's
    // data.
    f.clickRow(1);
    const QStringList boxes = f.boxTexts();
    const QString caption = f.w->windowTitle();
    const bool aut = f.w->JvLED_AUT->status();
    const bool comm = f.w->JvLED_COMM->status();
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/cis.txt"_s;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));

    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    QVERIFY(dropAndAnswer(f.w->Edit_CIP, {path}, dialogs));
    // The store now holds the two new lines.
    QCOMPARE(f.w->CisLines->count(), 2);
    // The list still shows the previous file's rows, and they still read.
    QCOMPARE(f.listedCodes(), (QStringList{u"61234567"_s, u"62000001"_s}));
    QCOMPARE(f.boxTexts(), boxes);
    QCOMPARE(f.w->windowTitle(), caption);
    QCOMPARE(f.w->JvLED_AUT->status(), aut);
    QCOMPARE(f.w->JvLED_COMM->status(), comm);
    QCOMPARE(f.w->Edit1->text(), u"PARACETAMOL"_s);
    f.clickRow(0);
    // Row 0 is still readable after the store changed, and it fills the record boxes with its own
    // code.
    QCOMPARE(f.w->Edit_CIP->text(), u"61234567"_s);
}

void TestWebImport::importThenQuitKeepsTheOldPath()
{
    Window f;
    QVERIFY(f.dir.isValid());
    // Writes the database and a settings file that points at it, then opens without the usual
    // preparation, so the settings file exists before the import.
    QVERIFY(fixture::writeFile(f.cisPath(), fixture::crlfJoined(fixture::commonLines())));
    QVERIFY(fixture::writeFile(f.iniPath(),
                               (u"[ANSM]\r\nCIS.TXT="_s + f.cisPath() + u"\r\n"_s).toUtf8()));
    QVERIFY(f.openAsIs());
    const QByteArray ini = fixture::readFile(f.iniPath());
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/nouveau.txt"_s;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));

    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    QVERIFY(dropAndAnswer(f.w->Edit1, {path}, dialogs));
    f.w->activateWindow();
    // Waits for focus to reach the search box so that the Ctrl+Q below goes to it.
    QTRY_COMPARE(f.focusName(), u"Edit1"_s);

    QTest::keyClick(f.w->Edit1, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(f.quitRequests, 1);
    // The settings file is compared byte for byte: the import followed by Ctrl+Q leaves it as it
    // was.
    QCOMPARE(fixture::readFile(f.iniPath()), ini);
}

void TestWebImport::copyNeverReplacesProgramFiles_data()
{
    QTest::addColumn<QString>("which");
    // Each row makes the dropped file collide with one file in the program's folder.
    QTest::newRow("the settings file's name") << u"ini"_s;
    QTest::newRow("the program's name") << u"program"_s;
    QTest::newRow("the copy itself") << u"copy"_s;
}

void TestWebImport::copyNeverReplacesProgramFiles()
{
    QFETCH(QString, which);
    Window f;
    QVERIFY(f.open());
    const QByteArray programBytes = QByteArrayLiteral("#!/bin/sh\n");
    // Writes a small script at the program's path and gives the settings file a known content, so
    // any overwrite can be seen in the byte comparisons.
    QVERIFY(fixture::writeFile(f.programPath(), programBytes));
    QVERIFY(fixture::writeFile(f.iniPath(), QByteArrayLiteral("[ANSM]\r\nCIS.TXT=x\r\n")));
    const QByteArray iniBytes = fixture::readFile(f.iniPath());
    const QByteArray cisBytes = fixture::readFile(f.cisPath());

    QTemporaryDir elsewhere;
    QString path;
    if (which == u"copy"_s) {
        // For the copy row, the dropped file is the fixture's own database file.
        path = f.cisPath();
    } else {
        // For the other two rows, a file of otherLines in another folder carries the same name as
        // the settings file or the program file.
        path = elsewhere.path() + u'/'
               + QFileInfo(which == u"ini"_s ? f.iniPath() : f.programPath()).fileName();
        QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));
    }
    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    QVERIFY(dropAndAnswer(f.w->Edit1, {path}, dialogs));

    const bool copy = which == u"copy"_s;
    // Dropping the copy itself loads its seven lines with the report that the copy was not made;
    // dropping a look-alike loads two lines with the report that it was.
    QVERIFY2(dialogs.texts[1].contains(reportText(copy ? 7 : 2, copy)),
             qPrintable(dialogs.texts[1]));
    // Whatever the report says, none of the three files in the program's folder has changed.
    QCOMPARE(fixture::readFile(f.programPath()), programBytes);
    QCOMPARE(fixture::readFile(f.iniPath()), iniBytes);
    QCOMPARE(fixture::readFile(f.cisPath()), cisBytes);
    // The loaded path is the dropped one in every row.
    QCOMPARE(CisFilePath, QDir::toNativeSeparators(path));
}

void TestWebImport::failedCopyIsReported()
{
    // An installed copy whose per-user data folder cannot be made (a file
    // stands where it would go): the copy fails, the file is loaded anyway.
    Window f;
    QVERIFY(f.dir.isValid());
    const PerUserFolders home(f.dir.path());
    QVERIFY(QDir().mkpath(home.dataRoot()));
    // A plain file takes the place of the data folder, so the folder cannot be created.
    QVERIFY(fixture::writeFile(home.data(), "not a folder"));
    f.installedAt = installedProgramPath();
    QVERIFY(f.open());
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/cis.txt"_s;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));

    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    QVERIFY(dropAndAnswer(f.w->Edit1, {path}, dialogs));
    // reportText(2, false): the two lines are loaded, and the report says that no copy was made.
    QVERIFY2(dialogs.texts[1].contains(reportText(2, false)), qPrintable(dialogs.texts[1]));
    QCOMPARE(f.w->CisLines->count(), 2);
    // The dropped file is still there, since no copy exists to replace it.
    QVERIFY(QFile::exists(path));
}

void TestWebImport::importCopyFoundAgain_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("deep"); // a path longer than a settings value read whole
    // Each row sets whether the program runs as installed and whether the drop comes from a path
    // too long for the settings file.
    QTest::newRow("portable: beside the program") << false << false;
    QTest::newRow("installed: per-user data folder") << true << false;
    QTest::newRow("dropped from a very deep folder") << false << true;
}

void TestWebImport::importCopyFoundAgain()
{
    // The agency's own file name, dropped, confirmed, saved at close, then
    // deleted as the report advises: the next start finds the copy.
    QFETCH(bool, installed);
    QFETCH(bool, deep);
    Window f;
    QVERIFY(f.dir.isValid());
    const PerUserFolders home(f.dir.path());
    if (installed)
        f.installedAt = installedProgramPath();
    // The arguments to open are fixture options, given here as they stand.
    QVERIFY(f.open({}, false));
    QTemporaryDir elsewhere;
    QString folder = elsewhere.path();
    // Nine folders of 250 letters: the path outgrows what a settings value
    // gives back whole at the next start.
    for (int i = 0; deep && i < 9; ++i)
        folder += u'/' + QString(250, QChar(u'a' + i));
    QVERIFY(QDir().mkpath(folder));
    const QString dropped = folder + u"/CIS_bdpm.txt"_s;
    // Makes sure the deep path really is longer than IniLongestValue, so that the row tests what
    // it names.
    QVERIFY(dropped.size() > IniLongestValue || !deep);
    QVERIFY(fixture::writeFile(dropped, fixture::crlfJoined(otherLines)));

    fixture::DialogScript dialogs({u"OK"_s, u"OK"_s});
    QVERIFY(dropAndAnswer(f.w->Edit1, {dropped}, dialogs));
    QVERIFY2(dialogs.texts[1].contains(reportText(2, true)), qPrintable(dialogs.texts[1]));
    // An installed program keeps the copy in the per-user data folder; a portable one keeps it in
    // the program's folder.
    const QString copy = (installed ? home.data() + u'/' : asProgramFolder(f.dir.path() + u'/'))
                         + u"CIS_bdpm.txt"_s;
    QCOMPARE(fixture::readFile(copy), fixture::readFile(dropped));

    QVERIFY(f.w->close());
    QCOMPARE(f.quitRequests, 1);
    // The installed program's settings file lives in the per-user config folder.
    const QString ini = installed ? home.config() + u"/Verdane.INI"_s : f.iniPath();
    // A path too long to come back whole is saved as the copy's.
    const QString saved = deep ? copy : QDir::toNativeSeparators(dropped);
    QVERIFY2(fixture::readFile(ini).contains((u"CIS.TXT="_s + saved + u"\r\n"_s).toUtf8()),
             qPrintable(ini));
    // Deleted as the report advises, so the next start can only find the copy.
    QVERIFY(QFile::remove(dropped));

    // Destroys the first window before opening a second, as a new start does.
    f.w.reset();
    QVERIFY(f.openAsIs());
    QCOMPARE(CisFilePath, copy);
    QCOMPARE(f.w->CisLines->count(), 2);
    // The status line dates the database from the copy's file date.
    QCOMPARE(f.panel(3), u"Base de données CIS du "_s + DateText(GetFileDate(copy)));
    if (installed) { // nothing went beside the installed program
        const QString beside = QFileInfo(installedProgramPath()).path();
        QVERIFY(!QFile::exists(beside + u"/Verdane.INI"_s));
        QVERIFY(!QFile::exists(beside + u"/CIS_bdpm.txt"_s));
    }
}

void TestWebImport::textDropsStillReachTheBoxes()
{
    Window f;
    QVERIFY(f.open());
    QMimeData mime;
    mime.setText(u"TEXTE"_s);
    const QPoint at = f.w->Edit_NOM->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.w->Edit_NOM, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.w->Edit_NOM, &drop);
    QCOMPARE(f.w->Edit_NOM->text(), u"TEXTE"_s);
    QTest::qWait(50);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(f.w->CisLines->count(), 7);
}

void TestWebImport::ctrlOImportsLikeADrop_data()
{
    // Each row sets the control that has the focus, how the file is made to fail, the answers
    // given, and whether the file should load.
    QTest::addColumn<QString>("from"); // the control with the focus
    QTest::addColumn<QString>("kind"); // plain; writing: still open for writing; gone
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("loads");

    const QStringList ok = {u"OK"_s, u"OK"_s};
    QTest::newRow("from the search box") << u"Edit1"_s << u"plain"_s << ok << true;
    QTest::newRow("from the result list") << u"JvCheckListBox1"_s << u"plain"_s << ok << true;
    QTest::newRow("from a record box, cancelled")
        << u"Edit_NOM"_s << u"plain"_s << QStringList{u"Annuler"_s} << false;
    QTest::newRow("a file still being written") << u"Edit1"_s << u"writing"_s << ok << false;
    QTest::newRow("a file gone while the question is up")
        << u"JvCheckListBox1"_s << u"gone"_s << ok << false;
}

void TestWebImport::ctrlOImportsLikeADrop()
{
    // The same file imported by a drop, then by Ctrl+O and the file dialog,
    // each in a fresh window: the same dialogs, texts, cursor and outcome.
    QFETCH(QString, from);
    QFETCH(QString, kind);
    QFETCH(QStringList, answers);
    QFETCH(bool, loads);
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/nouveau.txt"_s;

    // What one route observed, so the drop and the keyboard route can be compared field by field;
    // count starts at -1 so that a route that never stored a count stands out.
    struct Seen
    {
        QStringList titles, texts;
        QList<int> cursors; // the program's cursor while each dialog is up (-1: the default)
        qsizetype count = -1;
        bool chosenIsCurrent = false;
        QStringList panels;
        QByteArray copy;
    } seen[2];
    // Pass 0 drops the file, pass 1 opens it through Ctrl+O, each in a fresh window.
    for (int byKeyboard = 0; byKeyboard < 2; ++byKeyboard) {
        Window f;
        QVERIFY(f.open());
        // Written again on each pass, because the gone case deletes it during the first pass.
        QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));
        QFile writer(path);
        if (kind == u"writing"_s)
            QVERIFY(writer.open(QIODevice::Append));
        auto *control = f.w->findChild<QWidget *>(from);
        QVERIFY(control);
        control->setFocus();

        Seen &s = seen[byKeyboard];
        fixture::DialogScript dialogs(answers);
        // Records the cursor for every dialog, and in the gone case removes the file before the
        // question is answered.
        dialogs.beforeAnswer = [&s, &kind, &path](int n) {
            s.cursors << (QApplication::overrideCursor()
                              ? int(QApplication::overrideCursor()->shape())
                              : -1);
            if (kind == u"gone"_s && n == 0)
                QFile::remove(path);
        };
        if (byKeyboard) {
            QVERIFY(chooseAndAnswer(control, path, dialogs));
        } else {
            // Drops on a scroll area go to its viewport; the keyboard route keeps the control
            // itself, since that is where Ctrl+O is pressed.
            auto *list = qobject_cast<QAbstractScrollArea *>(control);
            QVERIFY(dropAndAnswer(list ? list->viewport() : control, {path}, dialogs));
        }
        writer.close();
        s.titles = dialogs.titles;
        s.texts = dialogs.texts;
        s.count = f.w->CisLines->count();
        s.chosenIsCurrent = CisFilePath == QDir::toNativeSeparators(path);
        s.panels = QStringList{f.panel(0), f.panel(1), f.panel(2), f.panel(3)};
        // The copy under the dropped name in the fixture folder; an empty array when the import
        // made none.
        s.copy = fixture::readFile(f.dir.filePath(u"nouveau.txt"_s));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        f.w->activateWindow();
        // Focus goes to the search box after a load and stays on the starting control otherwise.
        QTRY_COMPARE(f.focusName(), loads ? u"Edit1"_s : from);
    }

    QCOMPARE(seen[1].titles, seen[0].titles);
    QCOMPARE(seen[1].texts, seen[0].texts);
    QCOMPARE(seen[1].cursors, seen[0].cursors);
    QCOMPARE(seen[1].count, seen[0].count);
    QCOMPARE(seen[1].chosenIsCurrent, seen[0].chosenIsCurrent);
    QCOMPARE(seen[1].panels, seen[0].panels);
    QCOMPARE(seen[1].copy, seen[0].copy);
    // And that is the import as the drop tests above know it.
    QCOMPARE(seen[1].titles.value(0), u"Confirmer"_s);
    QCOMPARE(seen[1].texts.value(0), questionText(QDir::toNativeSeparators(path)));
    // A load leaves the two new lines; a cancel or failure leaves the fixture's seven.
    QCOMPARE(seen[1].count, loads ? otherLines.size() : 7);
    QCOMPARE(seen[1].chosenIsCurrent, loads);
    // For writing and gone, the second dialog reports the failure.
    if (kind != u"plain"_s)
        QVERIFY2(seen[1].texts.value(1).contains(u"Impossible d'ouvrir le fichier"_s),
                 qPrintable(seen[1].texts.value(1)));
}

void TestWebImport::fileDialogLeftChangesNothing_data()
{
    QTest::addColumn<QString>("from");
    // With escape the dialog is left by Escape; otherwise a path is pasted first and then the
    // Cancel button is clicked, so a name in the box is not enough to import.
    QTest::addColumn<bool>("escape"); // else the dialog's cancel button, a file typed first
    QTest::newRow("Escape, from the search box") << u"Edit1"_s << true;
    QTest::newRow("cancel button, from the result list") << u"JvCheckListBox1"_s << false;
}

void TestWebImport::fileDialogLeftChangesNothing()
{
    QFETCH(QString, from);
    QFETCH(bool, escape);
    Window f;
    QVERIFY(f.open());
    f.search(u"PARACETAMOL"_s);
    QTemporaryDir elsewhere;
    const QString path = elsewhere.path() + u"/cis.txt"_s;
    QVERIFY(fixture::writeFile(path, fixture::crlfJoined(otherLines)));
    // The store's address, so that the test can tell that no new store was made and not merely
    // that the counts are equal.
    const CisStore *store = f.w->CisLines.get();
    const QString before = CisFilePath;
    const QStringList panels = {f.panel(0), f.panel(1), f.panel(2), f.panel(3)};
    const QStringList boxes = f.boxTexts();
    const QByteArray copy = fixture::readFile(f.cisPath());
    auto *control = f.w->findChild<QWidget *>(from);
    QVERIFY(control);
    control->setFocus();

    QVERIFY(onCtrlO(control, [escape, path](QFileDialog *dialog) {
        if (escape) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
            return;
        }
        QGuiApplication::clipboard()->setText(path);
        QTest::keyClick(fileNameBox(dialog), Qt::Key_V, Qt::ControlModifier);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        // Clicks only if the dialog has a Cancel button; otherwise the two-second close in onCtrlO
        // ends it.
        if (buttons && buttons->button(QDialogButtonBox::Cancel))
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }));
    // Leaves time for anything the dialog might start once it has closed.
    QTest::qWait(100);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(f.w->CisLines.get(), store);
    QCOMPARE(CisFilePath, before);
    QCOMPARE((QStringList{f.panel(0), f.panel(1), f.panel(2), f.panel(3)}), panels);
    QCOMPARE(f.boxTexts(), boxes);
    // The PARACETAMOL results are still listed.
    QCOMPARE(f.listedCodes(), (QStringList{u"61234567"_s, u"62000001"_s}));
    QCOMPARE(fixture::readFile(f.cisPath()), copy);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    f.w->activateWindow();
    // Focus goes back to the control that had it when Ctrl+O was pressed.
    QTRY_COMPARE(f.focusName(), from);
}

void TestWebImport::fileDialogStartFolder_data()
{
    // One row where the database's folder still exists and one where it has been removed since
    // start-up.
    QTest::addColumn<bool>("folderRemoved"); // the database's folder, gone since start-up
    QTest::newRow("the database's folder") << false;
    QTest::newRow("the database's folder gone: home") << true;
}

void TestWebImport::fileDialogStartFolder()
{
    QFETCH(bool, folderRemoved);
    Window f;
    QVERIFY(f.dir.isValid());
    const QString folder = f.dir.filePath(u"base"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString database = folder + u"/CIS_bdpm.txt"_s;
    QVERIFY(fixture::writeFile(database, fixture::crlfJoined(otherLines)));
    // Points the settings file at a database in a subfolder, so the expected start folder differs
    // from the fixture folder.
    QVERIFY(fixture::writeFile(f.iniPath(), (u"[ANSM]\r\nCIS.TXT="_s + database).toUtf8()));
    QVERIFY(f.openAsIs());
    QCOMPARE(CisFilePath, database);
    if (folderRemoved)
        QVERIFY(QDir(folder).removeRecursively());

    QString directory, caption;
    QStringList filters;
    QString filter;
    // Filled in inside the dialog callback and checked after it returns, so that a failed check
    // does not leave the dialog open.
    bool modal = false, ownedByWindow = false, nameBoxFocused = false;
    QVERIFY(onCtrlO(f.w->Edit1, [&](QFileDialog *dialog) {
        directory = dialog->directory().absolutePath();
        caption = dialog->windowTitle();
        filters = dialog->nameFilters();
        filter = dialog->selectedNameFilter();
        modal = dialog->isModal();
        ownedByWindow = dialog->parentWidget() == f.w.get();
        nameBoxFocused = fileNameBox(dialog) && dialog->focusWidget() == fileNameBox(dialog);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    }));
    // The dialog opens in the folder of the loaded database, or in the home folder once that
    // folder is gone.
    QCOMPARE(directory, folderRemoved ? QDir::homePath() : folder);
    QCOMPARE(caption, u"Ouvrir un fichier CIS"_s);
    QCOMPARE(filters, (QStringList{u"Fichiers texte (*.txt *.TXT)"_s, u"Tous les fichiers (*)"_s}));
    // The text-file filter comes first and is the one selected when the dialog opens.
    QCOMPARE(filter, filters.value(0));
    QVERIFY(modal);
    QVERIFY(ownedByWindow);
    QVERIFY(nameBoxFocused);
}

void TestWebImport::fileDialogOffersTextFilesFirst()
{
    // The agency's file comes as CIS_bdpm.txt; copies made on other systems
    // may have any letter case.
    Window f;
    QVERIFY(f.open());
    // Two text files differing only in the case of their extension, plus two that are not text
    // files, beside the fixture's own cis.txt.
    for (const QString &name : {u"Base.TXT"_s, u"Copie.Txt"_s, u"image.png"_s, u"notes"_s})
        QVERIFY(fixture::writeFile(f.dir.filePath(name), "x"));
    QStringList textFiles, allFiles;
    QVERIFY(onCtrlO(f.w->Edit1, [&](QFileDialog *dialog) {
        // The folder is read in the background; the comparisons below judge.
        (void)QTest::qWaitFor([dialog] { return offeredNames(dialog).size() >= 3; });
        textFiles = offeredNames(dialog);
        // Switches to the second filter, which lists every file, and waits for the PNG to show up.
        dialog->selectNameFilter(dialog->nameFilters().value(1));
        (void)QTest::qWaitFor([dialog] { return offeredNames(dialog).contains(u"image.png"_s); });
        allFiles = offeredNames(dialog);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    }));
    // All three text files, whatever the case of their extension, in case-insensitive order, and
    // nothing else.
    QCOMPARE(textFiles.join(u", "_s), u"Base.TXT, cis.txt, Copie.Txt"_s);
    QVERIFY2(allFiles.contains(u"image.png"_s) && allFiles.contains(u"notes"_s),
             qPrintable(allFiles.join(u", "_s)));
}

// Expands to the main function that creates the application and runs every slot of TestWebImport.
QTEST_MAIN(TestWebImport)
#include "tst_web_import.moc"
