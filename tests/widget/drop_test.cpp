// Dropping files and folders from the file manager onto the real list, with
// real drag events carrying mime data, and the real message loop.

#include "platform/qt/QtConvert.h"
#include "tests/fakes/Fakes.h"
#include "tests/unit/folder_tree.h"
#include "tests/widget/RealWindow.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace dv {
namespace {

using Texts = std::vector<std::string>;
using dv::testing::TempTree;

std::unique_ptr<QMimeData> filesMime(const Texts& paths)
{
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& p : paths)
        urls.push_back(QUrl::fromLocalFile(toQ(p)));
    mime->setUrls(urls);
    return mime;
}

// A file URL as a file manager writes it: every byte of the path
// percent-encoded, whether or not the name is UTF-8.
QUrl rawFileUrl(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

class DropTest : public RealWindowTest {
protected:
    QtListView& list = program.window().listView1();
    TempTree tree;

    Texts texts() const
    {
        Texts out;
        for (int k = 1; k <= list.count(); ++k)
            out.push_back(list.text(k));
        return out;
    }

    // A drag entering the list; whether it may drop. Qt hands the later move
    // and drop events only to the widget that accepted the enter event.
    bool dragEnter(const QMimeData& mime, QPoint at = {10, 10})
    {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                              Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(list.viewport(), &enter);
        return enter.isAccepted();
    }

    bool dragOver(const QMimeData& mime)
    {
        const bool entered = dragEnter(mime);
        QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                            Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        QApplication::sendEvent(list.viewport(), &move);
        return entered && move.isAccepted();
    }

    bool drop(const QMimeData& mime, QPoint at = {10, 10})
    {
        dragEnter(mime, at);
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        QApplication::sendEvent(list.viewport(), &event);
        return event.isAccepted();
    }

    bool dropPaths(const Texts& paths) { return drop(*filesMime(paths)); }
};

TEST_F(DropTest, TextImagesAndRemoteAddressesAreRefused)
{
    QMimeData text;
    text.setText(toQ(tree.root()));
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.doc")});
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile("/tmp/a.doc"), QUrl("https://example.org/b.doc")});
    for (const QMimeData* mime : {&text, &image, &remote, &mixed}) {
        EXPECT_FALSE(dragOver(*mime)) << fromQ(mime->formats().join(','));
        EXPECT_FALSE(drop(*mime));
    }
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(dragOver(*filesMime({"/tmp/a.doc"})));
}

TEST_F(DropTest, FilesAndFolderTreesAreAppendedInDropOrder)
{
    tree.file("loose/file1.pdf");
    tree.file("loose/file2.txt");
    tree.file("A/x.doc");
    tree.file("A/~$x.doc");
    tree.file("A/y.docx");
    tree.file("A/.~lock.x.doc#");
    tree.file("A/.kept", 0444);
    tree.file("A/sub/z.odt");
    tree.file("A/sub/README");
    list.add("already here");
    const std::string f1 = tree.path("loose/file1.pdf"), f2 = tree.path("loose/file2.txt");
    // Onto the first item: the point does not matter.
    EXPECT_TRUE(drop(*filesMime({f1, tree.path("A"), f2, f1}), QPoint(5, 5)));
    EXPECT_EQ(texts(), (Texts{"already here", f1, tree.path("A/.kept"), tree.path("A/x.doc"),
                              tree.path("A/y.docx"), tree.path("A/sub/README"),
                              tree.path("A/sub/z.odt"), f2, f1}));
}

TEST_F(DropTest, TwoFoldersGiveEachTreeOnce)
{
    tree.file("A/a.doc");
    tree.file("A/A1/a1.doc");
    tree.file("B/b.doc");
    tree.dir("C/empty/empty");
    EXPECT_TRUE(dropPaths({tree.path("A"), tree.path("C"), tree.path("B")}));
    EXPECT_EQ(texts(),
              (Texts{tree.path("A/a.doc"), tree.path("A/A1/a1.doc"), tree.path("B/b.doc")}));
}

