// The file side of loading: opening, refusals and their texts, the existence
// test, the fallback name, and whole files: the committed samples and the
// real CIS file when it is at hand.
#include "core/app_error.h"
#include "core/cis_loader.h"
#include "core/cis_store.h"
#include "core/text_logic.h"
#include "run_in_child.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
// Tests how CIS files are loaded from disk. Each test builds regular files, links, FIFOs, sockets,
// locks or memory limits in one temporary folder, then calls LoadCisLines, CisFileExists or
// FindCisTxtIn. Refusals are checked by comparing the message of the thrown AppError, captured by
// loadError, with the full text built by openError. init empties the folder before each run, so
// every test starts from nothing. Cases that need POSIX calls, fork or /proc are skipped on
// Windows. The whole-file tests check line counts, per-line flags and field counts for the
// committed samples in several encodings, and for the real file when it is present.
QString loadError(CisStore &store, const QString &path)
{
    // Only AppError is caught: any other exception leaves this function and fails the test.
    try {
        LoadCisLines(store, path);
    } catch (const AppError &e) {
        return e.message();
    }
    // An empty result means the load succeeded, so callers compare with QString() to expect
    // success.
    return QString();
}

// Builds the exact text the loader must report, so each refusal is checked as a whole string;
// reason is the explanation that follows the quoted path.
QString openError(const QString &path, const QString &reason)
{
    // The path as the system writes it: backslashes on Windows.
    return u"Impossible d'ouvrir le fichier \"%1\". %2"_s.arg(QDir::toNativeSeparators(path),
                                                              reason);
}

#ifndef Q_OS_WIN
// Returns this process's VmSize from Linux's /proc in kiB, or -1 when the file cannot be opened or
// has no such line; callers treat -1 as a failure to set the limit.
long addressSpaceKib()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLong();
    return -1;
}
#endif
} // namespace

// Each private slot is a Qt Test case, and each _data slot supplies the rows for the slot of the
// same name. All cases share one temporary folder, which init clears.
class TestCisFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void existence_data();
    void existence();
    void refusals_data();
    void refusals();
    void refusalKeepsStore();
    void lockHeldByOtherDescriptor_data();
    void lockHeldByOtherDescriptor();
    void lockHeldByChildProcess();
    void lockReleasedAfterLoad();
    void openByOtherProcess_data();
    void openByOtherProcess();
    void changedDuringRead_data();
    void changedDuringRead();
    void outOfMemoryForTheBytes();
    void relativePathShownInFull();
    void outOfMemory_data();
    void outOfMemory();
    void loadReplacesContent();
    void findCisTxt_data();
    void findCisTxt();
    void wholeFileLoads_data();
    void wholeFileLoads();
    void utf8CopyGivesSameLines_data();
    void utf8CopyGivesSameLines();

private:
    // Created with the test object and kept for all tests; init only empties it.
    QTemporaryDir m_tmp;
    // Ends with a slash, so entry names are appended directly.
    QString m_dir;
};

