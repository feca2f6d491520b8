// Program paths, geometry texts, file date and copy, web arguments.
#include "core/app_error.h"
#include "test_files.h"
#include "util/program_folders.h"
#include "util/vela_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Sets an entry's modification time to a whole number of seconds plus a fraction. On POSIX it
// keeps full nanoseconds. On Windows the fraction is cut to milliseconds: 900000000 ns becomes 900
// ms.
bool setModificationTime(const QString &path, qint64 seconds, long nanoseconds)
{
#ifdef Q_OS_WIN
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(
               QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC),
               QFileDevice::FileModificationTime);
#else
    // The first entry is the access time and gets only the whole seconds; the second is the
    // modification time and carries the fraction that the date tests round away.
    struct timespec times[2];
    times[0].tv_sec = time_t(seconds);
    times[0].tv_nsec = 0;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = nanoseconds;
    // AT_SYMLINK_NOFOLLOW stamps a symbolic link itself rather than its target. That is how the
    // link row gets a date one day before its target's, and how a broken link gets a date at all.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
           == 0;
#endif
}

// The date that GetFileDate is expected to give for a missing file and for an empty path.
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

} // namespace

// Tests for the helpers that derive names from the program path, for geometry text, for file dates
// and copying, and for URL arguments. QTest runs each private slot in turn and calls init before
// every one.
class TestVelaIni : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void programPaths_data();
    void programPaths();
    void programPathOverride();

    void splitText_data();
    void splitText();
    void pieceToInt_data();
    void pieceToInt();
    void geometryValue();
    void applyGeometry_data();
    void applyGeometry();

    void fileDate_data();
    void fileDate();
    void fileDateUsesTodaysOffset();
    void copyFile();
    void copyRefused_data();
    void copyRefused();

    void trimUrlArgument_data();
    void trimUrlArgument();
    void percentEncode_data();
    void percentEncode();

private:
    // A fresh temporary folder for each test. Reassigning it in init destroys the previous folder
    // and its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// POSIX TZ strings invert the sign, so "XYZ-1:30" puts local time 1 h 30 ahead of UTC. This is why
// fileDate expects 13:33 for a 12:03 UTC stamp.
void TestVelaIni::initTestCase()
{
    // A fixed offset with no summer time, so local dates are predictable.
    qputenv("TZ", "XYZ-1:30");
    ::tzset();
}

