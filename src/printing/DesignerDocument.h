#pragma once
// The template being designed: its bands and objects, every change an undoable command, snapped
// to a millimetre grid. The designer window shows it and sends the user's gestures here.
#include "printing/ReportTemplate.h"

#include <QObject>
#include <QUndoStack>

namespace tolka::printing {

struct ObjectRef {
    int band = -1;
    int object = -1;
    bool valid() const { return band >= 0 && object >= 0; }
};

class DesignerDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignerDocument(QObject* parent = nullptr);

    bool load(const QString& path, QString* error);
    bool save(QString* error);
    bool saveAs(const QString& path, QString* error);
    // Saves as a new template `name` of the Reports folder (then offered wherever templates are
    // listed); refused with the reason when the name is no plain file name or is taken.
    bool saveAsNew(const QString& reportsDir, const QString& name, QString* error);
    QString path() const { return path_; }

    const ReportTemplate& report() const { return t_; }
    QUndoStack* undoStack() { return &undo_; }
    double grid() const { return grid_; }
    void setGrid(double mm) { grid_ = mm > 0 ? mm : 1; }
    double snap(double mm) const;

    const ReportObject* object(ObjectRef r) const;
    ObjectRef find(const QString& name) const;

    // Gestures; each is one step of undo. Positions and sizes snap to the grid and stay inside
    // the band's width.
    void moveObject(ObjectRef r, double x, double y);
    void resizeObject(ObjectRef r, double w, double h);
    void setObject(ObjectRef r, const ReportObject& changed, const QString& what);
    ObjectRef addObject(int band);
    void deleteObject(ObjectRef r);
    int addBand(BandKind kind);
    void deleteBand(int band);
    void setBandHeight(int band, double h);
    // The paper: its width and margins (mm). When the printable width changes, every object keeps
    // its place and width in proportion, so an 80 mm receipt becomes a 58 mm one whole.
    void setPaper(double width, double marginLeft, double marginTop, double marginRight, double marginBottom);

    // Used by the undo commands.
    void replace(const ReportTemplate& t);

signals:
    void changed();

private:
    void apply(const ReportTemplate& after, const QString& what);

    ReportTemplate t_;
    QString path_;
    QUndoStack undo_;
    double grid_ = 1.0;
};

}  // namespace tolka::printing