// Qt Test calls this before each test run, so files, links and modes left by one row never reach
// the next.
void TestCisFiles::init()
{
    // If the temporary folder could not be made, every test fails here rather than writing
    // elsewhere.
    QVERIFY(m_tmp.isValid());
    m_dir = m_tmp.path() + u'/';
    const QDir d(m_dir);
    // Hidden and System are included so that dot files, broken links, FIFOs and sockets are listed
    // and removed too.
    for (const QString &e :
         d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString p = m_dir + e;
        // The mode is reset to 0700 first, because some rows leave a file at mode 0 or a folder
        // that cannot be searched, and those could not be removed otherwise.
        QFileInfo info(p);
#ifndef Q_OS_WIN
        ::chmod(QFile::encodeName(p).constData(), 0700);
#endif
        // A link to a folder is removed as a file, so removeRecursively never follows it into its
        // target.
        if (info.isDir() && !info.isSymLink())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
}

// kind is a name under the temporary folder, and expected is what CisFileExists must answer. A
// FIFO counts as existing, and only folders, missing entries and unresolvable links do not.
void TestCisFiles::existence_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("regular file") << u"file"_s << true;
    QTest::newRow("empty file") << u"emptyfile"_s << true;
    QTest::newRow("folder") << u"dir"_s << false;
    QTest::newRow("link to file") << u"linkfile"_s << true;
    QTest::newRow("link to folder") << u"linkdir"_s << false;
    QTest::newRow("broken link") << u"broken"_s << false;
    QTest::newRow("link loop") << u"loop"_s << false;
    QTest::newRow("FIFO is not a folder") << u"fifo"_s << true;
    QTest::newRow("missing") << u"missing"_s << false;
    // A path that runs through a regular file, so the system cannot resolve it.
    QTest::newRow("below a file") << u"file/x"_s << false;
    QTest::newRow("empty path") << QString() << false;
    // The system would see only "file", which exists.
    QTest::newRow("name holding a NUL") << u"file"_s + QChar(0) + u".bak"_s << false;
    // The entry's attributes cannot be read: a listing of the folder decides.
    QTest::newRow("unsearchable folder: file") << u"locked/file"_s << true;
    QTest::newRow("unsearchable folder: folder") << u"locked/dir"_s << false;
    QTest::newRow("unsearchable folder: missing") << u"locked/none"_s << false;
}

// Every row rebuilds the same set of entries, so each one can be looked up by its kind.
void TestCisFiles::existence()
{
    QFETCH(QString, kind);
    QFETCH(bool, expected);
    QVERIFY(writeBytes(m_dir + u"file"_s, "1\tA\r\n"));
    QVERIFY(writeBytes(m_dir + u"emptyfile"_s, QByteArray()));
    QVERIFY(QDir(m_dir).mkdir(u"dir"_s));
    // An empty kind stays empty, so the empty-path row tests "" and not the temporary folder
    // itself.
    const QString path = kind.isEmpty() ? kind : m_dir + kind;
#ifdef Q_OS_WIN
    if (kind.startsWith(u"link"_s) || kind == u"broken"_s || kind == u"loop"_s || kind == u"fifo"_s
        || kind.startsWith(u"locked/"_s))
        QSKIP("skipped on Windows: links, FIFOs and permission bits are made by POSIX calls here");
    QCOMPARE(CisFileExists(path), expected);
#else
    QVERIFY(QFile::link(m_dir + u"file"_s, m_dir + u"linkfile"_s));
    QVERIFY(QFile::link(m_dir + u"dir"_s, m_dir + u"linkdir"_s));
    QVERIFY(QFile::link(m_dir + u"nothing"_s, m_dir + u"broken"_s));
    // A link that points to itself, so resolving it loops.
    QVERIFY(QFile::link(m_dir + u"loop"_s, m_dir + u"loop"_s));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir + u"fifo"_s).constData(), 0600), 0);
    // All rows except the locked/ ones need no permission changes and are checked directly.
    if (!kind.startsWith(u"locked/")) {
        QCOMPARE(CisFileExists(path), expected);
        return;
    }
    // A folder that may be listed but not searched; the superuser passes
    // every permission, so the test runs as an ordinary user.
    QVERIFY(QDir(m_dir).mkpath(u"locked/dir"_s));
    QVERIFY(writeBytes(m_dir + u"locked/file"_s, "1\tA\r\n"));
    // 0755 on the temporary root lets the ordinary user reach the test folder.
    QCOMPARE(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
    // 0644 gives read permission without search permission, so the folder can be listed but lstat
    // on its entries fails with EACCES.
    QCOMPARE(::chmod(QFile::encodeName(m_dir + u"locked"_s).constData(), 0644), 0);
    // The lambda runs as an ordinary user. If lstat does not fail with EACCES, it returns a third
    // answer, so the row fails visibly instead of testing an easier case.
    const QString got = asOrdinaryUser([path] {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != EACCES)
            return u"attributes readable"_s;
        return CisFileExists(path) ? u"passes"_s : u"fails"_s;
    });
    QCOMPARE(got, expected ? u"passes"_s : u"fails"_s);