// Each test starts from an empty folder, so file names such as CIS.txt and copie.txt never collide
// between rows.
void TestVelaIni::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Folder parts that start with a drive letter come out with only their ASCII letters lower-cased;
// paths starting with '/' keep their case. The settings name replaces only the last extension with
// .INI. The title is the base name cut at its first dot, with its first character kept and the
// rest lower-cased.
void TestVelaIni::programPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("baseUpper");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("title");

    // Only ASCII letters are lowered: "ÉTUDE" becomes "Étude" in the folder, and the É is left
    // alone.
    QTest::newRow("accented capitals stay")
        << u"C:\\Programmes\\ÉTUDE\\Base.exe"_s << u"c:\\programmes\\Étude\\"_s << u"Base"_s
        << u"BASE"_s << u"C:\\Programmes\\ÉTUDE\\Base.INI"_s << u"Base"_s;
    QTest::newRow("dot in a folder, none in the name")
        << u"C:\\App.old\\Base"_s << u"c:\\app.old\\"_s << u"Base"_s << u"BASE"_s
        << u"C:\\App.old\\Base.INI"_s << u"Base"_s;
    QTest::newRow("upper-case extension") << u"C:\\App\\Base.Exe"_s << u"c:\\app\\"_s << u"Base"_s
                                          << u"BASE"_s << u"C:\\App\\Base.INI"_s << u"Base"_s;
    QTest::newRow("upper letters ASCII only") << u"C:\\Défi.exe"_s << u"c:\\"_s << u"Défi"_s
                                              << u"DéFI"_s << u"C:\\Défi.INI"_s << u"Défi"_s;
    QTest::newRow("forward slashes on a drive") << u"C:/App/Base.exe"_s << u"c:/app/"_s << u"Base"_s
                                                << u"BASE"_s << u"C:/App/Base.INI"_s << u"Base"_s;
    // A drive with no backslash still yields the folder "c:\", while the settings name keeps the
    // original "C:" spelling.
    QTest::newRow("drive without backslash") << u"C:VERDANE.EXE"_s << u"c:\\"_s << u"VERDANE"_s
                                             << u"VERDANE"_s << u"C:VERDANE.INI"_s << u"Verdane"_s;
    QTest::newRow("title cut at the first dot")
        << u"D:\\Outils\\éTUDE.Bis.exe"_s << u"d:\\outils\\"_s << u"éTUDE.Bis"_s << u"éTUDE.BIS"_s
        << u"D:\\Outils\\éTUDE.Bis.INI"_s << u"étude"_s;
    QTest::newRow("Linux path keeps its case")
        << u"/opt/Vérdane/Bin/Verdane"_s << u"/opt/Vérdane/Bin/"_s << u"Verdane"_s << u"VERDANE"_s
        << u"/opt/Vérdane/Bin/Verdane.INI"_s << u"Verdane"_s;
    // Only the last extension is dropped for the base name ("VERDANE.bin"). The title stops at the
    // first dot and is then lower-cased after its first letter, giving "Verdane".
    QTest::newRow("Linux name with dots")
        << u"/usr/lib/app.d/VERDANE.bin.x86"_s << u"/usr/lib/app.d/"_s << u"VERDANE.bin"_s
        << u"VERDANE.BIN"_s << u"/usr/lib/app.d/VERDANE.bin.INI"_s << u"Verdane"_s;
    // On a path starting with '/' the colon is not taken as a drive separator, so "a:b" stays part
    // of the folder.
    QTest::newRow("colon is a letter on Linux")
        << u"/home/a:b/Prog"_s << u"/home/a:b/"_s << u"Prog"_s << u"PROG"_s
        << u"/home/a:b/Prog.INI"_s << u"Prog"_s;
    // A leading dot does not start an extension. The title, cut at that first dot, is empty.
    QTest::newRow("hidden file has no extension")
        << u"/home/u/.verdane"_s << u"/home/u/"_s << u".verdane"_s << u".VERDANE"_s
        << u"/home/u/.verdane.INI"_s << QString();
}

// All five helpers are checked on the same path. The second argument true asks for the upper-cased
// base name.
void TestVelaIni::programPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, base);
    QFETCH(QString, baseUpper);
    QFETCH(QString, ini);
    QFETCH(QString, title);
    QCOMPARE(ProgramDirOf(path), dir);
    QCOMPARE(ProgramBaseNameOf(path), base);
    QCOMPARE(ProgramBaseNameOf(path, true), baseUpper);
    QCOMPARE(IniFileNameOf(path), ini);
    QCOMPARE(ProgramTitleOf(path), title);
}

// The override replaces the program's own path for every argument-free helper until it is cleared
// with an empty string. After that they follow QCoreApplication again.
void TestVelaIni::programPathOverride()
{
    SetProgramPathForTesting(u"C:\\App\\Base.Exe"_s);
    QCOMPARE(ProgramPath(), u"C:\\App\\Base.Exe"_s);
    QCOMPARE(ProgramDir(), u"c:\\app\\"_s);
    QCOMPARE(ProgramBaseName(), u"Base"_s);
    QCOMPARE(IniFileNameOf(ProgramPath()), u"C:\\App\\Base.INI"_s);
    // No such folder here: the program counts as installed, and its settings
    // file takes the same name in the per-user folder.
    QCOMPARE(IniFileName(), PerUserSettingsDir() + u"Base.INI"_s);
    QCOMPARE(ProgramTitle(), u"Base"_s);

    // Clearing the override makes the later comparisons depend on the real test program's
    // location.
    SetProgramPathForTesting(QString());
    const QString self = QCoreApplication::applicationFilePath();
    QCOMPARE(ProgramPath(), self);
    QCOMPARE(ProgramDir(), asProgramFolder(QCoreApplication::applicationDirPath() + u'/'));
#ifdef Q_OS_WIN
    // "tst_vela_ini.exe" gives "tst_vela_ini.INI".
    QVERIFY(self.endsWith(u".exe"_s, Qt::CaseInsensitive));
    QCOMPARE(IniFileName(), self.chopped(4) + u".INI"_s);
#else
    // Without a Windows extension, ".INI" is appended to the whole path. The settings file is
    // expected beside the test program, as for a portable program.
    QCOMPARE(IniFileName(), self + u".INI"_s);
#endif
}

