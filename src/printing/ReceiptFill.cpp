/*
 * Fills receipt templates before printing or previewing. FillFromFactor writes the saved Factor
 * row and a settings snapshot into named text objects; FillFromDesk writes the same objects from
 * the desk's unsaved state, so the designer shows what prints. ToDataSet and DeskLinesDataSet turn
 * a lines query into the data set the template's rows read, and AddFooterLine appends the maker's
 * line to the footer band. ReportsDir, TemplatePathFor and DefaultTemplatePath decide which
 * template file a Printers row prints with. Every write goes through setText, which skips names
 * the template does not hold.
 */
#include "printing/ReceiptFill.h"

#include "common/Amounts.h"
#include "store/Paths.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace tolka::printing {

namespace {

QString grouped(qint64 v) { return GroupThousands(QString::number(v)); }
QString groupedCol(const QSqlRecord& r, const char* col) { return grouped(r.value(QLatin1String(col)).toLongLong()); }
QString textCol(const QSqlRecord& r, const char* col) {
    const QVariant v = r.value(QLatin1String(col));
    // A null column gives an empty string, which labelled and the isEmpty checks treat as no
    // value.
    return v.isNull() ? QString() : v.toString();
}

void setText(ReportTemplate& t, const char* name, const QString& text) {
    if (ReportObject* o = t.object(QLatin1String(name))) {
        o->text = text;
        o->amount = false;  // the text is final; no expression grouping on top
    }
}

// A label and its value in one object: nothing at all when there is no value, so that the object
// hides when its template says so.
QString labelled(const QString& label, const QString& value) { return value.trimmed().isEmpty() ? QString() : label + value.trimmed(); }

}  // namespace

// Only codes 2 to 7 have names of their own; 0, 1 and any other code get the default name.
QString SendTypeName(int sendType) {
    switch (sendType) {
        case 2: return QStringLiteral("بیرون بر");
        case 3: return QStringLiteral("پیک");
        case 4: return QStringLiteral("اسنپ");
        case 5: return QStringLiteral("تپ سی");
        case 6: return QStringLiteral("زودکس");
        case 7: return QStringLiteral("روزیما");
        default: return QStringLiteral("حضوری");
    }
}