#endif
}

// Each row pairs a path with the reason that must follow the quoted path in the message.
void TestCisFiles::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing"_s << u"Fichier introuvable"_s;
    QTest::newRow("broken link") << u"broken"_s << u"Fichier introuvable"_s;
    QTest::newRow("path through a file") << u"file/x"_s << u"Fichier introuvable"_s;
    QTest::newRow("folder") << u"dir"_s << u"C'est un dossier"_s;
    QTest::newRow("FIFO, without waiting for a writer")
        << u"fifo"_s << u"Ce n'est pas un fichier ordinaire"_s;
    // The system's own reason for a socket reads in the system's language.
    QTest::newRow("socket") << u"socket"_s << u"Ce n'est pas un fichier ordinaire"_s;
    QTest::newRow("unreadable") << u"secret"_s << u"Accès refusé"_s;
    QTest::newRow("loop of links") << u"loop"_s << u"Trop de liens symboliques en boucle"_s;
    // 300 characters in one name component, longer than common file systems allow.
    QTest::newRow("name too long") << QString(300, u'n') << u"Nom de fichier trop long"_s;
    QTest::newRow("name holding a NUL")
        << u"file"_s + QChar(0) + u".bak"_s << u"Fichier introuvable"_s;
    // Its size reads 0: loading it as empty would replace the working
    // database with nothing and call that a success.
    QTest::newRow("a file holding more than its size says")
        << u"/proc/self/status"_s << u"Le fichier est utilisé par un autre programme"_s;
}

// Builds the entries that the rows name, loads the path into an empty store and compares the
// message in full.
void TestCisFiles::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir).mkdir(u"dir"_s));
    QVERIFY(writeBytes(m_dir + u"file"_s, "1\tA\r\n"));
    // Kinds starting with a slash, such as /proc/self/status, are absolute and used as they are.
    const QString path = kind.startsWith(u'/') ? kind : m_dir + kind;
#ifdef Q_OS_WIN
    if (kind == u"broken"_s || kind == u"loop"_s || kind == u"fifo"_s || kind == u"socket"_s
        || kind == u"secret"_s || kind.startsWith(u'/'))
        QSKIP("skipped on Windows: links, FIFOs, sockets, permission bits and /proc are POSIX's");
#else
    QVERIFY(QFile::link(m_dir + u"nothing"_s, m_dir + u"broken"_s));
    QVERIFY(QFile::link(m_dir + u"loop"_s, m_dir + u"loop"_s));
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir + u"fifo"_s).constData(), 0600), 0);
    QVERIFY(writeBytes(m_dir + u"secret"_s, "1\tA\r\n"));
    // Mode 0 removes read permission for everyone but the superuser.
    QCOMPARE(::chmod(QFile::encodeName(m_dir + u"secret"_s).constData(), 0), 0);
    if (kind == u"socket"_s) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address was zero-filled, so a name shorter than sun_path keeps a terminating NUL; a
        // longer one could not be bound.
        if (size_t(name.size()) >= sizeof address.sun_path)
            QSKIP("the temporary folder's path is too long for a socket's name");
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        // bind creates the socket entry at the path. Closing the socket afterwards leaves that
        // entry in place for the load to meet.
        const bool bound = ::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address)
                           == 0;
        ::close(sock); // the file stays
        QVERIFY(bound);
    }
    if (kind == u"secret"_s) {
        // The superuser reads any file.
        ::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755);
        // Runs as an ordinary user, since the superuser could read the mode-0 file and the refusal
        // would not occur.
        QCOMPARE(asOrdinaryUser([path] {
                     CisStore store;
                     return loadError(store, path);
                 }),
                 openError(path, reason));
        return;
    }
#endif
    CisStore store;
    const QString message = loadError(store, path);