// SplitText drops one trailing empty piece but keeps leading and inner ones. Empty text gives no
// pieces at all, whereas a lone separator gives one empty piece. An empty separator returns the
// whole text as a single piece.
void TestVelaIni::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("empty piece between")
        << u"a::b"_s << u":"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("empty piece in front") << u":a"_s << u":"_s << QStringList{QString(), u"a"_s};
    QTest::newRow("separator at the end") << u"a:"_s << u":"_s << QStringList{u"a"_s};
    QTest::newRow("empty text") << QString() << u":"_s << QStringList();
    QTest::newRow("no separator") << u"abc"_s << u":"_s << QStringList{u"abc"_s};
    QTest::newRow("separator only") << u":"_s << u":"_s << QStringList{QString()};
    QTest::newRow("two separators") << u"::"_s << u":"_s << QStringList{QString(), QString()};
    QTest::newRow("geometry") << u"100:50:800:600"_s << u":"_s
                              << QStringList{u"100"_s, u"50"_s, u"800"_s, u"600"_s};
    // The separator is matched left to right. After "b", the first two of the three dashes split,
    // leaving "-c". The trailing "--" then ends the text and adds no piece.
    QTest::newRow("long separator")
        << u"a--b---c--"_s << u"--"_s << QStringList{u"a"_s, u"b"_s, u"-c"_s};
    QTest::newRow("empty separator") << u"a:b"_s << QString() << QStringList{u"a:b"_s};
}

void TestVelaIni::splitText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitText(text, separator), pieces);
}

// Accepted pieces may have leading spaces (tabs are refused), one sign, and an optional hex
// prefix: $, x, X, 0x or 0X. They must have no trailing blank, use ASCII digits only and fit in 32
// bits. Hex may use all 32 bits, but decimal must stay within the int range.
void TestVelaIni::pieceToInt_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    // Rejected rows carry value 0, which is never compared.
    const auto ok = [](const char *name, const QString &piece, int value) {
        QTest::newRow(name) << piece << true << value;
    };
    const auto bad = [](const char *name, const QString &piece) {
        QTest::newRow(name) << piece << false << 0;
    };
    ok("decimal", u"702"_s, 702);
    ok("dollar hex", u"$64"_s, 100);
    ok("leading blanks", u"  200"_s, 200);
    ok("plus sign", u"+5"_s, 5);
    ok("minus sign", u" -1500"_s, -1500);
    ok("leading zeros", u"007"_s, 7);
    ok("x hex", u"x1A"_s, 26);
    ok("X hex", u"X1a"_s, 26);
    ok("0x hex", u"0x1A"_s, 26);
    ok("0X hex", u"0XfF"_s, 255);
    ok("negative hex", u"-$10"_s, -16);
    // $FFFFFFFF is read as a 32-bit pattern, so the result wraps to -1. Likewise 0x80000000 gives
    // the smallest int, while decimal 2147483648 is refused.
    ok("hex all 32 bits", u"$FFFFFFFF"_s, -1);
    ok("hex sign bit", u"0x80000000"_s, std::numeric_limits<int>::min());
    ok("largest", u"2147483647"_s, std::numeric_limits<int>::max());
    ok("smallest", u"-2147483648"_s, std::numeric_limits<int>::min());
    bad("trailing blank", u"200 "_s);
    bad("empty", QString());
    bad("blanks only", u"   "_s);
    bad("0x alone", u"0x"_s);
    bad("dollar alone", u"$"_s);
    bad("sign alone", u"-"_s);
    bad("blank after sign", u"- 1"_s);
    bad("two signs", u"--1"_s);
    bad("sign after prefix", u"$-1"_s);
    bad("decimal overflow", u"2147483648"_s);
    bad("negative overflow", u"-2147483649"_s);
    bad("long overflow", u"99999999999999999999999"_s);
    // $100000000 needs 33 bits and is refused.
    bad("hex overflow", u"$100000000"_s);
    bad("hex digits in decimal", u"1A"_s);
    bad("letters", u"abc"_s);
    bad("tab is no blank", u"\t5"_s);
    bad("other digits", u"\u0663"_s);
    bad("decimal point", u"1.5"_s);
}

