// The settings file: reading and editing private-profile text, byte for byte.
#include "core/app_error.h"
#include "run_in_child.h"
#include "test_files.h"
#include "util/vela_ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The text as UTF-16 with its byte-order mark.
QByteArray utf16le(const QString &text)
{
    // The two mark bytes come first, so a reader sees FF FE before any text unit. The bool passed
    // to utf16 is the only difference from utf16be.
    return QByteArray("\xFF\xFE", 2) + utf16(text, false);
}

// Big-endian counterpart of utf16le: the mark FE FF, then utf16(text, true). It is used by the
// rows that check a UTF-16BE file is read and kept as UTF-16BE.
QByteArray utf16be(const QString &text)
{
    return QByteArray("\xFE\xFF", 2) + utf16(text, true);
}

// Builds the exact text every failing-write test expects from AppError::message(). Comparing
// against the native-separator path keeps the same assertions valid on Windows and POSIX.
QString writeError(const QString &path)
{
    // The path as the system writes it: backslashes on Windows.
    return u"Impossible d'écrire dans %1"_s.arg(QDir::toNativeSeparators(path));
}

} // namespace

// Qt Test runs each slot once per row of its _data twin, calling init before each run. Every test
// therefore gets a fresh folder in m_dir, and can count the files in it to prove nothing was left
// behind.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. Assigning a new
    // QTemporaryDir destroys the previous one, which removes its folder and contents.
    void init();
    void read_data();
    void read();
    void readMissingFile();
    void write_data();
    void write();
    void roundTrip_data();
    void roundTrip();
    void windows1252KeysKeepTheirText_data();
    void windows1252KeysKeepTheirText();
    void writeRefusesLineBreaksAndBadNames_data();
    void writeRefusesLineBreaksAndBadNames();
    void writeToReadOnlyFileFails();
    void writeToMissingDirectoryFails();
    void writeToDirectoryFails();
    void writeToUnwritableDirectoryFails_data();
    void writeToUnwritableDirectoryFails();
    void failedWriteLeavesFileIntact();
    void writeKeepsPermissionsAndLinks();
    void writeWithoutFileNameUsesProgramName();

private:
    // Owned through unique_ptr so init can replace it per run. Replacing it deletes the old
    // temporary folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of Verdane.INI inside m_dir. init only names it and never creates it, so a test that
    // writes nothing sees a missing file. writeWithoutFileNameUsesProgramName depends on this
    // exact name.
    QString m_ini;
};

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // If the temporary folder cannot be made, QVERIFY returns from init and the test is reported
    // as failed before its body runs.
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(u"Verdane.INI"_s);
}