#ifdef Q_OS_WIN
    // Windows answers a name longer than its volumes hold as too long or as
    // not found, by version and volume (Wine: not found).
    if (QByteArrayView(QTest::currentDataTag()) == "name too long"
        && message == openError(path, u"Fichier introuvable"_s))
        return;
#endif
    QCOMPARE(message, openError(path, reason));
}

// A failed load must leave the store's previous lines exactly as they were.
void TestCisFiles::refusalKeepsStore()
{
    CisStore store;
    store.append(u"1\tA"_s);
    QVERIFY(!loadError(store, m_dir + u"missing"_s).isEmpty());
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.line(0), u"1\tA"_s);
}

// lock is the flock operation held on the file, and refused tells whether the loader must reject
// the file.
void TestCisFiles::lockHeldByOtherDescriptor_data()
{
    QTest::addColumn<int>("lock");
    QTest::addColumn<bool>("refused");
#ifdef Q_OS_WIN
    QTest::newRow("flock") << 0 << true; // skipped: POSIX's locks
#else
    // Held by a writer, and by another reader.
    QTest::newRow("exclusive lock refuses") << int(LOCK_EX) << true;
    QTest::newRow("shared lock shares") << int(LOCK_SH) << false;
#endif
}

void TestCisFiles::lockHeldByOtherDescriptor()
{
#ifdef Q_OS_WIN
    QSKIP(
        "skipped on Windows: flock; the Win32 sharing refusal is shown by tst_platform_win32 and tst_startup");
#else
    QFETCH(int, lock);
    QFETCH(bool, refused);
    const QString path = m_dir + u"cis.txt"_s;
    QVERIFY(writeBytes(path, "1\tA\r\n2\tB\r\n"));
    // Opened for writing when the lock is exclusive, as a writer would be, and read-only for a
    // shared lock.
    const int fd = ::open(QFile::encodeName(path).constData(), lock == LOCK_EX ? O_RDWR : O_RDONLY);
    QVERIFY(fd >= 0);
    // The lock belongs to a separate open file description, so it conflicts with the loader's own
    // open as another process's lock would.
    QCOMPARE(::flock(fd, lock), 0);
    CisStore store;
    const QString message = loadError(store, path);
    ::close(fd);
    // The descriptor was closed before these checks, so a failing comparison cannot leave the lock
    // held for later tests.
    if (refused) {
        QCOMPARE(message, openError(path, u"Le fichier est utilisé par un autre programme"_s));
        QCOMPARE(store.count(), 0);
    } else {
        QCOMPARE(message, QString());
        QCOMPARE(store.count(), 2);
    }
#endif
}

// A child process opens the file and locks it exclusively. holds() is checked so that the test
// fails, rather than passing vacuously, if the child could not take the lock.
void TestCisFiles::lockHeldByChildProcess()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: needs fork");
#else
    const QString path = m_dir + u"cis.txt"_s;
    QVERIFY(writeBytes(path, "1\tA\r\n"));
    const QByteArray name = QFile::encodeName(path);
    HeldByChild writer([&] {
        const int fd = ::open(name.constData(), O_RDWR);
        return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    });
    QVERIFY(writer.holds());
    CisStore store;
    QCOMPARE(loadError(store, path),
             openError(path, u"Le fichier est utilisé par un autre programme"_s));
    // After the child releases it, the same store loads the file: one line.
    writer.release();
    // Once the writer is gone, the same file loads.
    QCOMPARE(loadError(store, path), QString());
    QCOMPARE(store.count(), 1);
#endif
}

// After a successful load, the loader must hold no lock or sharing claim on the file.
void TestCisFiles::lockReleasedAfterLoad()
{
    const QString path = m_dir + u"cis.txt"_s;
    QVERIFY(writeBytes(path, "1\tA\r\n"));
    CisStore store;
    LoadCisLines(store, path);
#ifdef Q_OS_WIN
    // Nothing of the load still holds the file: a writer may open it.
    QFile writer(path);
    QVERIFY(writer.open(QIODevice::ReadWrite));
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    QVERIFY(fd >= 0);
    // LOCK_NB makes flock fail at once instead of waiting if the load still held a lock. rc is
    // checked only after close, so the descriptor is never leaked.
    const int rc = ::flock(fd, LOCK_EX | LOCK_NB);
    ::close(fd);
    QCOMPARE(rc, 0);
#endif
}

