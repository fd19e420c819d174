// The real message boxes: the paragraph break shows as a blank line, confirmations answer
// Yes and No.
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtSound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using klom::platform::MessageKind;

namespace {

TEST(QtDialogs, ParagraphBreakIsABlankLine)
{
    EXPECT_EQ(klom::qt::MessageDisplayText("A\n\r\n\rB"), QString("A\n\nB"));
    EXPECT_EQ(klom::qt::MessageDisplayText("A\n\r\n\rB\n\r\n\rC"), QString("A\n\nB\n\nC"));
    EXPECT_EQ(klom::qt::MessageDisplayText("one\r\ntwo"), QString("one\ntwo"));
    EXPECT_EQ(klom::qt::MessageDisplayText("Caf\xC3\xA9 \xC2\xA3"),
              QString::fromUtf8("Caf\xC3\xA9 \xC2\xA3"));
}

// Answers the box that opens next by pressing the button with the given role and records
// what it showed.
struct BoxAnswer {
    QString text, title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

void AnswerNextBox(QMessageBox::StandardButton press, BoxAnswer& seen)
{
    QTimer::singleShot(0, [press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (auto* b : box->buttons())
            seen.buttons << b->text();
        box->button(press)->click();
    });
}

TEST(QtDialogs, MessageKindsAndAnswers)
{
    klom::qt::QtDialogs dialogs;
    BoxAnswer seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    EXPECT_TRUE(dialogs.message(MessageKind::Information, "KLOM is already running.", "KLOM"));
    EXPECT_EQ(seen.text, "KLOM is already running.");
    EXPECT_EQ(seen.title, "KLOM");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons.size(), 1);

    BoxAnswer question;
    AnswerNextBox(QMessageBox::No, question);
    EXPECT_FALSE(dialogs.message(MessageKind::Confirmation, "First\n\r\n\rSecond", "KLOM"));
    EXPECT_EQ(question.text, "First\n\nSecond");
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons.size(), 2);

    BoxAnswer yes;
    AnswerNextBox(QMessageBox::Yes, yes);
    EXPECT_TRUE(dialogs.message(MessageKind::Confirmation, "Sure?", "KLOM"));

    BoxAnswer error;
    AnswerNextBox(QMessageBox::Ok, error);
    EXPECT_TRUE(dialogs.message(MessageKind::Error, "Bad", "KLOM"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);
}

TEST(QtSound, AMissingFileStaysSilentForItsOwnReason)
{
    // The decision itself, so that a machine without a sound output does not hide a missing
    // test of the file.
    using Outcome = klom::qt::QtSound::Outcome;
    klom::qt::QtSound sound;
    sound.playWave("/nonexistent/whenconnected.wav");
    EXPECT_EQ(sound.lastOutcome(), Outcome::MissingFile);
    EXPECT_EQ(sound.lastPlayed(), "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sound.playWave(folder.path().toStdString());
    EXPECT_EQ(sound.lastOutcome(), Outcome::MissingFile) << "a folder is no sound";

    // A file that exists goes on to the sound output, when there is one.
    const QString wave = folder.filePath("whenconnected.wav");
    {
        QFile out(wave);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("RIFF");
    }
    sound.playWave(wave.toStdString());
    const bool output = !QMediaDevices::audioOutputs().isEmpty();
    EXPECT_EQ(sound.lastOutcome(), output ? Outcome::Played : Outcome::NoOutput);
    EXPECT_EQ(sound.lastPlayed(), output ? wave.toStdString() : "");
}

} // namespace
