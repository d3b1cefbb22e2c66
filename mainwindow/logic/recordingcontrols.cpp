/*
 * Runs the REC button and the recording dialog through RecordingHost. Accept builds the target
 * path with target, refuses bad input with a message, and asks before overwriting an existing
 * file. The answer comes later, and asking_ ignores further Accepts until it arrives.
 */
#include "mainwindow/logic/recordingcontrols.h"

#include "base/microsf.h"
#include "engine/audiobase.h"
#include "platform/sys/threadrules.h"

QString RecordingControls::stoppedForOutputsText(const QString& file)
{
    return audiobase::takestoppedtext(QStringLiteral("for the new sound outputs"), file);
}

QString RecordingControls::target(const QString& folder, const QString& name)
{
    threads::uiThreadOnly();
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
    if (!f.startsWith(QLatin1Char('/')) || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // The root is cleared, so the result reads "/name.wav" and not "//name.wav".
    if (f == QLatin1String("/")) f.clear();
    return f + QLatin1Char('/') + name + QStringLiteral(".wav");
}

void RecordingControls::recMouseDown()
{
    threads::uiThreadOnly();
    if (host_.grabando()) {
        host_.graba(QString(), 0);
        return;
    }
    host_.showDialog();
}

void RecordingControls::boffd1click()
{
    threads::uiThreadOnly();
    if (asking_) return;
    const QString folder = host_.selectedFolder();
    const QString name = host_.fileName();
    const QString file = target(folder, name);
    if (file.isEmpty()) {
        // Retrying with the root folder tells which part failed: if the name is still refused, the
        // name is at fault; otherwise the folder is.
        host_.message(target(QStringLiteral("/"), name).isEmpty() ? badNameText() : noFolderText());
        return;
    }
    if (!host_.exists(file)) {
        start(folder, file);
        return;
    }
    asking_ = true;
    // folder and file are captured by value, because the answer can come after this call has
    // returned.
    host_.askOverwrite(file, [this, folder, file](bool yes) {
        asking_ = false;
        if (yes) start(folder, file);
    });
}

void RecordingControls::start(const QString& folder, const QString& file)
{
    threads::uiThreadOnly();
    const QString shortForm = shortName ? shortName(folder) : ShortFileName(folder);
    host_.setRrecord(shortForm.isEmpty() ? QStringLiteral("-") : shortForm);
    // Passes 1 when idle and 0 when a take is running; take_ is set only if the engine is
    // recording afterwards.
    host_.graba(file, host_.grabando() ? 0 : 1);
    if (host_.grabando()) take_ = file;
    host_.hideDialog();
}

void RecordingControls::boffd2click() { host_.hideDialog(); }