// flags are passed to open in a child process, which takes no lock. Only a read-only open lets the
// load go ahead.
void TestCisFiles::openByOtherProcess_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("refused");
#ifdef Q_OS_WIN
    QTest::newRow("open") << 0 << true; // skipped: POSIX's fork
#else
    // A download in progress: open for writing, no lock taken.
    QTest::newRow("writer without lock") << int(O_WRONLY | O_APPEND) << true;
    QTest::newRow("reader and writer") << int(O_RDWR) << true;
    QTest::newRow("another reader") << int(O_RDONLY) << false;
#endif
}

void TestCisFiles::openByOtherProcess()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: needs fork");
#else
    QFETCH(int, flags);
    QFETCH(bool, refused);
    const QString path = m_dir + u"cis.txt"_s;
    // The second line has no line end, as in a download that is still being written.
    QVERIFY(writeBytes(path, "1\tA\r\n2\tpartial"));
    const QByteArray name = QFile::encodeName(path);
    HeldByChild other([&] { return ::open(name.constData(), flags) >= 0; });
    QVERIFY(other.holds());
    CisStore store;
    // The previous line lets refused rows prove that the store was left untouched.
    store.append(u"previous"_s);
    const QString message = loadError(store, path);
    other.release();
    if (refused) {
        QCOMPARE(message, openError(path, u"Le fichier est utilisé par un autre programme"_s));
        QCOMPARE(store.count(), 1);
        QCOMPARE(store.line(0), u"previous"_s);
    } else {
        QCOMPARE(message, QString());
        QCOMPARE(store.count(), 2);
    }
#endif
}

// Each change is applied through the test hook while the file is being loaded. The untouched row
// shows that the hook alone causes no refusal.
void TestCisFiles::changedDuringRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("grown") << u"grown"_s;
    QTest::newRow("cut short") << u"cut"_s;
    QTest::newRow("rewritten, same size, new date") << u"date"_s;
    QTest::newRow("untouched") << QString();
}

// The hook installed with SetLoadBeforeLockHookForTesting alters the file in the middle of the
// load. Any change in size or date must end in the in-use refusal, with the store unchanged.
void TestCisFiles::changedDuringRead()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: read leases are Linux's");
#else
    QFETCH(QString, change);
    const QString path = m_dir + u"cis.txt"_s;
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(writeBytes(path, "1\tA\r\n2\tB\r\n"));
    // An old date, so that a rewrite within the same clock tick still shows.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Flags 0 follow links; both access and modification times are set to the old value.
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), old, 0), 0);
    SetLoadBeforeLockHookForTesting([&] {
        if (change == u"grown"_s) {
            QFile f(path);
            if (f.open(QIODevice::Append))
                f.write("3\tC\r\n");
        } else if (change == u"cut"_s) {
            (void)!::truncate(name.constData(), 4);
        } else if (change == u"date"_s) {
            (void)!::utimensat(AT_FDCWD, name.constData(), nullptr, 0);
        }
    });
    CisStore store;
    store.append(u"previous"_s);
    const QString message = loadError(store, path);
    // The hook is cleared before any comparison, so a failing check cannot leave it installed for
    // later tests.
    SetLoadBeforeLockHookForTesting({});
    if (change.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(store.count(), 2);
        return;
    }
    QCOMPARE(message, openError(path, u"Le fichier est utilisé par un autre programme"_s));
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.line(0), u"previous"_s);
#endif
}

