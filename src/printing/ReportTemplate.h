#pragma once
// Report templates of our own banded format: a JSON file (".tfr") with the paper, the bands from
// top to bottom and their text objects. Lengths are millimetres. Versioned: a newer file than
// this program knows is refused rather than half read.
#include <QColor>
#include <QList>
#include <QString>

namespace tolka::printing {

constexpr int kTemplateVersion = 1;
inline constexpr char kTemplateExt[] = ".tfr";

enum class BandKind { Title, Header, MasterData, Summary, Footer };

// The digits every number of a printed paper comes out in: one set per paper, whatever the data
// or the cashier's keyboard gave. `Setting` is the print setting of this installation.
enum class PaperDigits { Setting, Persian, Latin };

struct ReportObject {
    QString name;
    QString text;  // literal text with "[DataSet.Column]" expressions
    double x = 0, y = 0, w = 20, h = 5;  // within the band
    QString fontFamily = QStringLiteral("Vazirmatn");
    double fontSize = 9;  // points
    bool bold = false;
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
    bool rtl = true;
    bool frame = false;
    bool wordWrap = false;    // long texts wrap and the band grows
    bool hideWhenEmpty = false;  // an empty text (or a zero) takes no room (a line's note, an optional field)
    QString labelFor;            // a label: the field of its band it names, and hides with
    bool amount = false;      // numbers grouped with ","
    QColor color = Qt::black;
    QColor background;        // invalid: transparent
    bool visible = true;
};

struct ReportBand {
    QString name;
    BandKind kind = BandKind::Title;
    QString dataSet;  // MasterData: the data set it repeats over ("Factor")
    double height = 10;
    bool visible = true;
    QList<ReportObject> objects;

    ReportObject* object(const QString& objectName);
};

struct ReportTemplate {
    int version = kTemplateVersion;
    double pageWidth = 80;   // mm
    double pageHeight = 0;   // mm; 0 is a roll whose length follows the content
    double marginLeft = 2, marginTop = 2, marginRight = 2, marginBottom = 2;
    QList<ReportBand> bands;
    // Chosen by whoever prints; not part of the file.
    PaperDigits digits = PaperDigits::Setting;

    bool isRoll() const { return pageHeight <= 0; }
    ReportBand* band(const QString& bandName);
    // Object by name in any band.
    ReportObject* object(const QString& objectName);
    double contentWidth() const { return pageWidth - marginLeft - marginRight; }
};

QString BandKindName(BandKind k);

// Reading and writing; false with a reason on failure (the template is left as it was).
bool ParseTemplate(const QByteArray& json, ReportTemplate* out, QString* error);
QByteArray SerializeTemplate(const ReportTemplate& t);
bool LoadTemplate(const QString& path, ReportTemplate* out, QString* error);
// As LoadTemplate, parsed once and kept while the file's bytes stay the same: every receipt
// reads its template.
bool LoadTemplateKept(const QString& path, ReportTemplate* out, QString* error);
bool SaveTemplate(const QString& path, const ReportTemplate& t, QString* error);

}  // namespace tolka::printing