void FillFromFactor(ReportTemplate& t, const QSqlRecord& f, const SettingsValues& s) {
    // Any non-empty FC_DateModified marks a modified factor; otherwise Memo33 keeps the template's
    // own text.
    if (!textCol(f, "FC_DateModified").isEmpty()) setText(t, "Memo33", QStringLiteral("فاکتور اصلاحی"));
    setText(t, "CellPhone", labelled(QStringLiteral("شماره همراه: "), textCol(f, "FC_Mobile")));
    setText(t, "DiscountPrice", groupedCol(f, "FC_SumPriceDis"));
    setText(t, "TaxPrice", groupedCol(f, "FC_SumPriceTax"));
    setText(t, "FishNo", textCol(f, "FC_FishNo"));
    setText(t, "FactorNo", QStringLiteral("شماره فاکتور: ") + textCol(f, "FC_FactorNo"));
    setText(t, "FactorDate", QStringLiteral("تاریخ: ") + textCol(f, "FC_DateStr"));
    const QString nameFamily = textCol(f, "FC_NameFamily");
    // With FC_NameFamily empty the name comes from factorCust; the label is always written, so
    // AccName is never empty.
    setText(t, "AccName", QStringLiteral("نام مشتری: ") + (nameFamily.isEmpty() ? textCol(f, "factorCust") : nameFamily));
    setText(t, "Tax", groupedCol(f, "FC_SumPriceTax"));
    setText(t, "Pardakht", groupedCol(f, "FC_SumPrice"));
    setText(t, "PanelPrice", groupedCol(f, "FC_WalletSum"));
    setText(t, "FinalPrice", groupedCol(f, "FC_SumPrice"));
    setText(t, "RemainPrice", groupedCol(f, "FC_Mande"));
    setText(t, "TableNo", textCol(f, "FC_TableNo"));
    setText(t, "PosPrice", groupedCol(f, "FC_PosSum"));
    setText(t, "CashPrice", groupedCol(f, "FC_NaghdSum"));
    setText(t, "CurrencyText", QStringLiteral("کلیه مبالغ به ") + s.CurrencyName + QStringLiteral(" می باشد"));
    setText(t, "CustCount", textCol(f, "FC_CustCount"));
    setText(t, "SendType", SendTypeName(f.value(QStringLiteral("FC_SendType")).toInt()));
    setText(t, "Mobile", textCol(f, "FC_Mobile"));
    setText(t, "NameFamily", nameFamily);
    setText(t, "Des", textCol(f, "FC_Des"));
    setText(t, "Addr", textCol(f, "FC_Addr"));
    setText(t, "SumPriceDisFactor", groupedCol(f, "FC_SumPriceDisFactor"));
    setText(t, "DiscountPriceRow", groupedCol(f, "FC_SumPriceDisRow"));
    setText(t, "SumTaxRow", groupedCol(f, "FC_SumPriceTax"));
    // Reads a column as an integer; null or non-numeric text reads as 0.
    const auto n = [&f](const char* c) { return f.value(QLatin1String(c)).toLongLong(); };
    setText(t, "FinalPriceBefore",
            grouped(n("FC_SumPrice") + n("FC_SumPriceDisFactor") + n("FC_SumPriceDisRow") - n("FC_SumPriceTax")));
    setText(t, "SumPriceDis", groupedCol(f, "FC_SumPriceDis"));
    setText(t, "Username", s.AccountUser);
    setText(t, "Usernamefamily", s.UserNameFamily);
    // Keeps the first five characters, so "14:35:20" prints as "14:35".
    setText(t, "FactorTime", labelled(QStringLiteral("ساعت: "), textCol(f, "FC_TimeCreated").left(5)));
    // A waiter's order names the waiter, not the desk's user.
    const QString waiter = textCol(f, "GarsonName").trimmed();
    // This must come after the user fields are set above, since it overwrites them and blanks
    // Username.
    if (!waiter.isEmpty()) {
        setText(t, "UsernameLabel", QStringLiteral("گارسون:"));
        setText(t, "Usernamefamily", waiter);
        setText(t, "Username", QString());
    }
    setText(t, "WaiterName", waiter.isEmpty() ? QString() : QStringLiteral("گارسون: ") + waiter);
    setText(t, "CurrencyName", s.CurrencyName);
    setText(t, "ShopName", s.ShopName);
}

void FillFromDesk(ReportTemplate& t, const DeskPrintState& d, const QString& today) {
    // As the print of the saved factor fills them: what the designer shows is what prints.
    if (d.savedFactor && d.modifiedBefore) setText(t, "Memo33", QStringLiteral("فاکتور اصلاحی"));
    // Settings are read now, not from a job's snapshot.
    const SettingsValues s = Settings().snapshot();
    setText(t, "ShopName", s.ShopName);
    setText(t, "Username", s.AccountUser);
    setText(t, "Usernamefamily", s.UserNameFamily);
    setText(t, "CurrencyName", s.CurrencyName);
    setText(t, "CurrencyText", QStringLiteral("کلیه مبالغ به ") + s.CurrencyName + QStringLiteral(" می باشد"));
    setText(t, "CellPhone", labelled(QStringLiteral("شماره همراه: "), d.mobile));
    setText(t, "DiscountPrice", grouped(d.lineDiscount));
    setText(t, "DiscountPriceRow", grouped(d.lineDiscount));
    // A nonzero veskTyp fills only FactorNo and zero fills only FishNo; the other object keeps its
    // template text.
    if (d.veskTyp != 0) setText(t, "FactorNo", QStringLiteral("شماره فاکتور: ") + d.factorNo);
    else setText(t, "FishNo", d.fishNo);
    setText(t, "FactorDate", QStringLiteral("تاریخ: ") + (d.factorDate.isEmpty() ? today : d.factorDate));
    setText(t, "AccName", QStringLiteral("نام مشتری: ") + d.customer);
    setText(t, "Tax", grouped(d.tax));
    setText(t, "Pardakht", grouped(d.payable));
    setText(t, "PanelPrice", grouped(d.wallet));
    // The wallet is taken off here, e.g. payable 120000 with wallet 20000 prints 100000.
    setText(t, "FinalPrice", grouped(d.payable - d.wallet));
    setText(t, "TableNo", d.tableNo);
    setText(t, "CustCount", d.custCount);
    setText(t, "SendType", d.sendType);
    setText(t, "Mobile", d.mobile);
    setText(t, "NameFamily", d.nameFamily);
    setText(t, "Des", d.des);
    setText(t, "Addr", d.addr);
    setText(t, "SumPriceDisFactor", grouped(d.invoiceDiscount));
    setText(t, "SumTaxRow", grouped(d.tax));
    // E.g. payable 98000, invoice discount 5000, line discount 2000 and tax 9000 give 96000.
    setText(t, "FinalPriceBefore", grouped(d.payable + d.invoiceDiscount + d.lineDiscount - d.tax));
    setText(t, "SumPriceDis", grouped(d.invoiceDiscount + d.lineDiscount));
}

