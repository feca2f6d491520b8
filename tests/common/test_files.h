#pragma once
// File helpers shared by the tests: whole-file bytes, UTF-16 bytes, the
// committed sample files, the real CIS file when it is at hand, and writes
// that fail part-way as on a full disk.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

// The file's bytes, or "<unreadable>" when it cannot be opened.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// The text as UTF-16 units, without byte-order mark.
inline QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

// A committed sample file of tests/data (see its README for what it holds).
inline QString testDataFile(const char *name)
{
    return QStringLiteral(VERDANE_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// The real CIS file named at configure time (VERDANE_REAL_CIS_FILE); empty
// when it is not there.
inline QString realCisFile()
{
    const QString path = QStringLiteral(VERDANE_REAL_CIS_FILE);
    return QFile::exists(path) ? path : QString();
}

// Skips the current test or data row, saying where the real file was looked
// for, when it is not there.
#define SKIP_WITHOUT_REAL_CIS_FILE()                                                               \
    do {                                                                                           \
        if (realCisFile().isEmpty())                                                               \
            QSKIP("skipped: real file not found at " VERDANE_REAL_CIS_FILE);                       \
    } while (false)

// A folder as the program spells its own folder: on Windows, where names
// match without regard to case, it keeps it with ASCII letters lowered, so
// a path the program builds beside itself compares with this one.
inline QString asProgramFolder(QString dir)
{
#ifdef Q_OS_WIN
    for (QChar &c : dir)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
#endif
    return dir;
}

// A program path in a folder that holds installed programs, so that the
// program counts as installed and keeps its files in the per-user folders.
inline QString installedProgramPath()
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"))
           + QStringLiteral("/Verdane/Verdane.exe");
#else
    return QStringLiteral("/usr/bin/Verdane");
#endif
}

// The per-user folders of an installed program, for one scope: config() and
// data() hold its "Verdane" folders. Here they are moved into `root`; Windows
// takes them from the system, not from the environment, so there they are
// Qt's test-mode folders (never the user's own), emptied of the program's
// folder before and after.
class PerUserFolders
{
public:
    explicit PerUserFolders(const QString &root)
    {
#ifdef Q_OS_WIN
        Q_UNUSED(root);
        QStandardPaths::setTestModeEnabled(true);
        m_configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        m_dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        clear();
#else
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        m_savedData = qgetenv("XDG_DATA_HOME");
        m_configRoot = root + QStringLiteral("/config");
        m_dataRoot = root + QStringLiteral("/data");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configRoot));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataRoot));
#endif
    }
    ~PerUserFolders()
    {
#ifdef Q_OS_WIN
        clear();
        QStandardPaths::setTestModeEnabled(false);
#else
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        qputenv("XDG_DATA_HOME", m_savedData);
#endif
    }
    PerUserFolders(const PerUserFolders &) = delete;
    PerUserFolders &operator=(const PerUserFolders &) = delete;

    // Where the per-user folders start (holding the program's own folder).
    QString configRoot() const
    {
        return m_configRoot;
    }
    QString dataRoot() const
    {
        return m_dataRoot;
    }
    // The installed program's own folders there.
    QString config() const
    {
        return m_configRoot + QStringLiteral("/Verdane");
    }
    QString data() const
    {
        return m_dataRoot + QStringLiteral("/Verdane");
    }

private:
#ifdef Q_OS_WIN
    void clear() const
    {
        for (const QString &dir : {config(), data()}) {
            if (QFileInfo(dir).isDir())
                QDir(dir).removeRecursively();
            else
                QFile::remove(dir);
        }
    }
#else
    QByteArray m_savedConfig;
    QByteArray m_savedData;
#endif
    QString m_configRoot;
    QString m_dataRoot;
};

// Skips a row that rests on what POSIX alone has (permission bits, the
// superuser, a per-process file size limit, fork), saying why.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS(why) QSKIP("skipped on Windows: " why)
#else
#define SKIP_ON_WINDOWS(why)                                                                       \
    do {                                                                                           \
    } while (false)
#endif

#ifndef Q_OS_WIN
// Runs f while no file may grow past `limit` bytes, so that a write fails
// part-way as on a full disk (the signal that would end the process is
// ignored). False when the limit could not be set.
template <typename F>
bool withFileSizeLimit(rlim_t limit, F f)
{
    struct rlimit saved;
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    struct rlimit small = saved;
    small.rlim_cur = limit;
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (limited)
        f();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    return limited;
}
#endif
