/*
 * Saves and restores column order, widths and visibility of table grids in INI sections named by
 * GridSectionName. Columns are identified by field name (FieldNameRole, else the header text)
 * rather than by position, so a column is found again after the query is rearranged. Save writes
 * one Col_<i>_ entry per visual position. Load applies the entries in that order and only when the
 * stored column count matches. The column menu and ToggleGridColumn show and hide single columns.
 * WidenColumnsToContent sizes columns from a sample of rows rather than every row.
 */
#include "common/ui/GridLayout.h"

#include "common/StoredName.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <vector>

namespace tolka {
namespace {

// An empty name means GridSettings.ini in the program's directory.
QString settingsFile(const QString& iniFile) {
    if (!iniFile.isEmpty()) return iniFile;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini"));
}

// A grid without a model counts as having no columns; headerText and fieldName assume a model, so
// callers check the count first.
int columnCount(const QTableView* grid) { return grid->model() ? grid->model()->columnCount() : 0; }

QString headerText(const QTableView* grid, int logical) {
    return grid->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString fieldName(const QTableView* grid, int logical) {
    const QString field = grid->model()->headerData(logical, Qt::Horizontal, FieldNameRole).toString();
    return field.isEmpty() ? headerText(grid, logical) : field;
}

// The header reports 0 for a hidden column; showing it for a moment gives back the width it
// will have again, which is what the user expects to find after a reload.
int columnWidth(QTableView* grid, int logical) {
    if (!grid->isColumnHidden(logical)) return grid->columnWidth(logical);
    grid->setColumnHidden(logical, false);
    const int width = grid->columnWidth(logical);
    grid->setColumnHidden(logical, true);
    return width;
}

// A grid with no parent widget gets no column menu.
bool inWindow(const QTableView* grid) { return grid->parentWidget() != nullptr; }

}  // namespace

QString GridSectionName(const QTableView* grid) {
    const QWidget* window = grid->window();
    // A window named Sales holding a grid named Items gives "Sales_Items"; a grid that is its own
    // window, or whose window has no name, gives the grid's name alone.
    if (window == grid || StoredName(window).isEmpty()) return StoredName(grid);
    return StoredName(window) + QLatin1Char('_') + StoredName(grid);
}

void SaveGridLayout(QTableView* grid, const QString& iniFile) {
    if (!grid) return;
    const int count = columnCount(grid);
    QSettings ini(settingsFile(iniFile), QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
    // The count lets LoadGridLayout reject a section written for a different set of columns.
    ini.setValue(QStringLiteral("ColumnCount"), count);
    const QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < count; ++i) {
        // i is the visual position and logical the model column, so Col_0_ always describes the
        // column shown first.
        const int logical = header->logicalIndex(i);
        const QString key = QStringLiteral("Col_%1_").arg(i);
        ini.setValue(key + QStringLiteral("Field"), fieldName(grid, logical));
        ini.setValue(key + QStringLiteral("Width"), columnWidth(grid, logical));
        ini.setValue(key + QStringLiteral("Index"), i);
        ini.setValue(key + QStringLiteral("Visible"), grid->isColumnHidden(logical) ? 0 : 1);
    }
    ini.endGroup();
}

void LoadGridLayout(QTableView* grid, const QString& iniFile) {
    if (!grid) return;
    const QString file = settingsFile(iniFile);
    // Without the file nothing is restored and the grid keeps the layout it was built with.
    if (!QFileInfo::exists(file)) return;
    const int count = columnCount(grid);
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
    // A differing count, for example after a query gains a column, discards the whole section.
    if (ini.value(QStringLiteral("ColumnCount"), 0).toInt() != count) return;

    QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("Col_%1_").arg(i);
        const QString field = ini.value(key + QStringLiteral("Field")).toString();
        int logical = -1;
        // The first column carrying the saved field is taken. An entry whose field no longer
        // exists is skipped.
        for (int c = 0; c < count && logical < 0; ++c)
            if (fieldName(grid, c) == field) logical = c;
        if (logical < 0) continue;

        const bool wasHidden = grid->isColumnHidden(logical);
        // Each missing key falls back to the column's current width, position or visibility.
        const int width = ini.value(key + QStringLiteral("Width"), columnWidth(grid, logical)).toInt();
        // The visual index is read anew for each entry because earlier moves shift positions. With
        // A,B shown and B,A saved, entry 0 moves B from 1 to 0, and entry 1 then finds A already
        // at 1.
        const int from = header->visualIndex(logical);
        const int to = ini.value(key + QStringLiteral("Index"), from).toInt();
        const bool visible = ini.value(key + QStringLiteral("Visible"), wasHidden ? 0 : 1).toInt() != 0;

        // The column is shown first so the width takes effect, then hidden again or not as the
        // saved Visible says.
        if (wasHidden) grid->setColumnHidden(logical, false);  // a hidden column keeps no width
        grid->setColumnWidth(logical, width);
        if (to >= 0 && to < count && to != from) header->moveSection(from, to);
        grid->setColumnHidden(logical, !visible);
    }
}

void ToggleGridColumn(QTableView* grid, int logicalIndex, const QString& iniFile) {
    if (!grid || logicalIndex < 0 || logicalIndex >= columnCount(grid)) return;
    // The current hidden state is the state to switch to: a hidden column becomes visible.
    const bool visible = grid->isColumnHidden(logicalIndex);  // the new state
    grid->setColumnHidden(logicalIndex, !visible);
    QSettings ini(settingsFile(iniFile), QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
    // Written as its own key outside the Col_ entries, for example Visible_Price=1.
    ini.setValue(QStringLiteral("Visible_") + fieldName(grid, logicalIndex), visible ? 1 : 0);
}

QMenu* BuildColumnMenu(QTableView* grid, const QString& iniFile, QWidget* parent) {
    if (!grid || columnCount(grid) == 0 || !inWindow(grid)) return nullptr;
    auto* menu = new QMenu(parent);
    const QHeaderView* header = grid->horizontalHeader();
    QPointer<QTableView> target(grid);
    for (int i = 0; i < columnCount(grid); ++i) {
        const int logical = header->logicalIndex(i);
        const QString title = headerText(grid, logical).trimmed();
        // A column its window gives no title is the program's own (keys, device ids): the
        // cashier is never offered a database name.
        if (title.isEmpty() || title == grid->model()->headerData(logical, Qt::Horizontal, FieldNameRole).toString())
            continue;
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(!grid->isColumnHidden(logical));
        // The QPointer drops the action's effect if the grid is destroyed while the menu exists;
        // the connection ends with the menu.
        QObject::connect(action, &QAction::triggered, menu, [target, logical, iniFile] {
            if (target) ToggleGridColumn(target, logical, iniFile);
        });
    }
    return menu;
}

void ShowColumnMenu(QTableView* grid, QWidget* placeAt, const QString& iniFile) {
    // The unique_ptr deletes the menu once exec returns, even though the grid is its parent.
    std::unique_ptr<QMenu> menu(BuildColumnMenu(grid, iniFile, grid));
    if (!menu) return;
    // With a separate placeAt widget, the menu opens at its bottom-left corner in screen
    // coordinates.
    const QPoint at = (!placeAt || placeAt == grid) ? QCursor::pos()
                                                    : placeAt->mapToGlobal(QPoint(0, placeAt->height()));
    menu->exec(at);
}

}  // namespace tolka

namespace tolka {

namespace {

// The widest cell of a column is among the rows in view and the rows with the longest texts of
// the thousand around them (the rows Qt's own column hint measures): laying out the text of a
// thousand rows per column was most of the time a grid of thousands of rows took to fill, and
// of every scan on a long invoice.
int widestCell(QTableView* grid, int column) {
    const QAbstractItemModel* m = grid->model();
    const int rows = m->rowCount(grid->rootIndex());
    if (rows == 0) return 0;
    constexpr int kRange = 1000, kLongest = 3;
    // rowAt gives -1 when no row is at the top, which is clamped to 0.
    int top = std::max(0, grid->rowAt(0));
    int bottom = grid->rowAt(grid->viewport()->height());
    // rowAt also gives -1 when the viewport reaches past the last row; up to 61 rows from top are
    // then measured.
    if (bottom < 0) bottom = std::min(rows - 1, top + 60);  // a grid not laid out yet, or not filled
    // A window of kRange rows centred on the view and kept inside the model. With 5000 rows and
    // rows 2000 to 2029 shown, first is 2000 - 485 = 1515 and last 2514. With 200 rows, first is 0
    // and last 199.
    const int first = std::clamp(top - (kRange - (bottom - top + 1)) / 2, 0, std::max(0, rows - kRange));
    const int last = std::min(rows - 1, first + kRange - 1);
    std::vector<std::pair<qsizetype, int>> longest;  // (length, row), longest first
    for (int r = first; r <= last; ++r) {
        if (grid->isRowHidden(r)) continue;
        const qsizetype len = m->data(m->index(r, column, grid->rootIndex())).toString().size();
        // Keeps the three longest texts in descending order. A new text equal in length to the
        // shortest kept one is ignored once three are held.
        if (longest.size() == kLongest && len <= longest.back().first) continue;
        auto at = std::find_if(longest.begin(), longest.end(), [len](const auto& e) { return len > e.first; });
        longest.insert(at, {len, r});
        if (longest.size() > kLongest) longest.pop_back();
    }
    int widest = 0;
    auto measure = [&](int r) {
        if (r < 0 || r >= rows || grid->isRowHidden(r)) return;
        widest = std::max(widest, grid->sizeHintForIndex(m->index(r, column, grid->rootIndex())).width());
    };
    // Only the rows in view and the three longest are measured with sizeHintForIndex; text length
    // stands in for width everywhere else.
    for (int r = top; r <= bottom; ++r) measure(r);
    for (const auto& e : longest) measure(e.second);
    // One extra pixel leaves room for the grid line when lines are drawn.
    return widest + (grid->showGrid() ? 1 : 0);
}

}  // namespace

void WidenColumnsToContent(QTableView* grid) {
    if (!grid || !grid->model()) return;
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < columnCount(grid); ++c) {
        if (grid->isColumnHidden(c)) continue;
        // The header's own hint is a floor, and a column is only ever widened, never narrowed.
        const int wanted = std::max(widestCell(grid, c), header->sectionSizeHint(c));
        if (grid->columnWidth(c) < wanted) grid->setColumnWidth(c, wanted);
    }
}

}  // namespace tolka
