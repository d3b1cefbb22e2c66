/*
 * Hides the visible popup lists of a file dialog's completers whenever that dialog finishes.
 */
#include "snkins/quor/filedialogcompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

void closeCompletionWithDialog(QFileDialog* dialog)
{
    if (!dialog) return;
    // With the dialog as context, the connection ends when the dialog is destroyed.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* c : dialog->findChildren<QCompleter*>())
            if (QAbstractItemView* list = c->popup(); list && list->isVisible()) list->hide();
    });
}
