#include "mainwindow/startwindow.h"

#include <cstdio>
#include <cstdlib>

#include <QMessageBox>

#include "engine/deviceworker.h"
#include "library/sqliteexception.h"
#include "snkins/dialogs/mainloophook.h"
#include "snkins/vs/skinerror.h"

namespace {

void tellFailure(const QString& reason, const std::function<void()>& failed)
{
    std::fprintf(stderr, "ostrelkorvanta: %s\n", qPrintable(reason));
    setMainLoopHost(nullptr);  // the window is gone, whether it was half made or shut down
    if (failed) failed();
    // a box as large as its text (a path can be long), waited for in its own loop
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ostrelkorvanta"), reason, QMessageBox::Ok);
    box.exec();
}

}  // namespace

std::unique_ptr<Tform1> startWindow(const Tform1::Options& options, const std::function<void()>& failed)
{
    QString reason;
    try {
        auto form = std::make_unique<Tform1>(options);
        // a start the window ended itself before it showed (the library's check)
        if (form->startFailure().isEmpty()) return form;
        reason = form->startFailure();
    } catch (const ELibraryFile& e) {
        reason = e.message();
    } catch (const SkinError& e) {
        reason = QStringLiteral("ostrelkorvanta could not start: %1").arg(e.message());
    } catch (const std::exception& e) {
        reason = QStringLiteral("ostrelkorvanta could not start: %1").arg(QString::fromUtf8(e.what()));
    }
    tellFailure(reason, failed);
    return nullptr;
}

int endWindow(std::unique_ptr<Tform1> form, int code, const std::function<void()>& failed)
{
    const QString reason = form ? form->startFailure() : QString();
    form.reset();
    if (reason.isEmpty()) return code;
    tellFailure(reason, failed);
    return 1;
}

int endProgram(int code)
{
    if (DeviceWorker::leftBehind()) {
        // the standard streams only: another thread may hold a stream of its own (a read under way)
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
