#include "platform/qt/QtSound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace klom::qt {

QtSound::QtSound() = default;
QtSound::~QtSound() = default;

void QtSound::playWave(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) {
        lastOutcome_ = Outcome::MissingFile;
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) {
        lastOutcome_ = Outcome::NoOutput;
        return;
    }
    // The effect is made on first use, so a program that never plays a sound never opens
    // the sound system.
    if (!effect_)
        effect_ = std::make_unique<QSoundEffect>();
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    effect_->play();
    lastPlayed_ = path;
    lastOutcome_ = Outcome::Played;
}

} // namespace klom::qt