// Columns: raw file bytes, section, key, default and expected result. A null content means no file
// is written at all (see read), which is how "long default cut to 2047" reads a missing file.
void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // The default holds a non-ASCII letter and no trailing blanks, so rows that expect d also
    // check that the default comes back unchanged.
    const QString d = u"défaut"_s;
    // Section and key match regardless of case: "ANSM" finds [Ansm] and "CIS.TXT" finds cis.TXT.
    QTest::newRow("names ignore case") << QByteArray("[Ansm]\r\ncis.TXT=/data/cis.txt\r\n")
                                       << u"ANSM"_s << u"CIS.TXT"_s << d << u"/data/cis.txt"_s;
    // Spaces and tabs are trimmed around the section name, the key and the value, while the space
    // inside "/a b" stays.
    QTest::newRow("blanks around names and value")
        << QByteArray("[ \tANSM ]\r\n \t CIS.TXT \t=  \t /a b  \t\r\n") << u"ANSM"_s << u"CIS.TXT"_s
        << d << u"/a b"_s;
    QTest::newRow("blanks around the brackets")
        << QByteArray(" \t[ANSM]\t \r\n\tk=v\r\n") << u"ansm"_s << u"K"_s << d << u"v"_s;
    // Trimming happens before quote removal: the value trims to "\"  v  \"", then the outer pair
    // goes, leaving "  v  " with its inner blanks.
    QTest::newRow("double quotes removed, inner blanks kept")
        << QByteArray("[S]\r\nk=  \"  v  \"  \r\n") << u"S"_s << u"k"_s << d << u"  v  "_s;
    QTest::newRow("single quotes removed")
        << QByteArray("[S]\r\nk='v'\r\n") << u"S"_s << u"k"_s << d << u"v"_s;
    // Quotes are removed only when the first and last characters are the same quote; "\"v'" is
    // kept whole.
    QTest::newRow("unmatched quotes kept")
        << QByteArray("[S]\r\nk=\"v'\r\n") << u"S"_s << u"k"_s << d << u"\"v'"_s;
    // Only one outer pair is stripped: ""v"" reads as "v" with its inner quotes still on.
    QTest::newRow("one pair only")
        << QByteArray("[S]\r\nk=\"\"v\"\"\r\n") << u"S"_s << u"k"_s << d << u"\"v\""_s;
    // A single quote character is both first and last, yet it is not taken as a pair and is
    // returned as is.
    QTest::newRow("lone quote") << QByteArray("[S]\r\nk=\"\r\n") << u"S"_s << u"k"_s << d << u"\""_s;
    QTest::newRow("text after ] ignored")
        << QByteArray("[S] ; note\r\nk=v\r\n") << u"S"_s << u"k"_s << d << u"v"_s;
    // A header missing its ] still names section S.
    QTest::newRow("header without ]")
        << QByteArray("[S\r\nk=v\r\n") << u"S"_s << u"k"_s << d << u"v"_s;
    // A line whose first non-blank character is ';' is skipped even with a blank before it, so the
    // later k=v is the one found.
    QTest::newRow("comment line skipped")
        << QByteArray("[S]\r\n ;k=comment\r\nk=v\r\n") << u"S"_s << u"k"_s << d << u"v"_s;
    // The commented-out key does not count, so the default comes back.
    QTest::newRow("comment only") << QByteArray("[S]\r\n;k=comment\r\n") << u"S"_s << u"k"_s << d
                                  << d;
    // '#' is an ordinary character here: the line defines a key literally named "#k".
    QTest::newRow("hash starts no comment")
        << QByteArray("[S]\r\n#k=v\r\n") << u"S"_s << u"#k"_s << d << u"v"_s;
    // ';' inside a value starts no comment and is kept as part of the value.
    QTest::newRow("no end-of-line comment")
        << QByteArray("[S]\r\nk=v ;x\r\n") << u"S"_s << u"k"_s << d << u"v ;x"_s;
    // The line splits at the first '=' only, so later '=' signs belong to the value.
    QTest::newRow("equals sign in value")
        << QByteArray("[S]\r\nk=a=b\r\n") << u"S"_s << u"k"_s << d << u"a=b"_s;
    QTest::newRow("LF endings") << QByteArray("[S]\na=1\nk=v\n") << u"S"_s << u"k"_s << d << u"v"_s;
    QTest::newRow("CR endings") << QByteArray("[S]\ra=1\rk=v\r") << u"S"_s << u"k"_s << d << u"v"_s;
    // CR, LF and CRLF all end a line, even mixed. "\r\r\n\n" yields blank lines that are skipped,
    // and the last line has no final break.
    QTest::newRow("mixed endings, blank lines")
        << QByteArray("\r\n\n[S]\r\r\n\na=1\n\rk=v") << u"S"_s << u"k"_s << d << u"v"_s;
    // A key above the first header belongs to no section.
    QTest::newRow("key before first section")
        << QByteArray("k=top\r\n[S]\r\n") << u"S"_s << u"k"_s << d << d;
    QTest::newRow("key of another section")
        << QByteArray("[T]\r\nk=t\r\n[S]\r\n") << u"S"_s << u"k"_s << d << d;
    // Keys compare case-insensitively, and the first match wins, so K=2 is never seen.
    QTest::newRow("first key wins")
        << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << u"S"_s << u"k"_s << d << u"1"_s;
    // Only the first section matching S is searched. The later [s] matches case-insensitively but
    // is ignored, so the default comes back.
    QTest::newRow("first section only")
        << QByteArray("[S]\r\na=1\r\n[T]\r\n[s]\r\nk=2\r\n") << u"S"_s << u"k"_s << d << d;
    // A key with an empty value yields an empty string, not the default.
    QTest::newRow("empty value is not the default")
        << QByteArray("[S]\r\nk=\r\n") << u"S"_s << u"k"_s << d << QString();
    QTest::newRow("blank value is empty")
        << QByteArray("[S]\r\nk=  \t\r\n") << u"S"_s << u"k"_s << d << QString();
    // A line without '=' defines no key.
    QTest::newRow("line without = is no key")
        << QByteArray("[S]\r\nk\r\n") << u"S"_s << u"k"_s << d << d;
    // A default loses its trailing blanks but keeps its leading ones: "  100:50  " becomes "
    // 100:50".
    QTest::newRow("missing key: default loses trailing spaces")
        << QByteArray("[S]\r\n") << u"S"_s << u"k"_s << u"  100:50  "_s << u"  100:50"_s;
    QTest::newRow("missing section") << QByteArray("[T]\r\nk=v\r\n") << u"S"_s << u"k"_s << d << d;
    // Values are cut at 2047 characters: 3000 'x' come back as 2047.
    QTest::newRow("long value cut to 2047")
        << QByteArray("[S]\r\nk=" + QByteArray(3000, 'x') + "\r\n") << u"S"_s << u"k"_s << d
        << QString(2047, u'x');
    // The default is cut the same way (2100 become 2047). The null content means no file exists.
    QTest::newRow("long default cut to 2047")
        << QByteArray() << u"S"_s << u"k"_s << QString(2100, u'y') << QString(2047, u'y');
    // Boundary case: exactly 2047 characters, on a last line with no break, are returned whole.
    QTest::newRow("value of 2047 kept whole") << QByteArray("[S]\r\nk=" + QByteArray(2047, 'z'))
                                              << u"S"_s << u"k"_s << d << QString(2047, u'z');
    QTest::newRow("UTF-16LE with mark")
        << utf16le(u"[ANSM]\r\nCIS.TXT=C:\\Données\\CIS.txt\r\n"_s) << u"ANSM"_s << u"CIS.TXT"_s
        << d << u"C:\\Données\\CIS.txt"_s;
    QTest::newRow("UTF-16BE with mark")
        << utf16be(u"[S]\rk=Ω\r"_s) << u"S"_s << u"k"_s << d << u"Ω"_s;
    // The UTF-8 mark forces UTF-8, so the source's "Ã©" comes back as those two characters rather
    // than being reinterpreted.
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nk=Ã©t\xC3\xA9\r\n") << u"S"_s << u"k"_s << d << u"Ã©té"_s;
    // Without a mark, bytes that form valid UTF-8 are read as UTF-8.
    QTest::newRow("UTF-8 without mark") << QByteArray("[S]\r\nk=/home/andr\xC3\xA9/cis.txt\r\n")
                                        << u"S"_s << u"k"_s << d << u"/home/andré/cis.txt"_s;
    // Bytes that are not valid UTF-8 make the file read as Windows-1252: E9→é, 80→€, 92→’, 9C→œ,
    // and 81, which that code page leaves unassigned, → U+0081.
    QTest::newRow("Windows-1252") << QByteArray("[S]\r\nk=\xE9t\xE9 \x80 \x92 \x9C \x81\r\n")
                                  << u"S"_s << u"k"_s << d << u"été € \u2019 œ \u0081"_s;
    // A trailing C3 lead byte with nothing after it is not UTF-8, so the whole file reads as
    // Windows-1252 and C3 becomes Ã.
    QTest::newRow("Windows-1252 ending in a UTF-8 lead byte")
        << QByteArray("[S]\r\nk=A\xC3") << u"S"_s << u"k"_s << d << u"AÃ"_s;
    // ED A0 80 would encode a surrogate. It is rejected as UTF-8 and read byte by byte as
    // Windows-1252.
    QTest::newRow("UTF-8 encoded surrogate is not UTF-8")
        << QByteArray("[S]\r\nk=\xED\xA0\x80") << u"S"_s << u"k"_s << d << u"\u00ED\u00A0\u20AC"_s;
    // C0 AF is an overlong form. It is rejected as UTF-8, so each byte maps through Windows-1252.
    QTest::newRow("overlong UTF-8 form is not UTF-8")
        << QByteArray("[S]\r\nk=\xC0\xAF") << u"S"_s << u"k"_s << d << u"\u00C0\u00AF"_s;
    // The "_ba" literal keeps its embedded NULs. NULs on earlier lines end neither the reading nor
    // the search, so k is still found.
    QTest::newRow("NUL in an earlier line hides nothing")
        << "[S]\r\n;\0\r\nx=a\0b\r\nk=v"_ba << u"S"_s << u"k"_s << d << u"v"_s;
    // With a UTF-8 mark, one invalid byte on another line does not switch the file to
    // Windows-1252: k still reads C3 A9 as é.
    QTest::newRow("invalid UTF-8 after the mark keeps the line")
        << QByteArray("\xEF\xBB\xBF[S]\r\nx=\xFF\r\nk=\xC3\xA9\r\n") << u"S"_s << u"k"_s << d
        << u"é"_s;
}

