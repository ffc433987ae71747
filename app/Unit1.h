// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui_Unit1.h"

#include "catalogue/LayoutGeometry.h"
#include "layout/Layout.h"

#include <QMainWindow>

class LayoutFileDialog;
class Picture;
class TileCell;

// The main window: every control of the editor and all its state but the
// layout store itself.
class TForm1 : public QMainWindow, public Ui::TForm1
{
    Q_OBJECT

public:
    // Builds the window from its design, then runs the start-up sequence
    // (FormCreate). Cancelling the file dialog there throws EndProcess(-1).
    // The pictures are loaded from pictureFolder, named without a separator
    // at its end, or, when it is empty, from the program's folder, as the
    // program has them (or, where that folder holds none, from the folder in
    // which an install puts them).
    explicit TForm1(const QString &pictureFolder = QString(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The dialog of the start, gone once it has given the layout's name.
    LayoutFileDialog *OpenDialog1 = nullptr;
    // The dialog of Save As, made when it is first needed.
    LayoutFileDialog *SaveDialog1 = nullptr;

    TileCell *Tiles[LayoutSize] = {};
    Picture *TilePictures[LayoutGeometry::CodeCount] = {};
    // The current layout file, and the pictures' folder ending with a
    // separator: the program's own, unless it holds none of them.
    QString FileName;
    QString AppDir;

    // The start-up sequence: finds the program's folder, asks for the layout
    // file, reads it, loads the pictures and builds the tile grid.
    void FormCreate(QObject *Sender);

    void Save1Click(QObject *Sender);
    void SaveAs1Click(QObject *Sender);
    void Exit1Click(QObject *Sender);

    // Places the picker's object on the clicked tile.
    void TileClick(TileCell *Sender);
    // Names the tile under the pointer and its object in the caption.
    void TileMouseMove(TileCell *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                       int X, int Y);
    // What a screen reader calls a tile: what the hover caption says of it,
    // as in "tile 100, object 37, 25 - Bumper".
    QString tileName(const TileCell *Sender) const;

private:
    // The folder that FormCreate takes as AppDir, empty for the program's.
    QString m_pictureFolder;
};

// The one main window of the process, set as soon as its construction begins.
extern TForm1 *Form1;