// A valid piece must convert to the expected value. An invalid one must throw an AppError; any
// normal return fails the row.
void TestVelaIni::pieceToInt()
{
    QFETCH(QString, piece);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(GeometryPieceToInt(piece), value);
        return;
    }
    try {
        GeometryPieceToInt(piece);
        QFAIL("accepted");
    } catch (const AppError &e) {
        // The message quotes the piece between doubled apostrophes. For "abc" it reads "''abc''
        // n'est pas une valeur entière valide".
        QCOMPARE(e.message(), u"''"_s + piece + u"'' n'est pas une valeur entière valide"_s);
    }
}

// GeometryValue writes left:top:width:height in decimal, with negative numbers keeping their minus
// sign.
void TestVelaIni::geometryValue()
{
    QCOMPARE(GeometryValue(QRect(120, 80, 702, 521)), u"120:80:702:521"_s);
    QCOMPARE(GeometryValue(QRect(-1500, -8, 1, 0)), u"-1500:-8:1:0"_s);
    // What is saved restores the same rectangle.
    QRect restored(0, 0, 10, 10);
    // The rectangle fits the 1920x1040 area and its left edge is below 1920, so no clamp changes
    // it and the round trip is exact.
    ApplyGeometryValue(restored, QSize(1920, 1040), GeometryValue(QRect(-40, 30, 1024, 700)));
    QCOMPARE(restored, QRect(-40, 30, 1024, 700));
}

// Pieces are applied in order: left, top, width, height. A bad piece throws after the earlier
// pieces have already been applied, and missing pieces leave their fields as they were. Width and
// height are capped at the work area, top is raised to at least 0, and very large values are held
// at plus or minus 2^28.
void TestVelaIni::applyGeometry_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("error");
    // Every row starts from a 640x480 window at 10,20 on a 1920x1040 work area.
    QTest::newRow("plain") << u"100:50:800:600"_s << QRect(100, 50, 800, 600) << QString();
    // Left 3000 exceeds 1920 and becomes 1920 - 640 = 1280. Top -20 becomes 0. Width 2500 is
    // capped to 1920 and height 1200 to 1040.
    QTest::newRow("clamped to the work area")
        << u"3000:-20:2500:1200"_s << QRect(1920 - 640, 0, 1920, 1040) << QString();
    // Left 1921 exceeds 1920, so it becomes 1920 minus the old width of 640, giving 1280. The new
    // width of 800 plays no part.
    QTest::newRow("left clamp uses the width before the restore")
        << u"1921:0:800:600"_s << QRect(1280, 0, 800, 600) << QString();
    // The left clamp applies only when left is strictly greater than the work width.
    QTest::newRow("left equal to the width not clamped")
        << u"1920:0:1920:1040"_s << QRect(1920, 0, 1920, 1040) << QString();
    QTest::newRow("no lower clamp for left")
        << u"-1500:100:800:600"_s << QRect(-1500, 100, 800, 600) << QString();
    QTest::newRow("separator at the end")
        << u"100:200:300:400:"_s << QRect(100, 200, 300, 400) << QString();
    QTest::newRow("fifth piece ignored")
        << u"100:200:300:400:500"_s << QRect(100, 200, 300, 400) << QString();
    QTest::newRow("fifth piece not even converted")
        << u"100:200:300:400:abc"_s << QRect(100, 200, 300, 400) << QString();
    QTest::newRow("hex left") << u"$64:0:10:10"_s << QRect(100, 0, 10, 10) << QString();
    QTest::newRow("blank after a colon")
        << u"100: 200:300:400"_s << QRect(100, 200, 300, 400) << QString();
    // The trailing blank makes the first piece invalid, so the error comes before anything is
    // applied and the rectangle is unchanged.
    QTest::newRow("blank before a colon") << u"100 :200:300:400"_s << QRect(10, 20, 640, 480)
                                          << u"''100 '' n'est pas une valeur entière valide"_s;
    // Left is already 100 when "abc" throws, so only top, width and height keep their old values.
    QTest::newRow("bad piece stops the restore")
        << u"100:abc:300:400"_s << QRect(100, 20, 640, 480)
        << u"''abc'' n'est pas une valeur entière valide"_s;
    QTest::newRow("empty piece") << u"100::300:400"_s << QRect(100, 20, 640, 480)
                                 << u"'''' n'est pas une valeur entière valide"_s;
    QTest::newRow("bad last piece") << u"100:50:800:6OO"_s << QRect(100, 50, 800, 480)
                                    << u"''6OO'' n'est pas une valeur entière valide"_s;
    // An empty value splits into no pieces, so nothing changes and no error is raised.
    QTest::newRow("empty value") << QString() << QRect(10, 20, 640, 480) << QString();
    QTest::newRow("one piece") << u"100"_s << QRect(100, 20, 640, 480) << QString();
    QTest::newRow("three pieces") << u"100:50:800"_s << QRect(100, 50, 800, 480) << QString();
    QTest::newRow("three pieces and a colon")
        << u"100:50:800:"_s << QRect(100, 50, 800, 480) << QString();
    // Any 32-bit number may be stored; the arithmetic must not overflow, and
    // coordinates end up clamped far beyond any desktop.
    const int far = 1 << 28;
    // far is 2^28 = 268435456. Top 2147483647 is held there rather than at the work area's height.
    QTest::newRow("top at the largest int")
        << u"100:2147483647:800:600"_s << QRect(100, far, 800, 600) << QString();
    QTest::newRow("left at the smallest int")
        << u"-2147483648:50:800:600"_s << QRect(-far, 50, 800, 600) << QString();
    QTest::newRow("width at the smallest int")
        << u"0:0:-2147483648:600"_s << QRect(0, 0, -far, 600) << QString();
    QTest::newRow("hex extremes") << u"$FFFFFFFF:x7FFFFFFF:0x10:0X10"_s << QRect(-1, far, 16, 16)
                                  << QString();
    // Left 2147483647 exceeds 1920, so it becomes 1920 - 640 = 1280 using the old width. The
    // negative extremes for width and height are held at -2^28.
    QTest::newRow("largest left clamped by the width before")
        << u"2147483647:0:-2147483648:-2147483648"_s << QRect(1920 - 640, 0, -far, -far)
        << QString();
}