// Writes the row's bytes, unless they are null, then makes exactly one IniReadString call and
// compares its result with the expected text.
void TestIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    // A null QByteArray means "no file". QByteArray("") is empty but not null, so it would still
    // create an empty file.
    if (!content.isNull())
        QVERIFY(writeBytes(m_ini, content));
    QCOMPARE(IniReadString(section, key, defaultValue, m_ini), expected);
}

// A missing file, and a file in a missing folder, both give the default with its trailing blanks
// dropped: "a b   " becomes "a b".
void TestIniFile::readMissingFile()
{
    QCOMPARE(IniReadString(u"ANSM"_s, u"CIS.TXT"_s, QString(), m_ini), QString());
    QCOMPARE(
        IniReadString(u"ANSM"_s, u"CIS.TXT"_s, u"a b   "_s, m_dir->filePath(u"nowhere/x.INI"_s)),
        u"a b"_s);
    // A folder in the file's place reads as nothing, not as an error.
    QCOMPARE(IniReadString(u"S"_s, u"k"_s, u"d"_s, m_dir->path()), u"d"_s);
}

// The after column is the exact byte content expected once IniWriteString has run on before.
void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A new file gets CRLF breaks and UTF-8 text. The literal is split after \xA9 because 'e' is a
    // hex digit and would otherwise extend the escape.
    QTest::newRow("missing file") << QByteArray() << u"ANSM"_s << u"CIS.TXT"_s
                                  << u"/données/cis.txt"_s
                                  << QByteArray("[ANSM]\r\nCIS.TXT=/donn\xC3\xA9"
                                                "es/cis.txt\r\n");
    // An existing but empty file is filled the same way as a missing one.
    QTest::newRow("empty file") << QByteArray("") << u"S"_s << u"k"_s << u"v"_s
                                << QByteArray("[S]\r\nk=v\r\n");
    // The key is found case-insensitively. The line keeps its original spelling, leading blanks
    // and " =", and only the text after '=' is replaced, so the old trailing blank goes. Every
    // other line stays byte for byte.
    QTest::newRow("key replaced where it stands, spelling kept")
        << QByteArray(
               "; Réglages\r\n\r\n[Verdane]\r\n  Form_CIS = 1:2:3:4 \r\nautre=x\r\n\r\n[ANSM]\r\nCIS.TXT=a\r\n")
        << u"VERDANE"_s << u"form_cis"_s << u"100:50:800:600"_s
        << QByteArray(
               "; Réglages\r\n\r\n[Verdane]\r\n  Form_CIS =100:50:800:600\r\nautre=x\r\n\r\n[ANSM]\r\nCIS.TXT=a\r\n");
    // Only the first matching key is rewritten, mirroring read, where the first key wins.
    QTest::newRow("first of two keys replaced")
        << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\nk=v\r\nk=2\r\n");
    // The new key goes into the first [S], the one read searches, and the second [S] is untouched.
    QTest::newRow("first of two sections edited")
        << QByteArray("[S]\r\na=1\r\n[S]\r\nk=2\r\n") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\na=1\r\nk=v\r\n[S]\r\nk=2\r\n");
    // A new key goes right after the section's last key line, so the blank line and the "; fin de
    // S" comment stay just before [T].
    QTest::newRow("new key after the section's last key")
        << QByteArray("[S]\r\na=1\r\n;c\r\nb=2\r\n\r\n; fin de S\r\n[T]\r\nk=t\r\n") << u"S"_s
        << u"k"_s << u"v"_s
        << QByteArray("[S]\r\na=1\r\n;c\r\nb=2\r\nk=v\r\n\r\n; fin de S\r\n[T]\r\nk=t\r\n");
    // In a section with no keys, the new line goes right after the header.
    QTest::newRow("new key in an empty section")
        << QByteArray("[S]\r\n\r\n[T]\r\n") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\nk=v\r\n\r\n[T]\r\n");
    // The missing break is added before the new key, and none is added after it, so the file still
    // ends without a break.
    QTest::newRow("new key at the end of a file without final break")
        << QByteArray("[S]\r\na=1") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\na=1\r\nk=v");
    QTest::newRow("new section appended")
        << QByteArray("[S]\r\na=1\r\n\r\n") << u"T"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\na=1\r\n\r\n[T]\r\nk=v\r\n");
    // Unlike the new-key case above, an appended section gets a break before it and one after each
    // of its lines.
    QTest::newRow("new section after a file without final break")
        << QByteArray("[S]\r\na=1") << u"T"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\na=1\r\n[T]\r\nk=v\r\n");
    // Lines above the first header, even ones shaped like keys, are kept and never treated as part
    // of S.
    QTest::newRow("text before the first section kept")
        << QByteArray("junk line\r\nk=top\r\n[S]\r\n") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("junk line\r\nk=top\r\n[S]\r\nk=v\r\n");
    // New lines take the file's own break: CR here. The key goes after a=1, before the blank line.
    QTest::newRow("CR-only file") << QByteArray("[S]\ra=1\r\r;c\r") << u"S"_s << u"k"_s << u"v"_s
                                  << QByteArray("[S]\ra=1\rk=v\r\r;c\r");
    // The added section uses LF because the file uses LF.
    QTest::newRow("LF file gets an LF section") << QByteArray("[S]\na=1") << u"T"_s << u"k"_s
                                                << u"v"_s << QByteArray("[S]\na=1\n[T]\nk=v\n");
    // The replaced line keeps its own CRLF, and the other lines keep their different breaks.
    QTest::newRow("mixed endings kept")
        << QByteArray("[S]\na=1\rk=old\r\nz=9\n") << u"S"_s << u"k"_s << u"new"_s
        << QByteArray("[S]\na=1\rk=new\r\nz=9\n");
    // An empty value writes "CIS.TXT=" and does not remove the key.
    QTest::newRow("empty value keeps the key")
        << QByteArray("[ANSM]\r\nCIS.TXT=/a\r\n") << u"ANSM"_s << u"CIS.TXT"_s << QString()
        << QByteArray("[ANSM]\r\nCIS.TXT=\r\n");
    // Blanks at either end are wrapped in double quotes, so a later read, which trims and then
    // strips one pair, gives back " v\t".
    QTest::newRow("blanks at the ends quoted") << QByteArray("[S]\r\n") << u"S"_s << u"k"_s
                                               << u" v\t"_s << QByteArray("[S]\r\nk=\" v\t\"\r\n");
    // A value that starts and ends with the same quote is quoted again, so the single pair removed
    // on read leaves 'v'.
    QTest::newRow("quoted value quoted again") << QByteArray("[S]\r\n") << u"S"_s << u"k"_s
                                               << u"'v'"_s << QByteArray("[S]\r\nk=\"'v'\"\r\n");
    // The UTF-16LE mark and encoding are kept, and the new text is written as UTF-16 units.
    QTest::newRow("UTF-16LE edited in place")
        << utf16le(u"; é\r\n[S]\r\nk=old\r\n\r\n[T]\r\n"_s) << u"S"_s << u"k"_s << u"Œuvre €"_s
        << utf16le(u"; é\r\n[S]\r\nk=Œuvre €\r\n\r\n[T]\r\n"_s);
    QTest::newRow("UTF-16LE new section") << utf16le(u"[S]\na=1"_s) << u"Écran"_s << u"k"_s
                                          << u"v"_s << utf16le(u"[S]\na=1\n[Écran]\nk=v\n"_s);
    // A file holding only the mark counts as empty: the CRLF content is written after the kept
    // mark.
    QTest::newRow("UTF-16LE mark only")
        << utf16le(QString()) << u"S"_s << u"k"_s << u"v"_s << utf16le(u"[S]\r\nk=v\r\n"_s);
    // A stray byte after the last whole UTF-16 unit stays the file's last byte, after the appended
    // text.
    QTest::newRow("UTF-16LE odd last byte stays last, new section")
        << utf16le(u"[S]\r\na=1\r\n"_s) + 'x' << u"T"_s << u"k"_s << u"v"_s
        << utf16le(u"[S]\r\na=1\r\n[T]\r\nk=v\r\n"_s) + 'x';
    QTest::newRow("UTF-16LE odd last byte stays last, new key")
        << utf16le(u"[S]\r\na=1"_s) + 'x' << u"S"_s << u"k"_s << u"v"_s
        << utf16le(u"[S]\r\na=1\r\nk=v"_s) + 'x';
    QTest::newRow("UTF-16BE stays UTF-16BE") << utf16be(u"[S]\r\nk=1\r\n"_s) << u"S"_s << u"new"_s
                                             << u"€"_s << utf16be(u"[S]\r\nk=1\r\nnew=€\r\n"_s);
    // With a UTF-8 mark, the new value is written as UTF-8, and the invalid FF FE on another line
    // is copied untouched.
    QTest::newRow("UTF-8 mark kept, invalid bytes elsewhere untouched")
        << QByteArray("\xEF\xBB\xBF[S]\r\nx=\xFF\xFE\r\nk=1\r\n") << u"S"_s << u"k"_s << u"été"_s
        << QByteArray("\xEF\xBB\xBF[S]\r\nx=\xFF\xFE\r\nk=\xC3\xA9t\xC3\xA9\r\n");
    // Text that Windows-1252 can hold is written in it: € → 80, œ → 9C, é → E9.
    QTest::newRow("Windows-1252 stays Windows-1252")
        << QByteArray("[S]\r\nnote=\xE9t\xE9\r\nk=1\r\n") << u"S"_s << u"k"_s << u"€ œ é"_s
        << QByteArray("[S]\r\nnote=\xE9t\xE9\r\nk=\x80 \x9C \xE9\r\n");
    // Ω does not exist in Windows-1252, so the whole file moves to UTF-8: E9 becomes C3 A9 and 92
    // becomes E2 80 99, while the odd "\n\r" breaks stay.
    QTest::newRow("Windows-1252 moves to UTF-8 for text it cannot hold")
        << QByteArray("[S]\r\nnote=\xE9t\xE9 \x92\n\rk=1\r\n") << u"S"_s << u"k"_s << u"Ωmega"_s
        << QByteArray("[S]\r\nnote=\xC3\xA9t\xC3\xA9 \xE2\x80\x99\n\rk=\xCE\xA9mega\r\n");
    // NUL bytes are text like any other: a line holding them keeps every
    // byte, wherever it stands and whatever the edit (the "_ba" literals
    // keep their NULs).
    QTest::newRow("NUL on the last line kept, key replaced above")
        << "[S]\r\nk=1\r\n;a\0b"_ba << u"S"_s << u"k"_s << u"v"_s << "[S]\r\nk=v\r\n;a\0b"_ba;
    // After a last line holding NULs, a break is inserted before the new key, and the file still
    // ends without one.
    QTest::newRow("NUL on the last line kept, key added after it")
        << "[S]\r\nx=a\0b"_ba << u"S"_s << u"k"_s << u"v"_s << "[S]\r\nx=a\0b\r\nk=v"_ba;
    QTest::newRow("NUL on the last line kept, section appended")
        << "[S]\r\nk=1\r\n\0fin\0"_ba << u"T"_s << u"k"_s << u"v"_s
        << "[S]\r\nk=1\r\n\0fin\0\r\n[T]\r\nk=v\r\n"_ba;
    // A lone NUL after the final break is a last line of its own and is kept.
    QTest::newRow("NUL alone after the final break kept")
        << "[S]\r\nk=1\r\n\0"_ba << u"S"_s << u"k"_s << u"v"_s << "[S]\r\nk=v\r\n\0"_ba;
    QTest::newRow("NUL lines kept in Windows-1252")
        << "[S]\r\n;\xE9\0\xE9\r\nk=1\r\n;\0\xE9"_ba << u"S"_s << u"k"_s << u"€"_s
        << "[S]\r\n;\xE9\0\xE9\r\nk=\x80\r\n;\0\xE9"_ba;
    // When the file moves to UTF-8, the bytes around each NUL are converted and the NULs stay
    // where they were.
    QTest::newRow("NUL lines kept when Windows-1252 moves to UTF-8")
        << "[S]\r\n;\xE9\0\xE9\r\nk=1\r\n;\0\xE9"_ba << u"S"_s << u"k"_s << u"Ωmega"_s
        << "[S]\r\n;\xC3\xA9\0\xC3\xA9\r\nk=\xCE\xA9mega\r\n;\0\xC3\xA9"_ba;
    QTest::newRow("NUL units on the last line of UTF-16LE kept")
        << utf16le(u"[S]\r\nk=1\r\n;a"_s + QChar(0) + u"b"_s) << u"T"_s << u"k"_s << u"v"_s
        << utf16le(u"[S]\r\nk=1\r\n;a"_s + QChar(0) + u"b\r\n[T]\r\nk=v\r\n"_s);
    // "k = v" already reads as v, so the file is not rewritten and its spacing survives.
    QTest::newRow("same value leaves the file alone")
        << QByteArray("[S]\r\nk = v\r\n") << u"S"_s << u"k"_s << u"v"_s
        << QByteArray("[S]\r\nk = v\r\n");
}

