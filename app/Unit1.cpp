// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include "app/ApplicationIcon.h"
#include "app/ApplicationTitle.h"
#include "app/EndProcess.h"
#include "app/FrameFitter.h"
#include "app/LayoutFileDialog.h"
#include "app/MessageBox.h"
#include "app/PopupShortcuts.h"
#include "app/TitleBarRefresher.h"

#include "exception/Exception.h"
#include "fileservice/OneLine.h"
#include "programfiles/ProgramFiles.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"
#include "view/PickerLists.h"
#include "view/SliderScrollBar.h"
#include "view/accessibility/AccessibleHiding.h"
#include "view/accessibility/PickerAccessible.h"
#include "view/accessibility/TileTableAccessible.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>

TForm1 *Form1 = nullptr;

namespace {

// The program's folder; where it holds none of the pictures, as in an
// install, the folder in which the install puts them.
QString programPictureFolder()
{
    const std::string folder = ProgramFiles::pictureFolder(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
        ProgramFiles::Installed::WithCommands);
    return QFile::decodeName(folder.c_str());
}

} // namespace

TForm1::TForm1(const QString &pictureFolder, QWidget *parent)
    : QMainWindow(parent), m_pictureFolder(pictureFolder)
{
    Form1 = this;
    // Before the grid's surface is made, which Qt asks for its interface.
    TileTableAccessible::installFactory();
    setupUi(this);
    // The same scroll bars, repainting only where the slider moves.
    ClientArea->setHorizontalScrollBar(new SliderScrollBar(Qt::Horizontal));
    ClientArea->setVerticalScrollBar(new SliderScrollBar(Qt::Vertical));
    // A top-level window's place is not part of what the designer stores.
    // Qt places the frame there; the designed size is the frame's too.
    move(99, 196);
    // On Wayland the compositor places the window and keeps it on its
    // outputs, and a client cannot know where its frame stands; there the
    // fitting would only race the compositor's decorations.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        new FrameFitter(this);
    setWindowIcon(applicationIcon());
    new TitleBarRefresher(this);

    // The picker starts on its first entry, so that what it shows is what a
    // click places; the lookup list starts with no entry, like the design.
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(QStringLiteral("0 - Empty Tile"));
    new PickerSelectionKeeper(ComboBox1, ComboBox2);
    // The labels are wider than the picker: show their beginning, where the
    // code stands, rather than their end.
    ComboBox1->lineEdit()->home(false);
    connect(ComboBox1, &QComboBox::activated, ComboBox1->lineEdit(),
            [this] { ComboBox1->lineEdit()->home(false); });
    for (QComboBox *box : {ComboBox1, ComboBox2})
        box->setItemDelegate(new FixedRowHeightDelegate(13, box));
    PickerLists::fitDropDownToLabels(ComboBox1);

    // Screen readers and the keyboard: the picker gets a name of its own,
    // the hidden lookup list, which changes on every hover, is kept from
    // them, and Tab leads from the picker to the grid. A click on the grid
    // still takes the focus to the view, out of the picker, but the view is
    // not where the focus starts or Tab goes; a click on a scroll bar, which
    // lies beside the view, leaves the focus where it was. The wheel over the
    // picker scrolls the view (the surface sees to it) without taking the
    // focus.
    ComboBox1->setAccessibleName(QStringLiteral("Object"));
    PickerAccessible::install(ComboBox1);
    Surface->setAccessibleName(QStringLiteral("Tiles"));
    hideFromScreenReaders(ComboBox2);
    // The view takes the click's focus itself: as the scroll area's focus
    // proxy it would hand it to the scroll area, whose scroll bars would
    // then take it too.
    ClientArea->viewport()->setFocusProxy(nullptr);
    ClientArea->setFocusPolicy(Qt::NoFocus);
    ClientArea->viewport()->setFocusPolicy(Qt::ClickFocus);
    ComboBox1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(ComboBox1, Surface);
    Surface->setCellDescriber([this](const TileCell *cell) { return tileName(cell); });

    // A filter's label is shown as it stands; its last brackets hold the
    // pattern, so the first label keeps its own "(*.bin)".
    OpenDialog1 = new LayoutFileDialog(
        this, QFileDialog::AcceptOpen,
        {QStringLiteral("Binary Files (*.bin) (*.bin)"), QStringLiteral("All Files (*)")});
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));

    connect(Save1, &QAction::triggered, this, [this] { Save1Click(Save1); });
    connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(SaveAs1); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(Exit1); });
    // Ctrl+S saves also while the picker's list or a menu is open.
    new PopupShortcuts(this, {Save1});

    // An error of the start-up sequence ends only the sequence: the window
    // opens with what was built.
    try {
        FormCreate(this);
    } catch (const Exception &error) {
        ShowException(error, this);
    } catch (...) {
        Form1 = nullptr;
        throw;
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(QObject *)
{
    // The program's folder, unless the window was given one for its pictures.
    AppDir = m_pictureFolder.isEmpty() ? programPictureFolder() : m_pictureFolder;
    AppDir += u'/';

    if (!OpenDialog1->Execute())
        throw EndProcess(-1);
    FileName = OpenDialog1->FileName();
    // A layout is opened only at start; the dialog's memory goes back before
    // the grid is built.
    delete OpenDialog1;
    OpenDialog1 = nullptr;

    ReadLayoutFile(QFile::encodeName(FileName).toStdString());

    buildTilePictures(AppDir, TilePictures);

    buildTileGrid(
        Surface, Tiles, Layout, TilePictures, [this](TileCell *cell) { TileClick(cell); },
        [this](TileCell *cell, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
               int y) { TileMouseMove(cell, buttons, shift, x, y); });
}

void TForm1::Save1Click(QObject *)
{
    SaveResult result;
    const std::string path = QFile::encodeName(FileName).toStdString();
    const bool saved = WriteLayoutFile(path, &result);
    // The box only says that the save failed; the log says where and why,
    // the name on one line of it.
    if (!saved)
        qWarning("Could not save \"%s\": %s", oneLine(path).c_str(), result.reason().c_str());
    ShowMessage(saved ? QStringLiteral("Layout saved!")
                      : QStringLiteral("An error occurred while saving."),
                this);
}

void TForm1::SaveAs1Click(QObject *Sender)
{
    // Made on first use: building a file dialog costs more than the rest of
    // the window's start together.
    if (!SaveDialog1) {
        SaveDialog1 = new LayoutFileDialog(
            this, QFileDialog::AcceptSave,
            {QStringLiteral("Binary Files (*.bin)"), QStringLiteral("All Files (*)")});
        SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    }
    if (!SaveDialog1->Execute()) {
        ShowMessage(QStringLiteral("An error occurred while saving."), this);
        return;
    }
    // The chosen file is the current one from now on, even if this write fails.
    FileName = SaveDialog1->FileName();
    Save1Click(Sender);
}

void TForm1::Exit1Click(QObject *)
{
    // Ends the event loop rather than the process from inside this handler,
    // so that Qt is torn down in order; the window gets no close event.
    QCoreApplication::exit(0);
}

void TForm1::TileClick(TileCell *Sender)
{
    const qint16 index = Sender->HelpContext();
    // A click, a key on the grid and a screen reader's press all place what
    // the field names, even when it still has the focus.
    PickerLists::resolvePickerText(ComboBox1, ComboBox2);
    // No selection (-1) would give 0xFF; the picker always keeps one.
    const auto code = static_cast<std::uint8_t>(PickerLists::pickerIndex(ComboBox1));
    Layout[index] = code;
    Tiles[index]->setPicture(TilePictures[Layout[index]]);
    // Whatever was typed into the picker, it names what was placed.
    PickerLists::showPickedLabel(ComboBox1);
    // The caption is left alone: it names the tile's old code until the
    // pointer moves again.
}

void TForm1::TileMouseMove(TileCell *Sender, Qt::MouseButtons, Qt::KeyboardModifiers, int, int)
{
    const qint16 index = Sender->HelpContext();
    const int code = Layout[index];
    // The object number is decimal, while the label begins with the code in
    // hexadecimal.
    setWindowTitle(QLatin1String(ApplicationTitle) +
                   QStringLiteral(" - Currently on tile number ") + QString::number(index) +
                   QStringLiteral(", which is object n\u00BA ") + QString::number(code) + u'(' +
                   PickerLists::lookupLabel(ComboBox2, code) + u')');
}

QString TForm1::tileName(const TileCell *Sender) const
{
    const qint16 index = Sender->HelpContext();
    const int code = Layout[index];
    const QString label = PickerLists::lookupEntryLabel(ComboBox2, code);
    const QString name = QStringLiteral("tile ") + QString::number(index) +
                         QStringLiteral(", object ") + QString::number(code);
    return label.isEmpty() ? name : name + QStringLiteral(", ") + label;
}