// raised stays empty when nothing is thrown. Comparing both the message and the rectangle checks
// how far a failed restore got.
void TestVelaIni::applyGeometry()
{
    QFETCH(QString, value);
    QFETCH(QRect, expected);
    QFETCH(QString, error);
    QRect outer(10, 20, 640, 480);
    QString raised;
    try {
        ApplyGeometryValue(outer, QSize(1920, 1040), value);
    } catch (const AppError &e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(outer, expected);
}

// Each row makes "entry" as a different kind of file-system object.
void TestVelaIni::fileDate_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << u"file"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link to a file") << u"link"_s;
    QTest::newRow("broken link") << u"broken"_s;
}

// The rows expect GetFileDate to follow a working link to its target's date, and to fall back to
// the link's own date when the link is broken.
void TestVelaIni::fileDate()
{
    QFETCH(QString, kind);
    if (kind != u"file")
        SKIP_ON_WINDOWS("folder dates and links are set and made by POSIX calls here");
    const QString path = m_dir->filePath(u"entry"_s);
    const QString target = m_dir->filePath(u"target"_s);
    // 17 May 2019 12:03:27.9 UTC, odd seconds and a fraction.
    const qint64 utc = QDateTime(QDate(2019, 5, 17), QTime(12, 3, 27), Qt::UTC).toSecsSinceEpoch();
    if (kind == u"file") {
        QVERIFY(writeBytes(path, "x"));
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(u"entry"_s));
    } else if (kind == u"link") {
        QVERIFY(writeBytes(target, "x"));
        QVERIFY(setModificationTime(target, utc, 900000000));
        QVERIFY(QFile::link(target, path));
        QVERIFY(
            setModificationTime(path, utc - 86400, 0)); // the link's own date is not the one shown
    } else {
        QVERIFY(QFile::link(m_dir->filePath(u"nowhere"_s), path));
    }
    if (kind != u"link")
        QVERIFY(setModificationTime(path, utc, 900000000));

        // Local time at today's offset, seconds rounded down to even. Here TZ
        // fixes it at UTC+1:30; Windows' clock ignores TZ and has its own zone.
