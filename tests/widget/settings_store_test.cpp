#include "platform/Failure.h"
#include "platform/qt/QtServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
} // namespace dv
