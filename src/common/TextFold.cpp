/*
 * Folds text for comparison by writing straight into the output's buffer, one input unit to at
 * most one output unit. Folded wraps this for a fresh string, and TypedWholeNumber parses a
 * user-name fold as a number. LatinDigits converts only the digits and keeps everything else.
 */
#include "common/TextFold.h"

namespace tolka {

void AppendFolded(QStringView text, QString& out, FoldKind kind) {
    const bool search = kind == FoldKind::Search;
    const qsizetype at = out.size();
    // Grows out by the full text length first; since no unit expands, writes stay inside it and
    // the excess is cut at the end.
    out.resize(at + text.size());
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + at;
    char16_t* d = begin;
    for (const QChar qc : text) {
        char16_t c = qc.unicode();
        if (c < 0x80) {
            // Space, every ASCII control and DEL are dropped.
            if (c <= u' ' || c == 0x7F) continue;
            if (search && c >= u'A' && c <= u'Z') c += u'a' - u'A';
            *d++ = c;
            continue;
        }
        switch (c) {
        case 0x00A0:  // no-break space
        case 0x200B:  // zero width space
        case 0x200C:  // zero width non-joiner
        case 0x200D:  // zero width joiner
        case 0x202F:  // narrow no-break space
        case 0xFEFF:
            continue;
        case 0x064A:  // ي
        case 0x0649:  // ى
            c = 0x06CC;
            break;
        case 0x0643:  // ك
        case 0x06AA:  // ڪ
            c = 0x06A9;
            break;
        case 0x0629:  // ة
        case 0x06C0:  // ۀ
        case 0x06C1:  // ہ
        case 0x06D5:  // ە
            c = 0x0647;
            break;
        // Anything not listed, each half of a surrogate pair included, is copied unchanged.
        default:
            if (c >= 0x06F0 && c <= 0x06F9) {
                c = u'0' + (c - 0x06F0);
            } else if (c >= 0x0660 && c <= 0x0669) {
                c = u'0' + (c - 0x0660);
            } else if (search) {
                if (c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0671) c = 0x0627;  // آ أ إ ٱ
                else if (c == 0x0640 || (c >= 0x064B && c <= 0x065F) || c == 0x0670) continue;  // tatweel, marks
            }
        }
        *d++ = c;
    }
    out.truncate(at + (d - begin));
}

QString Folded(QStringView text, FoldKind kind) {
    QString out;
    AppendFolded(text, out, kind);
    return out;
}

QString LatinDigits(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) out += QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) out += QChar(u'0' + (u - 0x0660));
        else out += c;
    }
    return out;
}

qint64 TypedWholeNumber(QStringView text, qint64 def) {
    bool ok = false;
    // UserName folding drops blanks and folds digits without lowercasing, so "۱ ۲" reads as 12;
    // empty text or an overflowing number gives def.
    const qint64 n = Folded(text, FoldKind::UserName).toLongLong(&ok);
    return ok ? n : def;
}

}  // namespace tolka