// Checks the exact bytes, then reads the key back with a default no row writes, and finally checks
// that the folder holds only Verdane.INI.
void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(writeBytes(m_ini, before));
    IniWriteString(section, key, value, m_ini);
    QCOMPARE(readBytes(m_ini), after);
    QCOMPARE(IniReadString(section, key, u"défaut"_s, m_ini), value);
    // Nothing left behind: the temporary file was renamed into place.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Verdane.INI"_s});
}

// The values hit trimming, quote pairs, ';', '=', '[', characters outside the BMP and the
// 2047-character limit.
void TestIniFile::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    for (const QString &v : {u"100:50:800:600"_s, u" a "_s, u"\t"_s, u"  "_s, u"\"q\""_s, u"'q'"_s,
                             u"\""_s, u"'x\""_s, u"\"\""_s, u"a=b"_s, u"v ;x"_s, u";v"_s, u"[v]"_s,
                             u"/home/d/Ωé€ 😀"_s, QString(2047, u'w')}) {
        // Tags use the first 20 characters, so the 2047-character value does not produce a huge
        // row name.
        QTest::newRow(qPrintable(v.left(20))) << v;
    }
}

// Each value must pass IniCanStore, then survive three write/read cycles. The Windows-1252 file
// has é on its note line, so it is not valid UTF-8 before the write.
void TestIniFile::roundTrip()
{
    QFETCH(QString, value);
    QVERIFY(IniCanStore(u"S"_s, u"k"_s, value));
    // Written to a new file, then as a replacement in an 8-bit and a UTF-16 file.
    IniWriteString(u"S"_s, u"k"_s, value, m_ini);
    QCOMPARE(IniReadString(u"S"_s, u"k"_s, u"d"_s, m_ini), value);

    const QString cp1252 = m_dir->filePath(u"cp1252.INI"_s);
    QVERIFY(writeBytes(cp1252, QByteArray("[S]\r\nnote=\xE9\r\nk=old\r\n")));
    IniWriteString(u"S"_s, u"k"_s, value, cp1252);
    QCOMPARE(IniReadString(u"S"_s, u"k"_s, u"d"_s, cp1252), value);
    // The untouched note must still read é, even when the new value forces the file over to UTF-8.
    QCOMPARE(IniReadString(u"S"_s, u"note"_s, u"d"_s, cp1252), u"é"_s);

    const QString wide = m_dir->filePath(u"utf16.INI"_s);
    QVERIFY(writeBytes(wide, utf16le(u"[S]\r\nk=old\r\n"_s)));
    IniWriteString(u"S"_s, u"k"_s, value, wide);
    QCOMPARE(IniReadString(u"S"_s, u"k"_s, u"d"_s, wide), value);
}

