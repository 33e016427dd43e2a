// A language file ("Language_XX.dat") as the translation component reads it,
// and the translated templates the program fills with its values.
//
// Input: the file.
//
// Checks: a value is at most 255 characters and never keeps a blank or
// control character at its ends; the templates the program fills, whatever
// their translation holds, never read a value the program did not pass (the
// result holds only what the template and the values give).

#include "FuzzSupport.h"

#include "common/translation/LanguageText.h"
#include "platform/TextFormat.h"

#include <QStringList>

namespace {

// Texts the program translates and fills, and texts it compares.
struct Template {
    const char *key;
    std::initializer_list<platform::FormatArg> args;
};

void CheckValue(const QString &value)
{
    FUZZ_CHECK(value.size() <= translation::kMaxLanguageValueLength);
    if (!value.isEmpty()) {
        // Breaks come only from "$" and "~".
        const QChar first = value.front(), last = value.back();
        FUZZ_CHECK(first.unicode() > 0x20 || first == u'\n' || first == u'\r');
        FUZZ_CHECK(last.unicode() > 0x20 || last == u'\n' || last == u'\r');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList lines = translation::LanguageFileLines(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));

    const QString path = QStringLiteral("/home/pilot/settings.par");
    const Template templates[] = {
        {"%d records loaded.\n%d values skipped.", {12LL, 3LL}},
        {"Unable to write to %s", {path}},
        {"\n\rController: %02X %02X unknown - ABORT", {0x1ELL, 0x95LL}},
        {"\n\rERROR: Programsize > %d Bytes !!!", {65536LL}},
        {"\n\rProgramsize: %d Bytes", {4711LL}},
        {"\n\rBlock size %d does not divide the 1024 data bytes - ABORT", {100LL}},
        {"Helm-Board is NOT compatible to this Skyvane-Tool ! (HB:%d, PC:%d) \n\n\rPlease update to the lastest "
         "Skyvane-Tool AND firmware versions.\n\rSETTING dialog deactivated!\n\rUpdate functions are still active... !",
         {114LL, 115LL}},
    };
    for (const Template &t : templates) {
        const QString translated = translation::LookUpLanguageText(lines, QString::fromLatin1(t.key));
        CheckValue(translated);
        const QString templ = translated.isEmpty() ? QString::fromLatin1(t.key) : translated;
        const QString filled = platform::FormatText(templ, t.args);
        // Each placeholder takes one value, at most 999 wide.
        FUZZ_CHECK(filled.size() <= templ.size() + qsizetype(t.args.size()) * (999 + path.size()));
    }
    // Every key the file names, looked up as the program would spell it.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = translation::UnescapeBreaks(translation::TrimBlanks(QStringView(line).left(eq)).toString());
        const QString value = translation::LookUpLanguageText(lines, key);
        CheckValue(value);
        FUZZ_CHECK(translation::EscapeBreaks(key) == translation::TrimBlanks(QStringView(line).left(eq)));
    }
    return 0;
}