// In a child process limited to its current size plus 16 MiB, a 64 MiB file cannot be read into
// memory.
void TestCisFiles::outOfMemoryForTheBytes()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: needs fork and an address-space limit");
#else
    // The file's bytes themselves do not fit: the same message as when the
    // lines do not, and the store as it was.
    const QString path = m_dir + u"big.txt"_s;
    // 64 << 20 is 67108864 bytes, four times the headroom.
    QVERIFY(writeBytes(path, QByteArray(64 << 20, 'x')));
    const QString result = inChild([&] {
        CisStore store;
        store.append(u"previous"_s);
        const long kib = addressSpaceKib();
        struct rlimit lim;
        // The limit is in bytes: with VmSize at 200000 kiB it is (200000 + 16384) * 1024.
        lim.rlim_cur = lim.rlim_max = rlim_t(kib + 16 * 1024L) * 1024;
        // Setup failures are returned as text, so the parent's comparison shows what went wrong.
        if (kib < 0 || ::setrlimit(RLIMIT_AS, &lim) != 0)
            return u"setrlimit failed"_s;
        const QString message = loadError(store, path);
        // Message and store state are joined with a bar: the store's line if it still holds
        // exactly one, otherwise "changed".
        return u"%1|%2"_s.arg(message, store.count() == 1 ? store.line(0) : u"changed"_s);
    });
    // Removed in the parent after the child has finished with it.
    QFile::remove(path);
    QCOMPARE(result, u"Impossible d'insérer une ligne|previous"_s);
#endif
}

// A relative name must be reported as the absolute path it resolved to.
void TestCisFiles::relativePathShownInFull()
{
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir));
    CisStore store;
    const QString message = loadError(store, u"absent.txt"_s);
    // The working folder is restored before comparing, so a failure does not leave it changed for
    // other tests.
    QDir::setCurrent(cwd);
    QCOMPARE(message,
             openError(QDir(m_dir).absoluteFilePath(u"absent.txt"_s), u"Fichier introuvable"_s));
}

// headroomMib is the address space allowed above the current size, and someLines tells whether
// some lines must still be kept.
void TestCisFiles::outOfMemory_data()
{
    QTest::addColumn<int>("headroomMib");
    QTest::addColumn<bool>("someLines");
    // 48 MiB of empty lines: the bytes fit, the line table runs out on the
    // way. (A file whose bytes do not fit keeps the previous lines: above.)
    QTest::newRow("no room for every line") << 300 << true;
}

// 48 << 20 newlines, so 50331648 empty lines: the bytes fit in the headroom, but the line table
// grows past it.
void TestCisFiles::outOfMemory()
{
#ifdef Q_OS_WIN
    QSKIP("skipped on Windows: needs fork and an address-space limit");
#else
    QFETCH(int, headroomMib);
    QFETCH(bool, someLines);
    const QString path = m_dir + u"many.txt"_s;
    const qsizetype lines = 48 << 20;
    QVERIFY(writeBytes(path, QByteArray(lines, '\n')));
    const QString result = inChild([&] {
        CisStore store;
        store.append(u"previous"_s);
        const long kib = addressSpaceKib();
        struct rlimit lim;
        // The headroom in MiB is turned to kiB and added to VmSize, then the sum is converted to
        // bytes.
        lim.rlim_cur = lim.rlim_max = rlim_t(kib + headroomMib * 1024L) * 1024;
        if (kib < 0 || ::setrlimit(RLIMIT_AS, &lim) != 0)
            return u"setrlimit failed"_s;
        const QString message = loadError(store, path);
        // Every line kept must be whole: here, empty.
        qsizetype wrong = 0;
        for (qsizetype i = 0; i < store.count(); ++i)
            wrong += !store.line(i).isEmpty();
        return u"%1|%2|%3"_s.arg(message).arg(store.count()).arg(wrong);
    });
    QFile::remove(path);
    const QStringList parts = result.split(u'|');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0], u"Impossible d'insérer une ligne"_s);
    const qsizetype kept = parts[1].toLongLong();
    QCOMPARE(kept > 0, someLines);
    QVERIFY(kept < lines);
    // No kept line holds text, so no kept line is a fragment of something else.
    QCOMPARE(parts[2], u"0"_s);
#endif
}