// The encoding of an 8-bit file is guessed at every read: after a write, a
// Windows-1252 file must give every key the text it gave before.
void TestIniFile::windows1252KeysKeepTheirText_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value"); // written to key k of section S
    QTest::addColumn<QByteArray>("after");
    // Before, k's E9 makes the file non-UTF-8, so old reads as "Ã©té". With E9 gone the bytes
    // would become valid UTF-8 and old would read "été", so old is rewritten as C3 83 C2 A9 to
    // keep "Ã©".
    QTest::newRow("last non-UTF-8 byte replaced")
        << QByteArray("[S]\r\nold=\xC3\xA9t\xC3\xA9\r\nk=\xE9\r\n") << u"1"_s
        << QByteArray("[S]\r\nold=\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9\r\nk=1\r\n");
    // "Ã©" written in Windows-1252 would be C3 A9, valid UTF-8, which would read back as é. The
    // expected bytes are its UTF-8 form instead.
    QTest::newRow("new value completes UTF-8") << QByteArray("[S]\r\nk=\xE9\r\n") << u"Ã©"_s
                                               << QByteArray("[S]\r\nk=\xC3\x83\xC2\xA9\r\n");
    // When only ASCII remains, the bytes mean the same in both encodings, so nothing else changes.
    QTest::newRow("ASCII left stays as it is")
        << QByteArray("[S]\r\nk=\xE9\r\n") << u"1"_s << QByteArray("[S]\r\nk=1\r\n");
    // old's E9 keeps the file non-UTF-8, so "Ã©" can be written in Windows-1252 as C3 A9 and still
    // read back right.
    QTest::newRow("another byte still not UTF-8")
        << QByteArray("[S]\r\nold=\xE9\r\nk=1\r\n") << u"Ã©"_s
        << QByteArray("[S]\r\nold=\xE9\r\nk=\xC3\xA9\r\n");
}

