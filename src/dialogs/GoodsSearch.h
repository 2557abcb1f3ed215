#pragma once
// The goods search: every word of the name text must occur in the goods' name, in any order,
// and the code text in its code; newest goods first. Answers within a keystroke over 100,000
// goods by searching an in-memory copy of the IDs, codes and names; the rows shown are read
// from the store as the grid scrolls to them.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tolka::dialogs {

// Matching on folded texts (common/TextFold: Arabic and Persian forms of a letter, the three
// digit sets, blanks and ZWNJ as nothing, A-Z as a-z); typed % and _ are plain characters.
class GoodsSearchIndex {
public:
    // Reads ID, STF_Code and STF_Name of every goods, newest first.
    void load(const QSqlDatabase& db);
    // True when nothing is loaded, after Invalidate(), or when another connection wrote to the
    // store since the load (a goods download runs on its own connection), or goods were
    // committed since.
    bool isStale(const QSqlDatabase& db) const;
    void invalidate() { loaded_ = false; }

    // IDs of the goods that match, newest first. Empty texts match every goods.
    QVector<qint64> match(const QString& nameText, const QString& codeText) const;
    int size() const { return static_cast<int>(ids_.size()); }
    // Same goods, codes and names (the store's version marks aside).
    bool sameGoods(const GoodsSearchIndex& o) const { return ids_ == o.ids_ && names_ == o.names_ && codes_ == o.codes_; }
    // The store version this index answers for, as this connection sees it, and the goods
    // commits it has seen.
    void answersFor(qint64 dataVersion, quint64 goodsCommits) {
        dataVersion_ = dataVersion;
        goodsCommits_ = goodsCommits;
    }
    quint64 goodsCommits() const { return goodsCommits_; }
    const QString& path() const { return dbPath_; }
    bool loaded() const { return loaded_; }
    // False when the store changed since the load but no goods did: no commit of this process
    // wrote the goods table and its newest goods is the same (emptying the table in one
    // statement is not seen row by row).
    bool goodsMayDiffer(const QSqlDatabase& db) const;

private:
    QStringView nameAt(qsizetype i) const { return QStringView(names_).mid(nameStart_[i], nameStart_[i + 1] - nameStart_[i]); }
    QStringView codeAt(qsizetype i) const { return QStringView(codes_).mid(codeStart_[i], codeStart_[i + 1] - codeStart_[i]); }

    // Every name (and code) folded and laid end to end in one buffer: 100,000 small strings
    // would cost more to make than the whole search.
    QVector<qint64> ids_;
    QString names_;
    QVector<qsizetype> nameStart_;
    QString codes_;
    QVector<qsizetype> codeStart_;
    qint64 dataVersion_ = -1;
    quint64 goodsCommits_ = 0;  // GoodsCommits() when the load began
    QString dbPath_;
    bool loaded_ = false;
};

// The index shared by the desk's goods searches (main thread). Loads it the first time (and
// for another store file, or after InvalidateGoodsSearchIndex). When another connection wrote
// since (a sale's upload mark, a waiter order, a download), a keystroke is not kept waiting for
// 100,000 goods to be read again: the search goes on over the index it has while a worker
// reads the goods, and the new index takes its place on the main thread only if the goods'
// IDs, codes or names changed, telling GoodsIndexEvents::refreshed. Writes that touched no
// goods (an order, an upload mark) read nothing again.
GoodsSearchIndex& SharedGoodsIndex(const QSqlDatabase& db);
// Tells the shared index that goods changed on this connection.
void InvalidateGoodsSearchIndex();
// True while a worker is reading the goods for the shared index.
bool GoodsIndexRefreshing();
// Whole reads of the goods for the shared index so far (first loads and refreshes aside).
int GoodsIndexReads();

class GoodsIndexEvents : public QObject {
    Q_OBJECT
signals:
    // The shared index now answers from changed goods: run the search again.
    void refreshed();
};
GoodsIndexEvents& GoodsIndexSignals();

// The words of a name search as the LIKE filter splits them (blanks and '+').
QStringList GoodsSearchWords(const QString& nameText);

// The reference meaning in SQL, bound and escaped: what the index must agree with.
QVector<qint64> MatchGoodsInStore(const QSqlDatabase& db, const QString& nameText, const QString& codeText);

// Gives the connection the SQL functions of the search folding (common/TextFold), for searches
// that compare in the store: tolka_fold(text), NULL staying NULL, and tolka_contains(text,
// folded), 1 when the folded text contains `folded` (already folded by the caller; a NULL text
// contains nothing). Throws DbError.
void RegisterFoldFunction(const QSqlDatabase& db);

// Header role naming a column's field (the grids keep their layouts by it).
constexpr int kFieldNameRole = Qt::UserRole + 1;

// The goods search grid over a list of goods IDs; rows are read in small pages when shown.
class GoodsSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GoodsSearchModel(QSqlDatabase db, QObject* parent = nullptr);

    void setIds(QVector<qint64> ids);
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Field names in column order.
    static QStringList Fields();

private:
    struct Row {
        QVector<QVariant> values;
    };
    const Row* rowAt(int row) const;

    QSqlDatabase db_;
    QVector<qint64> ids_;
    mutable QHash<qint64, Row> cache_;
};

}  // namespace tolka::dialogs
