#pragma once
// One letter for the forms a keyboard, a scanner or older data may give it: what a person types
// to look something up is compared with stored texts in this folded form. Stored and shown texts
// stay as received; only the comparison folds them.
#include <QString>
#include <QStringView>

namespace tolka {

enum class FoldKind {
    // Searches: also alef with hamza or madda as plain alef, Latin capitals as small letters (as
    // SQL LIKE does), and tatweel and vowel marks dropped.
    Search,
    // User names: only the letters and digits below and the blanks; alef forms, case and marks
    // keep their meaning.
    UserName,
};

// Appends `text` folded to `out`:
//   Arabic yeh ي and alef maksura ى as Persian yeh ی; Arabic kaf ك (and swash kaf) as ک;
//   teh marbuta ة and the heh forms ۀ ہ ە as ه;
//   Persian and Arabic-Indic digits as 0-9;
//   blanks (space, no-break space, zero-width non-joiner and joiner, controls) dropped, so that
//   "می‌خواهم", "می خواهم" and "میخواهم" are one.
// Never longer than the text. One pass, no allocation beyond `out` growing.
void AppendFolded(QStringView text, QString& out, FoldKind kind = FoldKind::Search);

QString Folded(QStringView text, FoldKind kind = FoldKind::Search);

// A code as typed (barcode, goods code): Persian and Arabic-Indic digits as 0-9, everything else
// as it is, so a scanner on the Persian layout finds the code stored in Latin digits.
QString LatinDigits(QStringView text);

// A whole number typed in a box, in any of the three digit sets (blanks ignored): "۱۲" is 12.
// `def` when the text is empty or not a whole number.
qint64 TypedWholeNumber(QStringView text, qint64 def = 0);

}  // namespace tolka
