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

namespace tolka {
namespace {

QString settingsFile(const QString& iniFile) {
    if (!iniFile.isEmpty()) return iniFile;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("GridSettings.ini"));
}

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

bool inWindow(const QTableView* grid) { return grid->parentWidget() != nullptr; }

}  // namespace

QString GridSectionName(const QTableView* grid) {
    const QWidget* window = grid->window();
    if (window == grid || StoredName(window).isEmpty()) return StoredName(grid);
    return StoredName(window) + QLatin1Char('_') + StoredName(grid);
}

void SaveGridLayout(QTableView* grid, const QString& iniFile) {
    if (!grid) return;
    const int count = columnCount(grid);
    QSettings ini(settingsFile(iniFile), QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
    ini.setValue(QStringLiteral("ColumnCount"), count);
    const QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < count; ++i) {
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
    if (!QFileInfo::exists(file)) return;
    const int count = columnCount(grid);
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
    if (ini.value(QStringLiteral("ColumnCount"), 0).toInt() != count) return;

    QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("Col_%1_").arg(i);
        const QString field = ini.value(key + QStringLiteral("Field")).toString();
        int logical = -1;
        for (int c = 0; c < count && logical < 0; ++c)
            if (fieldName(grid, c) == field) logical = c;
        if (logical < 0) continue;

        const bool wasHidden = grid->isColumnHidden(logical);
        const int width = ini.value(key + QStringLiteral("Width"), columnWidth(grid, logical)).toInt();
        const int from = header->visualIndex(logical);
        const int to = ini.value(key + QStringLiteral("Index"), from).toInt();
        const bool visible = ini.value(key + QStringLiteral("Visible"), wasHidden ? 0 : 1).toInt() != 0;

        if (wasHidden) grid->setColumnHidden(logical, false);  // a hidden column keeps no width
        grid->setColumnWidth(logical, width);
        if (to >= 0 && to < count && to != from) header->moveSection(from, to);
        grid->setColumnHidden(logical, !visible);
    }
}

void ToggleGridColumn(QTableView* grid, int logicalIndex, const QString& iniFile) {
    if (!grid || logicalIndex < 0 || logicalIndex >= columnCount(grid)) return;
    const bool visible = grid->isColumnHidden(logicalIndex);  // the new state
    grid->setColumnHidden(logicalIndex, !visible);
    QSettings ini(settingsFile(iniFile), QSettings::IniFormat);
    ini.beginGroup(GridSectionName(grid));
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
        QObject::connect(action, &QAction::triggered, menu, [target, logical, iniFile] {
            if (target) ToggleGridColumn(target, logical, iniFile);
        });
    }
    return menu;
}

void ShowColumnMenu(QTableView* grid, QWidget* placeAt, const QString& iniFile) {
    std::unique_ptr<QMenu> menu(BuildColumnMenu(grid, iniFile, grid));
    if (!menu) return;
    const QPoint at = (!placeAt || placeAt == grid) ? QCursor::pos()
                                                    : placeAt->mapToGlobal(QPoint(0, placeAt->height()));
    menu->exec(at);
}

}  // namespace tolka

namespace tolka {

void WidenColumnsToContent(QTableView* grid) {
    if (!grid || !grid->model()) return;
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < columnCount(grid); ++c) {
        if (grid->isColumnHidden(c)) continue;
        const int wanted = std::max(static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (grid->columnWidth(c) < wanted) grid->setColumnWidth(c, wanted);
    }
}

}  // namespace tolka
