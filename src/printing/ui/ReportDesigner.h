#pragma once
// The report designer: the bands of a template stacked on a page, text objects dragged and
// resized on a millimetre grid, an inspector, undo and redo, preview with the desk's invoice,
// save, and printing to a named printer (Ctrl held: Qt's print dialog).
#include "printing/DesignerDocument.h"
#include "printing/ReceiptFill.h"

#include <QMainWindow>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPrinter;

namespace tolka {

class ReportDesigner : public QMainWindow {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Opens a template; false (after the message) when it cannot be read.
    bool openTemplate(const QString& path);
    // What preview and print show: the desk's invoice, read again at each preview and print
    // (the desk goes on while the designer is open); a fixed state where there is no desk.
    void setDeskState(const printing::DeskPrintState& state) { desk_ = state; }
    void setDeskStateSource(std::function<printing::DeskPrintState()> source) { deskSource_ = std::move(source); }

    printing::DesignerDocument* document() { return &doc_; }
    void selectObject(printing::ObjectRef r);
    printing::ObjectRef selected() const { return selected_; }
    // Millimetre → scene scale of the page.
    static constexpr double kScale = 4.0;
    // Scene position of an object's top-left corner.
    QPointF scenePosOf(printing::ObjectRef r) const;

    void preview();
    void printReport();
    bool save();
    // "ذخیره به نام": asks the new template's name; saveAsNamed does the rest (a new file of the
    // Reports folder, which the desk's menus and the print settings then offer). False after the
    // message when the name is refused.
    void saveAsAsked();
    bool saveAsNamed(const QString& name);
    void setReportsDir(const QString& dir) { reportsDir_ = dir; }

    // Paints the filled report on `printer`; false (after the message) when it has no footer.
    bool paintFilled(QPrinter* printer);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    friend class DesignObjectItem;
    void rebuild();
    void fillInspector();
    void applyPaper();
    void applyInspector();
    double bandTop(int band) const;

    printing::DesignerDocument doc_;
    printing::DeskPrintState desk_;
    std::function<printing::DeskPrintState()> deskSource_;
    printing::ObjectRef selected_;
    int selectedBand_ = -1;
    bool rebuildQueued_ = false;
    bool filling_ = false;

    QGraphicsScene* scene_;
    QGraphicsView* view_;
    QLineEdit* inspName_;
    QLineEdit* inspText_;
    QLineEdit* inspFont_;
    QDoubleSpinBox* inspFontSize_;
    QCheckBox* inspBold_;
    QComboBox* inspAlign_;
    QCheckBox* inspFrame_;
    QCheckBox* inspAmount_;
    QCheckBox* inspWrap_;
    QCheckBox* inspHideEmpty_;
    QLineEdit* inspLabelFor_;
    QDoubleSpinBox* inspBandHeight_;
    QComboBox* printerBox_;
    QDoubleSpinBox* paperWidth_;
    QDoubleSpinBox* marginLeft_;
    QDoubleSpinBox* marginTop_;
    QDoubleSpinBox* marginRight_;
    QDoubleSpinBox* marginBottom_;
    QString reportsDir_;
};

// Opens the designer on a template, with the desk's state for preview and print (the desk's
// "طراحی" submenu). The window deletes itself when closed.
ReportDesigner* OpenReportDesigner(const QString& templatePath, std::function<printing::DeskPrintState()> desk,
                                    QWidget* parent = nullptr);

// Lets printFactor show Qt's print dialog when Ctrl is held at the desk; once, at start.
void InstallPrintDialog();

}  // namespace tolka