TEST_F(DropTest, FolderGivenWithItsSeparatorGivesSingleSeparators)
{
    // Stands in for "/": the dropped path already ends in its separator.
    tree.file("root/top.doc");
    tree.file("root/d/deep.doc");
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile(toQ(tree.path("root") + "/"))});
    EXPECT_TRUE(drop(*mime));
    EXPECT_EQ(texts(), (Texts{tree.path("root/top.doc"), tree.path("root/d/deep.doc")}));
}

TEST_F(DropTest, MissingFileIsAppendedAsGivenAndFilesAreNotCollapsed)
{
    // The file branch takes the path whole, as the file manager gives it.
    const std::string gone = tree.path("gone.doc");
    const std::string doubled = tree.root() + "//x.doc";
    tree.file("x.doc");
    EXPECT_TRUE(dropPaths({gone, doubled}));
    EXPECT_EQ(texts(), (Texts{gone, fromQ(QUrl::fromLocalFile(toQ(doubled)).toLocalFile())}));
}

TEST_F(DropTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string latin1 = "caf\xe9.doc", broken = "bad\xff\xfe name.doc";
    tree.file("A/" + latin1);
    tree.file("A/" + broken);
    tree.file(broken);
    QMimeData mime;
    mime.setUrls({rawFileUrl(tree.path(broken)), rawFileUrl(tree.path("A"))});
    EXPECT_TRUE(drop(mime));
    EXPECT_EQ(texts(),
              (Texts{tree.path(broken), tree.path("A/" + broken), tree.path("A/" + latin1)}));
}

TEST_F(DropTest, FifosSocketsAndDevicesAreNotAdded)
{
    tree.file("A/a.doc");
    tree.fifo("A/pipe.doc");
    tree.socket("A/socket.doc");
    tree.link("A/null.doc", "/dev/null");
    tree.fifo("pipe.doc");
    EXPECT_TRUE(dropPaths({tree.path("pipe.doc"), tree.path("A"), "/dev/null"}));
    EXPECT_EQ(texts(), (Texts{tree.path("A/a.doc")}));
}

TEST_F(DropTest, QueuedEventRunsDuringTheWalk)
{
    for (int k = 0; k < 20; ++k)
        tree.file("A/sub" + std::to_string(k) + "/f.doc");
    bool ran = false;
    int itemsWhenRan = -1;
    QTimer::singleShot(0, [&] {
        ran = true;
        itemsWhenRan = list.count();
        list.add("added by another handler");
    });
    EXPECT_TRUE(dropPaths({tree.path("A")}));
    EXPECT_TRUE(ran);
    EXPECT_EQ(itemsWhenRan, 0);
    ASSERT_EQ(list.count(), 21);
    // It ran while the walk went on, before any file was appended.
    EXPECT_EQ(list.text(1), "added by another handler");
}

TEST(LocalFilePaths, OnlyLocalFileUrlsInTheirOrder)
{
    EXPECT_TRUE(localFilePaths(nullptr).empty());
    QMimeData none;
    EXPECT_TRUE(localFilePaths(&none).empty());
    auto mime =
        filesMime({"/b/2.doc", "/a/1.doc", "/\xc3\xa9t\xc3\xa9/r\xc3\xa9sum\xc3\xa9 #1.doc"});
    EXPECT_EQ(localFilePaths(mime.get()),
              (Texts{"/b/2.doc", "/a/1.doc", "/\xc3\xa9t\xc3\xa9/r\xc3\xa9sum\xc3\xa9 #1.doc"}));

    // Bytes that are not UTF-8 come back as they were sent; a host is kept
    // in front of the path.
    QMimeData raw;
    raw.setUrls({rawFileUrl("/d/caf\xe9 #2.doc"), QUrl("file://server/share/x%20y.doc"),
                 rawFileUrl("/\xff")});
    EXPECT_EQ(localFilePaths(&raw),
              (Texts{"/d/caf\xe9 #2.doc", "//server/share/x y.doc", "/\xff"}));
}

} // namespace
} // namespace dv
