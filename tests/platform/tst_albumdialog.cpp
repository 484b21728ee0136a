#include "platform/MainWindow.h"
#include "platform/PhotoPicker.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/Screenshot.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// The album as the desktop shows it: Qt's own file dialog over the app window, opening in the user's
// pictures folder (home when there is none) and, later in the run, where the user last chose from.
class TestAlbumDialog : public QObject
{
    Q_OBJECT

    static QFileDialog* shownDialog(MainWindow* window)
    {
        const auto dialogs = window->findChildren<QFileDialog*>();
        for (QFileDialog* dialog : dialogs) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void opensInPicturesThenWhereTheUserChose()
    {
        QVERIFY(!PhotoPicker::testSource());
        ScreenTest t;
        QObject context;
        std::optional<PhotoPicker::Result> answer;
        const auto pick = [&] {
            answer.reset();
            PhotoPicker::pickFromAlbum(3, &context, [&](const PhotoPicker::Result& r) { answer = r; });
        };
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QVERIFY(!pictures.isEmpty());
        QVERIFY(pictures.startsWith(QDir::homePath()));

        // No pictures folder: the home folder.
        QDir(pictures).removeRecursively();
        pick();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(t.window())));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
        dialog->reject();
        QTRY_VERIFY(answer);
        QCOMPARE(answer->status, PhotoPicker::Status::Cancelled);

        // The pictures folder, with the dialog over the app window and modal to it.
        QVERIFY(QDir().mkpath(pictures));
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QDir(pictures).filePath(QStringLiteral("门口.jpg"))));
        pick();
        QTRY_VERIFY((dialog = shownDialog(t.window())));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(pictures).canonicalPath());
        QCOMPARE(dialog->parentWidget(), t.window());
        QVERIFY(dialog->isWindow());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QTRY_VERIFY(!t.shot(QStringLiteral("platform_album_dialog")).isEmpty());
        const QString path = saveScreenshot(dialog, QStringLiteral("platform_album_dialog_alone"));
        QVERIFY(!path.isEmpty());

        // The user goes to another folder and chooses there.
        QTemporaryDir other(QDir::home().filePath(QStringLiteral("相册-XXXXXX")));
        QVERIFY(other.isValid());
        const QString chosen = QDir(other.path()).filePath(QStringLiteral("窗户.png"));
        QVERIFY(red.save(chosen));
        dialog->setDirectory(other.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(chosen);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(answer);
        QCOMPARE(answer->status, PhotoPicker::Status::Picked);
        QCOMPARE(answer->photos.size(), 1);
        QCOMPARE(answer->photos.first().filePath(), chosen);

        // Next time in this run the album opens there.
        pick();
        QTRY_VERIFY((dialog = shownDialog(t.window())));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(other.path()).canonicalPath());
        dialog->reject();
        QTRY_VERIFY(answer);
    }
};

QTEST_MAIN(TestAlbumDialog)
#include "tst_albumdialog.moc"