// old's text is captured before the write, or "absent" if it is not there, so the test can show
// the write did not change how old reads.
void TestIniFile::windows1252KeysKeepTheirText()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QVERIFY(writeBytes(m_ini, before));
    const QString oldBefore = IniReadString(u"S"_s, u"old"_s, u"absent"_s, m_ini);
    IniWriteString(u"S"_s, u"k"_s, value, m_ini);
    QCOMPARE(readBytes(m_ini), after);
    QCOMPARE(IniReadString(u"S"_s, u"k"_s, u"absent"_s, m_ini), value);
    QCOMPARE(IniReadString(u"S"_s, u"old"_s, u"absent"_s, m_ini), oldBefore);
}

// Each row must be refused: CR, LF or NUL anywhere, a blank key, '=' in a key, a key beginning
// with ';' or '[', or ']' in a section.
void TestIniFile::writeRefusesLineBreaksAndBadNames_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << u"ANSM"_s << u"CIS.TXT"_s << u"/tmp/a\n[ANSM]\nCIS.TXT=/evil"_s;
    QTest::newRow("CR in value") << u"ANSM"_s << u"CIS.TXT"_s << u"/tmp/a\rb"_s;
    QTest::newRow("NUL in value") << u"ANSM"_s << u"CIS.TXT"_s << u"/tmp/a"_s + QChar(0) + u"b"_s;
    QTest::newRow("LF in key") << u"ANSM"_s << u"CIS\nTXT"_s << u"v"_s;
    QTest::newRow("CR in section") << u"AN\rSM"_s << u"CIS.TXT"_s << u"v"_s;
    QTest::newRow("empty key") << u"ANSM"_s << u"  "_s << u"v"_s;
    QTest::newRow("= in key") << u"ANSM"_s << u"a=b"_s << u"v"_s;
    QTest::newRow("key read as a comment") << u"ANSM"_s << u";k"_s << u"v"_s;
    QTest::newRow("key read as a section") << u"ANSM"_s << u"[k"_s << u"v"_s;
    QTest::newRow("] in section") << u"AN]SM"_s << u"k"_s << u"v"_s;
}

