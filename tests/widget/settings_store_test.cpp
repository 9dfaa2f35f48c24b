#include "platform/Failure.h"
#include "platform/qt/QtServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>

namespace dv {
namespace {

// Each test gets a configuration folder of its own.
class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest() : m_saved(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    ~SettingsStoreTest() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    QString file() const { return m_dir.path() + QStringLiteral("/Quillmoor.conf"); }
    QByteArray contents() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::string get(const std::string& key, const std::string& def = "dflt")
    {
        return store.getSetting("Quillmoor", "Docuvane", key, def);
    }
    void put(const std::string& key, const std::string& value)
    {
        store.saveSetting("Quillmoor", "Docuvane", key, value);
    }

    QtSettingsStore store;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST_F(SettingsStoreTest, DefaultsWhenAbsentAndValuesBackExactly)
{
    EXPECT_EQ(get("Extension", "doc"), "doc");
    std::string every;
    for (int c = 1; c < 128; ++c)
        every.push_back(static_cast<char>(c));
    const std::string values[] = {"",        " doc ",
                                  "a, b, c", "/home/me/My Files/",
                                  every,     "\xc3\xa9t\xc3\xa9 \xd0\xbf\xd1\x80\xd0\xb8",
                                  "x=y;[z]"};
    for (const auto& value : values) {
        put("Snapshot", value);
        EXPECT_EQ(get("Snapshot"), value);
    }
    // A stored empty text is not the default.
    put("LastFolder", "");
    EXPECT_EQ(get("LastFolder"), "");
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(SettingsStoreTest, UnreadableStoreGivesDefaultsAndWritesFailLoudly)
{
    // A folder where the file should be: neither readable nor writable.
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_EQ(get("Extension", "doc"), "doc");
    try {
        put("Extension", "txt");
        FAIL() << "a lost write must not pass silently";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.description().find("Extension"), std::string::npos);
    }
}

TEST_F(SettingsStoreTest, CorruptFileIsNeverOverwritten)
{
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray garbage("\x00\xff\xfe[Docuvane]\nExtension=\xff\x00zz", 28);
    f.write(garbage);
    f.close();

    EXPECT_EQ(get("Extension", "doc"), "doc");
    EXPECT_THROW(put("Extension", "txt"), Failure);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

// --- a write that fails while the file stays readable -------------------------------------

// Keeps writes from being stored while it lives.
class WriteBlock {
public:
    virtual ~WriteBlock() = default;
    // False when this way does not stop the current user.
    virtual bool blocks() const { return true; }
};

// The file made read-only, as a user may do to keep the settings fixed.
class ReadOnlyFile : public WriteBlock {
public:
    explicit ReadOnlyFile(QString path)
        : m_path(std::move(path)), m_saved(QFile::permissions(m_path))
    {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    ~ReadOnlyFile() override { QFile::setPermissions(m_path, m_saved); }
    // Root writes read-only files all the same.
    bool blocks() const override
    {
        QFile f(m_path);
        return !f.open(QIODevice::ReadWrite);
    }

private:
    QString m_path;
    QFile::Permissions m_saved;
};

// The file marked immutable: read-only for root as well, where the file
// system and the process's capabilities allow it.
class ImmutableFile : public WriteBlock {
public:
    explicit ImmutableFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) != 0)
            return;
        int flags = m_flags | FS_IMMUTABLE_FL;
        m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFile() override
    {
        if (m_set)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool blocks() const override { return m_set; }

private:
    int m_fd;
    int m_flags = 0;
    bool m_set = false;
};

// No file of this process may grow past a size (a full disk, a quota): it
// stops root too. The file as it is can still be read and copied.
class FileSizeLimit : public WriteBlock {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldSignal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() override
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldSignal);
    }

private:
    rlimit m_saved{};
    void (*m_oldSignal)(int);
};

struct BlockCase {
    const char* name;
    std::function<std::unique_ptr<WriteBlock>(const QString& file)> block;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedWrite : public SettingsStoreTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(FailedWrite, KeepsTheStoredValuesReadableAndLaterWritesWork)
{
    put("Extension", "txt");
    put("LastFolder", "/home/me/My Reports");
    put("Snapshot", "abc|def");
    const QByteArray stored = contents();
    {
        const auto block = GetParam().block(file());
        if (!block->blocks())
            GTEST_SKIP() << "this user writes the file all the same";
        const std::string longer(4096, 'x');
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_THROW(put("Extension", longer), Failure) << attempt;
            EXPECT_EQ(get("Extension"), "txt") << attempt;
            EXPECT_EQ(get("LastFolder"), "/home/me/My Reports") << attempt;
            EXPECT_EQ(get("Snapshot"), "abc|def") << attempt;
        }
        EXPECT_EQ(contents(), stored);
    }
    // Writable again: the next write is stored, and the failed one never is.
    put("LastFolder", "/home/me/Letters");
    EXPECT_EQ(get("LastFolder"), "/home/me/Letters");
    EXPECT_EQ(get("Extension"), "txt");
    EXPECT_EQ(get("Snapshot"), "abc|def");
    put("Extension", "rtf");
    EXPECT_EQ(get("Extension"), "rtf");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedWrite,
    ::testing::Values(BlockCase{"ReadOnlyFile",
                                [](const QString& file) -> std::unique_ptr<WriteBlock> {
                                    return std::make_unique<ReadOnlyFile>(file);
                                }},
                      BlockCase{"ImmutableFile",
                                [](const QString& file) -> std::unique_ptr<WriteBlock> {
                                    return std::make_unique<ImmutableFile>(file);
                                }},
                      BlockCase{"FileSizeLimit",
                                [](const QString& file) -> std::unique_ptr<WriteBlock> {
                                    return std::make_unique<FileSizeLimit>(QFile(file).size() +
                                                                           1024);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dv