#ifdef Q_OS_WIN
    const QDateTime wall = QDateTime(QDate(2019, 5, 17), QTime(12, 3, 26), Qt::UTC)
                               .addSecs(QDateTime::currentDateTime().offsetFromUtc());
    const QDateTime expected(wall.date(), wall.time());
#else
    // 12:03:27.9 UTC loses its fraction and its odd second, becoming 12:03:26. TZ then adds 1 h
    // 30, giving 13:33:26.
    const QDateTime expected(QDate(2019, 5, 17), QTime(13, 33, 26));
#endif
    QCOMPARE(GetFileDate(path), expected);
    // A missing file and an empty path both give the fixed zero date rather than an error.
    QCOMPARE(GetFileDate(m_dir->filePath(u"missing"_s)), kZeroDate);
    QCOMPARE(GetFileDate(QString()), kZeroDate);
}

// Under CET/CEST, a date from the season other than today's is stamped, to show that GetFileDate
// applies the current offset and not that date's own.
void TestVelaIni::fileDateUsesTodaysOffset()
{
    SKIP_ON_WINDOWS("the time zone comes from TZ, which Windows' clock ignores");
#ifndef Q_OS_WIN
    // Central European time: +1 in winter, +2 in summer. A date of the other
    // season than today's is shown with today's offset, not its own.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    const int offsetNow = QDateTime::currentDateTime().offsetFromUtc();
    // An offset of 3600 means it is winter now, so a July date is chosen; otherwise a January date
    // is chosen.
    const QDate otherSeason = offsetNow == 3600 ? QDate(2019, 7, 1) : QDate(2019, 1, 15);
    const QString path = m_dir->filePath(u"CIS.txt"_s);
    QVERIFY(writeBytes(path, "x"));
    QVERIFY(setModificationTime(
        path, QDateTime(otherSeason, QTime(12, 0, 1), Qt::UTC).toSecsSinceEpoch(), 0));
    const QDateTime shown = GetFileDate(path);
    // TZ is restored before the comparison, so a failing row cannot leave later tests in this
    // zone.
    qputenv("TZ", savedTz);
    ::tzset();
    // In summer, offsetNow is 7200. The January stamp of 12:00:01 UTC rounds down to 12:00:00 and
    // is shown as 14:00:00, not January's own 13:00.
    QCOMPARE(shown, QDateTime(otherSeason, QTime(12, 0, 0).addSecs(offsetNow)));
#endif
}

// CopyFileOverwrite must copy the bytes and the modification time. It must replace a longer
// destination completely, keep the destination's own mode bits, and leave no extra file in the
// folder.
void TestVelaIni::copyFile()
{
    const QString source = m_dir->filePath(u"CIS.txt"_s);
    const QString destination = m_dir->filePath(u"copie.txt"_s);
    const QByteArray content("61266250\tA 313\r\n60234100\t\xC9TUDE\r\n");
    QVERIFY(writeBytes(source, content));
    // Any fixed time would do: only the equality of the source's and the copy's dates is checked.
    QVERIFY(setModificationTime(source, 1558094607, 0));

    QVERIFY(CopyFileOverwrite(source, destination));
    QCOMPARE(readBytes(destination), content);
    QCOMPARE(GetFileDate(destination), GetFileDate(source));

    // Over a longer file with its own permissions: fully replaced, mode kept.
    QVERIFY(writeBytes(destination, QByteArray(100000, 'z')));
#ifndef Q_OS_WIN // Windows has no mode bits to keep
    QVERIFY(::chmod(QFile::encodeName(destination).constData(), 0604) == 0);
#endif
    QVERIFY(CopyFileOverwrite(source, destination));
    QCOMPARE(readBytes(destination), content);
#ifndef Q_OS_WIN
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(destination).constData(), &st) == 0);
    // The 0604 given to the old destination survives the replacement.
    QCOMPARE(st.st_mode & 07777, mode_t(0604));
