// The main window built as the program does, with a start that fails told where the user sees
// it.
#pragma once

#include <functional>
#include <memory>

#include "mainwindow/tform1.h"

// Builds the window from `options`. A start that throws (a library file that cannot be used, a
// skin that cannot be read), or that the window ended before it showed (the library's check
// found the file damaged), is written to standard error and told in a message box that names
// the reason; `failed` runs before the box (the splash goes). The answer is then null, once the
// box is closed.
std::unique_ptr<Tform1> startWindow(const Tform1::Options& options, const std::function<void()>& failed = {});

// Ends the window's run, whose answer was `code`. A start the window ended itself (the library
// found damaged by the first listing after the show) is told the same way once the window is
// gone, `failed` first; the answer is then 1.
int endWindow(std::unique_ptr<Tform1> form, int code, const std::function<void()>& failed = {});

// The program's end with `code`, once everything of it is gone but the process. When the close
// left a device call behind (a JACK server frozen under it), the process ends here at once: its
// own teardown (the sound layer's, libjack's) is not run under that call. The window has saved
// the configuration and closed the library by then.
int endProgram(int code);