// A load replaces the whole store: two lines become one, and a file with only the UTF-8 mark
// empties it.
void TestCisFiles::loadReplacesContent()
{
    const QString path = m_dir + u"cis.txt"_s;
    QVERIFY(writeBytes(path, "3\tC\r\n"));
    CisStore store;
    store.append(u"1\tA"_s);
    store.append(u"2\tB"_s);
    LoadCisLines(store, path);
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.line(0), u"3\tC"_s);
    // After the mark the file holds no bytes, so it loads as zero lines.
    QVERIFY(writeBytes(path, QByteArray("\xEF\xBB\xBF")));
    LoadCisLines(store, path);
    QCOMPARE(store.count(), 0);
}

// expected is the name that FindCisTxtIn must return, joined to the folder. With no match, it
// falls back to the lower-case name.
void TestCisFiles::findCisTxt_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{u"other.txt"_s} << QStringList() << u"cis.txt"_s;
    QTest::newRow("lower case") << QStringList{u"cis.txt"_s} << QStringList() << u"cis.txt"_s;
    QTest::newRow("upper case") << QStringList{u"CIS.TXT"_s} << QStringList() << u"CIS.TXT"_s;
    QTest::newRow("mixed case") << QStringList{u"Cis.Txt"_s} << QStringList() << u"Cis.Txt"_s;
#ifdef Q_OS_WIN
    // Names differing by case alone are one name here: the folder stands alone.
    QTest::newRow("a folder of that name is passed over")
        << QStringList() << QStringList{u"CIS.txt"_s} << u"cis.txt"_s;
#else
    // On case-sensitive systems the folder CIS.txt and the file cis.TXT can both exist, and only
    // the file may be picked.
    QTest::newRow("a folder of that name is passed over")
        << QStringList{u"cis.TXT"_s} << QStringList{u"CIS.txt"_s} << u"cis.TXT"_s;
#endif
    // Names that merely contain cis.txt do not match, so the fallback name is returned.
    QTest::newRow("not a longer name")
        << QStringList{u"cis.txt.bak"_s, u"xcis.txt"_s} << QStringList() << u"cis.txt"_s;
}

void TestCisFiles::findCisTxt()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    for (const QString &f : files)
        QVERIFY(writeBytes(m_dir + f, "1\tA\r\n"));
    for (const QString &f : folders)
        QVERIFY(QDir(m_dir).mkdir(f));
    // The result is the folder path joined with the matching name as it is on disk.
    QCOMPARE(FindCisTxtIn(m_dir), m_dir + expected);
}

// Whole files: the committed samples in every encoding read, and the real file.
void TestCisFiles::wholeFileLoads_data()
{
    QTest::addColumn<QString>("path");    // empty: the real file
    QTest::addColumn<QByteArray>("mark"); // the UTF-8 sample rewritten with this mark first
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<qsizetype>("notMarketed");
    QTest::addColumn<qsizetype>("apostrophes");
    QTest::addColumn<QString>("firstCode");
    const QString cp1252 = testDataFile("cis_sample_cp1252.txt");
    const QString utf8 = testDataFile("cis_sample_utf8.txt");
    // Every sample row expects the same counts and the same first code, since all of them hold the
    // same text.
    const auto sample = [](const char *name, const QString &path, const QByteArray &mark) {
        QTest::newRow(name) << path << mark << qsizetype(30) << qsizetype(9) << qsizetype(4)
                            << u"60100011"_s;
    };
    sample("sample, Windows-1252", cp1252, {});
    sample("sample, UTF-8", utf8, {});
    sample("sample, UTF-8 with mark", utf8, QByteArray("\xEF\xBB\xBF"));
    // The UTF-8 sample is re-encoded after this mark, so all five sample rows must give the same
    // lines.
    sample("sample, UTF-16LE with mark", utf8, QByteArray("\xFF\xFE"));
    sample("sample, UTF-16BE with mark", utf8, QByteArray("\xFE\xFF"));
    QTest::newRow("real file") << QString() << QByteArray() << qsizetype(14442) << qsizetype(2492)
                               << qsizetype(13) << u"61266250"_s;
}