#endif

    // Only the source and the copy remain, so no temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"CIS.txt"_s, u"copie.txt"_s}));

    // From a read-only source (a download kept read-only): the new copy is
    // still its owner's to replace, so the next import of that name works.
    const QString readOnlySource = m_dir->filePath(u"lecture-seule.txt"_s);
    const QString ownCopy = m_dir->filePath(u"copie-2.txt"_s);
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto readWrite = readOnly | QFileDevice::WriteOwner;
    QVERIFY(writeBytes(readOnlySource, content));
    QVERIFY(QFile::setPermissions(readOnlySource, readOnly));
    // The first copy from a read-only source must still leave the copy writable by its owner.
    // Otherwise the overwrite further down would be refused.
    QVERIFY(CopyFileOverwrite(readOnlySource, ownCopy));
    QVERIFY(QFileInfo(ownCopy).permission(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(readOnlySource, readWrite));
    QVERIFY(writeBytes(readOnlySource, "61266250\tA 313\r\n"));
    QVERIFY(QFile::setPermissions(readOnlySource, readOnly));
    QVERIFY(CopyFileOverwrite(readOnlySource, ownCopy));
    QCOMPARE(readBytes(ownCopy), QByteArray("61266250\tA 313\r\n"));
    QVERIFY(QFile::setPermissions(readOnlySource, readWrite));
    QVERIFY(QFile::remove(readOnlySource) && QFile::remove(ownCopy));

    // A name as long as the file system allows still has room for the
    // temporary file beside it.
    const QString longName = m_dir->filePath(QString(250, u'n'));
    // A 250-character destination name must still leave room for the temporary file beside it.
    QVERIFY(CopyFileOverwrite(source, longName));
    QCOMPARE(readBytes(longName), content);
}

void TestVelaIni::copyRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("same path") << u"same"_s;
    QTest::newRow("same file by another spelling") << u"spelling"_s;
    QTest::newRow("hard link") << u"hardlink"_s;
    QTest::newRow("symbolic link to the source") << u"symlink"_s;
    QTest::newRow("missing source") << u"missing"_s;
    QTest::newRow("source is a folder") << u"folder"_s;
    QTest::newRow("source is a FIFO") << u"fifo"_s;
    QTest::newRow("destination folder missing") << u"nodir"_s;
    QTest::newRow("destination is a folder") << u"dirdest"_s;
    QTest::newRow("read-only destination") << u"readonly"_s;
    QTest::newRow("write fails part-way") << u"full"_s;
}

// Each refused copy must return false, leave the destination's old bytes (or leave it unreadable),
// keep the source intact and leave no dot-named file behind.
void TestVelaIni::copyRefused()
{
    QFETCH(QString, kind);
#ifdef Q_OS_WIN
    if (kind == u"hardlink" || kind == u"symlink" || kind == u"fifo" || kind == u"full")
        QSKIP("skipped on Windows: links, named pipes and a file size limit are made by POSIX "
              "calls here");
#endif
    QString source = m_dir->filePath(u"CIS.txt"_s);
    QString destination = m_dir->filePath(u"copie.txt"_s);
    const QByteArray content("61266250\tA 313\r\n");
    const QByteArray old("ancienne copie\r\n");
    QVERIFY(writeBytes(source, content));
    QVERIFY(writeBytes(destination, old));
    QByteArray expected = old;

    // When the destination is the source itself, expected becomes the source's content, because
    // refusing the copy leaves that content untouched.
    if (kind == u"same") {
        destination = source;
        expected = content;
    } else if (kind == u"spelling") {
        // The path uses a different spelling but resolves to the same file. "sub" is created so
        // that every component of the path exists.
        destination = m_dir->path() + u"/./sub/../CIS.txt"_s;
        QVERIFY(QDir(m_dir->path()).mkdir(u"sub"_s));
        expected = content;
    } else if (kind == u"hardlink") {
        QVERIFY(QFile::remove(destination));
#ifndef Q_OS_WIN
        // A hard link makes the destination a second name for the source's data, so writing the
        // copy would overwrite the source.
        QVERIFY(::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(destination).constData())
                == 0);
#endif
        expected = content;
    } else if (kind == u"symlink") {
        QVERIFY(QFile::remove(destination));
        QVERIFY(QFile::link(source, destination));
        expected = content;
    } else if (kind == u"missing") {
        source = m_dir->filePath(u"absent.txt"_s);
    } else if (kind == u"folder") {
        source = m_dir->path();
    } else if (kind == u"fifo") {
        // Opening it must not wait for a writer.
        source = m_dir->filePath(u"fifo"_s);
#ifndef Q_OS_WIN
        // A named pipe has no writer. The copy must be refused without blocking on open.
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
#endif
    } else if (kind == u"nodir") {
        destination = m_dir->filePath(u"absent/copie.txt"_s);
        // The test expects readBytes to give this text, since the destination cannot be read as a
        // file.
        expected = "<unreadable>";
    } else if (kind == u"dirdest") {
        destination = m_dir->filePath(u"dest"_s);
        QVERIFY(QDir(m_dir->path()).mkdir(u"dest"_s));
        expected = "<unreadable>";
    } else if (kind == u"readonly") {
        // The destination is made owner-read-only, and the copy is expected to be refused even
        // though the folder stays writable.
        QVERIFY(QFile::setPermissions(destination, QFileDevice::ReadOwner));
    }

    if (kind == u"full") {
        // A file-size limit makes the copy fail part-way, as a full disk would.
        QVERIFY(writeBytes(source, QByteArray(4096, 'c')));
        bool copied = true;
#ifndef Q_OS_WIN
        // With a 1024-byte limit and a 4096-byte source, the write stops part-way through. The old
        // copy and the file list must come out unchanged.
        QVERIFY(withFileSizeLimit(1024, [&] { copied = CopyFileOverwrite(source, destination); }));
#endif
        QVERIFY(!copied);
        QCOMPARE(readBytes(destination), expected);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"CIS.txt"_s, u"copie.txt"_s}));
        return;
    }

    QVERIFY(!CopyFileOverwrite(source, destination));
    QCOMPARE(readBytes(destination), expected);
    if (kind != u"missing")
        QCOMPARE(readBytes(m_dir->filePath(u"CIS.txt"_s)), content);
    // No temporary file left anywhere.
    const QStringList hidden =
        QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(u"."_s);
    // Any leftover name that starts with a dot fails the row and is printed.
    for (const QString &name : hidden)
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
}