// IniCanStore must say no, and IniWriteString must throw the write message naming the file. If the
// call returns, QFAIL ends the test. The file's bytes must stay as they were.
void TestIniFile::writeRefusesLineBreaksAndBadNames()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before("[ANSM]\r\nCIS.TXT=/data/cis.txt\r\n");
    QVERIFY(writeBytes(m_ini, before));
    QVERIFY(!IniCanStore(section, key, value));
    try {
        IniWriteString(section, key, value, m_ini);
        QFAIL("the write was accepted");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), writeError(m_ini));
    }
    QCOMPARE(readBytes(m_ini), before);
}

// With read bits only, the write must throw, the content must stay, and no temporary file may
// remain beside it.
void TestIniFile::writeToReadOnlyFileFails()
{
    const QByteArray before("[ANSM]\r\nCIS.TXT=/data/cis.txt\r\n");
    QVERIFY(writeBytes(m_ini, before));
    QVERIFY(QFile::setPermissions(m_ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    try {
        IniWriteString(u"ANSM"_s, u"CIS.TXT"_s, u"/other"_s, m_ini);
        QFAIL("a read-only file was written");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), writeError(m_ini));
    }
    QCOMPARE(readBytes(m_ini), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Verdane.INI"_s});
}

// The write must fail without creating the missing folder.
void TestIniFile::writeToMissingDirectoryFails()
{
    const QString path = m_dir->filePath(u"absent/Verdane.INI"_s);
    try {
        IniWriteString(u"S"_s, u"k"_s, u"v"_s, path);
        QFAIL("a file was written into a missing folder");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), writeError(path));
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"absent"_s)));
}

