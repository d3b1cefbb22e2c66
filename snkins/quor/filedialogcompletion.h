// A name typed into a file dialog opens its completer's list; Enter then accepts the name and
// closes the dialog while the list stays open, still Qt's active popup, so that the next click
// anywhere in the program only closes that list. Both programs' file dialogs close their
// completers' lists when they close.
#pragma once

class QFileDialog;

// From now on, whenever `dialog` finishes (accepted or not), the lists of its completers close.
void closeCompletionWithDialog(QFileDialog* dialog);