// The rows expect control characters and spaces, up to U+0020, to be stripped from both ends only.
// Inner blanks and the no-break space U+00A0 are kept.
void TestVelaIni::trimUrlArgument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks around a code") << u"  61266250  "_s << u"61266250"_s;
    QTest::newRow("control characters") << u"\t\r\n\u0001 61266250\u0000\u001F"_s << u"61266250"_s;
    QTest::newRow("inside kept") << u" A 313, comprimé \t"_s << u"A 313, comprimé"_s;
    QTest::newRow("only blanks") << u" \t\r\n "_s << QString();
    QTest::newRow("no-break space kept") << u"\u00A0x\u00A0"_s << u"\u00A0x\u00A0"_s;
}

void TestVelaIni::trimUrlArgument()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimUrlArgument(text), expected);
}

// Text is percent-encoded from its UTF-8 bytes with upper-case hex digits, and a space becomes
// %20. Only ASCII letters, digits and "-._~" pass unchanged.
void TestVelaIni::percentEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("product name")
        << u"ABACAVIR/LAMIVUDINE ARROW 600 mg/300 mg, comprimé pelliculé"_s
        << u"ABACAVIR%2FLAMIVUDINE%20ARROW%20600%20mg%2F300%20mg%2C%20comprim%C3%A9%20pellicul%C3%A9"_s;
    QTest::newRow("URL syntax") << u"&#%?=+"_s << u"%26%23%25%3F%3D%2B"_s;
    QTest::newRow("spaces") << u" a  b "_s << u"%20a%20%20b%20"_s;
    QTest::newRow("unreserved unchanged") << u"AZaz09-._~"_s << u"AZaz09-._~"_s;
    QTest::newRow("CIS code unchanged") << u"61266250"_s << u"61266250"_s;
    // € gives three UTF-8 bytes, E2 82 AC. The emoji, a surrogate pair in QString, gives one
    // four-byte sequence, F0 9F 98 80.
    QTest::newRow("beyond the BMP") << u"€😀"_s << u"%E2%82%AC%F0%9F%98%80"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestVelaIni::percentEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PercentEncodeUrlArgument(text), expected);
}

// A GUI-less QCoreApplication is created, which programPathOverride needs for applicationFilePath.
QTEST_GUILESS_MAIN(TestVelaIni)
#include "tst_vela_ini.moc"