DataSet DeskLinesDataSet(const QString& deviceGuid) {
    QSqlQuery q = Exec(Db(),
                       QStringLiteral("select t.ID, t.StuffID, t.StuffCode, t.StuffName, t.StuffCount + t.StuffBox * t.countInBox as "
                                      "StuffCount, t.StuffPrice, t.StuffPrice2, t.StuffPriceSum, t.StuffPrice as STF_SalePrice, t.TaxPrice, "
                                      "t.DisPrice, t.StuffDes, t.StuffDes as Des, t.StuffUnit, Stuff.STF_GRP from StuffListTemp t left join Stuff on "
                                      "t.StuffID = Stuff.ID where t.tempId=:g order by t.ID"),
                       {{"g", deviceGuid}});
    return ToDataSet(q);
}

DataSet ToDataSet(QSqlQuery& q) {
    DataSet ds;
    const QSqlRecord rec = q.record();
    // The columns are taken before stepping, so an empty result still has its column names.
    for (int i = 0; i < rec.count(); ++i) ds.columns << rec.fieldName(i);
    // Rows are read from the query's current position on; rows already stepped past are not
    // included.
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) row << q.value(i);
        ds.rows << row;
    }
    return ds;
}

bool AddFooterLine(ReportTemplate& t) {
    ReportBand* b = t.band(QLatin1String(kFooterBand));
    if (!b) return false;
    // The band is made at least 2 tall, and the line goes 0.2 below its height, e.g. a band of 2
    // puts the 5-tall line at y = 2.2.
    if (b->height < 2) b->height = 2;
    // The footer is shown even where the template hid it.
    b->visible = true;
    ReportObject o;
    o.name = QStringLiteral("MakerLine");
    o.text = QStringLiteral("tolkavesk.ir - نرم افزار صندوق تولکا");
    o.x = 0;
    o.y = b->height + 0.2;
    o.w = t.contentWidth();
    o.h = 5;
    o.fontFamily = QStringLiteral("B Yekan");
    o.fontSize = 7;
    o.align = Qt::AlignCenter;
    o.color = Qt::black;
    o.background = Qt::white;
    b->objects.append(o);
    return true;
}

// The program's own files sit beside it, wherever it was started from. An installation that
// kept its templates in the working folder (where the earlier terminal read them) still prints
// while the program's folder has none.
QString ReportsDir() {
    const QString beside = QDir(ExeDir()).filePath(QStringLiteral("Reports"));
    // The folder beside the program wins; the working folder's is used only when that one is
    // missing and it exists. With neither, the path beside the program is returned.
    if (QFileInfo(beside).isDir()) return beside;
    const QString working = QDir(AppDir()).filePath(QStringLiteral("Reports"));
    return QFileInfo(working).isDir() ? working : beside;
}

QString DefaultTemplatePath(const QString& reportsDir) {
    // The default receipt is FactorFish plus the template extension.
    return QDir(reportsDir).filePath(QStringLiteral("FactorFish") + QLatin1String(kTemplateExt));
}

QString TemplatePathFor(const QString& reportsDir, const QString& printFile) {
    const QString name = printFile.trimmed();
    // A name is a file in the Reports folder, never a path out of it.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String("..")) {
        const QString path = QDir(reportsDir).filePath(name + QLatin1String(kTemplateExt));
        if (QFileInfo::exists(path)) return path;
    }
    return DefaultTemplatePath(reportsDir);
}

}  // namespace tolka::printing
