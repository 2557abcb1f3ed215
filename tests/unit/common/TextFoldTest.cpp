// One letter for its Arabic and Persian forms, one digit for its three sets, blanks as nothing.
#include "common/TextFold.h"

#include <gtest/gtest.h>

namespace tolka {
namespace {

// One row of the folding table; what is printed on failure, and text is the input both kinds are
// applied to.
struct FoldCase {
    const char* what;
    const char16_t* text;
    const char16_t* search;    // Folded(text, Search)
    const char16_t* userName;  // Folded(text, UserName)
};

// Both kinds drop spaces, tabs, ZWNJ and the other blanks, unify kaf, yeh and heh forms, and map
// Persian and Arabic-Indic digits to ASCII. Only Search also merges alef forms, lowercases Latin,
// and removes tatweel and vowel marks, as the UserName column keeps them.
const FoldCase kCases[] = {
    {"Arabic kaf and yeh", u"\u0643\u064A\u0643", u"\u06A9\u06CC\u06A9", u"\u06A9\u06CC\u06A9"},
    {"Persian letters stay", u"\u06A9\u06CC\u06A9", u"\u06A9\u06CC\u06A9", u"\u06A9\u06CC\u06A9"},
    {"alef maksura is yeh", u"\u0645\u0648\u0633\u0649", u"\u0645\u0648\u0633\u06CC", u"\u0645\u0648\u0633\u06CC"},
    {"swash kaf", u"\u06AA", u"\u06A9", u"\u06A9"},
    {"teh marbuta and heh forms", u"\u0641\u0627\u0637\u0645\u0629 \u06C0\u06C1\u06D5",
     u"\u0641\u0627\u0637\u0645\u0647\u0647\u0647\u0647", u"\u0641\u0627\u0637\u0645\u0647\u0647\u0647\u0647"},
    {"alef forms in a search only", u"\u0623\u0625\u0622\u0671\u0627", u"\u0627\u0627\u0627\u0627\u0627",
     u"\u0623\u0625\u0622\u0671\u0627"},
    {"ZWNJ, space and nothing", u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u0645\u06CC \u062E\u0648\u0627\u0647\u0645",
     u"\u0645\u06CC\u062E\u0648\u0627\u0647\u0645\u0645\u06CC\u062E\u0648\u0627\u0647\u0645",
     u"\u0645\u06CC\u062E\u0648\u0627\u0647\u0645\u0645\u06CC\u062E\u0648\u0627\u0647\u0645"},
    {"other blanks", u"a\tb\u00A0c\u202Fd\u200De\u200Bf\r\n", u"abcdef", u"abcdef"},
    {"Persian digits", u"\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9", u"0123456789", u"0123456789"},
    {"Arabic-Indic digits", u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", u"0123456789", u"0123456789"},
    {"Latin capitals in a search only", u"Coca COLA", u"cocacola", u"CocaCOLA"},
    {"tatweel and vowel marks in a search only", u"\u0645\u0640\u062D\u064E\u0645\u0651\u062F",
     u"\u0645\u062D\u0645\u062F", u"\u0645\u0640\u062D\u064E\u0645\u0651\u062F"},
    {"what LIKE escapes stays", u"50%_\\x'", u"50%_\\x'", u"50%_\\x'"},
    {"other scripts stay", u"\u00C9t\u00E9 \u0416", u"\u00C9t\u00E9\u0416", u"\u00C9t\u00E9\u0416"},
    {"empty", u"", u"", u""},
    {"only blanks", u" \u200C ", u"", u""},
};

TEST(TextFold, FoldsEachFormToOneLetter) {
    for (const FoldCase& c : kCases) {
        const QString text = QString::fromUtf16(c.text);
        // Each row is folded both ways and compared with the expected text.
        EXPECT_EQ(Folded(text, FoldKind::Search), QString::fromUtf16(c.search)) << c.what;
        EXPECT_EQ(Folded(text, FoldKind::UserName), QString::fromUtf16(c.userName)) << c.what;
        // Folding is done once: a folded text folds to itself.
        EXPECT_EQ(Folded(Folded(text)), Folded(text)) << c.what;
    }
}

// The index lays folded texts end to end in one buffer.
TEST(TextFold, AppendsAfterWhatIsThere) {
    QString buffer = QStringLiteral("AB");
    // The existing "AB" is left as it is, the blank is dropped and the digit becomes 1.
    AppendFolded(u"\u0643 \u06F1", buffer);
    // An empty text appends nothing.
    AppendFolded(u"", buffer);
    AppendFolded(u"\u064AX", buffer);
    // "X" comes out as "x", so appending follows the Search rules, which lowercase Latin.
    EXPECT_EQ(buffer, QStringLiteral("AB") + QString::fromUtf16(u"\u06A91\u06CCx"));
}

// Each text is paired with the whole number it must give, 0 where it is not one.
TEST(TextFold, TypedWholeNumbers) {
    const struct {
        const char16_t* text;
        qint64 value;
    } cases[] = {
        {u"12", 12},
        {u" \u06F1\u06F2 ", 12},
        {u"\u0661\u0662", 12},
        {u"1\u06F2\u0663", 123},
        {u"-\u06F5", -5},
        {u"", 0},
        {u"   ", 0},
        {u"12a", 0},
        {u"\u06F1/\u06F2", 0},
    };
    // Blanks around the number are trimmed, digit sets may mix within one number and a leading
    // minus is kept. Anything else, including "/" or an empty text, gives 0 when no fallback is
    // passed.
    for (const auto& c : cases) EXPECT_EQ(TypedWholeNumber(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    // The second argument replaces 0 as the result for text that is no whole number.
    EXPECT_EQ(TypedWholeNumber(u"x", -1), -1);
}

}  // namespace
}  // namespace tolka
