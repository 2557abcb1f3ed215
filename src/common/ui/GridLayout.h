#pragma once
// Column order, widths and visibility of table grids, kept per window in an INI file.
#include <QString>
#include <Qt>

class QMenu;
class QTableView;
class QWidget;

namespace tolka {

// Header role naming a column's field; grids whose model has none fall back to the header text.
constexpr int FieldNameRole = Qt::UserRole + 1;

// The INI section of a grid: "<window name>_<grid name>", or the grid's name alone when its
// window has no name.
QString GridSectionName(const QTableView* grid);

// An empty iniFile means GridSettings.ini beside the program.
void SaveGridLayout(QTableView* grid, const QString& iniFile = {});
// Restores what SaveGridLayout wrote; ignores the section whole when its column count differs.
void LoadGridLayout(QTableView* grid, const QString& iniFile = {});

// Widens every shown column to its title and the rows in view, never narrowing a wider one
// (a code or barcode is never cut; a width the user chose stays).
void WidenColumnsToContent(QTableView* grid);

// The menu of the titled columns in visual order (a column whose title is only its field name is
// left out), checked when shown; choosing one toggles it. nullptr
// when the grid is null, has no columns or is not inside a window. The caller owns the menu.
QMenu* BuildColumnMenu(QTableView* grid, const QString& iniFile = {}, QWidget* parent = nullptr);
// Shows or hides a column at once and remembers the choice as "Visible_<field>".
void ToggleGridColumn(QTableView* grid, int logicalIndex, const QString& iniFile = {});
// Pops the column menu at the mouse pointer when placeAt is the grid, else under placeAt.
void ShowColumnMenu(QTableView* grid, QWidget* placeAt, const QString& iniFile = {});

}  // namespace tolka