// Loads one file, then checks the line count, the first code, each line's not-marketed flag, the
// apostrophe total and that every line has 12 fields.
void TestCisFiles::wholeFileLoads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, mark);
    QFETCH(qsizetype, lines);
    QFETCH(qsizetype, notMarketed);
    QFETCH(qsizetype, apostrophes);
    QFETCH(QString, firstCode);
    if (path.isEmpty()) {
        SKIP_WITHOUT_REAL_CIS_FILE();
        path = realCisFile();
    }
    if (!mark.isEmpty()) {
        const QString text = QString::fromUtf8(readBytes(path));
        QByteArray bytes = mark;
        // A three-byte mark is followed by UTF-8, and the others by UTF-16, passing true for the
        // row whose mark starts with 0xFE.
        if (mark.size() == 3)
            bytes += text.toUtf8();
        else
            bytes += utf16(text, mark.startsWith('\xFE'));
        path = m_dir + u"marked.txt"_s;
        QVERIFY(writeBytes(path, bytes));
    }
    CisStore store;
    LoadCisLines(store, path);
    QCOMPARE(store.count(), lines);
    // The first line starts with the expected code followed by a tab.
    QVERIFY(store.line(0).startsWith(firstCode + u'\t'));
    qsizetype notMarketedSeen = 0, apostrophesSeen = 0, fields12 = 0;
    for (qsizetype i = 0; i < store.count(); ++i) {
        const QString l = store.line(i);
        // The store's per-line flag must agree with HoldsNotMarketed applied to that line's text.
        QCOMPARE(store.isNotMarketed(i), HoldsNotMarketed(l));
        notMarketedSeen += store.isNotMarketed(i);
        // Counts the typographic apostrophe U+2019, which shows the encoding was decoded right.
        apostrophesSeen += l.count(u'’');
        // 11 tabs means 12 fields, and every line must have exactly that.
        fields12 += l.count(u'\t') == 11;
    }
    QCOMPARE(notMarketedSeen, notMarketed);
    QCOMPARE(apostrophesSeen, apostrophes);
    QCOMPARE(fields12, store.count());
}

// A copy converted to UTF-8 without mark, LF endings, gives the same lines.
void TestCisFiles::utf8CopyGivesSameLines_data()
{
    QTest::addColumn<QString>("original"); // empty: the real file
    QTest::addColumn<QString>("copy");     // empty: converted here
    QTest::addColumn<qsizetype>("notMarketed");
    QTest::newRow("sample") << testDataFile("cis_sample_cp1252.txt")
                            << testDataFile("cis_sample_utf8.txt") << qsizetype(9);
    QTest::newRow("real file") << QString() << QString() << qsizetype(2492);
}

// Loads the original, writes or takes a UTF-8 copy, and requires the copy to load to the same
// lines in the same order.
void TestCisFiles::utf8CopyGivesSameLines()
{
    QFETCH(QString, original);
    QFETCH(QString, copy);
    QFETCH(qsizetype, notMarketed);
    if (original.isEmpty()) {
        SKIP_WITHOUT_REAL_CIS_FILE();
        original = realCisFile();
    }
    CisStore first;
    LoadCisLines(first, original);
    if (copy.isEmpty()) {
        QByteArray utf8;
        for (qsizetype i = 0; i < first.count(); ++i)
            utf8 += first.line(i).toUtf8() + '\n';
        copy = m_dir + u"CIS_utf8.txt"_s;
        QVERIFY(writeBytes(copy, utf8));
    }
    CisStore store;
    LoadCisLines(store, copy);
    QCOMPARE(store.count(), first.count());
    qsizetype notMarketedSeen = 0;
    for (qsizetype i = 0; i < store.count(); ++i) {
        QCOMPARE(store.line(i), first.line(i));
        notMarketedSeen += store.isNotMarketed(i);
    }
    QCOMPARE(notMarketedSeen, notMarketed);
}

// Runs the tests under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCisFiles)
#include "tst_cis_files.moc"