// A folder at the target path must make the write throw and stay a folder.
void TestIniFile::writeToDirectoryFails()
{
    const QString path = m_dir->filePath(u"folder.INI"_s);
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder.INI"_s));
    QVERIFY_THROWS_EXCEPTION(AppError, IniWriteString(u"S"_s, u"k"_s, u"v"_s, path));
    QVERIFY(QFileInfo(path).isDir());
}

void TestIniFile::writeToUnwritableDirectoryFails_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::newRow("existing file") << QByteArray("[ANSM]\r\nCIS.TXT=/data/cis.txt\r\n");
    QTest::newRow("no file yet") << QByteArray();
}

void TestIniFile::writeToUnwritableDirectoryFails()
{
#ifdef Q_OS_WIN
    QSKIP(
        "skipped on Windows: a folder's rights are POSIX mode bits here, checked as an ordinary user (fork)");
#else
    // The file itself may be writable: the new content goes to a temporary
    // file beside it, which the folder refuses.
    QFETCH(QByteArray, before);
    // The file gets mode 0666 and stays writable, the parent 0755 so it can be entered, and "ro"
    // 0555 so nothing new can be created inside it.
    const QString dir = m_dir->filePath(u"ro"_s);
    const QString path = dir + u"/Verdane.INI"_s;
    QVERIFY(QDir(m_dir->path()).mkdir(u"ro"_s));
    if (!before.isNull()) {
        QVERIFY(writeBytes(path, before));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    }
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    // The lambda runs as an ordinary user and reports either the AppError message or "written".
    const QString message = asOrdinaryUser([path] {
        try {
            IniWriteString(u"ANSM"_s, u"CIS.TXT"_s, u"/other"_s, path);
        } catch (const AppError &e) {
            return e.message();
        }
        return u"written"_s;
    });
    // The folder is made writable again before any QCOMPARE can return early, so the temporary
    // folder can still be deleted.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
    QCOMPARE(message, writeError(path));
    // With no file before, the test expects readBytes to give "<unreadable>", meaning no file was
    // created.
    QCOMPARE(readBytes(path), before.isNull() ? QByteArray("<unreadable>") : before);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             before.isNull() ? QStringList() : QStringList{u"Verdane.INI"_s});
#endif
}

// The existing file is over 1000 bytes and the new content is larger still, so under a 512-byte
// limit the write must throw and leave the old bytes and no temporary file.
void TestIniFile::failedWriteLeavesFileIntact()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: needs a per-process file size limit");
#else
    // A file-size limit makes the write fail part-way, as a full disk would.
    const QByteArray before = "[S]\r\nk=" + QByteArray(1000, 'a') + "\r\n";
    QVERIFY(writeBytes(m_ini, before));
    QString raised;
    // withFileSizeLimit must report success itself. The AppError is caught inside the lambda so
    // its message can be compared afterwards.
    QVERIFY(withFileSizeLimit(512, [&] {
        try {
            IniWriteString(u"S"_s, u"k"_s, QString(1000, u'b'), m_ini);
        } catch (const AppError &e) {
            raised = e.message();
        }
    }));
    QCOMPARE(raised, writeError(m_ini));
    QCOMPARE(readBytes(m_ini), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Verdane.INI"_s});
#endif
}

// The write goes through a symbolic link. The link must stay a link, and its target must get the
// new content with mode 0640 kept and, when run as root, its owner too.
void TestIniFile::writeKeepsPermissionsAndLinks()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: mode bits, owners and symbolic links are POSIX's");
#else
    QVERIFY(writeBytes(m_ini, QByteArray("[S]\r\nk=1\r\n")));
    QVERIFY(::chmod(QFile::encodeName(m_ini).constData(), 0640) == 0);
    // Run by the superuser, a file of another user stays that user's.
    const bool root = ::geteuid() == 0;
    if (root)
        QVERIFY(::chown(QFile::encodeName(m_ini).constData(), 65534, 65534) == 0);
    const QString link = m_dir->filePath(u"link.INI"_s);
    QVERIFY(QFile::link(m_ini, link));

    IniWriteString(u"S"_s, u"k"_s, u"2"_s, link);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(m_ini), QByteArray("[S]\r\nk=2\r\n"));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &st) == 0);
    // The mask 07777 keeps the permission and special bits and drops the file-type bits from
    // st_mode.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }
#endif
}

// With the program path set to Verdane in the temporary folder, calls without a file name go to
// Verdane.INI beside it, which is m_ini. The path is reset at the end.
void TestIniFile::writeWithoutFileNameUsesProgramName()
{
    SetProgramPathForTesting(m_dir->filePath(u"Verdane"_s));
    IniWriteString(u"ANSM"_s, u"CIS.TXT"_s, u"/data/CIS.txt"_s);
    QCOMPARE(readBytes(m_ini), QByteArray("[ANSM]\r\nCIS.TXT=/data/CIS.txt\r\n"));
    QCOMPARE(IniReadString(u"ANSM"_s, u"CIS.TXT"_s, QString()), u"/data/CIS.txt"_s);
    SetProgramPathForTesting(QString());
}

// Builds main without a GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
